/*
 * Exercises the controller that answers whether the signed-in user's role may use a feature code,
 * from a role map kept in the key store. The fixture wires a real AuthController and
 * AccessController to a test stack whose key store, session and clock the tests control. A test
 * usually fills the store, creates the controller, publishes a sign-in and then waits, because
 * loads and saves are coroutines that need the event loop to run. Results are read from the
 * controller's state variant and from its synchronous checks. The last tests cover denial texts,
 * timestamps and what a failed load writes to the log.
 */
#include "access/accesscontroller.h"

#include "support/core/accesstestkit.h"
#include "net/authcontroller.h"
#include "access/featureaccessdecision.h"
#include "net/localtimestamp.h"
#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include "engine/servicechannels.h"

#include <QtCore/QCborMap>
#include <QtCore/QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;
using nlohmann::json;

namespace {

// The lists do not nest: 1300 belongs to the owner alone and 1200 to staff alone, while visitor
// and guest have no list. Several tests depend on exactly these gaps, so adding a code to a role
// changes the expected required roles too.
const json ownerManagerStaffMap{{"farmowner", {500, 1100, 1300}}, {"manager", {1100}}, {"staff", {1100, 1200}}};

class AccessControllerTest : public ::testing::Test {
protected:
    /// A controller over the stack's key store, created after the test has set the scene.
    AccessController &makeController()
    {
        // Calling this again in one test replaces the controller; the new one is constructed
        // before the old one is destroyed.
        controller = std::make_unique<AccessController>(auth, stack.session.secureStorage(), stack.clock);
        return *controller;
    }
    /// Waits until a load or save has ended in Loaded or Failed.
    bool settled()
    {
        // Initial and Loading both keep it waiting. When the state is already Loaded it returns at
        // once, so after a second sign-in it proves only that a map is there, not that a new load
        // took place.
        return test::waitUntil([this] {
            return std::holds_alternative<AccessMapsLoaded>(controller->state()) ||
                   std::holds_alternative<AccessMapsFailed>(controller->state());
        });
    }
    /// Makes every key-store call take a few milliseconds, as the desktop keyring does, so that events of the
    /// controller can be in flight at the same time.
    void slowKeyStore()
    {
        namespace ks = engine::services::secureStorage;
        // Takes over the key-store channel but still works on `secureStore`, so tests can fill and
        // inspect it as before. The handler itself neither counts calls nor looks at
        // `secureStoreFailure`; a test that needs those has to leave the stack's own handler in
        // place.
        stack.channels.registerChannel(ks::Channel, [this](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
            co_await QCoro::sleepFor(5ms);
            auto &store = stack.services.secureStore;
            const QString key = args.toMap().value(u"key"_s).toString();
            // A missing key must answer null, since `store.value(key)` would give an empty text
            // that looks like a stored value.
            if (method == ks::Read)
                co_return store.contains(key) ? QCborValue(store.value(key)) : QCborValue(nullptr);
            if (method == ks::Write)
                store.insert(key, args.toMap().value(u"value"_s).toString());
            else if (method == ks::Delete)
                store.remove(key);
            co_return QCborValue(nullptr);
        });
    }

    // The order of these members matters: `auth` is built from `stack`, and the controller from
    // both. Destruction runs in reverse, so the controller goes while the other two still exist.
    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    std::unique_ptr<AccessController> controller;
};

} // namespace

// Case, blanks, underscores and hyphens make no difference, so `Farm Manager`, `farm-manager` and
// `FarmManager` are one role. The whole word has to match: `Management` is not a manager. Known
// outside jobs such as `Buyer` become visitor, while an empty or unknown name falls to guest.
TEST(NormaliseRoleTest, EveryKnownSpellingAndTheRest)
{
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"guest"_s},
        {u"FarmOwner"_s, u"farmowner"_s},      {u"OWNER"_s, u"farmowner"_s},      {u"farm_owner"_s, u"farmowner"_s},
        {u"Farm Owner"_s, u"farmowner"_s},     {u"FarmManager"_s, u"manager"_s},  {u"FarmAdmin"_s, u"manager"_s},
        {u"farm_admin"_s, u"manager"_s},       {u" manager"_s, u"manager"_s},     {u"MANAGER"_s, u"manager"_s},
        {u"Farm Manager"_s, u"manager"_s},     {u"farm-manager"_s, u"manager"_s}, {u"Management"_s, u"guest"_s},
        {u"Worker"_s, u"staff"_s},             {u"Staff"_s, u"staff"_s},          {u"sales_personnel"_s, u"staff"_s},
        {u"MaintenancePersonnel"_s, u"staff"_s}, {u"Veterinarian"_s, u"visitor"_s}, {u"Buyer"_s, u"visitor"_s},
        {u"quality_control_officer"_s, u"visitor"_s}, {u"visitor"_s, u"visitor"_s}, {u"guest"_s, u"guest"_s},
        {u"Superuser"_s, u"guest"_s},
    };
    for (const auto &[role, expected] : cases)
        EXPECT_EQ(AccessController::normaliseRole(role), expected) << role.toStdString();
}

TEST_F(AccessControllerTest, DecisionsByRoleAndMap)
{
    struct Case {
        const char *name;
        std::optional<QString> farmRole;
        std::optional<QString> accountRole;
        qint64 code;
        bool allowed;
        std::optional<QString> requiredRole;
    };
    // The last column is the role a denial names, and is empty when access is granted. For the
    // visitor, 1100 is held by owner, manager and staff, and staff is the lowest of them. Codes
    // 9999 and 100 are in no list, so the answer is farmowner. Code 100 passes before a map is
    // loaded, but its row shows that a loaded map replaces the fixed list instead of adding to it.
    const Case cases[] = {
        {"manager with the code", u"FarmManager"_s, std::nullopt, 1100, true, std::nullopt},
        {"manager without it", u"FarmManager"_s, std::nullopt, 1300, false, u"farmowner"_s},
        {"a blank does not change the role", u" manager"_s, std::nullopt, 1100, true, std::nullopt},
        {"account role when no farm role", std::nullopt, u"Worker"_s, 1200, true, std::nullopt},
        {"farm role wins over account role", u"Worker"_s, u"FarmOwner"_s, 1300, false, u"farmowner"_s},
        {"visitor has no list", std::nullopt, u"Veterinarian"_s, 1100, false, u"staff"_s},
        {"code in no list", u"FarmOwner"_s, std::nullopt, 9999, false, u"farmowner"_s},
        {"always-allowed codes need the map once loaded", u"Worker"_s, std::nullopt, 100, false, u"farmowner"_s},
    };
    test::storeAccessMap(stack.services, ownerManagerStaffMap);
    makeController();
    // One controller serves all the rows: the first sign-in starts the load, and later ones change
    // only the roles against the same map.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::publishSignedIn(stack.session, c.farmRole, c.accountRole);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(controller->roleMap());
        EXPECT_EQ(controller->hasFeatureAccess(c.code), c.allowed);
        EXPECT_EQ(FeatureAccessDecision::evaluate(*controller, c.code), (FeatureAccessDecision{c.allowed, c.requiredRole}));
    }
}

TEST_F(AccessControllerTest, RequiredRoleIsTheLowestRankHoldingTheCode)
{
    // Code 7 is in three lists and staff ranks lowest of those; 9 is the guest's alone; 10 is in
    // none, which gives farmowner. The empty visitor list must not match anything.
    test::storeAccessMap(stack.services, json{{"farmowner", {7}}, {"manager", {7, 8}}, {"staff", {7, 8}},
                                              {"guest", {9}}, {"visitor", json::array()}});
    makeController();
    // Without a map there is no required role at all. The farmowner fallback applies only once a
    // map is loaded and lacks the code.
    EXPECT_EQ(FeatureAccessDecision::requiredRoleFor(*controller, 8), std::nullopt) << "nothing loaded yet";
    ASSERT_TRUE(test::runTask(controller->loadMaps()));
    EXPECT_EQ(FeatureAccessDecision::requiredRoleFor(*controller, 7), u"staff"_s);
    EXPECT_EQ(FeatureAccessDecision::requiredRoleFor(*controller, 9), u"guest"_s);
    EXPECT_EQ(FeatureAccessDecision::requiredRoleFor(*controller, 10), u"farmowner"_s);
    // Signed out: every check is denied once the map is loaded.
    EXPECT_FALSE(controller->hasFeatureAccess(9));
}

TEST_F(AccessControllerTest, BeforeTheMapLoadsOnlyTheFixedCodesPassAndOneLoadRuns)
{
    test::storeAccessMap(stack.services, ownerManagerStaffMap);
    makeController(); // nobody signed in: nothing loads by itself
    test::spin(20ms);
    // Taken after the pause, so the difference below counts only what the checks themselves cause.
    const int before = stack.services.secureStoreCalls;
    // Neither loop returns to the event loop, so the load asked for by the first check cannot
    // finish before the eighth. That is why the fixed list answers all eight and why they can
    // share one load.
    for (const qint64 code : {0, 100, 101, 1404})
        EXPECT_TRUE(controller->hasFeatureAccess(code)) << code;
    for (const qint64 code : {1, 500, 1100, 1300})
        EXPECT_FALSE(controller->hasFeatureAccess(code)) << code;
    EXPECT_EQ(stack.services.secureStoreCalls, before) << "the check itself never waits on the key store";
    ASSERT_TRUE(settled());
    EXPECT_EQ(stack.services.secureStoreCalls - before, 3) << "eight checks, one load of three entries";
    EXPECT_TRUE(std::holds_alternative<AccessMapsLoaded>(controller->state()));
}

TEST_F(AccessControllerTest, AnIncompleteStoreStaysLoadingAndTheNextCheckTriesAgain)
{
    // A version without a map is neither a usable store nor a broken one: the state remains
    // Loading rather than Failed, unlike the unreadable entries in LoadFailures.
    stack.services.secureStore.insert(QString::fromUtf16(AccessController::VersionKey), u"v1"_s); // the map itself is missing
    makeController();
    controller->hasFeatureAccess(1100);
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AccessMapsLoading>(controller->state()); }));
    test::spin(20ms);
    EXPECT_TRUE(std::holds_alternative<AccessMapsLoading>(controller->state()));
    // By now the first attempt has made its calls, so the three counted below belong to the second
    // check alone.
    const int before = stack.services.secureStoreCalls;
    test::storeAccessMap(stack.services, ownerManagerStaffMap);
    controller->hasFeatureAccess(1100);
    ASSERT_TRUE(settled());
    EXPECT_EQ(stack.services.secureStoreCalls - before, 3);
    EXPECT_TRUE(std::holds_alternative<AccessMapsLoaded>(controller->state()));
}

TEST_F(AccessControllerTest, LoadFailures)
{
    struct Case {
        const char *name;
        QString mapText;
        std::optional<QString> lastUpdated;
        QString storeFailure;
    };
    // Codes must be whole numbers: one text or fractional element rejects the entire map, not just
    // that entry. The `unreadable time` row has a valid map and still fails, so a bad time is not
    // treated like an absent one, which reads as now.
    const Case cases[] = {
        {"a text element", uR"({"manager":[1100,"1200"]})"_s, u"2026-03-01T08:00:00.000"_s, {}},
        {"a role that is not a list", uR"({"manager":1100})"_s, u"2026-03-01T08:00:00.000"_s, {}},
        {"a real number", uR"({"manager":[1100.5]})"_s, u"2026-03-01T08:00:00.000"_s, {}},
        {"not JSON", u"{manager"_s, u"2026-03-01T08:00:00.000"_s, {}},
        {"not an object", u"[1,2]"_s, u"2026-03-01T08:00:00.000"_s, {}},
        {"unreadable time", uR"({"manager":[1]})"_s, u"yesterday"_s, {}},
        {"key store failure", uR"({"manager":[1]})"_s, u"2026-03-01T08:00:00.000"_s, u"locked"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with a working key store and a fresh controller, so neither a failure
        // nor a state from the row before can decide its result.
        stack.services.secureStoreFailure.clear();
        stack.services.secureStore.insert(QString::fromUtf16(AccessController::RoleMapKey), c.mapText);
        stack.services.secureStore.insert(QString::fromUtf16(AccessController::VersionKey), u"v1"_s);
        stack.services.secureStore.insert(QString::fromUtf16(AccessController::LastUpdatedKey), *c.lastUpdated);
        stack.services.secureStoreFailure = c.storeFailure;
        makeController();
        // The task itself ends normally even when loading fails; the failure shows only in the
        // state.
        ASSERT_TRUE(test::runTask(controller->loadMaps()));
        ASSERT_TRUE(std::holds_alternative<AccessMapsFailed>(controller->state()));
        EXPECT_EQ(std::get<AccessMapsFailed>(controller->state()).message, u"Failed to initialize access maps"_s);
        EXPECT_TRUE(controller->hasFeatureAccess(100)) << "checks fall back to the fixed list";
    }
}

TEST_F(AccessControllerTest, LoadReadsVersionAndTimeAsStored)
{
    test::storeAccessMap(stack.services, ownerManagerStaffMap, u"42"_s, u"2026-03-01T08:00:00.123456"_s);
    makeController();
    ASSERT_TRUE(test::runTask(controller->loadMaps()));
    const auto &loaded = std::get<AccessMapsLoaded>(controller->state());
    EXPECT_EQ(loaded.version, u"42"_s);
    // Six stored fraction digits come back as milliseconds: .123456 is read as 123.
    EXPECT_EQ(loaded.lastUpdated, QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0, 123), Qt::LocalTime));
    EXPECT_EQ(loaded.roleMap.value(u"staff"_s), (QList<qint64>{1100, 1200}));

    // The second load replaces the state that `loaded` refers to, which is why the state is
    // fetched again below.
    test::storeAccessMap(stack.services, ownerManagerStaffMap, u"43"_s, std::nullopt);
    ASSERT_TRUE(test::runTask(controller->loadMaps()));
    EXPECT_EQ(std::get<AccessMapsLoaded>(controller->state()).lastUpdated, stack.clock.now()) << "absent: now";
}

TEST_F(AccessControllerTest, TheThreeStoredEntriesAreAskedForTogether)
{
    // A key store that answers after a while, as the desktop keyring does while the first screens are built:
    // the map, its version and its time are all in its queue before the first answer, so no other caller's
    // calls come between them.
    test::storeAccessMap(stack.services, ownerManagerStaffMap, u"v3"_s);
    namespace ks = engine::services::secureStorage;
    // Records questions and answers in one list, so their order shows whether the requests
    // overlap.
    QStringList calls;
    stack.channels.registerChannel(ks::Channel, [this, &calls](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
        const QString key = args.toMap().value(u"key"_s).toString();
        calls.append(u"ask "_s + key);
        co_await QCoro::sleepFor(5ms);
        calls.append(u"answer "_s + key);
        auto &store = stack.services.secureStore;
        co_return method == ks::Read && store.contains(key) ? QCborValue(store.value(key)) : QCborValue(nullptr);
    });
    makeController();
    ASSERT_TRUE(test::runTask(controller->loadMaps()));
    ASSERT_TRUE(std::holds_alternative<AccessMapsLoaded>(controller->state()));
    EXPECT_EQ(std::get<AccessMapsLoaded>(controller->state()).version, u"v3"_s);
    ASSERT_GE(calls.size(), 6);
    // Asking one entry at a time would put an answer in second place. Only the three questions
    // have a fixed order here; the order of the answers is left open.
    EXPECT_EQ(calls.mid(0, 3), (QStringList{u"ask privy_role_access_map"_s, u"ask privy_access_map_version"_s,
                                           u"ask privy_last_updated"_s}));
}

TEST_F(AccessControllerTest, SaveStoresTheMapAndMakesItTheState)
{
    makeController();
    ASSERT_TRUE(test::runTask(controller->saveMaps(json{{"manager", {1100, 500}}, {"staff", json::array()}}, u"unknown"_s)));
    const auto &loaded = std::get<AccessMapsLoaded>(controller->state());
    EXPECT_EQ(loaded.version, u"unknown"_s);
    EXPECT_EQ(loaded.lastUpdated, stack.clock.now());
    const auto &store = stack.services.secureStore;
    // Compares parsed JSON, so spacing and the order of roles do not matter, but the order of
    // codes within a role does: 1100 stays before 500. The empty staff list has to be stored as
    // well.
    EXPECT_EQ(json::parse(store.value(QString::fromUtf16(AccessController::RoleMapKey)).toStdString()),
              (json{{"manager", {1100, 500}}, {"staff", json::array()}}));
    EXPECT_EQ(store.value(QString::fromUtf16(AccessController::VersionKey)), u"unknown"_s);
    const QString stamp = store.value(QString::fromUtf16(AccessController::LastUpdatedKey));
    // The stamp has exactly three fraction digits and no zone suffix, the form that
    // parseIsoTimestamp reads as local time.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s).match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_EQ(parseIsoTimestamp(stamp), stack.clock.now());

    // What was saved is what a later start finds.
    AccessController later(auth, stack.session.secureStorage(), stack.clock);
    // Comparing whole states covers map, version and time together, so the time must survive
    // storage to the millisecond.
    ASSERT_TRUE(test::runTask(later.loadMaps()));
    EXPECT_TRUE(later.state() == controller->state());
}

TEST_F(AccessControllerTest, TheServersMapHoldsAtOnceWhileItIsStillBeingStored)
{
    // A new device: nothing stored, a key store that answers after a while as the desktop keyring does.
    slowKeyStore();
    makeController();
    // The task is kept and not awaited yet, so the state can be examined while the writes are
    // still waiting on the slow key store.
    QCoro::Task<> save = controller->saveMaps(json{{"manager", {1100}}}, u"v9"_s);
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AccessMapsLoaded>(controller->state()); }));
    const auto &store = stack.services.secureStore;
    EXPECT_FALSE(store.contains(QString::fromUtf16(AccessController::VersionKey)))
        << "the cards may ask before the map is written";
    EXPECT_EQ(std::get<AccessMapsLoaded>(controller->state()).version, u"v9"_s);
    ASSERT_TRUE(test::runTask(std::move(save)));
    EXPECT_EQ(store.value(QString::fromUtf16(AccessController::VersionKey)), u"v9"_s);
    EXPECT_TRUE(std::holds_alternative<AccessMapsLoaded>(controller->state()));
}

TEST_F(AccessControllerTest, SaveFailures)
{
    test::storeAccessMap(stack.services, ownerManagerStaffMap, u"old"_s);
    makeController();
    // The code is a text, so conversion fails before anything is written. The state becomes Failed
    // although the old map is still in the store.
    ASSERT_TRUE(test::runTask(controller->saveMaps(json{{"manager", {"1100"}}}, u"new"_s)));
    EXPECT_EQ(std::get<AccessMapsFailed>(controller->state()).message, u"Failed to update access maps"_s);
    EXPECT_EQ(stack.services.secureStore.value(QString::fromUtf16(AccessController::VersionKey)), u"old"_s)
        << "a map that cannot be converted leaves the store untouched";

    // Now the map is valid and the key store refuses; both causes give the same message.
    stack.services.secureStoreFailure = u"locked"_s;
    ASSERT_TRUE(test::runTask(controller->saveMaps(json{{"manager", {1100}}}, u"new"_s)));
    EXPECT_EQ(std::get<AccessMapsFailed>(controller->state()).message, u"Failed to update access maps"_s);
}

TEST_F(AccessControllerTest, LoadsNeverInterleaveWithASave)
{
    slowKeyStore();
    test::storeAccessMap(stack.services, ownerManagerStaffMap, u"old"_s);
    makeController();
    QStringList states;
    // Notes the version for a loaded state and the state's name otherwise, so the old and the new
    // map can be told apart in the sequence.
    QObject::connect(controller.get(), &engine::StateHolderBase::stateChanged, controller.get(), [&] {
        const auto *loaded = std::get_if<AccessMapsLoaded>(&controller->state());
        states.append(loaded ? loaded->version : accessStateName(controller->state()));
    });
    auto load = controller->loadMaps();
    auto save = controller->saveMaps(json{{"manager", {1300}}}, u"new"_s);
    // Shorter than the 5 ms each key-store call takes, so the first load is still waiting for its
    // answers when the check below asks for another.
    test::spin(2ms);
    EXPECT_FALSE(controller->hasFeatureAccess(1300)); // asks for one more load while the first one runs
    ASSERT_TRUE(test::runTask(std::move(load)));
    ASSERT_TRUE(test::runTask(std::move(save)));
    // Leaves ample time for a stray load to show itself: three reads of 5 ms take about 15 ms even
    // one after another.
    test::spin(60ms);
    EXPECT_EQ(states, (QStringList{u"AccessMapsLoading"_s, u"old"_s, u"new"_s}))
        << "no load reads the store halfway through the save, and none replaces the new map afterwards";
    EXPECT_EQ(std::get<AccessMapsLoaded>(controller->state()).roleMap.value(u"manager"_s), QList<qint64>{1300});
}

TEST_F(AccessControllerTest, OwnerAndManagerChecks)
{
    struct Case {
        std::optional<QString> farmRole;
        json map;
        bool owner;
        bool manager;
        bool canManage;
    };
    // Owner and manager status come from the farm role alone. Managing the farm is different: an
    // owner may do it even with an empty map, while a manager needs code 500, and 501 does not do.
    // Staff and guests holding 500 are still refused.
    const Case cases[] = {
        {u"FarmOwner"_s, json::object(), true, false, true},
        {u"Manager"_s, json{{"manager", {500}}}, false, true, true},
        {u"FarmManager"_s, json{{"manager", {501}}}, false, true, false},
        {u"Worker"_s, json{{"staff", {500}}}, false, false, false},
        {std::nullopt, json{{"guest", {500}}}, false, false, false},
    };
    makeController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.farmRole.value_or(u"(none)"_s).toStdString());
        test::publishSignedIn(stack.session, c.farmRole);
        ASSERT_TRUE(test::runTask(controller->saveMaps(c.map, u"v"_s)));
        EXPECT_EQ(controller->isFarmOwner(), c.owner);
        EXPECT_EQ(controller->isManager(), c.manager);
        EXPECT_EQ(controller->canManageFarm(), c.canManage);
    }
    test::publishSignedOut(stack.session);
    EXPECT_FALSE(controller->isFarmOwner());
    EXPECT_FALSE(controller->canManageFarm());
}

TEST_F(AccessControllerTest, AScreenThatChangesTheFarmIsOfferedToAnOwnerOrManagerTheMapGivesItsCode)
{
    struct Case {
        std::optional<QString> farmRole;
        bool beforeTheMap;
        bool withTheMap;
    };
    // The map gives code 110 to every group, so only the role keeps it from a worker or a visitor.
    const json everyone{{"farmowner", {110}}, {"manager", {110}}, {"staff", {110}}, {"visitor", {110}}, {"guest", {110}}};
    // Both expected columns agree in every row, because a map that gives 110 to everyone can
    // neither add nor take away what the role allows.
    const Case cases[] = {
        {u"FarmOwner"_s, true, true},     {u"farm_owner"_s, true, true}, {u"FarmManager"_s, true, true},
        {u"FarmAdmin"_s, true, true},     {u"Worker"_s, false, false},   {u"Staff"_s, false, false},
        {u"Veterinarian"_s, false, false}, {u" manager"_s, true, true},  {u"Management"_s, false, false},
        {std::nullopt, false, false},
    };
    makeController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.farmRole.value_or(u"(none)"_s).toStdString());
        test::publishSignedIn(stack.session, c.farmRole);
        // The store is empty in this test, so signing in finds no map and the loop really tests
        // the state before one exists.
        ASSERT_FALSE(controller->roleMap());
        EXPECT_EQ(controller->mayChangeFarm(110), c.beforeTheMap) << "before any map the role alone answers";
    }
    ASSERT_TRUE(test::runTask(controller->saveMaps(everyone, u"v"_s)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.farmRole.value_or(u"(none)"_s).toStdString());
        test::publishSignedIn(stack.session, c.farmRole);
        EXPECT_EQ(controller->mayChangeFarm(110), c.withTheMap);
        // This holds for the owner too: once a map is loaded, mayChangeFarm needs the code in it,
        // whereas canManageFarm lets an owner pass with an empty map.
        EXPECT_FALSE(controller->mayChangeFarm(111)) << "a code the map gives nobody";
    }
    test::publishSignedOut(stack.session);
    EXPECT_FALSE(controller->mayChangeFarm(110));
}

TEST_F(AccessControllerTest, SigningInLoadsTheMapSavedBeforeForAnyUser)
{
    test::storeAccessMap(stack.services, ownerManagerStaffMap);
    makeController();
    test::spin(20ms);
    EXPECT_TRUE(std::holds_alternative<AccessInitial>(controller->state())) << "nobody signed in yet";
    test::publishSignedIn(stack.session, u"Worker"_s);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(controller->hasFeatureAccess(1200));

    // Signing out keeps the map; the next user starts from it.
    test::publishSignedOut(stack.session);
    // Code 1200 passed a moment ago, and the map is still loaded: only the missing user makes the
    // answer no.
    EXPECT_FALSE(controller->hasFeatureAccess(1200));
    test::publishSignedIn(stack.session, u"FarmOwner"_s);
    // There is no wait before this check, so it passes only if the map stayed in memory across the
    // sign-out.
    EXPECT_TRUE(controller->hasFeatureAccess(1300));
    EXPECT_EQ(stack.services.secureStore.value(QString::fromUtf16(AccessController::VersionKey)), u"v1"_s);
}

TEST_F(AccessControllerTest, AlreadySignedInLoadsAtOnceAndClosingStopsListening)
{
    test::storeAccessMap(stack.services, ownerManagerStaffMap);
    test::publishSignedIn(stack.session, u"Worker"_s);
    makeController();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(std::holds_alternative<AccessMapsLoaded>(controller->state()));

    AccessController closed(auth, stack.session.secureStorage(), stack.clock);
    // The user is already signed in, so this controller would load by itself. Closing it right
    // after construction has to stop that load as well, which the Initial state at the end
    // confirms.
    closed.close();
    test::spin(20ms);
    const int before = stack.services.secureStoreCalls;
    test::publishSignedIn(stack.session, u"FarmOwner"_s);
    // Neither the new sign-in nor this check may start a load on a closed controller. The first
    // controller shares the call count, but it already has its map and adds no calls.
    EXPECT_FALSE(closed.hasFeatureAccess(1300));
    test::spin(20ms);
    EXPECT_EQ(stack.services.secureStoreCalls, before);
    EXPECT_TRUE(std::holds_alternative<AccessInitial>(closed.state()));
}

// A denial without a required role gets the general sentence instead of one with a gap in it, and
// an empty role name stays empty rather than having a first letter read from it.
TEST(AccessTextsTest, CapitalisedRoleInTheDeniedMessage)
{
    EXPECT_EQ(capitalizeFirst(u"farmowner"_s), u"Farmowner"_s);
    EXPECT_EQ(capitalizeFirst(QString()), QString());
    EXPECT_EQ(accessDeniedMessage(u"manager"_s), u"This feature requires Manager permissions."_s);
    EXPECT_EQ(accessDeniedMessage(std::nullopt), u"You do not have access to this feature."_s);
}

TEST(IsoTimestampTest, ReadsWhatOtherWritersStore)
{
    // The 7 ms check the padding: they must be written as 007, not 7. Further digits are dropped
    // when reading, and a blank may stand in place of the T.
    const QDateTime local(QDate(2026, 3, 1), QTime(8, 5, 9, 7), Qt::LocalTime);
    EXPECT_EQ(localIsoTimestamp(local), u"2026-03-01T08:05:09.007"_s);
    EXPECT_EQ(parseIsoTimestamp(u"2026-03-01T08:05:09.007"_s), local);
    EXPECT_EQ(parseIsoTimestamp(u"2026-03-01T08:05:09.007123"_s), local);
    EXPECT_EQ(parseIsoTimestamp(u"2026-03-01 08:05:09.007"_s), local);
    // With a Z the text names an instant in UTC; without one it is local time.
    EXPECT_EQ(parseIsoTimestamp(u"2026-03-01T08:05:09Z"_s), QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9), Qt::UTC));
    EXPECT_EQ(parseIsoTimestamp(u"not a time"_s), std::nullopt);
    EXPECT_EQ(parseIsoTimestamp(QString()), std::nullopt);
}

namespace {
// A Qt message handler is a plain function and cannot capture a local list, so it finds the list
// through this pointer. While the pointer is null, messages are dropped.
QStringList *capturedLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}
} // namespace

TEST_F(AccessControllerTest, AFailedLoadNeverLogsWhatTheStoreHolds)
{
    // The JSON breaks off inside the marker text, because parse errors commonly quote what was
    // read last, and that is how stored content could reach the log.
    stack.services.secureStore.insert(QString::fromUtf16(AccessController::RoleMapKey), uR"({"manager": "marker-7f3a)"_s);
    stack.services.secureStore.insert(QString::fromUtf16(AccessController::VersionKey), u"v1"_s);
    makeController();
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const bool ran = test::runTask(controller->loadMaps());
    // The handler is restored and the pointer cleared before any assertion: a failing ASSERT
    // leaves the test at once, and later messages would then be appended to a list that no longer
    // exists.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_TRUE(std::holds_alternative<AccessMapsFailed>(controller->state()));
    // Without a logged message the next check would pass without testing anything.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.join(u'\n').contains(u"marker"_s)) << log.join(u'\n').toStdString();
}
