/*
 * Starts development servers on temporary folders and checks the demo data they seed: accounts,
 * farms, prices, animal counts, reports and schedules. Several tests follow one pattern: a first
 * start seeds the folder, the step then edits rows or sets a stored version back, and a later
 * start shows what is repaired and what is kept. The steps of such a test must therefore run in
 * order on the same folder. The last test needs no server and resolves role maps given as JSON.
 */
#include "fetch.h"

#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/farmstore.h"
#include "devserver/modules.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/sessionaccess.h"
#include "devserver/typecatalogue.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;
using tolvane::devserver::DevServer;
using tolvane::devserver::FarmStore;
using tolvane::devserver::Farm;
using tolvane::devserver::Staff;
using tolvane::devserver::Type;
using tolvane::devserver::accounts::AccountsService;
using tolvane::devserver::accounts::AccountsStore;
using tolvane::devserver::accounts::FarmMembership;
using tolvane::devserver::accounts::User;
namespace ops = tolvane::devserver::ops;

namespace {

// The ids of the two seeded farms. Rows are looked up by farm id, so these must match what the
// seeding uses.
constexpr qint64 GreenValley = 9001;
constexpr qint64 Hillside = 9002;

// A missing account is recorded as a failure, but an empty User is returned, so the calling test
// can continue and report its other checks.
User demoUser(AccountsStore &accounts, const char16_t *email)
{
    const std::optional<User> user = accounts.userByEmail(QString::fromUtf16(email));
    EXPECT_TRUE(user) << QString::fromUtf16(email).toStdString();
    return user.value_or(User{});
}

// Reduces the memberships to id and role and keeps the store's order, so the comparisons below
// also fix which farm comes first.
std::vector<std::pair<qint64, QString>> farmsOf(AccountsStore &accounts, const User &user)
{
    std::vector<std::pair<qint64, QString>> out;
    for (const FarmMembership &farm : accounts.farmsOf(user.id))
        out.emplace_back(farm.farmId, farm.role);
    return out;
}

/// Starts a server with every module on the data folder, runs `step` on its store and its settings, and stops
/// it again.
void startWithSettings(const QTemporaryDir &folder, const std::function<void(FarmStore &, AccountsStore &)> &step)
{
    // The server lives just for this call. Its destruction at the end lets the next call open the
    // same folder as a new start.
    DevServer server({.dataFolder = folder.path(), .apiPort = 0, .socketPort = 0});
    // The modules are installed before start(), and the step relies on the store and demo rows
    // being there once it has returned.
    tolvane::devserver::installModules(server);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // A second account store on the server's own database, so settings written by a step are there
    // for the next start to read.
    AccountsStore accounts(server.database());
    step(*FarmStore::of(server), accounts);
}

/// The same on its store alone.
void startOnce(const QTemporaryDir &folder, const std::function<void(FarmStore &)> &step)
{
    startWithSettings(folder, [&](FarmStore &store, AccountsStore &) { step(store); });
}

TEST(DemoData, OwnerManagerAndWorkerSignInToTheDemoFarm)
{
    // The variable is set before the server starts, and the logins further down use the same
    // password. It stays set for the rest of the process.
    qputenv("TOLVANE_DEMO_PASSWORD", "demo-password-1");
    tolvane::test::LocalFarmServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    AccountsStore accounts(server.server().database());
    FarmStore &store = *FarmStore::of(server.server());
    const User owner = demoUser(accounts, AccountsService::DemoEmail);
    const User manager = demoUser(accounts, AccountsService::DemoManagerEmail);
    const User worker = demoUser(accounts, AccountsService::DemoWorkerEmail);

    using Farms = std::vector<std::pair<qint64, QString>>;
    // The owner has both farms, while the manager and the worker belong to the first one alone.
    EXPECT_EQ(farmsOf(accounts, owner), (Farms{{GreenValley, u"FarmOwner"_s}, {Hillside, u"FarmOwner"_s}}));
    EXPECT_EQ(farmsOf(accounts, manager), (Farms{{GreenValley, u"FarmManager"_s}}));
    EXPECT_EQ(farmsOf(accounts, worker), (Farms{{GreenValley, u"Worker"_s}}));
    EXPECT_EQ(owner.lastFarmId, GreenValley); // two farms, and still no choice to make at the first sign-in
    // A farm's own row is stored under its farm and keyed by the same id written as text, which is
    // why Hillside appears twice.
    const auto hillside = ops::readRow<Farm>(store, Hillside, "farms", std::to_string(Hillside));
    ASSERT_TRUE(hillside);
    EXPECT_EQ(hillside->farm_name(), "Hillside Plot");
    EXPECT_EQ(hillside->farm_owner(), owner.publicId.toStdString());

    // The manager and the worker are staff rows of the farm; the worker's covers one building only.
    const std::vector<Staff> staff = ops::readRows<Staff>(store, GreenValley, "staff");
    // Accounts and staff rows are joined by the user's public id. When no row matches, the failure
    // is recorded and an empty Staff returned, so the end iterator is not dereferenced.
    const auto rowOf = [&](const User &user) {
        const auto it = std::find_if(staff.begin(), staff.end(),
                                     [&](const Staff &s) { return s.user_id() == user.publicId.toStdString(); });
        EXPECT_NE(it, staff.end());
        return it == staff.end() ? Staff{} : *it;
    };
    EXPECT_EQ(rowOf(manager).role(), "FarmManager");
    EXPECT_TRUE(rowOf(manager).is_whole_farm_assigned());
    const Staff workerRow = rowOf(worker);
    EXPECT_EQ(workerRow.role(), "Worker");
    EXPECT_FALSE(workerRow.is_whole_farm_assigned());
    // At least one building but fewer than the farm has, which is what makes the worker's view a
    // partial one.
    EXPECT_GT(workerRow.assigned_building_ids_size(), 0);
    EXPECT_LT(workerRow.assigned_building_ids_size(), store.rowCount(GreenValley, "buildings"));

    QNetworkAccessManager network;
    for (const char16_t *email : {AccountsService::DemoManagerEmail, AccountsService::DemoWorkerEmail}) {
        QNetworkRequest request = server.request(u"/user/login"_s);
        request.setRawHeader("Content-Type", "application/json");
        // The email address goes into the field called "login". QString is turned into UTF-8 for
        // the JSON text.
        const json body{{"login", QString::fromUtf16(email).toStdString()},
                        {"password", "demo-password-1"},
                        {"deviceId", "d"}};
        const auto reply = tolvane::test::fetch(network, request, "POST", QByteArray::fromStdString(body.dump()));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }
}

// Three starts on one folder: the first makes it look old, the second must add what is missing,
// and the third must respect a later deletion. The renamed farm shows that topping up does not
// overwrite edits.
TEST(DemoData, AnOlderDataFolderIsToppedUpOnceAndKeepsItsEdits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each call is one full life of a server on the shared folder, so the seeding done at start
    // falls between two steps.
    const auto run = [&](const std::function<void(DevServer &, FarmStore &, AccountsStore &)> &step) {
        DevServer server({.dataFolder = folder.path(), .apiPort = 0, .socketPort = 0});
        tolvane::devserver::installModules(server);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        AccountsStore accounts(server.database());
        step(server, *FarmStore::of(server), accounts);
    };
    // The type's fixed id, as text, is also its row key in the farm, so the same string serves to
    // delete the row and to look for it.
    const std::string pound = std::to_string(*tolvane::devserver::baseTypeId("weight_unit", "Pound"));
    const auto hasPound = [&](FarmStore &store) { return store.rowPayload(GreenValley, "types", pound).has_value(); };

    run([&](DevServer &, FarmStore &store, AccountsStore &accounts) {
        // A folder of an older demo set: without a type the generator now makes, and without the second farm.
        store.deleteRow(GreenValley, "types", pound);
        store.deleteFarm(Hillside);
        Farm renamed = *ops::readRow<Farm>(store, GreenValley, "farms", std::to_string(GreenValley));
        renamed.set_farm_name("My Valley");
        store.putRow(GreenValley, "farms", renamed);
        // Setting the version back is what makes the next start fill the gaps. Without it the
        // deleted type would stay away, as the third start shows.
        accounts.setSetting(u"demo_data_version"_s, u"1"_s);
    });
    run([&](DevServer &, FarmStore &store, AccountsStore &) {
        EXPECT_TRUE(hasPound(store));
        EXPECT_EQ(store.rowCount(Hillside, "farms"), 1);
        EXPECT_EQ(ops::readRow<Farm>(store, GreenValley, "farms", std::to_string(GreenValley))->farm_name(),
                  "My Valley");
        // The same deletion as in the first step, but this time the stored version is left as it
        // is.
        store.deleteRow(GreenValley, "types", pound);
    });
    // Seeded at the present version: what the user removed stays removed.
    run([&](DevServer &, FarmStore &store, AccountsStore &) { EXPECT_FALSE(hasPound(store)); });
}

// The first step puts old sack prices into two feeds and an owner's price into a third, then sets
// the version back. The second start must correct the two and leave the third.
TEST(DemoData, FeedIsPricedPerKilogramAndAnOwnersOwnPriceStays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto run = [&](const std::function<void(FarmStore &, AccountsStore &)> &step) {
        startWithSettings(folder, step);
    };
    // Collects the price of each feed type by name. Types of other kinds and feeds without a price
    // are left out, so at() throws if an expected price is missing.
    const auto feedPrices = [](FarmStore &store) {
        std::map<std::string, double> out;
        for (const Type &t : ops::readRows<Type>(store, GreenValley, "types"))
            if (t.type_type() == "feed_type" && t.has_secondary_detail())
                out[t.type_name()] = t.secondary_detail();
        return out;
    };
    run([&](FarmStore &store, AccountsStore &accounts) {
        const std::map<std::string, double> fresh = feedPrices(store);
        // Prices are in cents, so 60 means 0.60 for a kilogram.
        EXPECT_EQ(fresh.at("Layer Mash"), 60);
        for (const auto &[name, cents] : fresh)
            EXPECT_LT(cents, 100) << name << ": a kilogram of feed costs less than 1.00";
        // A folder of the older set, where a kilogram cost a sack's price, and one price the owner chose.
        for (Type t : ops::readRows<Type>(store, GreenValley, "types")) {
            // Each t is a copy, so a new price counts only after putRow(). Types that match none
            // of the names skip that call and keep what was seeded.
            if (t.type_type() != "feed_type")
                continue;
            if (t.type_name() == "Layer Mash" || t.type_name() == "Layer Feed")
                t.set_secondary_detail(3150);
            else if (t.type_name() == "Pig Grower")
                t.set_secondary_detail(75);
            else
                continue;
            store.putRow(GreenValley, "types", t);
        }
        // Puts the folder back to an earlier version of this part of the demo, so the next start
        // goes through the prices again.
        accounts.setSetting(u"flock_management_demo_version"_s, u"2"_s);
    });
    run([&](FarmStore &store, AccountsStore &) {
        const std::map<std::string, double> prices = feedPrices(store);
        // Both feeds go from 3150 back to 60. The 75 differs from the old sack price and must
        // survive.
        EXPECT_EQ(prices.at("Layer Mash"), 60);
        EXPECT_EQ(prices.at("Layer Feed"), 60);
        EXPECT_EQ(prices.at("Pig Grower"), 75) << "the owner's own price";
    });
}

TEST(DemoData, EveryFarmCountsItsLivingAnimalsAtEachStart)
{
    using tolvane::devserver::Animal;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto run = [&](const std::function<void(FarmStore &)> &step) { startOnce(folder, step); };
    // Recounts the animals of both farms and compares the result with the number stored in the
    // farm row. It serves as the check in the first run and as the whole step of the second.
    const auto expectTrueCounts = [](FarmStore &store) {
        for (const qint64 farmId : {GreenValley, Hillside}) {
            SCOPED_TRACE(farmId);
            qint64 living = 0;
            // The lowest bit of the status marks a living animal: a status of 3 adds one, a status
            // of 2 adds nothing.
            for (const Animal &animal : ops::readRows<Animal>(store, farmId, "animals"))
                living += animal.status() & 1;
            const auto farm = ops::readRow<Farm>(store, farmId, "farms", std::to_string(farmId));
            ASSERT_TRUE(farm);
            EXPECT_EQ(farm->livestock_count(), living);
        }
    };
    // The demo seeding adds flocks and animals of its own after the farm was generated with its count.
    run([&](FarmStore &store) {
        expectTrueCounts(store);
        // A folder kept from a server that set the count only when the farm was made.
        Farm stale = *ops::readRow<Farm>(store, GreenValley, "farms", std::to_string(GreenValley));
        // A wrong count is stored, and no version is set back. The next start has to correct it
        // simply because it counts again.
        stale.set_livestock_count(24);
        store.putRow(GreenValley, "farms", stale);
    });
    run(expectTrueCounts);
}

// The first start is checked for believable reports, then one row is rewritten by the earlier
// rules and the version set back. The second start must pass the same check and have stamped the
// changed row.
TEST(DemoData, TheCoopsReportWhatTheirHensGiveAndOlderRowsAreWrittenAgain)
{
    using tolvane::devserver::FeedProduceWeightReport;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto run = [&](const std::function<void(FarmStore &, AccountsStore &)> &step) {
        startWithSettings(folder, step);
    };
    const auto coopScope = *tolvane::devserver::baseTypeId("scope_type", "Coop");
    // The id is looked up in the farm's own types on each call, because every run has a new store.
    const auto layerMash = [](FarmStore &store) {
        return tolvane::devserver::demo::FarmTypes(store, GreenValley).id("feed_type", "Layer Mash");
    };
    // Sorts the reports by their feed: a single entry of dairy meal is the herd, a single entry of
    // layer mash at coop scope is a hen house. Other reports are skipped, and the two counters
    // prove that enough were checked.
    const auto believable = [&](FarmStore &store) {
        const std::map<qint64, qint64> hens = tolvane::devserver::demo::layersByCoop(store, GreenValley);
        ASSERT_FALSE(hens.empty());
        const qint64 mash = layerMash(store);
        const qint64 meal = tolvane::devserver::demo::FarmTypes(store, GreenValley).id("feed_type", "Dairy Meal");
        qint64 herdDays = 0;
        // Both maps are ordered by key, so walking the inner one visits a coop's days in time
        // order.
        std::map<qint64, std::map<qint64, qint64>> weights; // coop -> day -> mean weight
        qint64 coopDays = 0;
        for (const FeedProduceWeightReport &r :
             ops::readRows<FeedProduceWeightReport>(store, GreenValley, "feed_and_produce_weight_reports")) {
            if (r.feed_quantities_size() == 1 && r.feed_quantities(0).key() == meal) {
                // The dairy herd: 10 to 30 L a cow a day.
                ++herdDays;
                // The amount is in millilitres: 200000 for 10 cows is 200 litres, or 20 a cow.
                const double litresACow = r.produce_quantities(0).amount() / 1000.0 / double(r.animal_count());
                EXPECT_GE(litresACow, 10.0);
                EXPECT_LE(litresACow, 30.0);
                continue;
            }
            if (r.scope_type_id() != coopScope || r.feed_quantities_size() != 1 || r.feed_quantities(0).key() != mash)
                continue;
            ++coopDays;
            SCOPED_TRACE("coop " + std::to_string(r.scope_id()) + " day " + std::to_string(r.report_date()));
            // The assertion leaves the lambda before at() below could throw for a coop without
            // hens.
            ASSERT_TRUE(hens.contains(r.scope_id())) << "only a coop with hens reports";
            const qint64 n = hens.at(r.scope_id());
            EXPECT_EQ(r.animal_count(), n);
            ASSERT_EQ(r.feed_quantities_size(), 1);
            // Grams of feed for each hen. The old row written below, 4200 for 6 hens, comes to 700
            // and would fail the upper limit.
            EXPECT_GE(r.feed_quantities(0).amount() / double(n), 100.0);
            EXPECT_LE(r.feed_quantities(0).amount() / double(n), 130.0);
            ASSERT_EQ(r.produce_quantities_size(), 1);
            EXPECT_LE(r.produce_quantities(0).amount(), double(n)) << "at most an egg a hen a day";
            weights[r.scope_id()][r.report_date()] = r.avg_weight();
        }
        // Without these minimums the check would also pass if no report had matched and nothing
        // had been compared.
        EXPECT_GT(coopDays, 300);
        EXPECT_GT(herdDays, 300);
        for (const auto &[coop, days] : weights) {
            // Starts at the second day and compares it with the one before. A coop is in the map
            // only if it has a day, so std::next is valid. A jump of 20 or more fails.
            for (auto it = std::next(days.begin()); it != days.end(); ++it)
                EXPECT_LT(std::abs(it->second - std::prev(it)->second), 20) << "coop " << coop << " day " << it->first;
        }
    };
    // Carries the id of the altered report from the first run to the second.
    qint64 rewritten = 0;
    run([&](FarmStore &store, AccountsStore &accounts) {
        believable(store);
        // A folder of the earlier rules: six hens a coop, 22 eggs a day, 700 g of feed a hen.
        for (FeedProduceWeightReport r :
             ops::readRows<FeedProduceWeightReport>(store, GreenValley, "feed_and_produce_weight_reports")) {
            // Picks the first layer report that is at least ten days old. A report of exactly
            // today() - 10 still qualifies.
            if (r.scope_type_id() != coopScope || r.report_date() > tolvane::devserver::demo::today() - 10 ||
                r.feed_quantities(0).key() != layerMash(store))
                continue; // a layer coop's day of the history, stamped at its own hour
            rewritten = r.report_id();
            r.set_animal_count(6);
            r.mutable_feed_quantities(0)->set_amount(4200);
            // 22 eggs from 6 hens breaks the limit of one egg a hen, so the row cannot pass the
            // second check unless it is written again.
            r.mutable_produce_quantities(0)->set_amount(22);
            // With both stamps equal, any later rewrite that sets a new time can be recognised by
            // their difference.
            r.set_updated_at(r.created_at());
            store.putRow(GreenValley, "feed_and_produce_weight_reports", r);
            break;
        }
        // The earlier rules version makes the next start rewrite reports that the present rules
        // would not produce.
        accounts.setSetting(u"trend_demo_rules_version"_s, u"1"_s);
    });
    // Stops here if no report was altered, since the second run would then look for a row with id
    // 0.
    ASSERT_NE(rewritten, 0);
    run([&](FarmStore &store, AccountsStore &) {
        believable(store);
        const auto row = ops::readRow<FeedProduceWeightReport>(store, GreenValley, "feed_and_produce_weight_reports",
                                                               std::to_string(rewritten));
        ASSERT_TRUE(row);
        EXPECT_NE(row->updated_at(), row->created_at()) << "stamped, so every device syncs it again";
    });
}

// The first start records which activity was done on which day, then removes recent completions
// and adds a schedule of the user's. The second start must bring back exactly the recorded days
// and none for the added schedule.
TEST(DemoData, TheDemoSchedulesAreWorkedUpToTodayAndTheUsersOwnAreLeftAlone)
{
    using tolvane::devserver::ActivityCompletion;
    using tolvane::devserver::ActivityMaster;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto run = [&](const std::function<void(FarmStore &)> &step) { startOnce(folder, step); };
    // Gathers pairs of activity and day. emplace() reports false for a pair already in the set, so
    // two completions of one activity on the same day are caught while collecting.
    const auto worked = [](FarmStore &store) {
        std::set<std::pair<qint64, qint64>> days;
        for (const ActivityCompletion &c : ops::readRows<ActivityCompletion>(store, GreenValley, "activity_completions"))
            EXPECT_TRUE(days.emplace(c.parent_activity_id(), c.completion_date()).second) << "one completion a day";
        return days;
    };
    std::set<std::pair<qint64, qint64>> first;
    qint64 mine = 0;
    run([&](FarmStore &store) {
        const std::vector<ActivityMaster> masters = ops::readRows<ActivityMaster>(store, GreenValley, "activities_master");
        // The dozen demo schedules and the flock's group vaccination the overview counts down to.
        EXPECT_EQ(masters.size(), 13u);
        // Recorded before the deletions below, so it holds the full set that the next start has to
        // restore.
        first = worked(store);
        // A daily routine of three months is done on most of its days, not all of them.
        qint64 routine = 0, due = 0;
        // The schedule is found by its note rather than by a fixed id. If none matches, routine
        // stays 0 and the lower limit below fails.
        for (const ActivityMaster &m : masters) {
            if (m.notes() == "Evening feed")
                routine = m.activity_id();
        }
        for (const auto &[activity, day] : first)
            due += activity == routine;
        // The accepted range is 61 to 89 completions, so a routine done on each of 90 days fails
        // as well.
        EXPECT_GT(due, 60);
        EXPECT_LT(due, 90);
        // The days since an earlier start are missing; the user schedules an activity of their own.
        qint64 lastDay = 0;
        // The newest day of any activity serves as the reference point, so the test does not
        // depend on the calendar.
        for (const auto &[activity, day] : first)
            lastDay = std::max(lastDay, day);
        // Removes the routine's completions for up to four days: with lastDay 500, those of 497 to
        // 500. The rows were read into a list beforehand, so deleting does not disturb the loop.
        for (const ActivityCompletion &c : ops::readRows<ActivityCompletion>(store, GreenValley, "activity_completions"))
            if (c.parent_activity_id() == routine && c.completion_date() >= lastDay - 3)
                store.deleteRow(GreenValley, "activity_completions", std::to_string(c.completion_id()));
        // A copy of a demo schedule with a new id and note. It resembles the demo's own closely,
        // so the seeding has to tell them apart by more than their timing.
        ActivityMaster own = masters.front();
        // A fresh id is needed because putRow() with the copied one would replace the demo
        // schedule.
        own.set_activity_id(store.nextId(GreenValley, "activities_master"));
        own.set_notes("My own round");
        store.putRow(GreenValley, "activities_master", own);
        mine = own.activity_id();
    });
    run([&](FarmStore &store) {
        const std::set<std::pair<qint64, qint64>> again = worked(store);
        // Equality works in both directions: each removed day is back, and no day was added that
        // the first start did not have.
        EXPECT_EQ(again, first) << "the missing days are worked again, nothing twice";
        for (const auto &[activity, day] : again)
            EXPECT_NE(activity, mine);
    });
}

// Covers the rules for role maps: plain lists of codes, roles derived from another role with
// exceptions, and the definitions that must be refused.
TEST(AccessMaps, RolesAreListsOrAnotherRolesCodesLessSome)
{
    using tolvane::devserver::resolveRoleMap;
    // The owner's 3, 1, 1 comes out sorted and without the repeat as 1, 3. The manager takes that
    // list less 3, the helper takes the manager's result, and an empty list stays empty.
    EXPECT_EQ(resolveRoleMap(json::parse(R"({"roles": {"owner": [3, 1, 1], "manager": {"as": "owner", "except": [3]},
                                                       "helper": {"as": "manager"}, "staff": []}})")),
              json::parse(R"({"owner": [1, 3], "manager": [1], "helper": [1], "staff": []})"));
    // In turn: no roles at all, text instead of a list, a fractional code, an unknown role, two
    // roles that refer to each other, and one that refers to itself.
    const char *const broken[] = {
        R"({})",
        R"({"roles": {"owner": "all"}})",
        R"({"roles": {"owner": [1.5]}})",
        R"({"roles": {"manager": {"as": "nobody"}}})",
        R"({"roles": {"a": {"as": "b"}, "b": {"as": "a"}}})",
        R"({"roles": {"a": {"as": "a"}}})",
    };
    for (const char *file : broken) {
        SCOPED_TRACE(file);
        // The strings are valid JSON, and the parser's own exceptions do not derive from
        // std::runtime_error, so the expected error has to come from resolving the roles.
        EXPECT_THROW(resolveRoleMap(json::parse(file)), std::runtime_error);
    }
    // The shipped map resolves, and its version follows its content.
    EXPECT_TRUE(tolvane::devserver::accessRoleMap().contains("farmowner"));
    // Just the length is fixed here, so a change to the shipped map does not require a change to
    // this test.
    EXPECT_EQ(tolvane::devserver::accessMapVersion().size(), 16);
}

} // namespace
