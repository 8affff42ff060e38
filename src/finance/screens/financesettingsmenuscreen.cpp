#include "finance/screens/financesettingsmenuscreen.h"

#include "engine/widgets/navigator.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "finance/screens/transactionsscreen.h"
#include "locale/translations.h"
#include "engine/widgets/look.h"
#include "ui/screenpush.h"

#include <QtWidgets/QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

/// One entry: its text key, icon and the page it pushes (none: the entry does nothing).
struct MenuEntry {
    const char16_t *key;
    const char16_t *icon;
    std::function<void(QWidget *context)> open;
};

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
    layout->addWidget(widgets::topBar(this, t.translate(u"finance_settings.screen_title"_s), nullptr, 18, asPage));
    auto *host = new QWidget(this);
    QWidget *content = engine::look::scrollContent(host);
    layout->addWidget(host, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(12);

    const FinanceServicesPtr shared = m_services;
    // Only entries whose screens this build has: the page widgets, the contacts and the templates come with
    // their screens; the transactions list needs the dashboard figures.
    std::vector<std::vector<MenuEntry>> cards{
        {{u"finance_settings.menu_items.accounts", u"account_balance",
          [shared](QWidget *context) { pushPage(context, new AccountsScreen(shared)); }}},
        {},
        {{u"finance_settings.menu_items.categories", u"category",
          [shared](QWidget *context) { pushPage(context, new TransactionCategoriesScreen(shared)); }}},
        {},
    };
    if (m_services->dashboardData)
        cards[1].push_back({u"finance_settings.menu_items.transactions", u"receipt_long",
                            [shared](QWidget *context) { pushPage(context, new TransactionsScreen(shared)); }});
    if (m_services->labels)
        cards.back().push_back({u"finance_settings.menu_items.labels", u"label",
                                [shared](QWidget *context) { pushPage(context, new LabelsScreen(shared)); }});
    if (m_services->openDashboardSettings)
        cards.back().push_back({u"finance_settings.menu_items.dashboard_settings", u"settings",
                                m_services->openDashboardSettings});
    for (const std::vector<MenuEntry> &entries : cards) {
        if (entries.empty())
            continue;
        auto *card = new widgets::Card(content);
        for (const MenuEntry &entry : entries) {
            const QString key = QString::fromUtf16(entry.key);
            auto *tile = new widgets::Tile(QString::fromUtf16(entry.icon), t.translate(key), card);
            tile->setObjectName(key);
            if (entry.open)
                connect(tile, &widgets::Tile::tapped, this, [this, open = entry.open] { open(this); });
            card->addRow(tile);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    widgets::keepReadableWidth(this);
}

widgets::Tile *FinanceSettingsMenuScreen::entry(const QString &key) const
{
    return findChild<widgets::Tile *>(key);
}

} // namespace tolvane::finance
