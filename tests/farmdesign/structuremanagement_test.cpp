// The structure management screen over a loaded farm and a scripted farm API: the long-press actions and their
// dialogs, the review and the apply with its own outcome, what a failure keeps, and leaving with changes.
#include "qtprint.h"
#include "storedrows.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/destinationpicker.h"
#include "farmdesign/screens/structureeditor.h"
#include "farmdesign/screens/structuremanagementscreen.h"
#include "farmdesign/screens/structurereviewsheet.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/selectorfarm.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farmdesign;
using nlohmann::json;

namespace {

using test::storedPath;
using test::storedPlace;

/// Farm 7: "Main barn" (1) with section "A wing" (11) and its coop "Pen 1" (101, one bird); the empty "Old
/// store" (2); the farm-level section "Quarantine" (13) and the farm-level coop "Isolation pen" (301, two birds).
farm::FarmDataLoadedState storedFarmState()
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = 7;
    db::Farm row{};
    row.farmId = 7;
    row.farmName = u"Green Valley Farm"_s;
    row.farmType = u"PoultryFarm"_s;
    state.farm = row;
    state.generation = 1;
    // The last number in each row is the id of its path in the list below: building 1 has path 10,
    // section 11 has path 110 and coop 101 has path 1101. The two lists have to agree.
    state.buildings = farm::Immutable(std::vector<farm::BuildingSummary>{storedPlace<farm::BuildingSummary>(1, u"Main barn"_s, 10),
                                                                         storedPlace<farm::BuildingSummary>(2, u"Old store"_s, 20)});
    state.sections = farm::Immutable(std::vector<farm::SectionSummary>{storedPlace<farm::SectionSummary>(11, u"A wing"_s, 110),
                                                                       storedPlace<farm::SectionSummary>(13, u"Quarantine"_s, 130)});
    state.coops = farm::Immutable(std::vector<farm::CoopSummary>{storedPlace<farm::CoopSummary>(101, u"Pen 1"_s, 1101),
                                                                 storedPlace<farm::CoopSummary>(301, u"Isolation pen"_s, 3001)});
    // A path is its own id, then building, section and coop, empty where there is none. So 1101 is
    // coop 101 in section 11 of building 1, 3001 is coop 301 directly on the farm, and 1 is the
    // farm itself.
    state.paths = farm::Immutable(std::vector<db::Path>{storedPath(1, {}, {}, {}), storedPath(10, 1, {}, {}), storedPath(20, 2, {}, {}),
                                                        storedPath(110, 1, 11, {}), storedPath(130, {}, 13, {}),
                                                        storedPath(1101, 1, 11, 101), storedPath(3001, {}, {}, 301)});
    // The second number is the path an animal stands on: one bird on 1101, two on 3001. These
    // birds are what makes the deletions below be refused.
    state.animals = farm::Immutable(std::vector<farm::AnimalSummary>{{1001, 1101, 1, 30}, {1002, 3001, 2, 30}, {1003, 3001, 2, 30}});
    farm::PositionsIndex byPath;
    // The index holds positions in the animals list above, not animal ids, so it has to follow any
    // change in that list's order. Path 3001 maps to positions 1 and 2.
    byPath[1101].push_back(0);
    byPath[3001].push_back(1);
    byPath[3001].push_back(2);
    state.animalsByPath = farm::Immutable(std::move(byPath));
    return state;
}

class StructureManagementTest : public test::WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
    }
    void TearDown() override
    {
        // A request still held by the handler loops on this flag, so it is cleared first to let
        // the handler finish.
        hold = false;
        WidgetFixture::TearDown();
        // The wait is longer than the handler's 2 ms sleep, so a held request can end while the
        // operations controller still exists.
        test::spin(5ms);
        operations.reset();
    }

    // The default codes open the editor. With 104 alone the screen shows just its no-access panel,
    // so 111 is the one it needs.
    void open(const std::vector<qint64> &codes = {104, 111})
    {
        test::storeAccessMap(stack.services, json{{"farmowner", codes}});
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        // The screen decides what to show by the access maps, so they must be loaded before it is
        // opened.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // Parsing is told not to throw: an empty or malformed body becomes a discarded json
            // value instead of an exception inside the coroutine.
            sent.push_back(json::parse(request.body.value_or(QByteArray()).toStdString(), nullptr, false));
            paths.append(request.url.path());
            // The request is recorded before this loop, so a test can see that it has arrived
            // while its reply is still held back. The sleep gives control back to the event loop.
            while (hold)
                co_await QCoro::sleepFor(2ms);
            // status and answer are read only now, so a test can set them at any time before the
            // reply is released.
            co_return test::jsonReply(status, answer);
        };
        farm::FarmOperationsServices services{auth, *access, stack.session.secureStorage(), stack.transport,
                                              db::FarmDatabaseOptions{dir.path()}, {}, {}, farm::FarmOperationsTimings{},
                                              test::fastApiTimings()};
        operations = std::make_unique<farm::FarmOperationsController>(std::move(services));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
        // The home page keeps the navigator at depth 1, which is how the tests recognise that the
        // management screen has closed.
        navigator->setRoot(new QLabel(u"home"_s), u"/"_s);
        show(navigator);
        CreateFarmTimings timings;
        timings.banner = 0ms;
        // The callback only counts how often flock management would be opened, so no real screen
        // is needed.
        StructureManagementServices screenServices{
            CreateFarmServices{*access, *operations, auth, stack.session.secureStorage(), t, timings}, farmData,
            [this](QWidget *) { ++flockScreens; }, {}};
        showStructureManagementScreen(navigator->currentPage(), screenServices);
        QCoreApplication::processEvents();
        // The cast gives null if some other page is on top, and the check below then stops here.
        screen = qobject_cast<StructureManagementScreen *>(navigator->currentPage());
        ASSERT_NE(screen, nullptr);
        test::waitUntil([this] { return !screen->isLoading(); });
    }

    QString tr(const QString &key, const locale::TranslationParams &values = {}) const { return t->translate(key, values); }

    /// The card of the editor (or of a building's panel) showing `name`.
    PressCard *card(const QString &name) const
    {
        // Hidden cards are passed over, since one that was replaced or lies in a closed group may
        // still exist. Null is a normal result, and tests use it to show that a card has gone.
        for (PressCard *c : navigator->findChildren<PressCard *>(u"DesignCard"_s))
            if (c->isVisible() && c->property("itemName").toString() == name)
                return c;
        return nullptr;
    }
    /// The widget of that type and name in the sheet or dialog on top, once there is one (closed ones linger
    /// until they are deleted).
    template<typename T>
    T *shown(const QString &name) const
    {
        T *found = nullptr;
        test::waitUntil([&] {
            // The top content is fetched anew on each poll, because another sheet may have taken
            // its place since the last one. After two seconds without a match the result is null.
            QWidget *top = navigator->topSheetContent();
            found = top ? top->findChild<T *>(name) : nullptr;
            return found != nullptr;
        }, 2s);
        return found;
    }
    /// Long-presses the card of `name` and taps `action` in its sheet.
    void act(const QString &name, const QString &action)
    {
        PressCard *target = card(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // The signal is emitted directly, so no press has to be held for its real length of time.
        Q_EMIT target->longPressed();
        QPushButton *button = shown<QPushButton>(action);
        ASSERT_NE(button, nullptr) << action.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// The text of the dialog on show and, with `accept`, its confirm button tapped (else its cancel).
    QString answerDialog(bool accept)
    {
        // If no dialog comes up, the empty text returned makes the caller's comparison fail,
        // provided the caller compares it.
        QLabel *title = shown<QLabel>(u"confirmTitle"_s);
        if (!title)
            return {};
        // The text is copied before the tap, which closes the dialog and its label.
        const QString text = title->text();
        QWidget *dialog = title->parentWidget();
        QPushButton *choice = dialog->findChild<QPushButton *>(accept ? u"confirmAccept"_s : u"confirmCancel"_s);
        QTest::mouseClick(choice, Qt::LeftButton);
        test::waitUntil([title] { return !title || !title->isVisible(); }, 2s);
        return text;
    }
    void moveTo(const QString &name, const QString &placeId)
    {
        // The count and the hint are remembered because a move ends in one of two ways: it is
        // recorded, or it is refused with a hint. The wait at the end accepts either, and the
        // caller checks which one it was.
        const std::size_t moves = screen->moves().size();
        const QString hintBefore = screen->hintText();
        act(name, u"actionMove"_s);
        // The move action first opens a sheet with a button for the destination; the picker comes
        // up only after that is tapped.
        QPushButton *select = shown<QPushButton>(u"selectDestination"_s);
        ASSERT_NE(select, nullptr);
        QTest::mouseClick(select, Qt::LeftButton);
        // No name is given, so the picker is found by its type alone.
        MoveDestinationPicker *picker = shown<MoveDestinationPicker>(QString());
        ASSERT_NE(picker, nullptr);
        // Its banner names what moves, not the new items an addition would make.
        EXPECT_TRUE(picker->instructionText().contains(u'"' + name + u'"')) << picker->instructionText().toStdString();
        EXPECT_NE(picker->instructionText(), t->translate(u"farmCreation.scopeSelector.instructionCoop"_s));
        const auto &entries = picker->shown();
        // Stored places go by their names as ids here, such as "Quarantine" or "Main barn", and
        // the farm level by "farm".
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const DestinationEntry &e) { return e.id == placeId; });
        ASSERT_NE(it, entries.end()) << placeId.toStdString();
        picker->select(*it);
        test::waitUntil([&] { return screen->moves().size() != moves || screen->hintText() != hintBefore; }, 2s);
    }
    StructureChangesReviewSheet *review()
    {
        QTest::mouseClick(screen->frame()->continueButton(), Qt::LeftButton);
        // The review opens as the navigator's current page, not as sheet content, so shown() is
        // not used for it. Null is returned if it does not open.
        test::waitUntil([this] { return qobject_cast<StructureChangesReviewSheet *>(navigator->currentPage()) != nullptr; });
        return qobject_cast<StructureChangesReviewSheet *>(navigator->currentPage());
    }
    QString snack() const
    {
        // Any text already on show satisfies the wait at once, so this suits a test's first
        // message.
        test::waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, 3s);
        return navigator->snackBarText();
    }

    QTemporaryDir dir;
    test::NetStack stack;
    // The order of the members matters: auth refers to the stack, and access and operations to
    // both, so they are declared after what they use and destroyed before it.
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> operations;
    test::FixedFarmData farmData{storedFarmState()};
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
    engine::Navigator *navigator = nullptr;
    StructureManagementScreen *screen = nullptr;
    // Entry i of sent and entry i of paths belong to the same request.
    std::vector<json> sent;
    QStringList paths;
    json answer = json{{"success", true}, {"message", "Farm structures updated"}, {"count", 3}};
    int status = 200;
    bool hold = false;
    int flockScreens = 0;
};

TEST_F(StructureManagementTest, RefusesTheCoopWithBirdsThenAppliesTheDoneCaseOnce)
{
    open();
    EXPECT_FALSE(screen->hasChanges());
    EXPECT_FALSE(screen->resetButton()->isVisible());

    // The pen houses two birds, so the dialog that comes up is a refusal, not a confirmation.
    // Cancelling it must leave no trace in the changes.
    act(u"Isolation pen"_s, u"actionDelete"_s);
    EXPECT_EQ(answerDialog(false), tr(u"structureManagement.cannotDelete"_s));
    EXPECT_TRUE(screen->deletions().empty());
    EXPECT_FALSE(screen->hasChanges());

    screen->editor()->addSectionsNow(2, DesignPlace{DesignPlace::Kind::Farm, {}, -1});
    moveTo(u"Isolation pen"_s, u"Quarantine"_s);
    ASSERT_EQ(screen->moves().size(), 1u);
    // The pen leaves the farm level for section 13, the id behind the name "Quarantine".
    EXPECT_EQ(screen->moves()[0].destinationSectionId, 13);
    act(u"Old store"_s, u"actionDelete"_s);
    EXPECT_EQ(answerDialog(true), tr(u"structureManagement.confirmDeletion"_s));
    ASSERT_TRUE(test::waitUntil([this] { return screen->deletions().size() == 1; }));
    EXPECT_EQ(screen->deletions()[0].id, 2);
    // The card goes as soon as the deletion is recorded, although nothing has been sent yet.
    EXPECT_EQ(card(u"Old store"_s), nullptr);
    EXPECT_TRUE(screen->hasChanges());
    EXPECT_TRUE(screen->resetButton()->isVisible());

    StructureChangesReviewSheet *sheet = review();
    ASSERT_NE(sheet, nullptr);
    // One deletion, one move and two new sections make the total of 4.
    EXPECT_EQ(sheet->counts(), (std::array<int, 3>{1, 1, 2}));
    EXPECT_EQ(sheet->total(), 4);
    // The reply is held back so that the second tap falls while the first apply is still under
    // way; only then does the single request below prove anything.
    hold = true;
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !sent.empty(); }));
    EXPECT_TRUE(screen->isLoading());
    hold = false;
    EXPECT_EQ(snack(), tr(u"structural_management.changes_saved"_s));
    EXPECT_EQ(paths, QStringList{u"/farm/update/structures/7"_s}) << "one tap, one request";
    const json &body = sent.front();
    EXPECT_EQ(body["itemsToDelete"][0]["id"], 2);
    EXPECT_EQ(body["itemsToMove"][0]["id"], 301);
    // Quarantine lies on the farm level and in no building, and the scope says so.
    EXPECT_EQ(body["itemsToMove"][0]["destinationScope"], "FarmSection");
    EXPECT_EQ(body["newItems"]["sections"].size(), 2u);
    // Depth 1 means that both the review and the management screen have gone and only the home
    // page is left.
    EXPECT_TRUE(test::waitUntil([this] { return navigator->depth() == 1; })) << "the screen closes";
}

TEST_F(StructureManagementTest, AFailedApplyKeepsEverythingAndTheNextSendsItAgain)
{
    open();
    // The new building and the deletion after it put two kinds of change at stake, one under the
    // new items and one under the deletions.
    screen->editor()->addBuildingNow();
    act(u"Old store"_s, u"actionDelete"_s);
    answerDialog(true);
    ASSERT_TRUE(test::waitUntil([this] { return screen->deletions().size() == 1; }));
    status = 409;
    answer = json{{"success", false}, {"message", "The building \"Old store\" still houses animals"}};
    QTest::mouseClick(review()->applyButton(), Qt::LeftButton);
    const QString failure = snack();
    // Only the beginning is compared, so the rest of the message is left open.
    EXPECT_TRUE(failure.startsWith(tr(u"common.error"_s) + u": Failed to update farm structures: "_s)) << failure.toStdString();
    ASSERT_TRUE(test::waitUntil([this] { return !screen->isLoading(); }));
    // The review has closed and the management screen is the current page again, which is why
    // review() can be called a second time below.
    EXPECT_EQ(navigator->currentPage(), screen);
    EXPECT_TRUE(screen->hasChanges());
    EXPECT_EQ(screen->deletions().size(), 1u);

    status = 200;
    answer = json{{"success", true}, {"message", "Farm structures updated"}};
    QTest::mouseClick(review()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return sent.size() == 2; }));
    // The whole bodies are compared, so a change lost or doubled by the failure would show.
    EXPECT_EQ(sent[1], sent[0]) << "the same changes again, in full";
}

TEST_F(StructureManagementTest, NewStructuresRemovedAgainAreNotSentAndResetDropsEverything)
{
    open();
    screen->editor()->addBuildingNow();
    // The new building was appended, so it is the last item of the draft. Its key is also its
    // name, and the card is found by it.
    const QString fresh = screen->draft().buildings.items().back().first;
    // A new structure has the action Remove, where a stored one has Delete, and no dialog has to
    // be answered.
    act(fresh, u"actionRemove"_s);
    EXPECT_TRUE(test::waitUntil([&] { return card(fresh) == nullptr; }));
    // Adding and removing cancel each other out: the building does not turn up as a new item.
    EXPECT_TRUE(screen->changeMap()["newItems"]["buildings"].empty());

    moveTo(u"Isolation pen"_s, u"Main barn"_s);
    ASSERT_EQ(screen->moves().size(), 1u);
    // A building goes only to the farm level: refused with its reason, nothing recorded.
    moveTo(u"Old store"_s, u"Main barn"_s);
    // The refusal changes the hint and not the number of moves, and it is the hint that ends the
    // wait in moveTo.
    EXPECT_EQ(screen->moves().size(), 1u);
    EXPECT_EQ(screen->hintText(), tr(u"structureManagement.invalidMoveError"_s,
                                     {{u"structure"_s, u"Building"_s}, {u"destination"_s, u"Building"_s}}));
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->hasChanges());
    EXPECT_TRUE(screen->moves().empty());
    // The pen is on the farm level again, so its card is back in the editor.
    EXPECT_NE(card(u"Isolation pen"_s), nullptr);
}

TEST_F(StructureManagementTest, ASectionInABuildingsPanelIsActedOnInThatBuilding)
{
    open();
    // Tapping the building opens its panel, and the card of "A wing" becomes visible only there.
    Q_EMIT card(u"Main barn"_s)->tapped();
    ASSERT_TRUE(test::waitUntil([this] { return card(u"A wing"_s) != nullptr; }));
    act(u"A wing"_s, u"actionDelete"_s);
    EXPECT_EQ(answerDialog(false), tr(u"structureManagement.cannotDelete"_s)) << "its coop houses a bird";
    // The panel is still open, so card() finds the section in it and the move starts from there.
    moveTo(u"A wing"_s, u"farm"_s);
    ASSERT_EQ(screen->moves().size(), 1u);
    EXPECT_EQ(screen->moves()[0].id, 11);
    EXPECT_EQ(screen->moves()[0].destinationScope, u"Farm"_s);
    // The destination id is optional and stays empty, so the scope alone says where the section
    // goes.
    EXPECT_FALSE(screen->moves()[0].destinationId) << "the farm level has no id";
}

TEST_F(StructureManagementTest, LeavingWithChangesAsksFirst)
{
    open();
    screen->editor()->addBuildingNow();
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    // Cancelling the question means staying, so the screen and its new building are still there
    // for the steps below.
    EXPECT_EQ(answerDialog(false), tr(u"structureManagement.discardTitle"_s));
    EXPECT_EQ(navigator->currentPage(), screen);
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(answerDialog(false), tr(u"structureManagement.discardTitle"_s)) << "Escape asks as well";

    // The way to flock management from the refusal asks too, and opens flock management only on Discard.
    act(u"Isolation pen"_s, u"actionDelete"_s);
    // Accepting the refusal means going to flock management. With a change pending, the discard
    // question comes next, and cancelling that stops the way there.
    answerDialog(true);
    EXPECT_EQ(answerDialog(false), tr(u"structureManagement.discardTitle"_s));
    // The counter is still 0 right after the dialog in any case, so a screen opened by mistake
    // gets some time to show up.
    test::spin(20ms);
    EXPECT_EQ(flockScreens, 0);
    EXPECT_EQ(navigator->currentPage(), screen);
    act(u"Isolation pen"_s, u"actionDelete"_s);
    answerDialog(true);
    // The first accept takes the way to flock management, the second discards the changes. The
    // screen then closes and the callback runs exactly once.
    answerDialog(true);
    EXPECT_TRUE(test::waitUntil([this] { return navigator->depth() == 1; }));
    EXPECT_EQ(flockScreens, 1);
}

TEST_F(StructureManagementTest, ClosedWhileItsApplyWaitsChangesNothingLater)
{
    open();
    screen->editor()->addBuildingNow();
    hold = true;
    QTest::mouseClick(review()->applyButton(), Qt::LeftButton);
    // The request must have gone out before the page is closed, or there would be no reply left to
    // arrive late.
    ASSERT_TRUE(test::waitUntil([this] { return !sent.empty(); }));
    QPointer<StructureManagementScreen> guard(screen);
    navigator->pop();
    // The reply is released only after the pop, so it arrives when the screen that asked for it
    // has been closed.
    hold = false;
    // 50 ms is many times the handler's 2 ms poll, so the late reply has been dealt with before
    // the checks.
    test::spin(50ms);
    EXPECT_TRUE(navigator->depth() == 1);
    EXPECT_EQ(paths.size(), 1);
}

TEST_F(StructureManagementTest, WithoutAFarmItSaysSoWhenItOpensNotAtApply)
{
    farm::FarmDataLoadedState none = storedFarmState();
    // Only the farm's own row is taken away while its buildings, sections and coops stay, so the
    // missing row alone decides what the screen shows.
    none.farm.reset();
    // The data is set before open(), so the screen starts without a farm and does not lose one
    // while it is in use.
    farmData.set(none);
    open();
    EXPECT_FALSE(screen->hasDraft());
    EXPECT_EQ(screen->editor(), nullptr) << "nothing to edit that could only be refused at Apply";
    EXPECT_TRUE(showsText(tr(u"structural_management.errors.no_farm_selected"_s)));
    EXPECT_TRUE(sent.empty());
}

TEST_F(StructureManagementTest, WithoutTheFeatureOnlyTheNoAccessPanelShows)
{
    // Access itself loads as usual; the list merely lacks 111, so the screen opens but builds no
    // editor.
    open({104});
    EXPECT_NE(screen->findChild<access::NoAccessPanel *>(), nullptr);
    EXPECT_EQ(screen->editor(), nullptr);
}

} // namespace
