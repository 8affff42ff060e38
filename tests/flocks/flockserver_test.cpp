// Creating flocks against the local farm server: the real client over TLS creates a farm, then flocks on it,
// and the server's checks refuse what a real server would.
#include "farm/farmoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/typecatalogue.h"
#include "flocks/flockpayload.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/serverstack.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farm;
using nlohmann::json;

namespace {

// Every test starts with its own directory, server, signed-in user and farm. The tests send flock
// requests through the controller and then read the device's database to see what was written.
class FlockServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // a farm with two coops. TearDown still runs, and resetting an empty controller does
        // nothing.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        stack.createUser(u"flocks@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
        stack.signIn(u"flocks@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
        // auth was constructed with the fixture, before the sign-in above, so it has to be told to
        // look at the session now.
        ASSERT_TRUE(test::runTask(auth.add(net::CheckAuthStatus{})));
        // The access map has to be in secure storage before the access controller is built on that
        // storage.
        test::storeAccessMap(stack.services, {{"farmowner", {1300, 1302, 1312}}});
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage());
        // The maps arrive asynchronously. Waiting here keeps the controller below from working
        // with access rights that are not loaded yet.
        ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        controller = std::make_unique<FarmOperationsController>(
            FarmOperationsServices{auth, *access, stack.session.secureStorage(), stack.transport,
                                   db::FarmDatabaseOptions{dir.path()}, {}, {}, {},
                                   net::ApiClientTimings{.attemptTimeout = 30s, .retryPauseUnit = 1ms}});
        // The sections use json::array because nlohmann reads a braced pair of strings as an
        // object, giving {"S1": "Barn A"} instead of a list. The 2 in coopsArray asks for two
        // coops, which the size check below confirms.
        const json farm{{"farmType", "Poultry"},
                        {"farmName", "Ridge Farm"},
                        {"buildingsArray", {"Barn A"}},
                        {"sectionsArray", json::array({json::array({"S1", "Barn A"})})},
                        {"coopsArray", {{2, "S1", "Barn A"}}}};
        const std::optional<OperationOutcome> created = test::runTask(controller->run(CreateFarmEvent{farm}), 20s);
        ASSERT_TRUE(created && created->succeeded()) << (created ? created->message.toStdString() : "");
        // The ids come from the created rows in the outcome, so no test depends on fixed farm or
        // coop numbers.
        farmId = created->result->farms->front().farmId.value().value_or(0);
        ASSERT_TRUE(created->result->coops);
        for (const db::CoopsCompanion &coop : *created->result->coops)
            coopPaths.push_back(coop.pathId.value().value_or(0));
        ASSERT_EQ(coopPaths.size(), 2u);
    }
    // Destroys the controller while the access, auth, stack and directory it was built on still
    // exist.
    void TearDown() override { controller.reset(); }

    // The result is dereferenced unchecked, so the pair must name an entry of the base catalogue.
    qint64 typeId(const char *category, const char *name) const
    {
        return *devserver::baseTypeId(category, name);
    }
    /// A valid request: 200 and 150 chickens in the two coops, born on 5 January 2026.
    json request() const
    {
        // The body is built by the application's own payload function, so the tests send the keys
        // the form sends. Dumping and parsing it gives plain json that a test can change key by
        // key. The total has to equal the sum of the placements, here 200 + 150 = 350.
        flocks::AddAnimalsFormData r;
        r.flockName = u"Broilers 2"_s;
        r.dateAtDayOld = QDate(2026, 1, 5);
        r.flockType = u"Bird"_s;
        r.flockTypeId = typeId("flock_type", "Bird");
        r.animalType = u"Chicken"_s;
        r.animalTypeId = typeId("animal_type", "Chicken");
        r.flockDetails = {{coopPaths[0], 200, {}}, {coopPaths[1], 150, {}}};
        r.totalNumberOfFlock = 350;
        return json::parse(flocks::createFlockPayload(r, farmId).dump());
    }
    // If no outcome arrives within 30 seconds, the caller gets a default-constructed one.
    OperationOutcome create(json body)
    {
        std::optional<OperationOutcome> outcome = test::runTask(controller->run(CreateFlockEvent{std::move(body)}), 30s);
        return outcome.value_or(OperationOutcome{});
    }
    // Opens its own connection on the controller's directory, so it sees only what was written to
    // the database. It returns the first cell of the first row, or -1 if there is no row or the
    // cell is no integer, which keeps a missing value apart from a count of 0.
    qint64 scalar(const QString &sql)
    {
        db::FarmDatabase database(db::FarmDatabaseOptions{dir.path()});
        const auto rows = database.customSelect(sql).get();
        const qint64 *integer = rows.empty() ? nullptr : rows.front().at(0).integer();
        const qint64 value = integer ? *integer : -1;
        database.close();
        return value;
    }

    // The order of these members matters: auth is initialised from stack, and destruction runs in
    // reverse, so what was built later goes first.
    QTemporaryDir dir;
    test::ServerStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<FarmOperationsController> controller;
    qint64 farmId = 0;
    std::vector<qint64> coopPaths;
};

TEST_F(FlockServerTest, AFlockIsStoredWithOneAnimalPerHeadAtItsPlaces)
{
    const OperationOutcome outcome = create(request());
    ASSERT_TRUE(outcome.succeeded()) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, u"Flock created successfully with 350 animals"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM flocks WHERE flock_name = 'Broilers 2' AND current_animal_count = 350"_s), 1);
    // The two counts together show one row per animal and that the split between the coops was
    // kept.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM animals WHERE path_id = %1"_s.arg(coopPaths[0])), 200);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM animals WHERE path_id = %1"_s.arg(coopPaths[1])), 150);
    // Born on the day picked, counted from 2020-01-01.
    EXPECT_EQ(scalar(u"SELECT MIN(birth_date) FROM animals"_s), QDate(2020, 1, 1).daysTo(QDate(2026, 1, 5)));
    // Both ends are 2196: the six years from 2020 to 2025 have 2192 days with two leap years, plus
    // 4. Equal ends mean that no animal has another birth day.
    EXPECT_EQ(scalar(u"SELECT MAX(birth_date) FROM animals"_s), QDate(2020, 1, 1).daysTo(QDate(2026, 1, 5)));
}

TEST_F(FlockServerTest, AFlockOfFiveThousandIsStoredAndWrittenLocallyInOneGo)
{
    json body = request();
    // 3000 + 2000 matches the total below. Path 1 is a literal and not one of the coop paths
    // collected in SetUp, yet the server accepts it as a place of the farm.
    body["flockDetails"] = {{{"pathId", coopPaths[0]}, {"number", 3000}}, {{"pathId", 1}, {"number", 2000}}};
    body["totalNumberOfFlock"] = 5000;
    const OperationOutcome outcome = create(body);
    ASSERT_TRUE(outcome.succeeded()) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, u"Flock created successfully with 5000 animals"_s);
    // A request can succeed on the server while the write on the device fails, so success alone
    // does not prove the local rows.
    EXPECT_FALSE(outcome.localWriteFailed);
    // Counting distinct ids shows that no id was repeated or lost across the large write.
    EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT animal_id) FROM animals"_s), 5000);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM animals WHERE path_id = 1"_s), 2000);
}

TEST_F(FlockServerTest, CustomTypesAreCreatedWithTheAnimalTypeUnderItsFlockTypeAndTheProduceApplied)
{
    json body = request();
    body["flockType"] = "Snail";
    body["animalType"] = "Garden Snail";
    // The types go as names with null ids and the custom flags set, since neither has an id before
    // the server creates it.
    body["flockTypeId"] = nullptr;
    body["animalTypeId"] = nullptr;
    body["isCustomFlockType"] = true;
    body["isCustomAnimalType"] = true;
    // With individual dates the shared date is null and each placement carries its own
    // dateOfBirth.
    body["useIndividualDates"] = true;
    body["dateAtDayOld"] = nullptr;
    body["flockDetails"] = {{{"pathId", coopPaths[0]}, {"number", 4}, {"dateOfBirth", "2025-12-24T00:00:00.000"}}};
    body["totalNumberOfFlock"] = 4;
    body["primaryProduceId"] = typeId("produce_type", "Honey");
    const OperationOutcome outcome = create(body);
    ASSERT_TRUE(outcome.succeeded()) << outcome.message.toStdString();
    // The new animal type is tied to its flock type by name, in detail.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM types WHERE type_type = 'animal_type' AND type_name = 'Garden Snail' "
                     "AND detail = 'Snail' AND is_system = 0"_s),
              1);
    // The join goes through the id, so it shows that the flock refers to the newly created type.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM flocks f JOIN types t ON t.type_id = f.flock_type_id "
                     "WHERE t.type_name = 'Snail' AND t.type_type = 'flock_type'"_s),
              1);
    // 24 December 2025 is 8 days before the end of those 2192 days, so the stored value is 2184.
    EXPECT_EQ(scalar(u"SELECT birth_date FROM animals LIMIT 1"_s), QDate(2020, 1, 1).daysTo(QDate(2025, 12, 24)));
    EXPECT_EQ(scalar(u"SELECT primary_produce_id FROM farms WHERE farm_id = %1"_s.arg(farmId)),
              typeId("produce_type", "Honey"));
}

TEST_F(FlockServerTest, TheServerRefusesWhatARealServerWould)
{
    struct Case {
        const char *name;
        std::function<void(json &)> change;
    };
    // Each case spoils one thing in an otherwise valid request, so the refusal can be traced to
    // that change.
    const std::vector<Case> cases{
        {"a blank name", [](json &b) { b["flockName"] = "   "; }},
        {"no placement", [](json &b) { b["flockDetails"] = json::array(); }},
        {"a path of no place of the farm", [](json &b) { b["flockDetails"][0]["pathId"] = 987654; }},
        {"a placement of 0 animals",
         [](json &b) {
             // The total drops to 0 + 150, so it still agrees with the placements and only the
             // empty placement is wrong.
             b["flockDetails"][0]["number"] = 0;
             b["totalNumberOfFlock"] = 150;
         }},
        {"a total unlike the placements", [](json &b) { b["totalNumberOfFlock"] = 351; }},
        {"more animals than a request may add",
         [](json &b) {
             // Again the total agrees, 100000 + 150, which leaves the size as the only reason to
             // refuse.
             b["flockDetails"][0]["number"] = 100000;
             b["totalNumberOfFlock"] = 100150;
         }},
        {"a flock type of another category", [this](json &b) { b["flockTypeId"] = typeId("produce_type", "Honey"); }},
        {"an unknown animal type", [](json &b) { b["animalTypeId"] = 999999; }},
        {"a day that is no date", [](json &b) { b["dateAtDayOld"] = "the fifth of January"; }},
    };
    for (const Case &c : cases) {
        json body = request();
        c.change(body);
        const OperationOutcome outcome = create(body);
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed) << c.name;
        EXPECT_TRUE(outcome.message.startsWith(u"Failed to create flock: "_s)) << c.name;
    }
    // SetUp creates no flock, so zero here means that none of the refused requests left rows on
    // the device.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM flocks"_s), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM animals"_s), 0);
}

} // namespace
