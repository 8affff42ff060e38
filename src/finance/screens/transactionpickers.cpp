/*
 * Builds the account and status pickers of the finance screens and a page that explains orders.
 * The two coroutines at the end open the pickers: they make a sheet, show it over the caller's
 * widget and resume when it closes. The answers travel differently. The account sheet hands the
 * picked account to a callback and then closes without a value, while the status sheet's callback
 * closes the sheet with the chosen text as its result. Dismissing a sheet leaves the answer empty.
 * Cards and tiles get object names made from an id or a value, and the lookup methods find them by
 * those names.
 */
#include "finance/screens/transactionpickers.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financesheets.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/transactionform.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

// Draws the card for one fixed selection state. A tap closes the sheet, so a card is not restyled
// after it is built.
QWidget *accountCard(const db::Account &account, bool selected, const QString &unnamed, std::function<void()> onTap,
                     QWidget *parent)
{
    auto *card = new widgets::TapRow(std::move(onTap), parent);
    // The id in the name serves twice: AccountPickerSheet::card() finds the card by it, and the
    // style sheet below aims at it so that the card's labels and badge do not take on the border
    // and background.
    card->setObjectName(u"AccountCard_%1"_s.arg(account.accountId));
    const QColor border = selected ? look::Primary : look::Outline;
    // The selected card stands out: a lighter surface and a primary edge, as if raised above the others.
    card->setStyleSheet(u"#AccountCard_%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
        QString::number(account.accountId), (selected ? QColor(0x30, 0x30, 0x30) : look::Card).name(), border.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    QColor badge = selected ? look::Primary : look::Grey;
    badge.setAlphaF(0.2);
    row->addWidget(widgets::roundBadge(badge, 40, u"account_balance_wallet"_s, selected ? look::Primary : look::Grey, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString name = account.accountName.isEmpty() ? unnamed : account.accountName;
    auto *title = look::textLabel(name, look::font(15, selected ? QFont::Bold : QFont::Medium),
                                  selected ? look::Primary : look::OnSurface, card);
    title->setObjectName(u"AccountTitle"_s);
    texts->addWidget(title);
    auto *currency = look::textLabel(account.currency.isEmpty() ? u"N/A"_s : account.currency, look::font(12),
                                     look::Grey, card);
    currency->setObjectName(u"AccountCurrency"_s);
    texts->addWidget(currency);
    row->addLayout(texts, 1);
    row->addWidget(icons::label(selected ? u"check_circle"_s : u"radio_button_unchecked"_s, 28,
                                selected ? look::Primary : QColor(0x61, 0x61, 0x61), card));
    return card;
}

} // namespace

// Builds the cards inside a scrolling area, so a long list of accounts stays reachable in a sheet
// of limited height. Without translations the texts fall back to English.
AccountPickerSheet::AccountPickerSheet(std::vector<db::Account> accounts,
                                       std::function<void(const db::Account &)> onSelected,
                                       std::optional<qint64> selectedId, const locale::Translations *translations,
                                       QWidget *parent)
    : QWidget(parent), m_onSelected(std::move(onSelected))
{
    setObjectName(u"AccountPickerSheet"_s);
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    const QString unnamed = locale::Translations::translateOrEnglish(translations, u"financeAccounts.unnamedAccount"_s);
    for (const db::Account &account : accounts) {
        // No selected id, or one that matches none of the accounts, leaves all cards plain and
        // markedId() empty.
        const bool selected = selectedId && account.accountId == *selectedId;
        if (selected)
            m_markedId = account.accountId;
        // The account is captured by value because the vector dies when the constructor returns,
        // while a tap comes much later.
        column->addWidget(accountCard(account, selected, unnamed, [this, account] { choose(account); }, content));
    }
    // The stretch takes the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
}

QWidget *AccountPickerSheet::card(qint64 accountId) const
{
    return findChild<QWidget *>(u"AccountCard_%1"_s.arg(accountId));
}

void AccountPickerSheet::choose(const db::Account &account)
{
    // The callback must run before the close: pickAccount() waits for the sheet to end and then
    // reads what the callback stored. The other order could let it read an empty answer.
    if (m_onSelected)
        m_onSelected(account);
    ui::AppDialogs::close(this);
}

// Makes one tile per entry of statusOptions(), in that order. The label is translated, but the
// callback receives the stored value, so the result does not depend on the display language.
TransactionStatusSheet::TransactionStatusSheet(const FinanceScreenServices &services,
                                               std::function<void(const QString &)> onSelected, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"TransactionStatusSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    for (const StatusOption &option : statusOptions()) {
        auto *tile = new widgets::Tile(QString(), services.translations->translate(option.labelKey), this, false);
        tile->setObjectName(u"Status_"_s + option.value);
        // Each tile keeps its own copies of the callback and the value, as the constructor's
        // parameters are gone when the tap comes.
        connect(tile, &widgets::Tile::tapped, this, [onSelected, value = option.value] {
            if (onSelected)
                onSelected(value);
        });
        column->addWidget(tile);
    }
    column->addStretch(1);
}

QWidget *TransactionStatusSheet::option(const QString &value) const
{
    // Relies on the same "Status_" prefix as the constructor, so "Cleared" is found as
    // "Status_Cleared"; change both together.
    return findChild<QWidget *>(u"Status_"_s + value);
}

OrdersPage::OrdersPage(FinanceServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_search(new QLineEdit(this))
{
    setObjectName(u"OrdersPage"_s);
    widgets::paintBackground(this, look::Background);
    const locale::Translations &t = *m_services->translations;
    // Made without a parent here and handed to the top bar below.
    QPushButton *add = widgets::iconButton(u"add"_s, look::OnSurface);
    add->setObjectName(u"AddOrderAction"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widgets::topBar(this, t.translate(u"recordTransaction.order.manageOrders"_s), add));
    m_search->setObjectName(u"OrderSearch"_s);
    m_search->setPlaceholderText(t.translate(u"recordTransaction.order.search"_s));
    m_search->addAction(icons::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    m_search->setStyleSheet(u"QLineEdit { border: 1px solid %1; border-radius: 12px; padding: 0 8px; }"_s.arg(
        look::Outline.name()));
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    auto *addOrder = widgets::filledButton(t.translate(u"recordTransaction.order.addOrder"_s), look::Primary, nullptr);
    addOrder->setObjectName(u"AddOrderButton"_s);
    // Orders have no source yet: the page explains them and its actions wait for one.
    add->setEnabled(false);
    addOrder->setEnabled(false);
    const QString hint = t.translate(u"recordTransaction.order.description1"_s) + u"\n"_s
                         + t.translate(u"recordTransaction.order.description2"_s);
    QWidget *empty = widgets::emptyState(this, u"receipt"_s, look::Grey,
                                         t.translate(u"recordTransaction.order.manageOrders"_s), hint, addOrder);
    layout->addWidget(empty, 1);
    widgets::keepReadableWidth(this);
}

QCoro::Task<std::optional<db::Account>> pickAccount(QWidget *context, std::vector<db::Account> accounts,
                                                    std::optional<qint64> selectedId,
                                                    const locale::Translations *translations)
{
    // Shared between this coroutine and the sheet's callback, so the callback always has a valid
    // place to write, whichever of the two ends first.
    auto picked = std::make_shared<std::optional<db::Account>>();
    auto *sheet = new AccountPickerSheet(
        std::move(accounts), [picked](const db::Account &account) { *picked = account; }, selectedId, translations);
    ui::AppDialogOptions options;
    options.cornerRadius = 16;
    const double offset = sheetOffsetFor(context, 0.55);
    // The sheet closes without a bool, so the result says nothing about the choice; the answer is
    // whatever the callback left in the shared slot, or none after a dismissal.
    const std::optional<bool> closed = co_await ui::AppDialogs::show<bool>(sheet, context, offset, std::move(options));
    Q_UNUSED(closed);
    co_return *picked;
}

QCoro::Task<std::optional<QString>> pickStatus(QWidget *context, FinanceServicesPtr services)
{
    // The callback has to name the sheet, which does not exist yet when the callback is made. The
    // holder is filled right after construction, and its QPointer turns null once the sheet is
    // deleted, so a late tap does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new TransactionStatusSheet(*services, [holder](const QString &value) {
        if (*holder)
            ui::AppDialogs::close(*holder, value);
    });
    *holder = sheet;
    ui::AppDialogOptions options;
    options.cornerRadius = 16;
    const double offset = sheetOffsetFor(context, 0.3);
    // The value given to the close call comes back here; a dismissed sheet yields none.
    co_return co_await ui::AppDialogs::show<QString>(sheet, context, offset, std::move(options));
}

} // namespace tolvane::finance
