// Adding a batch of animals to a flock as a user drives it: the type page, the header's counts, the batch date,
// the checks before the review, the review's rows, and apply against a scripted farm API (one change at a time,
// a typed-in type created first, a failure kept for another try, a success back to the opener).
#include "flockfixture.h"
#include "flockreplies.h"

#include "flocks/addanimalspayload.h"
#include "flocks/customtypes.h"
#include "flocks/screens/addanimalsreview.h"
#include "flocks/screens/addanimalsscreen.h"
#include "flocks/screens/animaltypestep.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/structureassignmentstep.h"
#include "ui/pickers/datepicker.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;

namespace {

db::TypeRow type(qint64 id, const QString &name, const QString &category, std::optional<QString> detail = {})
{
    return {id, name, category, std::move(detail), {}, true};
}

std::vector<db::TypeRow> birdTypes()
{
    return {type(5, u"Bird"_s, u"flock_type"_s), type(20, u"Chicken"_s, u"animal_type"_s, u"Bird"_s),
            type(21, u"Duck"_s, u"animal_type"_s, u"Bird"_s), type(30, u"Goat"_s, u"animal_type"_s, u"Goat"_s),
            type(31, u"Layer Feed"_s, u"feed_type"_s)};
}

TEST(AddAnimalsType, ATypedNameIsTheFarmsTypeOfThatNameBestOfTheFlocksOwnTypeElseNew)
{
    std::vector<db::TypeRow> types = birdTypes();
    types.push_back(type(40, u"Duck"_s, u"animal_type"_s, u"Waterfowl"_s));
    const struct {
        QString typed;
        QString flockType;
        std::optional<qint64> expected;
    } cases[] = {
        {u"duck"_s, u"Bird"_s, 21},        // any case, the flock type's own first
        {u" Duck "_s, u"Waterfowl"_s, 40}, // trimmed
        {u"Goat"_s, u"Bird"_s, 30},        // one type per name: another flock type's is still the farm's
        {u"Layer Feed"_s, u"Bird"_s, std::nullopt}, // not an animal type
        {u"Kuroiler"_s, u"Bird"_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(animalTypeNamed(types, c.flockType, c.typed), c.expected) << c.typed.toStdString();
    const db::TypeRow draft = customAnimalTypeDraft(u" Kuroiler "_s, u"Bird"_s);
    EXPECT_EQ(customTypeBody(draft), (json{{"typeName", "Kuroiler"}, {"typeType", "animal_type"}, {"detail", "Bird"}}));
}

class AddAnimalsTest : public test::FlockFixture {
protected:
    void SetUp() override
    {
        FlockFixture::SetUp();
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        state.types = farm::Immutable<std::vector<db::TypeRow>>(birdTypes());
        farm::PositionsIndex byFlock;
        for (qsizetype i = 0; i < qsizetype(state.animals->size()); ++i)
            if (const std::optional<qint64> flock = (*state.animals)[std::size_t(i)].flockId)
                byFlock[*flock].push_back(i);
        state.animalsByFlock = farm::Immutable(std::move(byFlock));
        farmData.set(state);
        // The screen opens over the flock screen it was chosen on.
        opener = new QLabel(u"opener"_s);
        navigator->pushPage(opener);
    }

    /// The screen for "Layers" (3 animals), past the type page with `typeName`/`typeId` and with 5 animals in
    /// coop 101 and 3 in coop 102 confirmed on the placement page.
    AddAnimalsScreen *openStaged(const QString &typeName, std::optional<qint64> typeId,
                                 std::optional<QDate> batchDate = QDate(2024, 7, 1))
    {
        AddAnimalsScreen *screen = open();
        screen->chooseType(typeName, typeId);
        if (batchDate)
            screen->setBatchDateOfBirth(*batchDate);
        screen->assignmentStep()->addBatch(5, 1101, u"Coop One"_s, std::nullopt);
        screen->assignmentStep()->addBatch(3, 1102, u"Coop Two"_s, std::nullopt);
        screen->assignmentStep()->continueToNext();
        QCoreApplication::processEvents();
        return screen;
    }
    AddAnimalsScreen *open(farm::FlockSummary flock = {1, u"Layers"_s, 5, 3})
    {
        return push(new AddAnimalsScreen(services(), flock));
    }
    QString snack() const
    {
        test::waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, 2000ms);
        return navigator->snackBarText();
    }
    QStringList texts(QWidget *within, const QString &name) const
    {
        QStringList found;
        for (QLabel *label : within->findChildren<QLabel *>(name))
            if (label->isVisibleTo(within))
                found << label->text();
        return found;
    }
    int sentTo(const QString &prefix) const
    {
        int n = 0;
        for (const test::SentRequest &request : requests)
            n += request.path.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QLabel *opener = nullptr;
};

TEST_F(AddAnimalsTest, TheFlocksCountAndThePlusChipLeadToAReviewOfEachPlaceAndApplyReturnsToTheOpener)
{
    AddAnimalsScreen *screen = open();
    QPointer<AddAnimalsScreen> alive(screen);
    EXPECT_TRUE(screen->showsTypeSelection());
    AnimalTypeStep *types = screen->typeStep();
    ASSERT_EQ(types->tiles().size(), 2u); // the Bird flock's own: Chicken, Duck
    types->tiles()[0]->tapped();
    types->confirm();
    ASSERT_FALSE(screen->showsTypeSelection());
    EXPECT_EQ(screen->form().totalNumberOfFlock, 3);
    EXPECT_EQ(texts(screen, u"AddAnimalsFlockLine"_s), QStringList{u"Layers • 3 animals"_s});
    EXPECT_EQ(texts(screen, u"AnimalTypeChip"_s), QStringList{u"Chicken"_s});
    EXPECT_TRUE(texts(screen, u"StagedChip"_s).isEmpty());
    EXPECT_EQ(screen->batchDateButton()->text(), tr(u"common.selectDate"_s));

    screen->setBatchDateOfBirth(QDate(2024, 3, 5));
    // Written as the placement rows below write their days.
    EXPECT_EQ(screen->batchDateButton()->text(), u"Mar 5, 2024"_s);
    screen->assignmentStep()->addBatch(5, 1101, u"Coop One"_s, std::nullopt);
    screen->assignmentStep()->addBatch(3, 1102, u"Coop Two"_s, std::nullopt);
    EXPECT_EQ(texts(screen, u"StagedChip"_s), QStringList{u"+8"_s});
    screen->assignmentStep()->continueToNext();
    QCoreApplication::processEvents();
    // The existing count stays the flock's own once the batches are in the record.
    EXPECT_EQ(texts(screen, u"AddAnimalsFlockLine"_s), QStringList{u"Layers • 3 animals"_s});
    EXPECT_EQ(texts(screen, u"StagedChip"_s), QStringList{u"+8"_s});
    FlockChangesReviewSheet *sheet = screen->reviewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->total(), 8);
    EXPECT_EQ(texts(sheet, u"ReviewRowPlace"_s),
              (QStringList{u"Coop: Coop One (5 animals)"_s, u"Coop: Coop Two (3 animals)"_s}));

    hold = true;
    sheet->applyButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    // Pressed again while the server works: nothing more is sent.
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    QCoro::Task<> again = screen->apply();
    test::spin(20ms);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"PUT"_s);
    EXPECT_EQ(requests[0].path, u"/farm/update/flock/add-animals/7/1"_s);
    // The add names itself with a client request id, so a repeat after a lost reply adds nothing twice.
    EXPECT_TRUE(requests[0].body.value("clientRequestId", json()).is_string());
    json sent = requests[0].body;
    sent.erase("clientRequestId");
    EXPECT_EQ(sent,
              (json{{"animals",
                     {{{"pathId", 1101}, {"number", 5}, {"animalTypeId", 20}},
                      {{"pathId", 1102}, {"number", 3}, {"animalTypeId", 20}}}},
                    {"useBatchDOB", true},
                    {"batchDateOfBirth", 19787}}));
    hold = false;
    EXPECT_EQ(snack(), tr(u"flockManagement.addAnimals.successMessage"_s,
                          {{u"count"_s, u"8"_s}, {u"flockName"_s, u"Layers"_s}}));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Green);
    ASSERT_TRUE(test::waitUntil([&] { return !alive; }));
    EXPECT_EQ(navigator->currentPage(), opener);
}

TEST_F(AddAnimalsTest, TheReviewNeedsNewAnimalsAndABatchDateWhileTheSwitchIsOn)
{
    // Continuing with only the flock's own animals.
    AddAnimalsScreen *screen = open();
    screen->chooseType(u"Chicken"_s, 20);
    ASSERT_TRUE(screen->assignmentStep()->continueButton()->isEnabled());
    screen->assignmentStep()->continueToNext();
    EXPECT_EQ(snack(), tr(u"flockManagement.addAnimals.noAnimalsToAdd"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
    EXPECT_FALSE(screen->reviewSheet());
    navigator->finish(screen);

    AddAnimalsScreen *undated = openStaged(u"Chicken"_s, 20, std::nullopt);
    EXPECT_EQ(snack(), tr(u"flockManagement.addAnimals.selectBatchDate"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    EXPECT_FALSE(undated->reviewSheet());

    // The picker offers 2000-01-01 to today.
    QCoro::Task<> picking = undated->pickBatchDate();
    auto *picker = sheetContent<ui::DatePickerSheet>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->options().first, QDate(2000, 1, 1));
    EXPECT_EQ(picker->options().last, QDate(2026, 3, 14));
    picker->selectDay(QDate(2026, 1, 5));
    picker->confirm();
    ASSERT_TRUE(test::runTask(std::move(picking)));
    EXPECT_EQ(undated->form().dateAtDayOld, QDate(2026, 1, 5));

    // Switched off after a date was picked: the date still goes, with the switch's value; the placement page
    // asks for a date per place from then on.
    undated->batchSwitch()->setChecked(false);
    EXPECT_FALSE(undated->batchDateButton()->isVisible());
    EXPECT_TRUE(undated->form().useIndividualDates);
    undated->review();
    ASSERT_TRUE(undated->reviewSheet());
    ASSERT_TRUE(test::runTask(undated->apply()));
    ASSERT_EQ(sentTo(u"/farm/update/flock/add-animals/"_s), 1);
    EXPECT_EQ(requests.back().body["useBatchDOB"], false);
    EXPECT_EQ(requests.back().body["batchDateOfBirth"], daysSince1970(QDate(2026, 1, 5)));
}

TEST_F(AddAnimalsTest, ATypedInTypeIsCreatedOnceFirstAndAFailureKeepsTheReviewForAnotherTry)
{
    int typeStatus = 409;
    int addStatus = 400;
    answerFor = [&](const test::SentRequest &request) -> std::pair<int, json> {
        if (request.path.endsWith(u"/type"_s))
            return typeStatus == 200 ? std::pair{200, test::createdTypeReply(77, "Kuroiler", "animal_type", "Bird")}
                                     : std::pair{typeStatus, json{{"success", false}, {"message", "Taken"}}};
        if (addStatus == 200)
            return {200, json{{"success", true}, {"message", "Added 8 animals to the flock"}}};
        return {addStatus, json{{"success", false}, {"message", "Flock not found"}}};
    };
    AddAnimalsScreen *screen = openStaged(u"Kuroiler"_s, std::nullopt);
    EXPECT_EQ(texts(screen, u"AnimalTypeChip"_s), QStringList{u"Kuroiler"_s});
    ASSERT_TRUE(screen->reviewSheet());

    // The type cannot be stored: nothing is added, the review stays and may be applied again.
    ASSERT_TRUE(test::runTask(screen->apply()));
    EXPECT_EQ(snack(), tr(u"common.error"_s) + u": "_s + tr(u"farmOutcomes.processTypeFailed"_s, {{u"error"_s, u"Taken"_s}}));
    EXPECT_EQ(sentTo(u"/farm/update/flock/add-animals/"_s), 0);
    ASSERT_TRUE(screen->reviewSheet());
    EXPECT_TRUE(screen->reviewSheet()->applyButton()->isEnabled());

    typeStatus = 200;
    ASSERT_TRUE(test::runTask(screen->apply()));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, u"/farm/create/farm/7/type"_s);
    EXPECT_EQ(requests[1].body["typeName"], "Kuroiler");
    EXPECT_EQ(requests[1].body["typeType"], "animal_type");
    EXPECT_EQ(requests[1].body["detail"], "Bird");
    EXPECT_EQ(requests[2].body["animals"][0]["animalTypeId"], 77);
    EXPECT_TRUE(snack().contains(u"Flock not found"_s)) << snack().toStdString();
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    ASSERT_TRUE(screen->reviewSheet());
    EXPECT_TRUE(screen->reviewSheet()->applyButton()->isEnabled());

    // Another try sends the stored type again instead of a second one.
    addStatus = 200;
    QPointer<AddAnimalsScreen> alive(screen);
    ASSERT_TRUE(test::runTask(screen->apply()));
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].body["animals"][1]["animalTypeId"], 77);
    // The same animals applied again are the same request: the server adds them once.
    EXPECT_EQ(requests[3].body["clientRequestId"], requests[2].body["clientRequestId"]);
    ASSERT_TRUE(test::waitUntil([&] { return !alive; }));
    EXPECT_EQ(navigator->currentPage(), opener);
}

TEST_F(AddAnimalsTest, ANameOfAnExistingTypeIsSentByItsIdAndAClosedScreenStillHearsItsOutcome)
{
    AddAnimalsScreen *screen = openStaged(u"duck"_s, std::nullopt);
    hold = true;
    QCoro::Task<> applying = screen->apply();
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_EQ(sentTo(u"/farm/create/farm/"_s), 0);
    EXPECT_EQ(requests[0].body["animals"][0]["animalTypeId"], 21);
    // The user leaves while the server works: the outcome is still told, and nothing is written into the gone
    // screen.
    navigator->finish(screen);
    QCoreApplication::processEvents();
    hold = false;
    ASSERT_TRUE(test::runTask(std::move(applying)));
    EXPECT_EQ(snack(), tr(u"flockManagement.addAnimals.successMessage"_s,
                          {{u"count"_s, u"8"_s}, {u"flockName"_s, u"Layers"_s}}));
    EXPECT_EQ(navigator->currentPage(), opener);
}

TEST_F(AddAnimalsTest, AnotherFarmOpenedMeanwhileSendsNothing)
{
    AddAnimalsScreen *screen = openStaged(u"Chicken"_s, 20);
    // Its places and the flock's id belong to the farm the flock was chosen on.
    farm::FarmDataLoadedState other = test::SelectorFarm::loaded();
    other.selectedFarmId = 8;
    farmData.set(other);
    ASSERT_TRUE(test::runTask(screen->apply()));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(snack(), tr(u"flockManagement.farmChanged"_s));
    ASSERT_TRUE(screen->reviewSheet());
    EXPECT_TRUE(screen->reviewSheet()->applyButton()->isEnabled());
}

TEST_F(AddAnimalsTest, AnUnnamedFlockIsNamedByItsIdAndBackFromTheFormKeepsTheBatchDate)
{
    AddAnimalsScreen *screen = open({2, std::nullopt, 6, 1});
    screen->chooseType(u"Mallard"_s, std::nullopt);
    EXPECT_EQ(texts(screen, u"AddAnimalsFlockLine"_s), QStringList{u"Flock 2 • 1 animal"_s});
    screen->setBatchDateOfBirth(QDate(2025, 12, 24));
    screen->assignmentStep()->addBatch(2, 2101, u"Coop Three"_s, std::nullopt);
    // Back before continuing: the batch was never confirmed and is gone; the date stays.
    screen->showTypeSelection();
    EXPECT_TRUE(screen->showsTypeSelection());
    screen->chooseType(u"Mallard"_s, std::nullopt);
    EXPECT_TRUE(screen->assignmentStep()->assignment().entries.empty());
    EXPECT_EQ(screen->batchDateOfBirth(), QDate(2025, 12, 24));
    EXPECT_EQ(screen->batchDateButton()->text(), u"Dec 24, 2025"_s);
}

} // namespace
