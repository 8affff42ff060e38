// A sale and a death reported by one client of the local farm server reach a second signed-in device through
// its sync, and that device's produce-sales list and health trend show them; a deleted sale leaves it again.
#include "dashboard/data/producesales.h"
#include "dashboard/data/trends.h"
#include "database/daynumbers.h"
#include "devserver/farmstore.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/sessionendpoint.h"
#include "support/core/coro.h"
#include "support/server/serverstack.h"
#include "support/server/synceddevice.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using nlohmann::json;

namespace {

constexpr qint64 ServerFarm = 51;

// Writes the rows straight into the server's store, without going through its API. The test calls
// it before the second device connects, so they are there for that device's first sync.
void seedFarm(devserver::FarmStore &store, const QString &owner)
{
    devserver::Farm farm;
    farm.set_farm_id(ServerFarm);
    farm.set_farm_owner(owner.toStdString());
    farm.set_farm_name("Sync Farm");
    farm.set_farm_type("Poultry");
    store.putRow(ServerFarm, "farms", farm);
    const auto type = [&](qint64 id, const char *category, const char *name) {
        devserver::Type row;
        row.set_type_id(id);
        row.set_type_name(name);
        row.set_type_type(category);
        row.set_farm_id(ServerFarm);
        store.putRow(ServerFarm, "types", row);
    };
    // The sale posted below refers to the payment status by its name and to the produce type by
    // its id, 320, so both rows have to match what it sends.
    type(310, "payment_status", "partially_paid");
    type(320, "produce_type", "Eggs");
    // The stock is tied to the Eggs type through item_type_id 320, and its 100 pieces cover the 10
    // that the test sells.
    devserver::Inventory eggs;
    eggs.set_inventory_id(1);
    eggs.set_item_type_id(320);
    eggs.set_item_name("Eggs");
    eggs.set_quantity(100);
    eggs.set_farm_id(ServerFarm);
    store.putRow(ServerFarm, "inventory", eggs);
    // The only account of the farm, active and marked as default. The sale names no account, and
    // the test expects this one's currency, KES, on the synced sale.
    devserver::Account till;
    till.set_account_id(1);
    till.set_account_name("Till");
    till.set_currency("KES");
    till.set_is_active(true);
    till.set_is_default(true);
    till.set_farm_id(ServerFarm);
    store.putRow(ServerFarm, "accounts", till);
    devserver::Flock flock;
    flock.set_flock_id(5);
    flock.set_flock_name("Layers");
    flock.set_initial_animal_count(3);
    flock.set_current_animal_count(3);
    flock.set_farm_id(ServerFarm);
    store.putRow(ServerFarm, "flocks", flock);
    // Three animals, as many as the flock's counts say. The death report later names animal 2.
    for (const qint64 id : {1, 2, 3}) {
        devserver::Animal animal;
        animal.set_animal_id(id);
        animal.set_flock_id(5);
        // Bits 0 and 1 are set, which makes 3.
        animal.set_status(1 | (1 << 1)); // alive and healthy
        animal.set_farm_id(ServerFarm);
        store.putRow(ServerFarm, "animals", animal);
    }
}

} // namespace

TEST(DashboardServerSync, ASaleAndADeathFromAnotherClientShowAfterSync)
{
    test::ServerStack stack;
    ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
    new devserver::SessionEndpoint(stack.server.server());
    // The public id returned here ties the parts together: it becomes the owner of the seeded farm
    // and the user of the second device.
    const auto owner =
        stack.createUser(u"sync-dash@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                         {{ServerFarm, u"Sync Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
    stack.signIn(u"sync-dash@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    seedFarm(*devserver::FarmStore::of(stack.server.server()), owner.publicId);

    test::SyncedDevice second(stack.server, owner.publicId, ServerFarm);
    ASSERT_TRUE(second.connect());
    db::FarmDatabase &other = *second.database;
    // The animals are seeded last, so their arrival is taken as the sign that the first sync has
    // come through. The reports below are thus made while the device already holds farm data and
    // have to reach it as later changes.
    ASSERT_TRUE(test::waitUntil([&] { return !other.select(other.animals()).get().empty(); }, 15s));

    // The first client reports a sale paid in part into the till, and a death.
    const net::Headers headers = *test::runTask(stack.api.authHeaders());
    // Sends one report as the first client. A refused request is recorded as a failure with the
    // server's answer, but the test goes on.
    const auto post = [&](const char *path, const json &body) {
        const net::Reply reply = *test::runTask(
            stack.api.send(QString::fromLatin1(path), headers, u"POST"_s, QString::fromStdString(body.dump())));
        EXPECT_TRUE(reply.isSuccess()) << path << ": " << reply.text().toStdString();
    };
    // 2.0 of 2.5 is paid, which leaves 0.5 open and fits the status partially_paid. The report
    // time is in seconds of the day: 9 * 3600 = 32400 is 09:00, checked below.
    post("/farm/create/report/produce-sales", {{"farmId", ServerFarm},
                                               {"reportType", "Product"},
                                               {"productTypeId", 320},
                                               {"produceQuantity", 10},
                                               {"produceReportType", "sales"},
                                               {"paymentStatus", "partially_paid"},
                                               {"totalAmount", 2.5},
                                               {"paidAmount", 2.0},
                                               {"buyerName", "Mama Njeri"},
                                               {"createFinanceTransaction", true},
                                               {"reportTime", 9 * 3600}});
    post("/farm/create/report/mortality",
         {{"farmId", ServerFarm}, {"reportType", "Mortality"}, {"affectedAnimalIds", {2}}, {"mortalityCount", 1}});

    // Taken once, after both reports were posted, so that each poll below asks with the same time.
    const QDateTime now = QDateTime::currentDateTime();
    json sales;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The sale may show up before the rows it is joined with, so the wait also asks for
            // the report id, needed for the deletion below, and the currency. The check for an
            // empty list must come first, because indexing an empty JSON array is not a plain
            // read.
            sales = dashboard::listProduceSales(other, {.farmId = ServerFarm, .limit = 5, .now = now});
            return !sales.empty() && !sales[0]["data_report_id"].is_null() && sales[0]["currency_code"] == "KES";
        },
        15s))
        << sales.dump();
    // A wait that timed out does not end the test, so this stops it before sales[0] is read from
    // an empty list.
    ASSERT_FALSE(sales.empty());
    EXPECT_EQ(sales[0]["produce_type_name"], "Eggs");
    EXPECT_EQ(sales[0]["payment_status"], "partially_paid");
    EXPECT_EQ(sales[0]["paid_amount"], 2.0);
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(sales[0]["sale_time"].get<std::string>()), Qt::ISODateWithMs)
                  .time(),
              QTime(9, 0))
        << "the server stores the report's time as a packed local time";

    // Days since 2020-01-01, which is day 0; 2020-01-02 would be 1.
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    json health;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            health = dashboard::computeHealthTrend(
                other, {.farmId = ServerFarm, .chartType = u"past_30_days"_s, .today = today, .now = now});
            // The death was reported today, so it is expected in the last daily entry. back() must
            // not be called on an empty array, hence the check before it.
            return !health["dailyData"].empty() && health["dailyData"].back()["mortalityCount"] == 1;
        },
        15s))
        << health.dump();

    // The first client deletes the sale's report: the sale leaves the second device's list after its sync.
    const qint64 reportId = sales[0]["data_report_id"].get<qint64>();
    const net::Reply removed = *test::runTask(stack.api.send(
        u"/farm/create/report/%1/%2"_s.arg(ServerFarm).arg(reportId), headers, u"DELETE"_s, std::nullopt));
    EXPECT_TRUE(removed.isSuccess()) << removed.text().toStdString();
    // The farm had just this one sale, so its removal must leave the list empty. The list was seen
    // filled above, so an empty one here cannot simply mean that nothing has arrived yet.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            sales = dashboard::listProduceSales(other, {.farmId = ServerFarm, .limit = 5, .now = now});
            return sales.empty();
        },
        15s))
        << sales.dump();
}
