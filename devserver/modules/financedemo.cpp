// What the demo farm's finance dashboard shows, kept current: the day-to-day running costs of the main account
// (feed, labour, the vet, power and water, fuel, repairs, trays, insurance, market fees), now and then money
// moved to the euro account, and a closed shilling account with its old bookings. At each start the days since
// the last start are added (idempotent by day; no row a user entered is rewritten). Sorts after finance.cpp,
// whose accounts and categories it uses.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/transaction.pb.h"

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
const QString FinanceLastDayKey = u"finance_demo_last_day"_s;
/// Raise it when the closed account below changes.
constexpr int ClosedAccountVersion = 1;
const QString ClosedAccountKey = u"finance_demo_closed_account_version"_s;
/// A first start fills five weeks, so the 30-day charts are full.
constexpr qint64 FinanceFirstDays = 35;

/// One running cost: on the days where day % every == on, booked on the main account.
struct RunningCost {
    qint64 every, on;
    const char *category;
    const char *parent; ///< the category it belongs under; null for a category of its own
    const char *label;
    double amount, swing; ///< the amount stored (negative) and how much it varies with the day
    const char *description;
};

const RunningCost Costs[] = {
    {3, 0, "Layer Feed", "Feed", "Feed", -42, 8, "Layer mash, 1 bag"},
    {7, 1, "Casual Labour", "Labour", "Business", -25, 0, "Weekly casual labour"},
    {10, 0, "Vet Visits", "Veterinary", "Medical", -40, 5, "Vet round"},
    {14, 3, "Vaccines", "Veterinary", "Medical", -18, 2, "Vaccine top-up"},
    {30, 5, "Electricity", nullptr, "Utilities", -35, 4, "Power bill"},
    {30, 12, "Water", nullptr, "Utilities", -12, 1, "Water bill"},
    {7, 4, "Fuel", nullptr, "Diesel", -15, 3, "Diesel for the generator"},
    {20, 7, "Repairs", nullptr, "Equipment", -22, 6, "Fixing the feeders"},
    {6, 2, "Packaging", nullptr, "Supplies", -8, 1, "Egg trays"},
    {30, 20, "Insurance", nullptr, "Personal", -30, 0, "Livestock cover"},
    {5, 1, "Market Fees", nullptr, "Transport", -3, 0.5, "Market stall fee"},
    {15, 8, "Equipment Rent", nullptr, "Equipment", -20, 0, "Sprayer hire"},
};

/// The closed shilling account and its bookings, once.
void addClosedAccount(FarmStore &store, accounts::AccountsStore &settings, demo::FarmTypes &types, qint64 today)
{
    if (settings.setting(ClosedAccountKey) == QString::number(ClosedAccountVersion))
        return;
    const qint64 stamp = ops::rowStamp();
    Account account;
    account.set_account_id(store.nextId(DemoFarmId, "accounts"));
    account.set_account_name("Old till");
    account.set_currency("KES");
    if (const qint64 kes = types.id("currency_type", "KES"))
        account.set_currency_id(kes);
    if (const qint64 cash = types.id("account_type", "Cash"))
        account.set_account_type_id(cash);
    account.set_rate_multiplier(0.0077);
    account.set_color("ff9e9e9e");
    account.set_exclude_from_stats(false);
    account.set_is_active(false);
    account.set_is_default(false);
    account.set_farm_id(DemoFarmId);
    account.set_created_at(stamp);
    account.set_updated_at(stamp);
    std::vector<Transaction> bookings;
    double balance = 0;
    qint64 id = store.nextId(DemoFarmId, "transactions");
    for (const auto &[daysAgo, type, amount, category, description] :
         {std::tuple{26, "I", 3600.0, "Egg Sales", "Eggs sold at the gate, last cash sale"},
          std::tuple{24, "E", -900.0, "Casual Labour", "Paying off the last casual worker"}}) {
        Transaction &t = bookings.emplace_back();
        t.set_transaction_id(id++);
        t.set_account_id(account.account_id());
        t.set_record_type(type);
        t.set_amount(amount);
        if (const qint64 c = types.id("transaction_category", category))
            t.set_subcategory(c);
        t.set_date(today - daysAgo);
        t.set_description(description);
        t.set_farm_id(DemoFarmId);
        t.set_created_at(stamp);
        t.set_updated_at(stamp);
        balance += amount;
    }
    account.set_balance(ops::cents(balance));
    store.putRow(DemoFarmId, "accounts", account);
    demo::putBatch(store, DemoFarmId, "transactions", bookings);
    settings.setSetting(ClosedAccountKey, QString::number(ClosedAccountVersion));
}

void seedFinanceDays(DevServer &server)
{
    FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    const qint64 today = demo::today();
    demo::FarmTypes types(*store, DemoFarmId);
    addClosedAccount(*store, settings, types, today);

    const qint64 last = settings.setting(FinanceLastDayKey, QString::number(today - FinanceFirstDays)).toLongLong();
    if (last >= today)
        return;
    const qint64 first = std::max(last + 1, today - FinanceFirstDays + 1);

    std::map<std::string, Account> byCurrency; // the first active USD and EUR accounts
    for (const Account &account : ops::readRows<Account>(*store, DemoFarmId, "accounts")) {
        if (account.is_active() && (account.currency() == "USD" || account.currency() == "EUR") &&
            !byCurrency.contains(account.currency()))
            byCurrency[account.currency()] = account;
    }
    if (!byCurrency.contains("USD"))
        return;
    Account &main = byCurrency["USD"];
    Account *euros = byCurrency.contains("EUR") ? &byCurrency["EUR"] : nullptr;
    const qint64 cash = types.id("payment_method_type", "Cash");
    const qint64 mobile = types.id("payment_method_type", "Mobile Money");
    std::map<std::string, qint64> categories;
    for (const RunningCost &cost : Costs) {
        // The catalogue holds them; a farm seeded before it did gets a category of its own added to its list.
        categories[cost.category] = cost.parent ? types.id("transaction_category", cost.category)
                                                : types.ensure("transaction_category", cost.category);
    }

    qint64 id = store->nextId(DemoFarmId, "transactions");
    const qint64 stamp = ops::rowStamp();
    std::vector<Transaction> rows;
    const auto book = [&](qint64 day, const char *type, double amount, qint64 category, qint64 label,
                          const char *description, qint64 method) -> Transaction & {
        Transaction &t = rows.emplace_back();
        t.set_transaction_id(id++);
        t.set_account_id(main.account_id());
        t.set_record_type(type);
        t.set_amount(amount);
        if (category)
            t.set_subcategory(category);
        if (label)
            t.set_label_id(label);
        if (method)
            t.set_payment_method_id(method);
        t.set_date(day);
        t.set_description(description);
        t.set_status("Cleared");
        t.set_farm_id(DemoFarmId);
        t.set_created_at(stamp);
        t.set_updated_at(stamp);
        return t;
    };
    for (qint64 day = first; day <= today; ++day) {
        for (const RunningCost &cost : Costs) {
            if (day % cost.every != cost.on)
                continue;
            const double amount = ops::cents(cost.amount - cost.swing * double(day % 5) / 4.0);
            book(day, "E", amount, categories[cost.category], types.id("record_label", cost.label), cost.description,
                 day % 2 ? cash : mobile);
            main.set_balance(ops::cents(main.balance() + amount));
        }
        if (euros && day % 14 == 9) {
            // Savings moved to the euro account, the same amount on both sides as the API moves it.
            Transaction &t = book(day, "T", 50, 0, 0, "To the euro savings", mobile);
            t.set_to_account_id(euros->account_id());
            main.set_balance(ops::cents(main.balance() - 50));
            euros->set_balance(ops::cents(euros->balance() + 50));
        }
    }
    demo::putBatch(*store, DemoFarmId, "transactions", rows);
    demo::putTouchedAccounts(*store, DemoFarmId, byCurrency, stamp);
    settings.setSetting(FinanceLastDayKey, QString::number(today));
    qCInfo(lcDevServer) << "demo running costs added up to day" << today;
}

} // namespace

void financedemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedFinanceDays(server); });
}

} // namespace tolvane::devserver::modules
