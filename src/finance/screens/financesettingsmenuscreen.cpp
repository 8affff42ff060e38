/*
 * Builds the finance settings menu as cards of tiles, each of which opens a page or calls a
 * function from the services. The constructor first collects the entries in groups, leaving out
 * those whose service is not set, and then turns each group that has entries into a card. Pulling
 * the list down runs the refresh function of the services, one run at a time, with a busy bar
 * shown meanwhile. Tiles are found again by their text key, which is also their object name.
 */
#include "finance/screens/financesettingsmenuscreen.h"

#include "engine/widgets/navigator.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "finance/screens/transactionsscreen.h"
#include "locale/translations.h"
#include "engine/widgets/look.h"
#include "ui/pullgesture.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <QtWidgets/QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

/// One entry: its text key, icon and the page it pushes (none: the entry does nothing).
struct MenuEntry {
    // Both pointers refer to string literals, which live as long as the program, so copying an
    // entry is harmless.
    const char16_t *key;
    const char16_t *icon;
    std::function<void(QWidget *context)> open;
};

// The page's result is not needed; the coroutine goes on after its task object is dropped.
void pushPage(QWidget *context, QWidget *page)
{
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, page);
    Q_UNUSED(pushed);
}

} // namespace

FinanceSettingsMenuScreen::FinanceSettingsMenuScreen(FinanceServicesPtr services, bool asPage, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"FinanceSettingsMenuScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    const locale::Translations &t = *m_services->translations;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_services->openAssistant) {
        m_assistant = widgets::iconButton(u"smart_toy"_s, look::Primary, 24, this);
        m_assistant->setObjectName(u"financeMenuAssistant"_s);
        m_assistant->setToolTip(t.translate(u"finance_settings.assistant"_s).toHtmlEscaped());
        connect(m_assistant, &QPushButton::clicked, this, [this] { m_services->openAssistant(this); });
    }
    layout->addWidget(widgets::topBar(this, t.translate(u"finance_settings.screen_title"_s), m_assistant, 18, asPage));
    m_indicator = new QProgressBar(this);
    m_indicator->setObjectName(u"financeMenuRefreshing"_s);
    m_indicator->setRange(0, 0); // busy
    m_indicator->setTextVisible(false);
    m_indicator->setFixedHeight(3);
    m_indicator->setStyleSheet(u"QProgressBar { border:none; background:transparent; }"
                               " QProgressBar::chunk { background:%1; }"_s.arg(look::Primary.name()));
    // Hidden until a refresh runs. A layout gives a hidden widget no room, so the menu moves down
    // by the bar's height while it shows.
    m_indicator->hide();
    layout->addWidget(m_indicator);
    auto *host = new QWidget(this);
    QWidget *content = engine::look::scrollContent(host);
    layout->addWidget(host, 1);
    // Without a refresh function no gesture is installed. The scroll area is looked up under the
    // host, where scrollContent has just put it.
    if (m_services->refreshSettingsMenu) {
        if (auto *scroll = host->findChild<QScrollArea *>())
            new ui::PullGesture(scroll, [this] { refresh(); });
    }
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(12);

    // The entries hold the services themselves instead of reaching them through this screen.
    const FinanceServicesPtr shared = m_services;
    // Only entries whose screens this build has: the page widgets come with their screen; the transactions list
    // needs the dashboard figures, the contacts the shell's contact page. The templates are the categories.
    std::vector<std::vector<MenuEntry>> cards{
        {{u"finance_settings.menu_items.accounts", u"account_balance",
          [shared](QWidget *context) { pushPage(context, new AccountsScreen(shared)); }}},
        {},
        {{u"finance_settings.menu_items.categories", u"category",
          [shared](QWidget *context) { pushPage(context, new TransactionCategoriesScreen(shared)); }}},
        {},
    };
    // Positions matter here: transactions go into the second group, while the later entries go to
    // the back of the last one, and the order of these calls is the order on screen.
    if (m_services->dashboardData)
        cards[1].push_back({u"finance_settings.menu_items.transactions", u"receipt_long",
                            [shared](QWidget *context) { pushPage(context, new TransactionsScreen(shared)); }});
    if (m_services->labels)
        cards.back().push_back({u"finance_settings.menu_items.labels", u"label",
                                [shared](QWidget *context) { pushPage(context, new LabelsScreen(shared)); }});
    if (m_services->openContacts)
        cards.back().push_back({u"finance_settings.menu_items.contacts", u"contacts", [shared](QWidget *context) {
                                    QCoro::Task<> opened = shared->openContacts(context);
                                    Q_UNUSED(opened);
                                }});
    // Added without a condition, so the last card has at least this tile. It opens the same screen
    // as the categories entry.
    cards.back().push_back({u"finance_settings.menu_items.template", u"description",
                            [shared](QWidget *context) { pushPage(context, new TransactionCategoriesScreen(shared)); }});
    if (m_services->openDashboardSettings)
        cards.back().push_back({u"finance_settings.menu_items.dashboard_settings", u"settings",
                                m_services->openDashboardSettings});
    for (const std::vector<MenuEntry> &entries : cards) {
        // The second group stays empty without the dashboard figures and would otherwise leave a
        // blank card.
        if (entries.empty())
            continue;
        auto *card = new widgets::Card(content);
        for (const MenuEntry &entry : entries) {
            const QString key = QString::fromUtf16(entry.key);
            auto *tile = new widgets::Tile(QString::fromUtf16(entry.icon), t.translate(key), card);
            // entry() searches by this name, so the text key has to be unique among the tiles.
            tile->setObjectName(key);
            // The function is copied into the handler because the list of cards ends with this
            // constructor. The screen itself is passed as the context to open over.
            if (entry.open)
                connect(tile, &widgets::Tile::tapped, this, [this, open = entry.open] { open(this); });
            card->addRow(tile);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    widgets::keepReadableWidth(this);
}

// Does nothing while a refresh is running or when the services have no refresh function, so
// repeated pulls start a single run.
void FinanceSettingsMenuScreen::refresh()
{
    if (m_refreshing || !m_services->refreshSettingsMenu)
        return;
    // A QCoro task starts running at once, so m_refreshing is already set when this call returns
    // and the next pull is turned away.
    QCoro::connect(runRefresh(), this, [] {});
}

QCoro::Task<> FinanceSettingsMenuScreen::runRefresh()
{
    // The screen may be closed during the refresh, and its members must not be touched after that.
    QPointer<FinanceSettingsMenuScreen> self(this);
    m_refreshing = true;
    m_indicator->show();
    co_await m_services->refreshSettingsMenu();
    if (!self)
        co_return;
    m_refreshing = false;
    m_indicator->hide();
}

// Returns nullptr for an entry that was left out because its service is not set.
widgets::Tile *FinanceSettingsMenuScreen::entry(const QString &key) const
{
    return findChild<widgets::Tile *>(key);
}

} // namespace tolvane::finance
