// The visit pages' lists read from the local database: who is still on the farm, and which scheduled
// visitors of the last week may be admitted.
#include "reports/visitoroptions.h"

#include "support/core/coro.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;

namespace {

constexpr qint64 VisitorFarm = 7;
constexpr qint64 Today = 2500;
constexpr qint64 Visitation = 50;
constexpr qint64 Vet = 60;
constexpr qint64 Supplier = 61;

class VisitorOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        type(Visitation, u"Visitation"_s, u"activity_type"_s);
        type(Vet, u"Veterinarian"_s, u"visitor_type"_s);
        type(Supplier, u"Supplier"_s, u"visitor_type"_s);
    }
    void TearDown() override { database.close(); }

    void type(qint64 id, const QString &name, const QString &category, qint64 farm = VisitorFarm)
    {
        database.into(database.types()).insert({.typeId = id, .typeName = name, .typeType = category, .farmId = farm});
    }
    void visit(qint64 id, std::optional<qint64> arrival, std::optional<qint64> departure, qint64 farm = VisitorFarm)
    {
        database.into(database.farmVisits())
            .insert({.visitId = id, .visitDate = Today, .visitorTypeId = Vet, .visitorName = u"Visitor %1"_s.arg(id),
                     .arrivalTime = arrival, .departureTime = departure, .farmId = farm});
    }
    void scheduled(qint64 id, qint64 day, std::optional<QString> notes, std::optional<qint64> visitorType,
                   qint64 activityType = Visitation)
    {
        database.into(database.activityMasters())
            .insert({.activityId = id,
                     .activityTypeId = activityType,
                     .scopeId = 0,
                     .expectedExecutionDate = day,
                     .valueType = visitorType,
                     .notes = notes,
                     .farmId = VisitorFarm});
    }

    QTemporaryDir dir;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace

TEST_F(VisitorOptionsTest, OpenVisitsAreThoseWithoutADeparture)
{
    visit(1, 1000, std::nullopt);
    visit(2, 3000, 0);       // a departure of 0 is none
    visit(3, 2000, 2500);    // gone
    visit(4, 4000, std::nullopt, 8); // another farm's
    const std::vector<AdmittedVisit> open = farmVisitOptions(database, VisitorFarm);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].visitId, 2); // newest arrival first
    EXPECT_EQ(open[1].visitId, 1);
    EXPECT_EQ(open[0].visitorTypeName, u"Veterinarian"_s);

    // The page reads them in a background job of its own.
    const auto loaded = test::runTask(loadFarmVisitOptions(db::FarmDatabaseOptions{dir.path()}, VisitorFarm));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, open);
}

TEST_F(VisitorOptionsTest, ScheduledVisitsOfTheWeekOncePerVisitorNearestToday)
{
    scheduled(1, Today - 3, u"Dr. Njeri"_s, Vet);
    scheduled(2, Today, u"Dr. Njeri"_s, Vet);        // the same visitor today wins
    scheduled(3, Today - 1, u"Dr. Njeri"_s, Supplier); // another type is another entry
    scheduled(4, Today - 2, std::nullopt, std::nullopt);
    scheduled(5, Today - 8, u"Old"_s, Vet);          // older than a week
    scheduled(6, Today + 1, u"Tomorrow"_s, Vet);     // not yet
    scheduled(7, Today, u"Feeding round"_s, Vet, 51); // no visitation
    scheduled(8, Today - 1, u"Visitor: Joseph Mutua\nFeed delivery"_s, Supplier);
    const std::vector<ScheduledVisit> visits = activityMasterOptions(database, VisitorFarm, Today);
    ASSERT_EQ(visits.size(), 4u);
    EXPECT_EQ(visits[0].activityId, 2);
    EXPECT_EQ(visits[0].dayRank, 0);
    EXPECT_EQ(visits[1].activityId, 3);
    EXPECT_EQ(visits[1].visitorTypeName, u"Supplier"_s);
    // The scheduling wizard names the visitor on a line of the notes, above the purpose.
    EXPECT_EQ(visits[2].activityId, 8);
    EXPECT_EQ(visits[2].visitorName, u"Joseph Mutua"_s);
    EXPECT_EQ(visits[3].activityId, 4);
    EXPECT_EQ(visits[3].visitorName, QString()) << "no name of its own: the screen words it";
    EXPECT_EQ(visits[3].notes, std::nullopt);
    EXPECT_EQ(visits[3].dayRank, 2);
}

TEST_F(VisitorOptionsTest, WithoutAVisitationTypeNothingIsScheduled)
{
    // Farm 8 has activities of the type id farm 7 calls "Visitation", but no such type of its own.
    database.into(database.activityMasters())
        .insert({.activityId = 1, .activityTypeId = Visitation, .scopeId = 0, .expectedExecutionDate = Today, .farmId = 8});
    EXPECT_TRUE(activityMasterOptions(database, 8, Today).empty());
}

TEST(VisitorNameSearch, MatchesAnyCaseAndNamelessVisitorsOnlyWithoutSearch)
{
    EXPECT_TRUE(visitorNameMatches(u"Dr. Njeri"_s, u"njer"_s));
    EXPECT_TRUE(visitorNameMatches(u"Dr. Njeri"_s, u""_s));
    EXPECT_FALSE(visitorNameMatches(u"Dr. Njeri"_s, u"kamau"_s));
    EXPECT_TRUE(visitorNameMatches(std::nullopt, u""_s));
    EXPECT_FALSE(visitorNameMatches(std::nullopt, u"a"_s));
}
