/*
 * Shows the loaded farm data's accounts as a list of tiles and opens a read-only view of the one
 * that is tapped. The list has one source, the farm data's state: each state change runs
 * rebuild(), which replaces the rows or switches to the empty page. Refreshing only posts an event
 * and creating only opens a screen; neither edits the list, and new data arrives through that same
 * signal. A tile and the account view each hold a copy of the account as it was when they were
 * built.
 */
#include "finance/screens/accountsscreen.h"

#include "locale/numberforms.h"

#include "ui/adaptivelabel.h"

#include "engine/widgets/navigator.h"
#include "farm/farmdataevents.h"
#include "finance/accountcolours.h"
#include "finance/accountdraft.h"
#include "finance/screens/createaccountscreen.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

QPushButton *barAction(const QString &icon, const QString &name, QWidget *parent)
{
    QPushButton *button = widgets::iconButton(icon, engine::look::OnSurface, 24, parent);
    button->setObjectName(name);
    return button;
}

/// A read-only row of the account form: a label over its value.
QWidget *formRow(const QString &label, QWidget *value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(engine::look::textLabel(label, engine::look::font(13, QFont::Medium), engine::look::Muted, row));
    // Takes the value over: the caller creates it without a parent, and from here the row owns it.
    value->setParent(row);
    column->addWidget(value);
    return row;
}

} // namespace

// The type name is worded from the farm data's state at construction and the tile does not follow
// later states, so new data needs a new tile, which rebuild() provides.
AccountListTile::AccountListTile(const FinanceScreenServices &services, db::Account account, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), m_account(std::move(account)), m_onTap(std::move(onTap))
{
    setObjectName(u"AccountListTile"_s);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    auto *circle = widgets::roundBadge(circleColour(), 40, u"account_balance"_s, Qt::white, this);
    circle->setObjectName(u"AccountCircle"_s);
    row->addWidget(circle);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = engine::look::textLabel(m_account.accountName, engine::look::font(15, QFont::Medium), engine::look::OnSurface, this);
    name->setObjectName(u"AccountName"_s);
    texts->addWidget(name);
    // Each piece isolated, so a currency code and a type of the other direction keep their order.
    m_subtitle = engine::look::textLabel(locale::isolated(m_account.currency) + u" - "_s
                                     + locale::isolated(accountTypeName(m_account, services.farmData.state(), *services.translations)),
                                 engine::look::font(12), engine::look::Muted, this);
    m_subtitle->setObjectName(u"AccountSubtitle"_s);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(icons::label(u"chevron_right"_s, 22, engine::look::Muted, this));
}

QString AccountListTile::subtitle() const
{
    return m_subtitle->text();
}

QColor AccountListTile::circleColour() const
{
    return QColor::fromRgba(readAccountColour(m_account.color));
}

void AccountListTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The pointer may have left the tile while the button was down; releasing outside it cancels
    // the tap. With an empty callback a tap does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Shows the account it was given and does not follow the farm data, so a later change appears only
// when the screen is opened anew.
AccountFormScreen::AccountFormScreen(FinanceServicesPtr services, db::Account account, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_account(std::move(account))
{
    setObjectName(u"AccountFormScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    namespace look = engine::look;
    const locale::Translations &t = *m_services->translations;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(widgets::topBar(this, m_account.accountName));
    auto *host = new QWidget(this);
    QWidget *body = look::scrollContent(host);
    layout->addWidget(host, 1);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(14);

    // The account at a glance: its colour, name and type, and what it holds.
    auto *summary = new widgets::Card(body, false);
    auto *summaryRow = new QWidget(summary);
    auto *line = new QHBoxLayout(summaryRow);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(14);
    line->addWidget(widgets::roundBadge(colour(), 48, u"account_balance"_s, Qt::white, summaryRow));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(look::textLabel(m_account.accountName, look::font(17, QFont::Bold), look::OnSurface, summaryRow));
    names->addWidget(look::textLabel(accountTypeName(m_account, m_services->farmData.state(), *m_services->translations),
                                     look::font(13), look::Muted, summaryRow));
    line->addLayout(names, 1);
    // An account without a balance is shown as holding zero, in its own currency.
    const double held = m_account.balance.value_or(0.0);
    auto *balance = widgets::amountLabel(widgets::moneyText(held, m_account.currency),
                                         widgets::compactMoneyWithCode(held, m_account.currency),
                                         look::font(18, QFont::Bold), look::OnSurface, summaryRow);
    balance->setObjectName(u"AccountBalance"_s);
    line->addWidget(balance);
    summary->addRow(summaryRow);
    column->addWidget(summary);

    m_name = new QLineEdit(m_account.accountName);
    m_name->setObjectName(u"AccountNameField"_s);
    m_name->setReadOnly(true);
    widgets::styleField(m_name);
    column->addWidget(formRow(t.translate(u"accountDetails.accountName"_s), m_name, body));

    auto *details = new widgets::Card(body);
    // Each value widget is handed in without a parent and is owned by its row from then on. Rows
    // appear in the order of the calls.
    const auto detailRow = [details](const QString &label, QWidget *value) {
        auto *row = new QWidget(details);
        auto *rowLine = new QHBoxLayout(row);
        rowLine->setContentsMargins(16, 12, 16, 12);
        rowLine->addWidget(look::textLabel(label, look::font(14), look::OnSurface, row), 1);
        value->setParent(row);
        rowLine->addWidget(value);
        details->addRow(row);
    };
    auto *currency = look::textLabel(m_account.currency, look::font(14, QFont::Bold), look::OnSurface);
    currency->setObjectName(u"AccountCurrency"_s);
    currency->setWordWrap(false);
    detailRow(t.translate(u"accountDetails.currency"_s), currency);
    detailRow(t.translate(u"accountDetails.colour"_s), widgets::roundBadge(colour(), 22, {}, Qt::white, nullptr));
    // Unset flags get their defaults here: an account with neither isDefault nor isActive set
    // shows as not default (grey, unchecked) and active (green, checked). excludeFromStats is used
    // as it is.
    const struct {
        QString label;
        bool on;
    } flags[] = {
        {t.translate(u"accountDetails.defaultAccount"_s), m_account.isDefault.value_or(false)},
        {t.translate(u"accountDetails.excludedFromStats"_s), m_account.excludeFromStats},
        {t.translate(u"accountDetails.active"_s), m_account.isActive.value_or(true)},
    };
    for (const auto &flag : flags)
        detailRow(flag.label, icons::label(flag.on ? u"check_circle"_s : u"radio_button_unchecked"_s, 22,
                                           flag.on ? look::Green : look::Grey, nullptr));
    column->addWidget(details);
    column->addStretch(1);

    auto *done = widgets::filledButton(t.translate(u"accountDetails.done"_s), look::Primary, this);
    done->setObjectName(u"DoneButton"_s);
    done->setMinimumHeight(50);
    connect(done, &QPushButton::clicked, this, [this] {
        // Looked up at the click, not on construction: openAccount() creates the screen without a
        // parent, so no navigator is above it at that point. If none is found, the button does
        // nothing.
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 0);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    widgets::keepReadableWidth(this);
}

QColor AccountFormScreen::colour() const
{
    return QColor::fromRgba(readAccountColour(m_account.color));
}

AccountsScreen::AccountsScreen(FinanceServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_body(new QStackedWidget(this))
{
    setObjectName(u"AccountsScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_refresh = barAction(u"refresh"_s, u"RefreshButton"_s, actions);
    // The returned task is dropped; a QCoro coroutine starts at once and runs on without it.
    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    actionRow->addWidget(m_refresh);
    m_add = barAction(u"add"_s, u"AddAccountButton"_s, actions);
    connect(m_add, &QPushButton::clicked, this, [this] { openCreateAccount(); });
    actionRow->addWidget(m_add);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widgets::topBar(this, m_services->translations->translate(u"financeAccounts.title"_s), actions));
    layout->addWidget(m_body, 1);

    auto *listHost = new QWidget(m_body);
    m_list = engine::look::scrollContent(listHost);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 8, 12, 16);
    m_rows->setSpacing(8);
    // The first page added gets index 0 and the empty page below gets 1. rebuild() and
    // showsEmptyState() use these numbers, so the two additions must keep their order.
    m_body->addWidget(listHost);

    m_emptyAdd = widgets::filledButton(m_services->translations->translate(u"financeAccounts.add"_s), engine::look::Primary, nullptr);
    m_emptyAdd->setObjectName(u"EmptyAddButton"_s);
    m_emptyAdd->setIcon(icons::icon(u"add"_s, 20, Qt::white));
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { openCreateAccount(); });
    QWidget *empty = widgets::emptyState(m_body, u"account_balance_wallet"_s, engine::look::Grey,
                                         m_services->translations->translate(u"financeAccounts.emptyTitle"_s),
                                         m_services->translations->translate(u"financeAccounts.emptyText"_s), m_emptyAdd);
    m_body->addWidget(empty);

    // The signal reports only later changes, so rebuild() is also called once directly for the
    // state that is already there.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &AccountsScreen::rebuild);
    rebuild();
    widgets::keepReadableWidth(this);
}

QList<AccountListTile *> AccountsScreen::tiles() const
{
    // The search goes through all levels, because the tiles sit inside the card and not directly
    // under m_list.
    return m_list->findChildren<AccountListTile *>();
}

bool AccountsScreen::showsEmptyState() const
{
    // Also true while no farm data is loaded, since rebuild() picks the same page then.
    return m_body->currentIndex() == 1;
}

void AccountsScreen::rebuild()
{
    // takeAt() hands the item to the caller, so it is deleted here. The widget is separate and
    // goes through deleteLater(), which lets a tile be replaced while one of its own event
    // handlers is still running. The trailing stretch has no widget but is taken out too, so
    // stretches do not pile up.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    if (!loaded || loaded->accounts->empty()) {
        m_body->setCurrentIndex(1);
        return;
    }
    auto *card = new widgets::Card(m_list);
    // The callback holds its own copy of the account, so a tap does not depend on the loaded state
    // still being the current one.
    for (const db::Account &account : *loaded->accounts)
        card->addRow(new AccountListTile(*m_services, account, [this, account] { openAccount(account); }, card));
    m_rows->addWidget(card);
    m_rows->addStretch(1);
    m_body->setCurrentIndex(0);
}

// Disables the button for a set time, timings.refreshHold, and not until the data has arrived.
// Calls made during that time return at once.
QCoro::Task<> AccountsScreen::refresh()
{
    if (m_refreshing)
        co_return;
    // The screen can be destroyed during the wait while the coroutine goes on, so no member may be
    // touched afterwards until this pointer has been checked.
    QPointer<AccountsScreen> self(this);
    m_refreshing = true;
    m_refresh->setEnabled(false);
    farm::RefreshData event;
    // The reload runs on by itself and its task is deliberately not awaited, so a slow reload does
    // not lengthen the hold.
    QCoro::Task<> reload = m_services->farmData.add(std::move(event));
    Q_UNUSED(reload);
    QTimer hold;
    hold.setSingleShot(true);
    hold.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.refreshHold));
    co_await qCoro(hold).waitForTimeout();
    if (!self)
        co_return;
    m_refreshing = false;
    m_refresh->setEnabled(true);
}

// Touches no member after the wait, so unlike refresh() it needs no guard against the screen being
// destroyed meanwhile.
QCoro::Task<> AccountsScreen::openCreateAccount()
{
    // The list follows the farm data; the result itself is not needed.
    const std::optional<bool> created = co_await openCreateAccountScreen(this, m_services);
    Q_UNUSED(created);
}

// Takes the account by value, as a coroutine should not rely on a caller's reference, and moves it
// into the form. The result is ignored because the form is read-only and has nothing to hand back.
QCoro::Task<> AccountsScreen::openAccount(db::Account account)
{
    auto *form = new AccountFormScreen(m_services, std::move(account));
    const std::any closed = co_await ui::showCreateAccountScreen(this, form);
    Q_UNUSED(closed);
}

} // namespace tolvane::finance
