// The finance API: accounts and the transactions booked on them. Every write keeps the balances of the accounts it
// touches in step (an income or expense adds its signed amount, a transfer moves it from its account to another,
// a change first takes back what the old transaction did), and goes through the farm store, so the farm's other
// sessions hear of it.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/typecatalogue.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using ops::Body;
using ops::FarmRole;
using ops::Refusal;

constexpr double MaxMoney = 1e12;
constexpr int MaxFinanceNameLength = 100;

ops::FarmAccess financeAccess(DevServer &server, accounts::Identity caller, qint64 farmId)
{
    return ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager},
                            u"change the farm's finances"_s);
}

std::vector<Type> typesOf(ops::FarmAccess &access)
{
    return ops::readRows<Type>(access.store, access.farmId, "types");
}

const Type *typeOf(const std::vector<Type> &types, qint64 id, const std::string &category)
{
    for (const Type &type : types)
        if (type.type_id() == id && type.type_type() == category)
            return &type;
    return nullptr;
}

std::optional<Account> storedAccount(ops::FarmAccess &access, qint64 accountId)
{
    return ops::readRow<Account>(access.store, access.farmId, "accounts", std::to_string(accountId));
}

/// The farm and row a request's path names, with the caller's finance access to that farm.
struct PathRow {
    ops::FarmAccess access;
    qint64 rowId;
};

PathRow pathRow(DevServer &server, const Request &request, const QString &idName)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 rowId = ops::pathId(request, idName);
    return PathRow{financeAccess(server, std::move(caller), farmId), rowId};
}

/// The stored row the path names; Refusal 404 "<what> not found" when the farm has none.
template<typename Record>
Record storedRow(ops::FarmAccess &access, const std::string &tableKey, qint64 id, const QString &what)
{
    std::optional<Record> row = ops::readRow<Record>(access.store, access.farmId, tableKey, std::to_string(id));
    if (!row)
        throw Refusal(Status::NotFound, what + u" not found"_s);
    return *row;
}

// --- accounts ------------------------------------------------------------------------------------------------------

/// Sets the account fields the body holds; `creating` also fills the defaults of a new account.
void readAccountFields(const Body &body, const std::vector<Type> &types, Account &account, bool creating)
{
    if (creating || body.has("accountName"))
        account.set_account_name(body.requiredText("accountName", 1, MaxFinanceNameLength).toStdString());
    if (const std::optional<qint64> currencyId = ops::typeReference(body, "currencyId", types, "currency_type")) {
        if (*currencyId)
            account.set_currency_id(*currencyId);
        else
            account.clear_currency_id();
    }
    if (const std::optional<QString> currency = body.text("currency", 10); currency && !currency->isEmpty())
        account.set_currency(currency->toStdString());
    else if (creating) {
        const Type *named = account.has_currency_id() ? typeOf(types, account.currency_id(), "currency_type") : nullptr;
        account.set_currency(named ? named->type_name() : "USD");
    }
    if (const std::optional<qint64> typeId = ops::typeReference(body, "accountTypeId", types, "account_type")) {
        if (*typeId)
            account.set_account_type_id(*typeId);
        else
            account.clear_account_type_id();
    }
    if (const std::optional<double> balance = body.number("balance", -MaxMoney, MaxMoney))
        account.set_balance(ops::cents(*balance));
    else if (creating)
        account.set_balance(0);
    if (const std::optional<double> rate = body.number("rateMultiplier", 0, 1e9)) {
        if (*rate <= 0)
            Body::refuse(u"\"rateMultiplier\" must be above 0"_s);
        account.set_rate_multiplier(*rate);
    } else if (creating) {
        account.set_rate_multiplier(1.0);
    }
    if (const std::optional<QString> color = body.text("color", 16))
        account.set_color(color->toStdString());
    if (const std::optional<bool> exclude = body.boolean("excludeFromStats"))
        account.set_exclude_from_stats(*exclude);
    else if (creating)
        account.set_exclude_from_stats(false);
    if (const std::optional<bool> isDefault = body.boolean("isDefault"))
        account.set_is_default(*isDefault);
    else if (creating)
        account.set_is_default(false);
}

Response createAccount(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    ops::FarmAccess access = financeAccess(server, caller, body.requiredId("farmId"));
    const std::vector<Type> types = typesOf(access);
    Account account;
    readAccountFields(body, types, account, true);
    account.set_is_active(true);
    account.set_farm_id(access.farmId);
    account.set_created_at(ops::rowStamp());
    account.set_updated_at(account.created_at());
    account.set_account_id(access.store.nextId(access.farmId, "accounts"));
    ops::Reply reply(access);
    reply.write("accounts", {&account});
    return reply.response(u"Account created successfully"_s, Status::Created);
}

Response updateAccount(DevServer &server, const Request &request)
{
    PathRow path = pathRow(server, request, u"accountId"_s);
    const Body body(request);
    body.requireSameId("farmId", path.access.farmId, u"farm"_s);
    body.requireSameId("accountId", path.rowId, u"account"_s);
    Account account = storedRow<Account>(path.access, "accounts", path.rowId, u"Account"_s);
    readAccountFields(body, typesOf(path.access), account, false);
    account.set_updated_at(ops::rowStamp());
    ops::Reply reply(path.access);
    reply.write("accounts", {&account});
    return reply.response(u"Account updated successfully"_s);
}

Response softDeleteAccount(DevServer &server, const Request &request)
{
    PathRow path = pathRow(server, request, u"accountId"_s);
    Account account = storedRow<Account>(path.access, "accounts", path.rowId, u"Account"_s);
    // The row stays for the transactions that name it; it only leaves the lists.
    account.set_is_active(false);
    account.set_updated_at(ops::rowStamp());
    ops::Reply reply(path.access);
    reply.write("accounts", {&account});
    return reply.response(u"Account deleted successfully"_s);
}

// --- transactions --------------------------------------------------------------------------------------------------

/// What a transaction does to the balances: the change per account id.
std::map<qint64, double> balanceEffect(const Transaction &transaction)
{
    std::map<qint64, double> effect;
    if (transaction.record_type() == "T") {
        const double moved = std::abs(transaction.amount());
        effect[transaction.account_id()] -= moved;
        effect[transaction.to_account_id()] += moved;
    } else {
        effect[transaction.account_id()] += transaction.amount();
    }
    return effect;
}

/// The accounts a change of the farm's transactions touches, with their balances moved along.
class Balances {
public:
    explicit Balances(ops::FarmAccess &access) : m_access(access) {}

    void add(const Transaction &transaction, double sign)
    {
        for (const auto &[accountId, change] : balanceEffect(transaction)) {
            Account *account = find(accountId);
            if (!account)
                continue; // an account removed by other means: nothing left to keep in step
            account->set_balance(ops::cents(account->balance() + sign * change));
            account->set_updated_at(ops::rowStamp());
        }
    }
    /// Writes the changed accounts into the reply.
    void writeTo(ops::Reply &reply) const
    {
        std::vector<const google::protobuf::Message *> rows;
        for (const auto &[id, account] : m_accounts)
            if (account)
                rows.push_back(&*account);
        reply.write("accounts", rows);
    }

private:
    Account *find(qint64 accountId)
    {
        auto it = m_accounts.find(accountId);
        if (it == m_accounts.end())
            it = m_accounts.emplace(accountId, storedAccount(m_access, accountId)).first;
        return it->second ? &*it->second : nullptr;
    }

    ops::FarmAccess &m_access;
    std::map<qint64, std::optional<Account>> m_accounts;
};

/// The day number of the calendar date a "date" names: ISO 8601 text ("2026-03-14T09:30:00.000", a zone suffix
/// allowed) counts its own calendar date; a whole number is a day number already.
qint64 dayNumberOf(const Body &body)
{
    const json &value = body.json().at("date");
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        Body::refuse(u"\"date\" must be an ISO 8601 date"_s);
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const bool whole = text.size() == 10 || QDateTime::fromString(text, Qt::ISODateWithMs).isValid()
                       || QDateTime::fromString(text.left(23), Qt::ISODateWithMs).isValid();
    if (!date.isValid() || !whole)
        Body::refuse(u"\"date\" must be an ISO 8601 date"_s);
    return QDate(2020, 1, 1).daysTo(date);
}

/// An account of this farm that may take new bookings; Refusal 400 otherwise.
void requireBookable(ops::FarmAccess &access, qint64 accountId, const char *field)
{
    const std::optional<Account> account = storedAccount(access, accountId);
    if (!account)
        Body::refuse(u"\"%1\" names no account of this farm"_s.arg(QString::fromUtf8(field)));
    if (account->has_is_active() && !account->is_active())
        Body::refuse(u"\"%1\" names an account that was deleted"_s.arg(QString::fromUtf8(field)));
}

/// Sets the transaction fields the body holds over `stored` (a new transaction: an empty one) and checks the
/// result. Accounts named anew must be bookable ones of this farm.
Transaction readTransaction(ops::FarmAccess &access, const Body &body, const Transaction &stored, bool creating)
{
    Transaction transaction = stored;
    if (creating || body.has("accountId"))
        transaction.set_account_id(body.requiredId("accountId"));
    if (creating || body.has("recordType")) {
        const QString type = body.requiredText("recordType", 1, 1);
        if (type != u"I"_s && type != u"E"_s && type != u"T"_s)
            Body::refuse(u"\"recordType\" must be \"I\", \"E\" or \"T\""_s);
        transaction.set_record_type(type.toStdString());
    }
    if (const std::optional<double> amount = body.number("amount", -MaxMoney, MaxMoney))
        transaction.set_amount(ops::cents(*amount));
    else if (creating)
        Body::refuse(u"\"amount\" is required"_s);
    if (body.has("date") && !body.isEmpty("date"))
        transaction.set_date(dayNumberOf(body));
    else if (creating)
        Body::refuse(u"\"date\" is required"_s);
    const std::vector<Type> types = typesOf(access);
    if (const std::optional<qint64> subcategory = ops::typeReference(body, "subcategory", types, "transaction_category")) {
        if (*subcategory)
            transaction.set_subcategory(*subcategory);
        else
            transaction.clear_subcategory();
    }
    if (body.has("toAccountId")) {
        if (const std::optional<qint64> to = body.integer("toAccountId"); to && *to > 0)
            transaction.set_to_account_id(*to);
        else
            transaction.clear_to_account_id();
    }
    if (transaction.record_type() == "T") {
        if (!transaction.has_to_account_id() || transaction.to_account_id() == transaction.account_id())
            Body::refuse(u"A transfer needs a destination account other than its own"_s);
    } else {
        // Only a transfer moves money to a second account; a destination left over from the form means nothing.
        transaction.clear_to_account_id();
    }
    if (creating || transaction.account_id() != stored.account_id())
        requireBookable(access, transaction.account_id(), "accountId");
    if (transaction.has_to_account_id() && (creating || transaction.to_account_id() != stored.to_account_id()))
        requireBookable(access, transaction.to_account_id(), "toAccountId");

    if (body.isEmpty("description"))
        transaction.clear_description();
    else if (const std::optional<QString> description = body.text("description", 500))
        transaction.set_description(description->toStdString());
    using Setter = void (Transaction::*)(std::int64_t);
    using Clearer = void (Transaction::*)();
    const struct {
        const char *key;
        Setter set;
        Clearer clear;
    } references[] = {
        {"labelId", &Transaction::set_label_id, &Transaction::clear_label_id},
        {"paymentMethodId", &Transaction::set_payment_method_id, &Transaction::clear_payment_method_id},
        {"orderId", &Transaction::set_order_id, &Transaction::clear_order_id},
    };
    for (const auto &reference : references) {
        if (!body.has(reference.key))
            continue;
        const std::optional<qint64> id = body.isEmpty(reference.key) ? std::nullopt : body.integer(reference.key);
        id && *id > 0 ? (transaction.*reference.set)(*id) : (transaction.*reference.clear)();
    }
    // An absent status keeps the stored one; a cleared one clears it.
    if (body.isEmpty("status"))
        transaction.clear_status();
    else if (const std::optional<QString> status = body.text("status", 50))
        transaction.set_status(status->toStdString());
    body.text("contactName", MaxFinanceNameLength);
    body.text("contactNumber", 50);
    return transaction;
}

Response createTransaction(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    ops::FarmAccess access = financeAccess(server, caller, body.requiredId("farmId"));
    // A transaction sent again under its client request id (after the reply was lost) is recorded once.
    return ops::answerOnce(server, access, request, [&] {
        Transaction transaction = readTransaction(access, body, Transaction{}, true);
        transaction.set_farm_id(access.farmId);
        transaction.set_created_at(ops::rowStamp());
        transaction.set_updated_at(transaction.created_at());
        transaction.set_transaction_id(access.store.nextId(access.farmId, "transactions"));
        Balances balances(access);
        balances.add(transaction, +1);
        ops::Reply reply(access);
        reply.write("transactions", {&transaction});
        balances.writeTo(reply);
        return reply.response(u"Transaction created successfully"_s, Status::Created);
    });
}

Response updateTransaction(DevServer &server, const Request &request)
{
    PathRow path = pathRow(server, request, u"transactionId"_s);
    const Body body(request);
    body.requireSameId("farmId", path.access.farmId, u"farm"_s);
    body.requireSameId("transactionId", path.rowId, u"transaction"_s);
    const auto stored = storedRow<Transaction>(path.access, "transactions", path.rowId, u"Transaction"_s);
    Transaction transaction = readTransaction(path.access, body, stored, false);
    transaction.set_updated_at(ops::rowStamp());
    Balances balances(path.access);
    balances.add(stored, -1);
    balances.add(transaction, +1);
    ops::Reply reply(path.access);
    reply.write("transactions", {&transaction});
    balances.writeTo(reply);
    return reply.response(u"Transaction updated successfully"_s);
}

/// A deletion resent under its client request id after its reply was lost gets the first answer again.
Response deleteTransaction(DevServer &server, const Request &request)
{
    PathRow path = pathRow(server, request, u"transactionId"_s);
    return ops::answerOnce(server, path.access, request, [&] {
        const auto stored = storedRow<Transaction>(path.access, "transactions", path.rowId, u"Transaction"_s);
        Balances balances(path.access);
        balances.add(stored, -1);
        ops::Reply reply(path.access);
        reply.remove("transactions", {std::to_string(path.rowId)}, json::array({path.rowId}));
        balances.writeTo(reply);
        return reply.response(u"Transaction deleted successfully"_s);
    });
}

// --- demo books ----------------------------------------------------------------------------------------------------

/// Raise it whenever the demo books below change: a data folder seeded with an older set gets them once more.
constexpr int DemoBooksVersion = 1;
const QString DemoBooksVersionKey = u"finance_demo_books_version"_s;
using demo::DemoFarmId;

/// One booking of the demo books: days before today, record type, amount as stored (expenses negative), the
/// category, label and payment method by name, the account by its place in the books, and a note.
struct DemoBooking {
    int daysAgo;
    const char *recordType;
    double amount;
    const char *category;
    const char *label;
    const char *paymentMethod;
    int account;
    int toAccount;
    const char *description;
};

/// The shilling accounts of the demo farm's day-to-day running, with the bookings a small Kenyan farm makes in
/// a month: feed and vet bills, casual labour, egg and milk sales, fuel, and cash moved between the two.
void seedDemoBooks(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    if (settings.setting(DemoBooksVersionKey) == QString::number(DemoBooksVersion))
        return;
    // The demo farm comes first; without it there is nothing to keep books for.
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return;
    const auto type = [](const char *category, const char *name) -> std::optional<qint64> {
        if (!name)
            return std::nullopt;
        return baseTypeId(category, name);
    };
    const qint64 stamp = ops::rowStamp();
    const struct {
        const char *name;
        const char *accountType;
        const char *colour;
    } wallets[] = {{"M-Pesa wallet", "Mobile Money", "ff4caf50"}, {"Cash box", "Cash", "ffff9800"}};
    std::vector<Account> accounts;
    for (const auto &wallet : wallets) {
        Account account;
        account.set_account_id(store->nextId(DemoFarmId, "accounts"));
        account.set_account_name(wallet.name);
        account.set_currency("KES");
        if (const std::optional<qint64> kes = type("currency_type", "KES"))
            account.set_currency_id(*kes);
        if (const std::optional<qint64> kind = type("account_type", wallet.accountType))
            account.set_account_type_id(*kind);
        account.set_balance(0);
        account.set_rate_multiplier(0.0077);
        account.set_color(wallet.colour);
        account.set_exclude_from_stats(false);
        account.set_is_active(true);
        account.set_is_default(false);
        account.set_farm_id(DemoFarmId);
        account.set_created_at(stamp);
        account.set_updated_at(stamp);
        accounts.push_back(account);
    }
    const DemoBooking bookings[] = {
        {27, "I", 15000, "Egg Sales", "Business", "Mobile Money", 0, -1, "Eggs to Naivas, 50 trays"},
        {25, "E", -4800, "Layer Feed", "Feed", "Mobile Money", 0, -1, "Layer mash, 2 bags"},
        {22, "T", 3000, "Sales", nullptr, "Cash", 0, 1, "Float for the cash box"},
        {21, "E", -1200, "Casual Labour", "Business", "Cash", 1, -1, "Cleaning the pens"},
        {18, "E", -2500, "Vet Visits", "Medical", "Mobile Money", 0, -1, "Dr. Mwangi, routine check"},
        {15, "I", 4200, "Milk Sales", "Business", "Cash", 1, -1, "Milk to the cooperative"},
        {13, "E", -650, "Equipment Rent", "Diesel", "Cash", 1, -1, "Diesel for the water pump"},
        {11, "E", -1850, "Vaccines", "Medical", "Mobile Money", 0, -1, "Newcastle vaccine"},
        {8, "I", 12600, "Egg Sales", "Business", "Mobile Money", 0, -1, "Eggs to Naivas, 42 trays"},
        {6, "E", -5100, "Layer Feed", "Feed", "Mobile Money", 0, -1, "Layer mash, 2 bags"},
        {4, "E", -300, "Feed Supplements", "Supplies", "Cash", 1, -1, "Oyster shell grit"},
        {2, "E", -700, "Equipment Rent", "Transport", "Cash", 1, -1, "Boda-boda to the market"},
        {1, "I", 2800, "Milk Sales", "Business", "Cash", 1, -1, "Milk sold at the gate"},
    };
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    std::vector<Transaction> transactions;
    for (const DemoBooking &booking : bookings) {
        Transaction transaction;
        transaction.set_transaction_id(store->nextId(DemoFarmId, "transactions"));
        Account &from = accounts[std::size_t(booking.account)];
        transaction.set_account_id(from.account_id());
        transaction.set_record_type(booking.recordType);
        transaction.set_amount(booking.amount);
        if (const std::optional<qint64> category = type("transaction_category", booking.category))
            transaction.set_subcategory(*category);
        if (const std::optional<qint64> label = type("record_label", booking.label))
            transaction.set_label_id(*label);
        if (const std::optional<qint64> method = type("payment_method_type", booking.paymentMethod))
            transaction.set_payment_method_id(*method);
        transaction.set_date(today - booking.daysAgo);
        transaction.set_description(booking.description);
        transaction.set_farm_id(DemoFarmId);
        transaction.set_created_at(stamp);
        transaction.set_updated_at(stamp);
        // The balances are what the bookings made of them, as the API keeps them.
        if (booking.toAccount >= 0) {
            Account &to = accounts[std::size_t(booking.toAccount)];
            transaction.set_to_account_id(to.account_id());
            from.set_balance(ops::cents(from.balance() - booking.amount));
            to.set_balance(ops::cents(to.balance() + booking.amount));
        } else {
            from.set_balance(ops::cents(from.balance() + booking.amount));
        }
        transactions.push_back(transaction);
    }
    std::vector<const google::protobuf::Message *> accountRows;
    for (const Account &account : accounts)
        accountRows.push_back(&account);
    std::vector<const google::protobuf::Message *> transactionRows;
    for (const Transaction &transaction : transactions)
        transactionRows.push_back(&transaction);
    store->putRows(DemoFarmId, "accounts", accountRows);
    store->putRows(DemoFarmId, "transactions", transactionRows);
    settings.setSetting(DemoBooksVersionKey, QString::number(DemoBooksVersion));
    qCInfo(lcDevServer) << "demo books seeded, version" << DemoBooksVersion;
}

} // namespace

namespace modules {

void finance(DevServer &server)
{
    // After the demo farms: module set-ups run in the order the modules are named.
    server.setUpDatabase([&server](StateDatabase &) { seedDemoBooks(server); });
    ops::addRoutes(server, {
                               {"POST", u"/farm/create/account"_s, &createAccount},
                               {"PUT", u"/farm/update/account/<farmId>/<accountId>"_s, &updateAccount},
                               {"PATCH", u"/farm/delete/account/soft/<farmId>/<accountId>"_s, &softDeleteAccount},
                               {"POST", u"/farm/create/transaction"_s, &createTransaction},
                               {"PUT", u"/farm/update/transaction/<farmId>/<transactionId>"_s, &updateTransaction},
                               {"DELETE", u"/farm/delete/transaction/<farmId>/<transactionId>"_s, &deleteTransaction},
                           });
}

} // namespace modules

} // namespace tolvane::devserver
