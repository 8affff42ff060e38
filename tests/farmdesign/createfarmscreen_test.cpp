// The farm creation wizard on screen, over a real farm operations controller whose farm API the test scripts:
// the steps and their header, the details and location checks, the review, the creation request and each way
// it can end, and leaving for the new farm.
#include "wizardfixture.h"

#include "access/screens/noaccesspanel.h"
#include "engine/widgets/tapframe.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/detailsstep.h"
#include "farmdesign/screens/introsteps.h"
#include "farmdesign/screens/locationstep.h"
#include "farmdesign/screens/reviewstep.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farmdesign;
using nlohmann::json;

namespace {

using test::CreateFarmScreenTest;

// Steps are numbered 0 welcome, 1 details, 2 location, 3 design, 4 review and 5 success. The
// header starts counting at the details step: step 1 reads 0% and step 4 reads 75%, a quarter for
// each step passed.
TEST_F(CreateFarmScreenTest, WalksTheStepsWithTheirHeaderAndBackActions)
{
    open();
    EXPECT_FALSE(wizard->appBarShown()) << "the welcome step has no app bar";
    wizard->nextStep();
    EXPECT_TRUE(wizard->appBarShown());
    EXPECT_EQ(wizard->titleText(), t->translate(u"farmCreation.flow.farmDetails"_s) + u" (1/5)"_s);
    EXPECT_EQ(wizard->stepText(), u"Step 1 of 5"_s);
    EXPECT_EQ(wizard->percentText(), u"0% complete"_s);
    EXPECT_TRUE(wizard->helpButton()->isHidden());

    // Back (here the mouse's back button) returns to the welcome step; Escape there closes the wizard.
    QTest::mouseClick(wizard, Qt::BackButton);
    EXPECT_EQ(wizard->step(), 0);
    wizard->nextStep();
    wizard->nextStep();
    wizard->nextStep();
    EXPECT_EQ(wizard->step(), 3);
    EXPECT_FALSE(wizard->helpButton()->isHidden()) << "help only on the design step";
    EXPECT_NE(page<FarmDesignStepFrame>(), nullptr);
    wizard->nextStep();
    EXPECT_EQ(wizard->percentText(), u"75% complete"_s);
    EXPECT_EQ(wizard->progressValue(), 75);
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_EQ(wizard->step(), 3) << "back from the review returns to the design";
    // Three presses lead from the design step over location and details to the welcome step, one
    // step for each press.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_EQ(wizard->step(), 0);
    QPointer<CreateFarmScreen> guard(wizard);
    // On the welcome step there is nothing to go back to, so the same key leaves the wizard. The
    // navigator's depth is awaited because the route need not be gone when the key event returns.
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(CreateFarmScreenTest, DetailsNeedANameAndATypeAndKeepTicksOnTheWayBack)
{
    open();
    wizard->nextStep();
    auto *details = page<FarmDetailsStep>();
    ASSERT_NE(details, nullptr);
    // The button asks for a type and a name that is not blank. The length of the name is judged
    // later, when the button is pressed.
    EXPECT_FALSE(details->continueButton()->isEnabled());
    EXPECT_TRUE(details->systemsCard()->isHidden()) << "no systems before a type is chosen";
    details->nameField()->setText(u"Sunrise Farm"_s);
    EXPECT_FALSE(details->continueButton()->isEnabled()) << "a name without a type";
    details->nameField()->setText(u"   "_s);
    QTest::mouseClick(details->typeCard(u"RabbitFarming"_s), Qt::LeftButton);
    EXPECT_FALSE(details->continueButton()->isEnabled()) << "a type with a blank name";
    EXPECT_FALSE(details->systemsCard()->isHidden());
    EXPECT_FALSE(details->systemsExpanded());
    EXPECT_EQ(details->systemBoxes().size(), 3);

    // The name is trimmed before it is measured: " a " has three characters but counts as one,
    // which is too short. The second name has 101 characters, one more than the limit.
    const struct {
        QString name;
        QString message;
    } refused[] = {
        {u" a "_s, u"farmCreation.details.farmNameMinLength"_s},
        {QString(101, u'x'), u"farmCreation.details.farmNameMaxLength"_s},
    };
    for (const auto &c : refused) {
        details->nameField()->setText(c.name);
        // The rabbit type chosen above is still selected, so the button stays enabled and the
        // press can explain what is wrong with the name.
        ASSERT_TRUE(details->continueButton()->isEnabled());
        QTest::mouseClick(details->continueButton(), Qt::LeftButton);
        EXPECT_EQ(wizard->step(), 1);
        EXPECT_EQ(details->nameError()->text(), t->translate(c.message));
    }

    details->nameField()->setText(u" Sunrise Farm "_s);
    details->selectFarmType(u"PoultryFarm"_s);
    details->systemBoxes().at(0)->setChecked(true); // free range
    QTest::mouseClick(details->continueButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 2);
    EXPECT_EQ(wizard->design().farmName, u"Sunrise Farm"_s);
    // One box was ticked here, yet four entries are expected: the design does not list just the
    // ticked systems.
    EXPECT_EQ(wizard->design().structuralSystems.size(), 4u);

    // Coming back finds the name, the type and the tick; a new type keeps the ticks it offers again.
    wizard->previousStep();
    // The page is looked up again after the move, since the earlier pointer need not belong to the
    // page now shown.
    details = page<FarmDetailsStep>();
    EXPECT_EQ(details->nameField()->text(), u"Sunrise Farm"_s);
    EXPECT_EQ(details->selectedType(), u"PoultryFarm"_s);
    details->selectFarmType(u"PigFarming"_s);
    // The options are found by their translated label, so the key has to go through `translate`
    // first. Dereferencing the result relies on the pig type offering both systems.
    EXPECT_TRUE(*details->options().find(t->translate(u"farmCreation.structureTypes.freeRange"_s)));
    EXPECT_FALSE(*details->options().find(t->translate(u"farmCreation.structureTypes.indoorHousing"_s)));
}

TEST_F(CreateFarmScreenTest, LocationStepRefusesBadCoordinatesAndWritesTheDesign)
{
    open();
    wizard->nextStep();
    wizard->nextStep();
    auto *location = page<FarmLocationStep>();
    ASSERT_NE(location, nullptr);
    // A latitude ends at 90 degrees, so 95 is out of range, while 36.8 is a valid longitude. The
    // message must therefore name the latitude.
    location->latitudeField()->setText(u"95"_s);
    location->longitudeField()->setText(u"36.8"_s);
    QTest::mouseClick(location->continueButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 2);
    EXPECT_EQ(location->problemLabel()->text(), t->translate(u"farmCreation.location.invalidLatitude"_s));

    // Back and forward again: what was typed is still there, though it could not be written yet.
    location->placeField()->setText(u"Nakuru, Kenya"_s);
    wizard->previousStep();
    wizard->nextStep();
    location = page<FarmLocationStep>();
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->placeField()->text(), u"Nakuru, Kenya"_s);
    EXPECT_EQ(location->latitudeField()->text(), u"95"_s);
    EXPECT_EQ(location->longitudeField()->text(), u"36.8"_s);
    // The typed place survives as the step's draft, but the design stays without an address until
    // the whole step passes its checks.
    EXPECT_FALSE(wizard->design().address);

    location->placeField()->setText(u"Nakuru, Kenya"_s);
    location->latitudeField()->setText(u"-0.3031"_s);
    // The zone is found by the item's data and not by its shown text. An unknown zone would give
    // index -1 and clear the selection.
    location->timezoneBox()->setCurrentIndex(location->timezoneBox()->findData(u"Africa/Nairobi"_s));
    QTest::mouseClick(location->continueButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 3);
    // The coordinates are written as latitude, then longitude, with six decimals: -0.3031 becomes
    // -0.303100. The longitude was not typed again and comes from the restored field. The place
    // name goes into the address instead.
    EXPECT_EQ(wizard->design().location, u"-0.303100, 36.800000"_s);
    EXPECT_EQ(wizard->design().address, u"Nakuru, Kenya"_s);
    EXPECT_EQ(wizard->design().timezone, u"Africa/Nairobi"_s);
}

TEST_F(CreateFarmScreenTest, ReviewShowsTheDesignAndCreateSendsItOnceThenLeadsIntoTheNewFarm)
{
    open();
    walkToReview();
    auto *review = page<FarmCreationReviewStep>();
    EXPECT_EQ(review->valueOf(u"farmCreation.review.farmName"_s), u"Sunrise Farm"_s);
    EXPECT_EQ(review->valueOf(u"farmCreation.review.farmType"_s), t->translate(u"farmCreation.farmTypes.poultryFarm"_s));
    EXPECT_EQ(review->valueOf(u"farmCreation.review.timezone"_s), u"UTC"_s);
    // The review names the ticked system alone, although the request checked further down carries
    // four entries.
    EXPECT_EQ(review->valueOf(u"farmCreation.review.structureTypes"_s),
              t->translate(u"farmCreation.structureTypes.freeRange"_s));
    for (const QString key : {u"farmCreation.review.buildings"_s, u"farmCreation.review.sections"_s, u"farmCreation.review.coops"_s})
        EXPECT_EQ(review->valueOf(key), u"0"_s) << key.toStdString();

    // Holding the reply keeps the request open, so the state during creation can be examined
    // before it ends.
    hold = true;
    create();
    create(); // a second tap while the first runs
    // This wait can end before a second request would have shown up, so the count is checked again
    // once the success step is reached.
    ASSERT_TRUE(test::waitUntil([this] { return creates.size() == 1; }));
    EXPECT_TRUE(wizard->isSubmitting());
    EXPECT_TRUE(wizard->closeButton()->isHidden()) << "the wizard cannot be closed while it creates";
    EXPECT_FALSE(review->createButton()->isEnabled());
    EXPECT_EQ(review->createButton()->text(), t->translate(u"farmCreation.review.creatingFarm"_s));
    EXPECT_FALSE(review->backButton()->isEnabled());
    hold = false;
    ASSERT_TRUE(test::waitUntil([this] { return wizard->step() == 5; }));
    EXPECT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates.front()["farmName"], "Sunrise Farm");
    EXPECT_EQ(creates.front()["farmType"], "PoultryFarm");
    EXPECT_EQ(creates.front()["timezone"], "UTC");
    EXPECT_EQ(creates.front()["structuralSystem"].size(), 4u);
    EXPECT_FALSE(wizard->appBarShown());

    auto *success = page<FarmCreationSuccessStep>();
    ASSERT_NE(success, nullptr);
    QPointer<CreateFarmScreen> guard(wizard);
    QTest::mouseClick(success->finishButton(), Qt::LeftButton);
    // Finishing has two effects, awaited one after the other: the new farm is selected and the
    // wizard leaves the navigator.
    ASSERT_TRUE(test::waitUntil([&] { return otherPaths.contains(u"/user/selectFarm"_s); }));
    EXPECT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(CreateFarmScreenTest, AfterTheNoticeRetryWaitsForTheSameRequestAndALateSuccessStillFinishes)
{
    // A short notice time lets the test reach the timeout message quickly. It is set before
    // `open()` so that the wizard starts with it.
    timings.submission.notice = 80ms;
    open();
    walkToReview();
    hold = true;
    create();
    ASSERT_TRUE(test::waitUntil([this] { return !wizard->errorText().isEmpty(); }));
    EXPECT_EQ(wizard->errorText(), t->translate(u"farmCreation.flow.farmCreationTimeout"_s));
    EXPECT_FALSE(wizard->closeButton()->isHidden()) << "after the notice the user may leave";
    EXPECT_FALSE(page<FarmCreationReviewStep>()->createButton()->isEnabled()) << "the request still runs";
    // Retry goes back to waiting for the request that is still open. The wizard counts as
    // submitting again, and the held reply then completes it as if no notice had been shown.
    QTest::mouseClick(wizard->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(wizard->isSubmitting());
    hold = false;
    ASSERT_TRUE(test::waitUntil([this] { return wizard->step() == 5; }));
    EXPECT_EQ(creates.size(), 1u) << "Retry did not post a second farm";
}

TEST_F(CreateFarmScreenTest, AfterTheNoticeTheDesignCannotChangeUntilTheRequestEnds)
{
    // The request on its way carries the design: going back to change it would create the farm from the
    // design as it was sent, so back says why it stays until the outcome, and works again after it.
    timings.submission.notice = 80ms;
    open();
    walkToReview();
    hold = true;
    status = 400;
    answer = json{{"success", false}, {"message", "A farm name is 2 to 100 characters"}};
    create();
    ASSERT_TRUE(test::waitUntil([this] { return !wizard->errorText().isEmpty(); }));
    // The two states part ways at the notice: `isSubmitting` ends when the wizard stops waiting,
    // while `designLocked` lasts until the request itself has an outcome.
    EXPECT_FALSE(wizard->isSubmitting());
    EXPECT_TRUE(wizard->designLocked());
    const QString locked = t->translate(u"farmCreation.flow.designLockedWhileCreating"_s);
    // The app bar's back button stays enabled while the design is locked, because pressing it is
    // what brings up the explanation. The review's own back button is disabled instead.
    ASSERT_TRUE(wizard->appBarBackButton()->isEnabled());
    QTest::mouseClick(wizard->appBarBackButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 4);
    EXPECT_EQ(wizard->errorText(), locked);
    EXPECT_EQ(wizard->retryButton(), nullptr) << "the word has no action of its own";
    // Escape and the mouse's back button must respect the lock as well, or they would be a way
    // around it to the design.
    QTest::keyClick(wizard, Qt::Key_Escape);
    QTest::mouseClick(wizard, Qt::BackButton);
    EXPECT_EQ(wizard->step(), 4);
    EXPECT_FALSE(page<FarmCreationReviewStep>()->backButton()->isEnabled());

    hold = false;
    ASSERT_TRUE(test::waitUntil([this] { return !wizard->designLocked(); }));
    // The outcome's text takes the place of the lock message, so the user learns how the request
    // ended before changing the design.
    EXPECT_TRUE(wizard->errorText().startsWith(u"Failed to create farm: "_s)) << wizard->errorText().toStdString();
    QTest::mouseClick(wizard->appBarBackButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), 3) << "after the outcome the design may change";
    EXPECT_EQ(creates.size(), 1u);
}

TEST_F(CreateFarmScreenTest, AFailureShowsItsTextWithRetryThatPostsAgain)
{
    const struct {
        const char *name;
        int status;
        bool offline;
        QString shownPrefix;
    } cases[] = {
        {"refused", 400, false, u"Failed to create farm: "_s},
        {"offline", 200, true, u"Failed to create farm: "_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test on the same fixture, so the record of requests is emptied to
        // let each case count its own.
        creates.clear();
        open();
        walkToReview();
        // The failure is scripted after the walk to the review, so it meets the creation request
        // and not the steps before it.
        status = c.status;
        offline = c.offline;
        answer = c.status == 400 ? json{{"success", false}, {"message", "A farm name is 2 to 100 characters"}}
                                 : test::createdFarmReply(10002);
        create();
        ASSERT_TRUE(test::waitUntil([this] { return !wizard->errorText().isEmpty(); }));
        EXPECT_TRUE(wizard->errorText().startsWith(c.shownPrefix)) << wizard->errorText().toStdString();
        EXPECT_FALSE(wizard->isSubmitting());
        EXPECT_EQ(wizard->step(), 4);
        // The message lies over the foot of the review: a tap on its text reaches what it covers, and
        // Retry alone is the message's own.
        const auto *bar = wizard->findChild<QFrame *>(u"ActionSnack"_s);
        ASSERT_NE(bar, nullptr);
        // `childAt` returns the widget that a tap at this point would reach. The point lies 24
        // pixels inside the left edge at half height, on the text. Bar and button geometry are
        // relative to their parents, so using them here relies on both being direct children of
        // the wizard.
        const QWidget *onText = wizard->childAt(bar->geometry().topLeft() + QPoint(24, bar->height() / 2));
        EXPECT_FALSE(onText == bar || bar->isAncestorOf(onText)) << "the message takes a tap meant for what it covers";
        EXPECT_EQ(wizard->childAt(wizard->retryButton()->geometry().center()), wizard->retryButton());

        // The server is back and accepts: Retry creates the farm.
        status = 200;
        offline = false;
        answer = test::createdFarmReply(10002);
        QTest::mouseClick(wizard->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return wizard->step() == 5; }));
        // A refused request reached the server, so with the retry there are two. The offline one
        // was never recorded, which leaves the retry alone.
        EXPECT_EQ(creates.size(), c.offline ? 1u : 2u);
        // The widgets are taken down by hand so that the next case can call `open()` again within
        // the same test.
        WidgetFixture::TearDown();
    }
}

TEST_F(CreateFarmScreenTest, ADenialEndsTheWaitAtOnceAndAMissingGateShowsTheNoAccessPanel)
{
    // The wizard opens and can be walked to the review, but the creation is denied before a
    // request goes out, which is why `creates` stays empty.
    open({100, 101, 102, 104, 105}); // the wizard's screens, not the creation itself
    walkToReview();
    create();
    // The limit of one second makes sure that the denial itself ends the wait, not a later
    // timeout.
    EXPECT_TRUE(test::waitUntil([this] { return !wizard->isSubmitting(); }, 1s));
    EXPECT_TRUE(creates.empty());
    EXPECT_TRUE(wizard->errorText().isEmpty()) << "the deny dialog of the application says why";
    EXPECT_EQ(wizard->step(), 4);
}

TEST_F(CreateFarmScreenTest, StepsWithoutAccessShowTheNoAccessPanel)
{
    open({1300});
    // Without access to the wizard as a whole no page is built, and the panel stands in its place.
    // In the second opening below the wizard has a page, and the panel sits inside it for the one
    // step that is denied.
    EXPECT_EQ(wizard->currentPage(), nullptr);
    EXPECT_NE(wizard->findChild<access::NoAccessPanel *>(), nullptr);

    WidgetFixture::TearDown();
    open({100, 102, 104, 105, 1300}); // no welcome step
    EXPECT_NE(wizard->currentPage()->findChild<access::NoAccessPanel *>(), nullptr);
    // A denied step does not block the way: the next one opens with its real fields.
    wizard->nextStep();
    EXPECT_EQ(page<FarmDetailsStep>()->nameField() != nullptr, true);

    // The panel that stands for the whole wizard speaks the chosen language too.
    WidgetFixture::TearDown();
    // The language is changed before the wizard is opened again, so the panel is built with the
    // German texts.
    t = locale::Translations::load(u"de"_s);
    open({1300});
    const auto *panel = wizard->findChild<access::NoAccessPanel *>();
    ASSERT_NE(panel, nullptr);
    QStringList shown;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(t->translate(u"farmCreation.access.title"_s))) << shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(shown.contains(t->translate(u"farmCreation.access.message"_s)));
    // If the German texts were missing and `translate` fell back to English, both checks above
    // could still match. Ruling out the English title closes that gap.
    EXPECT_FALSE(shown.contains(u"Farm Creation"_s));
}

} // namespace
