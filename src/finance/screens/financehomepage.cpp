/*
 * Shows the farm's account balances and its latest transactions, and opens the record screen for a
 * new transaction or a tapped one. The constructor lays out the fixed parts and two inner layouts,
 * which the rebuild methods empty and fill again. Each farm data state change rebuilds the
 * balances at once and starts a numbered background read, whose rows replace the stored list
 * before its card is rebuilt. The result of the record screen is not used, because figures reach
 * the page only through the farm data and that read. Widgets are touched only outside the
 * background job.
 */
#include "finance/screens/financehomepage.h"

#include "ui/adaptivelabel.h"

#include "engine/background.h"
#include "engine/widgets/directedtext.h"
#include "engine/widgets/look.h"
#include "farm/owndatabase.h"
#include "finance/accountcolours.h"
#include "finance/recenttransactions.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financesettingsmenuscreen.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/recordtransactionscreen.h"
#include "finance/screens/transactionform.h"
#include "locale/translations.h"
#include "ui/pickers/transactioncategories.h"
#include "ui/screenpush.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

// Removes the layout's items until takeAt returns null. Only widgets that are direct items are
// deleted, which is enough here because the two lists hold a single card or label.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // deleteLater keeps the widget alive until control is back in the event loop, so a rebuild
        // set off from a row's own handler does not destroy that row in mid-call.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt hands the item over to the caller, and deleting it does not delete the widget it
        // wraps.
        delete item;
    }
}

// Returns a pointer into the given span, so it is valid only as long as the accounts behind it. No
// id and an id that is not listed both give nullptr.
const db::Account *accountWith(std::span<const db::Account> accounts, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    for (const db::Account &account : accounts)
        if (account.accountId == *id)
            return &account;
    return nullptr;
}

} // namespace

QString moneyText(double amount, const QString &currency)
{
    // Rounding comes before the sign is chosen, so that a tiny negative amount gets no minus:
    // -0.004 becomes zero cents and shows as "0.00", while -0.006 shows as "-0.01".
    const double cents = std::round(amount * 100.0) / 100.0;
    // The default locale sets the separators. The absolute value is formatted because the sign has
    // to stand before the currency, as in "-KES 5.00".
    const QString number = QLocale().toString(std::abs(cents), 'f', 2);
    return (cents < 0 ? u"-"_s : QString()) + (currency.isEmpty() ? QString() : currency + u' ') + number;
}

FinanceHomePage::FinanceHomePage(FinanceServicesPtr services, QWidget *parent)
    : FinanceHomePage(std::move(services), Page, parent)
{
}

FinanceHomePage::FinanceHomePage(FinanceServicesPtr services, Form form, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"FinanceHomePage"_s);
    if (form == Page)
        widgets::paintBackground(this, look::Background);
    // Created without a parent because its place depends on the form: Page hands it to the top
    // bar, Embedded puts it beside the accounts heading.
    m_settings = widgets::iconButton(u"settings"_s, look::OnSurface, 26);
    m_settings->setObjectName(u"SettingsButton"_s);
    m_settings->setToolTip(tr(u"finance_settings.screen_title"_s).toHtmlEscaped());
    connect(m_settings, &QPushButton::clicked, this, [this] {
        // Dropping a QCoro task does not cancel the coroutine behind it, so the pushed screen
        // carries on and its result is ignored.
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new FinanceSettingsMenuScreen(m_services));
        Q_UNUSED(pushed);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QVBoxLayout *column = nullptr;
    if (form == Page) {
        layout->addWidget(widgets::topBar(this, tr(u"financeHome.title"_s), m_settings, 20, false));
        auto *host = new QWidget(this);
        m_content = look::scrollContent(host);
        layout->addWidget(host, 1);
        column = new QVBoxLayout(m_content);
        column->setContentsMargins(12, 4, 12, 16);
        column->setSpacing(10);
        column->addWidget(widgets::sectionHeading(tr(u"financeHome.accounts"_s), m_content));
    } else {
        m_content = new QWidget(this);
        layout->addWidget(m_content);
        column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *heading = new QHBoxLayout;
        heading->addWidget(widgets::sectionHeading(tr(u"financeHome.accounts"_s), m_content), 1);
        m_settings->setParent(m_content);
        heading->addWidget(m_settings);
        column->addLayout(heading);
    }
    // A layout of its own lets rebuildBalances replace its contents without disturbing the
    // headings and the button around it; m_recent does the same for the transactions.
    m_balances = new QVBoxLayout;
    m_balances->setSpacing(0);
    column->addLayout(m_balances);

    m_record = widgets::filledButton(tr(u"financeHome.recordTransaction"_s), look::Primary, m_content);
    m_record->setObjectName(u"RecordTransactionButton"_s);
    m_record->setIcon(icons::icon(u"add"_s, 20, Qt::white));
    m_record->setMinimumHeight(48);
    // Without a transaction the screen records a new one; a tapped row passes its own.
    connect(m_record, &QPushButton::clicked, this, [this] { open(std::nullopt); });
    column->addWidget(m_record);

    column->addWidget(widgets::sectionHeading(tr(u"financeHome.recentTransactions"_s), m_content));
    m_recent = new QVBoxLayout;
    m_recent->setSpacing(0);
    column->addLayout(m_recent);
    if (form == Page)
        column->addStretch(1);

    // The balances come straight from the new state and change at once, while the transactions
    // need a database read and follow later.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] {
        rebuildBalances();
        reload();
    });
    // Both layouts must exist by now. The transactions are built once before the read so that the
    // loading text stands there meanwhile. With no farm selected, reload never suspends and
    // finishes inside this constructor, its shown() signal included.
    rebuildBalances();
    rebuildTransactions();
    reload();
    if (form == Page)
        widgets::keepReadableWidth(this);
}

QString FinanceHomePage::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Finds the row by the object name that transactionRowFor sets, so id 42 is looked up as
// "TransactionRow_42". The two patterns must stay the same.
QWidget *FinanceHomePage::transactionRow(qint64 transactionId) const
{
    return m_content->findChild<QWidget *>(u"TransactionRow_%1"_s.arg(transactionId));
}

QString FinanceHomePage::balanceText(qint64 accountId) const
{
    const auto *label = m_content->findChild<QLabel *>(u"Balance_%1"_s.arg(accountId));
    return label ? label->text() : QString();
}

void FinanceHomePage::rebuildBalances()
{
    clear(m_balances);
    // This is a local copy, used only while the rows are built; the labels receive finished texts.
    const std::vector<db::Account> accounts = bookableAccounts(m_services->farmData.state());
    if (accounts.empty()) {
        auto *none = look::textLabel(tr(u"createAccount.noAccounts.message"_s), look::font(13), look::Grey, m_content);
        none->setContentsMargins(4, 0, 4, 0);
        m_balances->addWidget(none);
        return;
    }
    auto *card = new widgets::Card(m_content);
    for (const db::Account &account : accounts) {
        auto *row = new QWidget(card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        line->addWidget(widgets::roundBadge(QColor::fromRgba(readAccountColour(account.color)), 32,
                                            u"account_balance"_s, Qt::white, row));
        line->addWidget(look::textLabel(account.accountName, look::font(14, QFont::Medium), look::OnSurface, row), 1);
        // An account without a stored balance is shown as 0.
        const double held = account.balance.value_or(0.0);
        auto *balance = widgets::amountLabel(moneyText(held, account.currency),
                                             widgets::compactMoneyWithCode(held, account.currency),
                                             look::font(14, QFont::Bold), look::OnSurface, row);
        balance->setObjectName(u"Balance_%1"_s.arg(account.accountId));
        line->addWidget(balance);
        card->addRow(row);
    }
    m_balances->addWidget(card);
}

void FinanceHomePage::rebuildTransactions()
{
    clear(m_recent);
    if (m_transactions.empty()) {
        // m_loading is true only until the first read ends. Later reads leave the old rows in
        // place while they run, so the loading text does not come back.
        auto *none = look::textLabel(tr(m_loading ? u"common.loading"_s : u"financeHome.noTransactions"_s),
                                     look::font(13), look::Grey, m_content);
        none->setObjectName(u"NoTransactions"_s);
        none->setContentsMargins(4, 0, 4, 0);
        m_recent->addWidget(none);
        return;
    }
    auto *card = new widgets::Card(m_content);
    for (const db::Transaction &transaction : m_transactions)
        card->addRow(transactionRowFor(transaction, card));
    m_recent->addWidget(card);
}

// Builds one row from the transaction and the farm data of this moment. While the farm data is not
// loaded, the spans are empty, so the row has no currency and takes its colour from the record
// type.
QWidget *FinanceHomePage::transactionRowFor(const db::Transaction &transaction, QWidget *parent)
{
    // Kept in a local because the loaded data, the spans and the account pointer below all refer
    // to it.
    const farm::FarmDataState state = m_services->farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    const std::span<const db::Account> accounts =
        loaded ? std::span<const db::Account>(*loaded->accounts) : std::span<const db::Account>();
    const std::span<const db::TypeRow> types =
        loaded ? std::span<const db::TypeRow>(*loaded->types) : std::span<const db::TypeRow>();
    const TransactionForm form = formOfTransaction(transaction, state, *m_services->translations);
    const RecordType type = form.recordType;

    // The handler captures a copy of the transaction, since reload replaces m_transactions and a
    // reference into it would dangle.
    auto *row = new widgets::TapRow([this, transaction] { open(transaction); }, parent);
    row->setObjectName(u"TransactionRow_%1"_s.arg(transaction.transactionId));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    const std::optional<db::TypeRow> category =
        transaction.subcategory ? ui::findMatchingType(*transaction.subcategory, types) : std::nullopt;
    // A matched category decides the colour, even for a transfer; otherwise the record type does.
    const QColor colour = category ? ui::categoryColorFor(*category) : recordTypeStyle(type).colour;
    // A transfer has the swap icon whether or not a category matched.
    const QString icon = type == RecordType::Transfer ? u"swap_horiz"_s
                                                      : (category ? ui::categoryIconFor(*category) : u"receipt"_s);
    line->addWidget(widgets::roundBadge(colour, 36, icon, Qt::white, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = form.categoryLabel.isEmpty() ? tr(u"recordTypes."_s + recordTypeName(type).toLower())
                                                       : form.categoryLabel;
    texts->addWidget(look::textLabel(title, look::font(14, QFont::Medium), look::OnSurface, row));
    // A transfer with a known target reads as the source, an arrow and the target; other rows name
    // the one account.
    QString where = form.fromAccountName;
    if (type == RecordType::Transfer && !form.toAccountName.isEmpty())
        where += u' ' + look::forwardArrow() + u' ' + form.toAccountName;
    // Converted to local time first, as a time late in the UTC day can already belong to the next
    // day here.
    const QString day = form.dateTime.toLocalTime().date().toString(u"yyyy-MM-dd"_s);
    texts->addWidget(look::textLabel(where.isEmpty() ? day : where + u" · "_s + day, look::font(12), look::Muted, row));
    line->addLayout(texts, 1);
    const db::Account *account = accountWith(accounts, transaction.accountId);
    // A transfer drops its sign and other types keep the stored one. A stored -50 in KES shows as
    // "KES 50.00" for a transfer and "-KES 50.00" for an expense, while an income of 50 becomes
    // "+KES 50.00".
    const double shown = type == RecordType::Transfer ? std::abs(transaction.amount) : transaction.amount;
    const QString currency = account ? account->currency : QString();
    QString amount = moneyText(shown, currency);
    QString compact = widgets::compactMoneyWithCode(shown, currency);
    if (shown >= 0 && type == RecordType::Income) {
        amount.prepend(u'+');
        compact.prepend(u'+');
    }
    auto *value = widgets::amountLabel(amount, compact, look::font(14, QFont::Bold), recordTypeStyle(type).colour, row);
    value->setObjectName(u"Amount"_s);
    line->addWidget(value);
    return row;
}

QCoro::Task<> FinanceHomePage::reload()
{
    // The page can be destroyed while the read is suspended; this pointer then turns null.
    QPointer<FinanceHomePage> self(this);
    const quint64 read = ++m_reads;
    const std::optional<qint64> farmId = farm::farmData(m_services->farmData.state()).selectedFarmId;
    std::vector<db::Transaction> rows;
    if (farmId) {
        try {
            // The job copies the options and the farm id, so the background thread uses neither
            // the page nor its services.
            auto job = [options = m_services->database, farmId = *farmId]() {
                return farm::withOwnDatabase(options, [farmId](db::FarmDatabase &db) {
                    return recentTransactions(db, farmId, RecentCount);
                });
            };
            rows = co_await engine::runInBackground(std::move(job));
        } catch (const std::exception &) {
            // An unreadable list shows as empty; the next farm data state reads it again.
        }
    }
    // The pointer is tested first because m_reads belongs to the page. If read 1 ends after read 2
    // has started, m_reads is 2 and the rows of read 1 are dropped.
    if (!self || read != m_reads)
        co_return;
    m_loading = false;
    m_transactions = std::move(rows);
    rebuildTransactions();
    // Sent last, when the list and its widgets already agree.
    Q_EMIT shown();
}

// The transaction is taken by value so that it lives in the coroutine while the screen is open.
// Nothing after the await uses the page.
QCoro::Task<> FinanceHomePage::open(std::optional<db::Transaction> transaction)
{
    const std::optional<bool> saved = co_await showRecordTransactionScreen(this, m_services, std::move(transaction));
    Q_UNUSED(saved);
    // The farm data's reload after a save brings the new figures; nothing to do here.
}

} // namespace tolvane::finance
