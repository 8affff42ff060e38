#include "finance/screens/accountsscreen.h"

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
    auto *button = new QPushButton(icons::glyph(icon), parent);
    button->setObjectName(name);
    button->setFont(engine::look::iconFont(24));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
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
    value->setParent(row);
    column->addWidget(value);
    return row;
}

} // namespace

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
    m_subtitle = engine::look::textLabel(m_account.currency + u" - "_s
                                     + accountTypeName(m_account, services.farmData.state(), *services.translations),
                                 engine::look::font(12), engine::look::Muted, this);
    m_subtitle->setObjectName(u"AccountSubtitle"_s);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(icons::label(engine::look::directedIconName(u"chevron_right"_s), 22, engine::look::Muted, this));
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

AccountFormScreen::AccountFormScreen(FinanceServicesPtr services, db::Account account, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_account(std::move(account))
{
    setObjectName(u"AccountFormScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widgets::topBar(this, m_account.accountName));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(14);
    m_name = new QLineEdit(m_account.accountName);
    m_name->setObjectName(u"AccountNameField"_s);
    m_name->setReadOnly(true);
    column->addWidget(formRow(u"Account Name"_s, m_name, body));
    auto *currency = engine::look::textLabel(m_account.currency, engine::look::font(15), engine::look::OnSurface);
    currency->setObjectName(u"AccountCurrency"_s);
    column->addWidget(formRow(u"Currency"_s, currency, body));
    auto *colourRow = new QWidget;
    auto *colourLine = new QHBoxLayout(colourRow);
    colourLine->setContentsMargins(0, 0, 0, 0);
    colourLine->addWidget(widgets::roundBadge(colour(), 24, {}, Qt::white, colourRow));
    colourLine->addStretch(1);
    column->addWidget(formRow(u"Color"_s, colourRow, body));
    const struct {
        QString label;
        bool on;
    } flags[] = {
        {u"Default account"_s, m_account.isDefault.value_or(false)},
        {u"Excluded from statistics"_s, m_account.excludeFromStats},
        {u"Active"_s, m_account.isActive.value_or(true)},
    };
    for (const auto &flag : flags) {
        auto *line = new QHBoxLayout;
        line->addWidget(engine::look::textLabel(flag.label, engine::look::font(14), engine::look::OnSurface, body), 1);
        line->addWidget(icons::label(flag.on ? u"check_circle"_s : u"radio_button_unchecked"_s, 20,
                                        flag.on ? engine::look::Green : engine::look::Grey, body));
        column->addLayout(line);
    }
    column->addStretch(1);
    layout->addWidget(body, 1);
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
    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    actionRow->addWidget(m_refresh);
    m_add = barAction(u"add"_s, u"AddAccountButton"_s, actions);
    connect(m_add, &QPushButton::clicked, this, [this] { openCreateAccount(); });
    actionRow->addWidget(m_add);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widgets::topBar(this, u"Accounts"_s, actions));
    layout->addWidget(m_body, 1);

    auto *listHost = new QWidget(m_body);
    m_list = engine::look::scrollContent(listHost);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 8, 12, 16);
    m_rows->setSpacing(8);
    m_body->addWidget(listHost);

    m_emptyAdd = widgets::filledButton(u"Add Account"_s, engine::look::Primary, nullptr);
    m_emptyAdd->setObjectName(u"EmptyAddButton"_s);
    m_emptyAdd->setIcon(icons::icon(u"add"_s, 20, Qt::white));
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { openCreateAccount(); });
    QWidget *empty = widgets::emptyState(m_body, u"account_balance_wallet"_s, engine::look::Grey, u"No Accounts Available"_s,
                                         u"Create an account to start tracking your farm finances"_s, m_emptyAdd);
    m_body->addWidget(empty);

    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &AccountsScreen::rebuild);
    rebuild();
}

QList<AccountListTile *> AccountsScreen::tiles() const
{
    return m_list->findChildren<AccountListTile *>();
}

bool AccountsScreen::showsEmptyState() const
{
    return m_body->currentIndex() == 1;
}

void AccountsScreen::rebuild()
{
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
    for (const db::Account &account : *loaded->accounts)
        card->addRow(new AccountListTile(*m_services, account, [this, account] { openAccount(account); }, card));
    m_rows->addWidget(card);
    m_rows->addStretch(1);
    m_body->setCurrentIndex(0);
}

QCoro::Task<> AccountsScreen::refresh()
{
    if (m_refreshing)
        co_return;
    QPointer<AccountsScreen> self(this);
    m_refreshing = true;
    m_refresh->setEnabled(false);
    farm::RefreshData event;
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

QCoro::Task<> AccountsScreen::openCreateAccount()
{
    // The list follows the farm data; the result itself is not needed.
    const std::optional<bool> created = co_await openCreateAccountScreen(this, m_services);
    Q_UNUSED(created);
}

QCoro::Task<> AccountsScreen::openAccount(db::Account account)
{
    auto *form = new AccountFormScreen(m_services, std::move(account));
    const std::any closed = co_await ui::showCreateAccountScreen(this, form);
    Q_UNUSED(closed);
}

} // namespace tolvane::finance
