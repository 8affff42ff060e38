// The flock creation wizard: the request it builds, its pages and counters, and how it follows its own
// request's outcome (success, failure, no connection, a denial, a long wait) against a scripted farm API.
#include "flockfixture.h"
#include "flockreplies.h"

#include "devserver/proto/animal.pb.h"
#include "flocks/flockpayload.h"
#include "flocks/screens/addflockscreen.h"
#include "flocks/screens/flockdetailsstep.h"
#include "flocks/screens/flockreviewstep.h"
#include "flocks/screens/flocksuccessstep.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flocktypestep.h"
#include "flocks/screens/structureassignmentstep.h"
#include "net/transportfailure.h"
#include "ui/pickers/datepicker.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;

namespace {

// The entry counts add up by hand to the total: 200 + 150 = 350. Both entries leave their own date
// empty, so the general day, 5 January 2026, is the one that counts. Tests that change the entries
// must decide for themselves whether the total still has to match.
AddAnimalsFormData filledRecord()
{
    AddAnimalsFormData r;
    r.flockName = u"Broilers 2"_s;
    r.dateAtDayOld = QDate(2026, 1, 5);
    r.flockType = u"Bird"_s;
    r.flockTypeId = 7;
    r.animalType = u"Chicken"_s;
    r.animalTypeId = 8;
    r.flockDetails = {{1101, 200, {}}, {1102, 150, {}}};
    r.totalNumberOfFlock = 350;
    return r;
}

TEST(FlockPayload, KeysComeInTheDocumentedOrderWithLocalMidnightDates)
{
    // Parsing into plain json sorts the keys by name, which is fine for looking up values but
    // loses the order. The order is therefore read from the ordered_json below, straight from the
    // function's result.
    const json payload = json::parse(createFlockPayload(filledRecord(), 7).dump());
    std::vector<std::string> keys;
    const nlohmann::ordered_json ordered = createFlockPayload(filledRecord(), 7);
    for (const auto &[key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"flockName", "dateAtDayOld", "flockType", "animalType", "flockTypeId",
                                              "animalTypeId", "genetics", "totalNumberOfFlock", "farmId",
                                              "flockDetails", "useIndividualDates", "customFlockTypes",
                                              "customAnimalTypes", "isCustomFlockType", "isCustomAnimalType"}));
    // Midnight is written with milliseconds and without a zone suffix or offset, so a change to
    // UTC formatting would fail here.
    EXPECT_EQ(payload["dateAtDayOld"], "2026-01-05T00:00:00.000");
    // The whole array is compared, so an entry without its own date must carry exactly pathId and
    // number. An added null dateOfBirth would break the match.
    EXPECT_EQ(payload["flockDetails"], json::parse(R"([{"pathId":1101,"number":200},{"pathId":1102,"number":150}])"));
    EXPECT_EQ(payload["farmId"], 7);
    EXPECT_EQ(payload["flockTypeId"], 7);
}

TEST(FlockPayload, IndividualDatesCustomTypesAndTheProduceFollowTheRecord)
{
    // Each case changes a fresh copy of the filled record through change and inspects the
    // resulting payload through check, so a case states only how it differs from filledRecord.
    struct Case {
        const char *name;
        std::function<void(AddAnimalsFormData &)> change;
        std::function<void(const json &)> check;
    };
    const std::vector<Case> cases{
        {"individual dates: no general day, each entry its own",
         [](AddAnimalsFormData &r) {
             // The general day is still set in the record, so the null in the payload comes from
             // the flag alone. Of the two entries only the first has a day: it gets dateOfBirth,
             // while the second omits the key instead of sending null.
             r.useIndividualDates = true;
             r.flockDetails = {{1101, 5, QDate(2025, 12, 24)}, {1102, 3, {}}};
         },
         [](const json &p) {
             EXPECT_TRUE(p["dateAtDayOld"].is_null());
             EXPECT_EQ(p["flockDetails"][0]["dateOfBirth"], "2025-12-24T00:00:00.000");
             EXPECT_FALSE(p["flockDetails"][1].contains("dateOfBirth"));
         }},
        {"custom types go without listed ids",
         [](AddAnimalsFormData &r) {
             // The record keeps the ids 7 and 8, so it is the flags that turn both into null.
             r.isCustomFlockType = true;
             r.isCustomAnimalType = true;
         },
         [](const json &p) {
             EXPECT_TRUE(p["flockTypeId"].is_null());
             EXPECT_TRUE(p["animalTypeId"].is_null());
         }},
        {"a produce is sent only when the wizard asked for one",
         [](AddAnimalsFormData &r) { r.primaryProduceId = 12; },
         [](const json &p) { EXPECT_FALSE(p.contains("primaryProduceId")); }},
        {"the asked-for produce",
         [](AddAnimalsFormData &r) {
             r.needsPrimaryProduce = true;
             r.primaryProduceId = 12;
         },
         [](const json &p) { EXPECT_EQ(p["primaryProduceId"], 12); }},
        {"a produce never stored is not sent as 0",
         [](AddAnimalsFormData &r) {
             // The flag alone is not enough: an id of 0 counts as no choice, and the key is left
             // out although the produce was asked for.
             r.needsPrimaryProduce = true;
             r.primaryProduceId = 0;
         },
         [](const json &p) { EXPECT_FALSE(p.contains("primaryProduceId")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so flags set by one case cannot leak into the next.
        AddAnimalsFormData record = filledRecord();
        c.change(record);
        c.check(json::parse(createFlockPayload(record, 7).dump()));
    }
}

TEST(FlockFormRecord, ResetEmptiesTheSameRecord)
{
    auto record = std::make_shared<AddAnimalsFormData>(filledRecord());
    const std::vector<AssignmentEntry> *details = &record->flockDetails;
    record->customAnimalTypes.push_back(json{{"name", "x"}});
    record->needsPrimaryProduce = true;
    // The arrow matters: this calls the record's own reset. With a dot it would release the shared
    // pointer, and the checks below would dereference null.
    record->reset();
    EXPECT_EQ(&record->flockDetails, details);
    EXPECT_TRUE(record->flockDetails.empty());
    EXPECT_TRUE(record->customAnimalTypes.empty());
    EXPECT_EQ(record->totalNumberOfFlock, 0);
    EXPECT_FALSE(record->primaryProduceId || record->flockTypeId || record->dateAtDayOld);
    EXPECT_FALSE(record->needsPrimaryProduce);
}

/// The farm of the selectors' fixture, with the flock and animal types the wizard offers.
farm::FarmDataLoadedState wizardFarm(bool withFlocks, qint64 primaryProduce)
{
    farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
    // The list is copied, extended and wrapped again, because the loaded state holds its types as
    // an immutable value.
    std::vector<db::TypeRow> types = *state.types;
    types.push_back({70, u"Bird"_s, u"flock_type"_s, {}, {}, true});
    // The name Bird ties this animal type to the flock type above. Choosing flock type 70
    // therefore offers exactly this one tile, which fillUpToReview relies on.
    types.push_back({80, u"Chicken"_s, u"animal_type"_s, u"Bird"_s, {}, true});
    state.types = farm::Immutable<std::vector<db::TypeRow>>(std::move(types));
    if (!withFlocks)
        state.flocks = farm::Immutable<std::vector<farm::FlockSummary>>();
    state.farm->primaryProduceId = primaryProduce;
    return state;
}

// Builds a successful creation reply with count animals, all in flock 40 and numbered from 5000,
// so 350 animals run from 5000 to 5349.
json animalsReply(int count)
{
    devserver::AnimalList list;
    for (int i = 0; i < count; ++i) {
        auto *animal = list.add_items();
        animal->set_animal_id(5000 + i);
        animal->set_flock_id(40);
        animal->set_path_id(1101);
        animal->set_farm_id(test::SelectorFarm::kFarm);
    }
    return test::listReply("animals", list, "Flock created successfully");
}

class WizardTest : public test::FlockFixture {
protected:
    // The farm data is set before the screen is constructed, so the wizard finds a loaded farm
    // from the start. The defaults give the shorter flow, without the produce page.
    AddFlockScreen *open(bool withFlocks = true, qint64 primaryProduce = 3)
    {
        farmData.set(wizardFarm(withFlocks, primaryProduce));
        return push(new AddFlockScreen(services()));
    }
    // Gives null when the current page is of another type, so checking the result against null
    // also proves which page the wizard has reached.
    template<typename Step>
    Step *page(AddFlockScreen *screen) const
    {
        return qobject_cast<Step *>(screen->currentPage());
    }
    /// Walks the pages up to the review as a user would, with 200 and 150 animals in two coops.
    void fillUpToReview(AddFlockScreen *screen)
    {
        // Only the welcome page is left through nextStep; each later page moves the wizard on
        // through its own confirming call. A failed ASSERT here returns from this helper only, not
        // from the calling test.
        screen->nextStep();
        auto *details = page<FlockDetailsStep>(screen);
        ASSERT_NE(details, nullptr);
        details->findChild<QLineEdit *>(u"FlockNameField"_s)->setText(u"Broilers 2"_s);
        details->pickDateOfBirth();
        auto *picker = sheetContent<ui::DatePickerSheet>();
        ASSERT_NE(picker, nullptr);
        picker->selectDay(QDate(2026, 1, 5));
        picker->confirm();
        // The picked day has to reach the details page first; submit is called only once the page
        // reports that it can continue.
        ASSERT_TRUE(test::waitUntil([&] { return details->canContinue(); }));
        details->submit();
        auto *type = page<FlockTypeStep>(screen);
        ASSERT_NE(type, nullptr);
        type->selectFlockType(70);
        ASSERT_EQ(type->tiles().size(), 1u);
        type->selectAnimalType(type->tiles().front()->row());
        type->confirmSelection();
        auto *placement = page<StructureAssignmentStep>(screen);
        ASSERT_NE(placement, nullptr);
        // Two batches in two coops give two entries and a total of 200 + 150 = 350, numbers the
        // tests below check in the request and in the record.
        placement->addBatch(200, 1101, u"Coop One"_s, std::nullopt);
        placement->addBatch(150, 1102, u"Coop Two"_s, std::nullopt);
        placement->continueToNext();
        ASSERT_NE(page<FlockReviewStep>(screen), nullptr);
    }
};

TEST_F(WizardTest, AFarmWithFlocksHasSixPagesAndAFarmWithoutThemAndAProduceSeven)
{
    struct Case {
        bool withFlocks;
        qint64 produce;
        int last;
        QStringList percents;
    };
    // With steps counted from 0, last = 5 means six pages. The percentage is (step - 1) / (last -
    // 1): for last = 5 the third step gives 2 / 4 = 50, for last = 6 it gives 2 / 5 = 40. Only a
    // farm without flocks and with produce 1 gets the extra page.
    for (const Case &c : {Case{true, 3, 5, {u"0"_s, u"25"_s, u"50"_s, u"75"_s}},
                          Case{false, 3, 5, {u"0"_s, u"25"_s, u"50"_s, u"75"_s}},
                          Case{true, 1, 5, {u"0"_s, u"25"_s, u"50"_s, u"75"_s}},
                          Case{false, 1, 6, {u"0"_s, u"20"_s, u"40"_s, u"60"_s, u"80"_s}}}) {
        SCOPED_TRACE(c.last);
        AddFlockScreen *screen = open(c.withFlocks, c.produce);
        EXPECT_EQ(screen->lastStep(), c.last);
        EXPECT_EQ(screen->record().needsPrimaryProduce, c.last == 6);
        EXPECT_TRUE(screen->titleText().isEmpty());
        // Starts at 1 because the welcome page has no title, and stops at last - 1, the review,
        // because the final page is reached only by creating a flock.
        for (int step = 1; step < c.last; ++step) {
            screen->nextStep();
            EXPECT_TRUE(screen->titleText().endsWith(u" (%1/%2)"_s.arg(step).arg(c.last))) << screen->titleText().toStdString();
            EXPECT_EQ(screen->percentText(), tr(u"flockCreation.flow.percentComplete"_s, {{u"percent"_s, c.percents[step - 1]}}));
        }
        EXPECT_EQ(screen->currentPageKind(), AddFlockScreen::Page::Review);
        // Back goes one page; on the welcome page it asks to close.
        EXPECT_FALSE(screen->handleBackRequest());
        // The review is step last - 1, so one page back is last - 2. The false returned above
        // therefore does not mean that nothing moved.
        EXPECT_EQ(screen->currentStep(), c.last - 2);
        // Each case pushes its own screen, so this one is finished and pending events are run
        // before the next opens.
        navigator->finish(screen);
        QCoreApplication::processEvents();
    }
}

TEST_F(WizardTest, WithoutLoadedFarmDataTheNoFarmPageShows)
{
    // The helper open is not used here, since it would put a loaded farm in place.
    farmData.set(farm::FarmDataLoadingState{});
    AddFlockScreen *screen = push(new AddFlockScreen(services()));
    EXPECT_FALSE(screen->hasFarm());
    EXPECT_TRUE(seen(tr(u"flockCreation.noFarm.title"_s)));
}

TEST_F(WizardTest, CreatingSendsTheRecordAndShowsTheSuccessWithNameAndCount)
{
    answer = animalsReply(350);
    AddFlockScreen *screen = open();
    fillUpToReview(screen);
    EXPECT_TRUE(seen(u"Coop: Coop One"_s));
    EXPECT_TRUE(seen(u"Coop: Coop Two"_s));
    click(tr(u"flockCreation.review.createFlock"_s));
    ASSERT_TRUE(test::waitUntil([&] { return screen->currentPageKind() == AddFlockScreen::Page::Success; }, 10s));
    // Fatal on purpose, as the checks below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, u"/farm/create/flock"_s);
    EXPECT_EQ(requests[0].body["flockName"], "Broilers 2");
    EXPECT_EQ(requests[0].body["totalNumberOfFlock"], 350);
    // This is the id of the tile's row, added by wizardFarm, and not the 8 of filledRecord.
    EXPECT_EQ(requests[0].body["animalTypeId"], 80);
    EXPECT_EQ(requests[0].body["dateAtDayOld"], "2026-01-05T00:00:00.000");
    auto *success = page<FlockSuccessStep>(screen);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->summaryText(), u"\u201CBroilers 2\u201D · 350 "_s + tr(u"common.animals"_s));

    // Another flock starts on the details page, empty, and its request waits for its own outcome.
    click(tr(u"flockCreation.success.createAnother"_s));
    EXPECT_EQ(screen->currentPageKind(), AddFlockScreen::Page::Details);
    EXPECT_TRUE(screen->record().flockName.isEmpty());
    EXPECT_TRUE(screen->record().flockDetails.empty());
}

TEST_F(WizardTest, BackIsBlockedWhileSubmittingAndALongWaitKeepsCreateDisabledUntilTheOutcome)
{
    // Shortened so that the long-wait notice appears within the test, while the reply is still
    // held back.
    timings.wizardNotice = 30ms;
    answer = animalsReply(3);
    hold = true;
    AddFlockScreen *screen = open();
    fillUpToReview(screen);
    auto *review = page<FlockReviewStep>(screen);
    screen->submitFlock();
    // The request goes out asynchronously, so the test waits for it to arrive before looking at
    // the busy state.
    ASSERT_TRUE(test::waitUntil([&] { return requests.size() == 1; }));
    EXPECT_TRUE(screen->isSubmitting());
    EXPECT_FALSE(review->createButton()->isEnabled());
    EXPECT_FALSE(screen->handleBackRequest());
    EXPECT_EQ(screen->currentPageKind(), AddFlockScreen::Page::Review);
    // The notice comes, the request goes on and create stays disabled: no second flock.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 1; }));
    EXPECT_FALSE(review->createButton()->isEnabled());
    screen->submitFlock();
    // Gives a wrongly sent second request time to arrive; without this pause the count below could
    // pass too early.
    test::spin(20ms);
    EXPECT_EQ(requests.size(), 1u);
    hold = false;
    // Releasing the held reply completes the first request, and its outcome still leads to the
    // success page although the notice was shown in between.
    ASSERT_TRUE(test::waitUntil([&] { return screen->currentPageKind() == AddFlockScreen::Page::Success; }, 10s));
    EXPECT_FALSE(screen->isSubmitting());
}

TEST_F(WizardTest, ARefusalByTheServerIsShownAndKeepsTheEntries)
{
    answer = json{{"success", false}, {"message", "Path 9 is no place of this farm"}};
    AddFlockScreen *screen = open();
    fillUpToReview(screen);
    screen->submitFlock();
    // A failure does not change the page, so the end of the busy state is what the test can wait
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isSubmitting(); }, 10s));
    EXPECT_EQ(navigator->sheetCount(), 1);
    EXPECT_EQ(screen->currentPageKind(), AddFlockScreen::Page::Review);
    EXPECT_EQ(screen->record().totalNumberOfFlock, 350);
    EXPECT_TRUE(page<FlockReviewStep>(screen)->createButton()->isEnabled());
}

TEST_F(WizardTest, WithoutAConnectionTheNetworkDialogShowsAndTheEntriesStay)
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is thus kept in the task and surfaces where the task is awaited, as a failing
    // transport would, and not from the call to the handler.
    stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        throw test::failureFor(request, net::TransportFailure::Kind::Connection);
        co_return test::jsonReply(200, json::object());
    };
    AddFlockScreen *screen = open();
    fillUpToReview(screen);
    screen->submitFlock();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isSubmitting(); }, 10s));
    ASSERT_EQ(navigator->sheetCount(), 1);
    EXPECT_TRUE(seen(tr(u"error.network.connection.title"_s)));
    EXPECT_EQ(screen->record().flockDetails.size(), 2u);
    EXPECT_TRUE(page<FlockReviewStep>(screen)->createButton()->isEnabled());
}

class DeniedWizardTest : public WizardTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so the fixture is built with these codes already in
        // place.
        ownerCodes = {200, 201, 202, 203, 204, 205};
        WizardTest::SetUp();
    }
};

TEST_F(DeniedWizardTest, ADenialEndsBusyAtOnce)
{
    AddFlockScreen *screen = open();
    fillUpToReview(screen);
    screen->submitFlock();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isSubmitting(); }, 2s));
    // The denial takes effect before anything is sent, so no server reply is involved in ending
    // the busy state.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(screen->currentPageKind(), AddFlockScreen::Page::Review);
    EXPECT_TRUE(page<FlockReviewStep>(screen)->createButton()->isEnabled());
}

} // namespace
