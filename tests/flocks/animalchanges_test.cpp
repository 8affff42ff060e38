// Adding animals to a flock and removing them: the add body and its batch date, the changes review and the
// removal screen against a scripted farm API.
#include "flocks/addanimalspayload.h"
#include "flocks/screens/addanimalsreview.h"
#include "flocks/screens/removeanimalsscreen.h"
#include "ui/selectors/entityselector.h"

#include "flockmanagementfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;

namespace {

// The two batches cover both shapes of an entry. Without its own date a batch leaves `dateOfBirth`
// out altogether, while a dated one writes it as a local midnight string. The shared date travels
// as a plain day number instead: 2000-01-01 is 30 years of 365 days plus 7 leap days, 10957.
TEST(AddAnimalsBody, CarriesTheBatchesTheTypeAndTheBatchDateAsCalendarDaysFrom1970)
{
    const std::vector<StagedBatch> batches{{1101, 5, std::nullopt}, {2101, 3, QDate(2024, 3, 5)}};
    EXPECT_EQ(stagedTotal(batches), 8);
    EXPECT_EQ(addAnimalsPayload(batches, 30, true, QDate(2000, 1, 1)),
              (json{{"animals",
                     {{{"pathId", 1101}, {"number", 5}, {"animalTypeId", 30}},
                      {{"pathId", 2101}, {"number", 3}, {"dateOfBirth", "2024-03-05T00:00:00.000"}, {"animalTypeId", 30}}}},
                    {"useBatchDOB", true},
                    {"batchDateOfBirth", 10957}}));
    // A type named only by the user goes as null; the date chosen goes along with the switch off; none is null.
    const json unnamed = addAnimalsPayload(batches, std::nullopt, false, QDate(2024, 7, 1));
    // A missing type id and a missing batch date go out as explicit nulls, unlike a batch's own
    // date, whose key is absent.
    EXPECT_TRUE(unnamed["animals"][0]["animalTypeId"].is_null());
    EXPECT_EQ(unnamed["useBatchDOB"], false);
    EXPECT_EQ(unnamed["batchDateOfBirth"], 19905);
    EXPECT_TRUE(addAnimalsPayload(batches, 30, true, std::nullopt)["batchDateOfBirth"].is_null());
}

// Changing `TZ` affects the whole process, so the test has to put it back for the tests that run
// after it. The checks inside the loop are EXPECTs, so that a failing zone still reaches the
// restore at the end.
TEST(AddAnimalsBody, TheBatchDayDoesNotDependOnTheTimeZone)
{
    // Summer dates in a zone whose offset in 1970 differed from today's lost a day when local midnights were
    // subtracted; calendar days cannot.
    const QByteArray zone = qgetenv("TZ");
    for (const char *tz : {"Europe/Berlin", "Australia/Sydney", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(tz);
        qputenv("TZ", tz);
        // The C library reads `TZ` again here; without this call the loop could go on computing in
        // the zone it started with.
        tzset();
        EXPECT_EQ(daysSince1970(QDate(2024, 7, 1)), 19905);
        EXPECT_EQ(daysSince1970(QDate(1970, 1, 1)), 0);
    }
    // `qgetenv` gives an empty array for an unset variable. Writing that back would leave `TZ` set
    // but empty, which the C library takes as UTC and not as the system's own zone, hence the
    // unset.
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

class AnimalChangesTest : public test::FlockManagementFixture {};

// The sheet is pushed as a page of its own, so the callbacks here just count. The total is 9
// because the third row has no number and counts as one animal: 5 + 3 + 1.
TEST_F(AnimalChangesTest, TheReviewSumsTheRowsAndFallsBackWhereARowSaysNothing)
{
    int applied = 0;
    int cancelled = 0;
    auto *sheet = push(new FlockChangesReviewSheet(t, 15, std::nullopt,
                                                   {{5, u"Coop: Pen 1A1"_s, {}, {}},
                                                    {3, u"Coop: Pen 2A1"_s, u"Young hens"_s, {}},
                                                    {std::nullopt, std::nullopt, {}, u"Rooster"_s}},
                                                   [&] { ++applied; }, [&] { ++cancelled; }));
    EXPECT_EQ(sheet->total(), 9);
    EXPECT_EQ(sheet->findChild<QLabel *>(u"ReviewFlockTitle"_s)->text(), u"Flock 15"_s);
    // This is the number of rows, three, and not the number of animals, which is 9.
    EXPECT_EQ(sheet->findChild<QLabel *>(u"ReviewRowCount"_s)->text(), u"3"_s);
    EXPECT_TRUE(showsText(u"Coop: Pen 1A1 (5 animals)"_s));
    EXPECT_TRUE(showsText(u"Young hens"_s));
    EXPECT_TRUE(showsText(u"Farm"_s)); // no place and one animal: the place alone
    EXPECT_TRUE(showsText(tr(u"flockManagement.review.batchAnimals"_s)));
    sheet->applyButton()->click();
    // `setApplying` is the caller's way of blocking the button while its request runs. The
    // callback count below shows that the single click came through once.
    sheet->setApplying(true);
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    EXPECT_EQ(applied, 1);

    // A review without rows still states its total as 0, but leaves out the row count label
    // altogether.
    auto *empty = push(new FlockChangesReviewSheet(t, 3, u"Layer hens"_s, {}, {}, [&] { ++cancelled; }));
    EXPECT_EQ(empty->findChild<QLabel *>(u"ReviewTotalChanges"_s)->text(),
              tr(u"flockManagement.review.totalChanges"_s) + u": 0"_s);
    EXPECT_FALSE(empty->findChild<QLabel *>(u"ReviewRowCount"_s));
}

class RemoveAnimalsTest : public test::FlockManagementFixture {
protected:
    // Hands the screen seven animals, 100 to 103 of flock 3 and 200 to 202 of flock 9, so that
    // picking out the flock's own is left to the screen. The farm holds the same animals before
    // the screen is built.
    RemoveAnimalsScreen *open(const farm::FlockSummary &flock)
    {
        std::vector<farm::AnimalSummary> animals = test::animalsOf(3, 4, 100);
        const std::vector<farm::AnimalSummary> others = test::animalsOf(9, 3, 200);
        animals.insert(animals.end(), others.begin(), others.end());
        farmData.set(test::flockFarm({{3, u"Layer hens"_s, 7, 4}, {9, u"Ducks"_s, 7, 3}}, animals));
        return push(new RemoveAnimalsScreen(services(), flock, animals));
    }
};

// Covers the offer, the cancelled confirmation and the change of farm in one run. The selection
// made early on has to last to the end, because the final check relies on there being something to
// send.
TEST_F(RemoveAnimalsTest, OnlyTheFlocksOwnAnimalsAreOfferedUpToItsCount)
{
    RemoveAnimalsScreen *screen = open({3, u"Layer hens"_s, 7, 4});
    EXPECT_EQ(screen->flockAnimalCount(), 4);
    ASSERT_TRUE(screen->selector());
    std::vector<qint64> offered;
    for (const ui::SelectableEntity &entry : screen->selector()->allEntries())
        offered.push_back(entry.id);
    EXPECT_EQ(offered, (std::vector<qint64>{100, 101, 102, 103}));
    EXPECT_EQ(screen->selector()->options().maxItems, 4);
    EXPECT_FALSE(screen->removeButton()->isEnabled());

    screen->setSelection({101, 102, 103});
    EXPECT_TRUE(screen->removeButton()->isEnabled());
    EXPECT_EQ(screen->removeButton()->text(), tr(u"flockManagement.removeAnimals.removeSelected"_s) + u" (3)"_s);

    // Cancelling the confirmation sends nothing.
    QCoro::Task<> confirming = screen->confirmRemoval();
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(tr(u"flockManagement.removeAnimals.confirmMessage"_s,
                             {{u"count"_s, u"3"_s}, {u"flockName"_s, u"Layer hens"_s}})));
    click(tr(u"common.cancel"_s));
    ASSERT_TRUE(test::runTask(std::move(confirming)));
    EXPECT_TRUE(requests.empty());
    // The selection survives the cancel. Without it, the empty request list after `submitRemoval`
    // below could come from having nothing selected instead of from the changed farm.
    EXPECT_EQ(screen->selectedIds().size(), 3u);

    // Animal ids count per farm: on another farm opened meanwhile they would name other animals.
    farm::FarmDataLoadedState other = test::flockFarm({{3, u"Layer hens"_s, 7, 4}}, test::animalsOf(3, 4, 100));
    other.selectedFarmId = 8;
    farmData.set(other);
    ASSERT_TRUE(test::runTask(screen->submitRemoval()));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(snack(), tr(u"flockManagement.farmChanged"_s));
}

TEST_F(RemoveAnimalsTest, RemoveStaysDisabledUntilItsOwnOutcomeAndASuccessClosesTheScreen)
{
    RemoveAnimalsScreen *screen = open({3, u"Layer hens"_s, 7, 4});
    QPointer<RemoveAnimalsScreen> alive(screen);
    screen->setSelection({100, 101});
    // The scripted API records a request before it holds the reply, so the test can look at the
    // screen while the removal is still under way.
    hold = true;
    QCoro::Task<> removing = screen->submitRemoval();
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_FALSE(screen->removeButton()->isEnabled());
    // A second call during the first one returns without sending. The count can be checked
    // straight away because the task runs up to its first wait within the call itself.
    QCoro::Task<> again = screen->submitRemoval();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"PUT"_s);
    EXPECT_EQ(requests[0].path, u"/farm/update/flock/remove-animals/7/3"_s);
    EXPECT_EQ(requests[0].body, (json{{"animalIds", {100, 101}}}));
    hold = false;
    ASSERT_TRUE(test::runTask(std::move(removing)));
    EXPECT_EQ(snack(), tr(u"flockManagement.removeAnimals.successMessage"_s, {{u"count"_s, u"2"_s}}));
    // Depth 1 is the home route alone: the success took the removal screen off the navigator.
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(RemoveAnimalsTest, ARefusalKeepsTheScreenAndTheSelection)
{
    RemoveAnimalsScreen *screen = open({3, u"Layer hens"_s, 7, 4});
    screen->setSelection({100});
    status = 400;
    answer = json{{"success", false}, {"message", "Animal 100 is not a living animal of this flock"}};
    ASSERT_TRUE(test::runTask(screen->submitRemoval()));
    // Just the start of the message is compared: the translated error text, then the beginning of
    // the operation's own failure text.
    EXPECT_TRUE(snack().startsWith(tr(u"flockManagement.removeAnimals.errorMessage"_s) + u": Failed to remove"_s))
        << snack().toStdString();
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(screen->removeButton()->isEnabled());
    // Screen, selection and enabled button all remain, so the user can try the same removal again
    // without choosing the animals anew.
    EXPECT_EQ(screen->selectedIds(), std::vector<qint64>{100});
}

TEST_F(RemoveAnimalsTest, AFlockWithoutAnimalsShowsItsEmptyStateAndNoSelector)
{
    // The summary claims 6 animals, yet none in the list handed over belongs to flock 15. The
    // empty state follows from the animals themselves and not from the stored count.
    RemoveAnimalsScreen *screen = open({15, std::nullopt, 7, 6});
    EXPECT_FALSE(screen->selector());
    EXPECT_FALSE(screen->removeButton()->isEnabled());
    EXPECT_TRUE(showsText(tr(u"flockManagement.removeAnimals.noAnimalsInFlock"_s)));
    EXPECT_EQ(screen->findChild<QLabel *>(u"RemoveFlockName"_s)->text(),
              tr(u"flockManagement.removeAnimals.defaultFlockName"_s, {{u"id"_s, u"15"_s}}));
}

} // namespace
