// What the demo farm's dashboard compares, today against yesterday: each coop's daily feed, water, eggs and
// weights by the hens it holds (`demo::layerDay`), a few bookings a day (one on the euro account, now worth 1.08 dollars a euro) and a closed account.
// The days since the last start are added at each start (no row already there is rewritten), so today and
// yesterday always have figures. Runs after the demo farms are seeded (this file sorts after demofarm.cpp).
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/typecatalogue.h"

#include <QtCore/QDate>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
/// The last day whose rows were added.
const QString DashboardLastDayKey = u"farm_dashboard_demo_last_day"_s;
/// Raise it when the one-off changes below change.
constexpr int AccountsVersion = 1;
const QString AccountsVersionKey = u"farm_dashboard_demo_accounts_version"_s;
/// How many days back a first start fills: today, yesterday and the day before.
constexpr qint64 DashboardFirstDays = 3;

/// The euro account's rate, and a closed account with an old booking of its own.
void adjustAccounts(FarmStore &store, accounts::AccountsStore &settings)
{
    if (settings.setting(AccountsVersionKey) == QString::number(AccountsVersion))
        return;
    const qint64 stamp = ops::rowStamp();
    for (Account account : ops::readRows<Account>(store, DemoFarmId, "accounts")) {
        if (account.currency() == "EUR" && account.rate_multiplier() == 1.0) {
            account.set_rate_multiplier(1.08);
            account.set_updated_at(stamp);
            store.putRow(DemoFarmId, "accounts", account);
        }
    }
    Account closed;
    closed.set_account_id(store.nextId(DemoFarmId, "accounts"));
    closed.set_account_name("Old market till");
    closed.set_currency("USD");
    closed.set_balance(0);
    closed.set_rate_multiplier(1.0);
    closed.set_is_active(false);
    closed.set_is_default(false);
    closed.set_exclude_from_stats(false);
    closed.set_color("ff9e9e9e");
    closed.set_farm_id(DemoFarmId);
    closed.set_created_at(stamp);
    closed.set_updated_at(stamp);
    store.putRow(DemoFarmId, "accounts", closed);
    settings.setSetting(AccountsVersionKey, QString::number(AccountsVersion));
}

void seedDashboardDays(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // the demo farm is not there (yet)
    accounts::AccountsStore settings(server.database());
    adjustAccounts(*store, settings);

    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    const qint64 last = settings.setting(DashboardLastDayKey, QString::number(today - DashboardFirstDays)).toLongLong();
    if (last >= today)
        return;
    const auto type = [](const char *category, const char *name) { return baseTypeId(category, name).value_or(0); };
    const qint64 coopScope = type("scope_type", "Coop");
    const qint64 feed = type("feed_type", "Layer Mash");
    const qint64 eggs = type("produce_type", "Eggs");
    qint64 usd = 0, eur = 0;
    std::map<qint64, Account> touched; // the accounts whose balance the bookings move, as the API keeps them
    for (const Account &account : ops::readRows<Account>(*store, DemoFarmId, "accounts")) {
        if (!account.is_active())
            continue;
        if (account.currency() == "USD" && !usd)
            usd = account.account_id();
        else if (account.currency() == "EUR" && !eur)
            eur = account.account_id();
        else
            continue;
        touched[account.account_id()] = account;
    }
    const std::vector<Coop> coops = ops::readRows<Coop>(*store, DemoFarmId, "coops");
    const std::map<qint64, qint64> hens = demo::layersByCoop(*store, DemoFarmId);
    // The same hens as the trend history's, on the same growth curve.
    const qint64 origin = settings.setting(demo::TrendFirstDayKey, QString::number(today - 400)).toLongLong();
    settings.setSetting(demo::TrendFirstDayKey, QString::number(origin));
    const qint64 stamp = ops::rowStamp();
    // Written in two batches, with the ids counted on from the first free one.
    qint64 reportId = store->nextId(DemoFarmId, "feed_and_produce_weight_reports");
    qint64 transactionId = store->nextId(DemoFarmId, "transactions");
    std::vector<FeedProduceWeightReport> reports;
    std::vector<Transaction> transactions;
    for (qint64 day = std::max(last + 1, today - DashboardFirstDays + 1); day <= today; ++day) {
        const int wave = int(day % 7); // a little change from day to day
        for (const Coop &coop : coops) {
            const auto held = hens.find(coop.coop_id());
            if (held == hens.end())
                continue; // an empty coop reports nothing
            FeedProduceWeightReport &report = reports.emplace_back();
            report.set_report_id(reportId++);
            demo::fillCoopDay(report, day, coopScope, coop.coop_id(), held->second, feed, eggs, 0.5, day - origin);
            report.set_report_time(8 * 3600);
            report.set_reported_by(4);
            report.set_farm_id(DemoFarmId);
            report.set_created_at(stamp);
            report.set_updated_at(stamp);
        }
        const struct {
            qint64 account;
            const char *recordType;
            double amount;
            const char *category;
            const char *description;
        } bookings[] = {
            {usd, "I", 85.0 + 5 * wave, "Sales", "Eggs to the market"},
            {eur, "I", 40.0 + 2 * wave, "Sales", "Eggs to the hotel, paid in euros"},
            {usd, "E", -(22.5 + wave), "Feed", "Layer mash"},
        };
        for (const auto &b : bookings) {
            if (!b.account)
                continue;
            Transaction &t = transactions.emplace_back();
            t.set_transaction_id(transactionId++);
            t.set_account_id(b.account);
            t.set_record_type(b.recordType);
            t.set_amount(b.amount);
            t.set_subcategory(type("transaction_category", b.category));
            t.set_date(day);
            t.set_description(b.description);
            t.set_farm_id(DemoFarmId);
            t.set_created_at(stamp);
            t.set_updated_at(stamp);
            Account &booked = touched[b.account];
            booked.set_balance(std::round((booked.balance() + b.amount) * 100) / 100);
        }
    }
    const auto write = [&](const char *table, const auto &rows) {
        std::vector<const google::protobuf::Message *> list;
        for (const auto &row : rows)
            list.push_back(&row);
        if (!list.empty())
            store->putRows(DemoFarmId, table, list);
    };
    write("feed_and_produce_weight_reports", reports);
    write("transactions", transactions);
    std::vector<Account> accounts;
    for (auto &[id, account] : touched) {
        account.set_updated_at(stamp);
        accounts.push_back(account);
    }
    write("accounts", accounts);
    settings.setSetting(DashboardLastDayKey, QString::number(today));
    qCInfo(lcDevServer) << "demo dashboard days added up to day" << today;
}

} // namespace

void farmdashboarddemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedDashboardDays(server); });
}

} // namespace tolvane::devserver::modules
