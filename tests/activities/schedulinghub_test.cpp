// The scheduling hub and the visitor pages as a user meets them: gated tiles, the no-access sheet, the closing
// taps, a visit scheduled to its request, and the location selector's title of each type.
#include "schedulingfixture.h"

#include "activities/screens/activityschedulingscreen.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/tapframe.h"
#include "locale/scheduletypetitle.h"
#include "support/core/pickerfarm.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QFile>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// Signs in a worker who holds every code from 401 to 408 except 405, on a farm with two added
// visitor types.
class SchedulingHubTest : public test::SchedulingFixture {
protected:
    void SetUp() override
    {
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        // The loaded state holds its types as an immutable list, so the list is copied, extended
        // and wrapped again.
        std::vector<db::TypeRow> types = *state.types;
        types.push_back(test::typeRow(70, u"Veterinarian"_s, u"visitor_type"_s, true));
        types.push_back(test::typeRow(71, u"Supplier"_s, u"visitor_type"_s, true));
        state.types = farm::Immutable<std::vector<db::TypeRow>>(types);
        // A worker's map: no production scheduling and no editing of schedules.
        setUp(u"Worker"_s, json{{"staff", {401, 402, 403, 404, 406, 407, 408}}}, state);
    }

    ActivitySchedulingScreen *openHub()
    {
        // The hub is what showHelpSheet brings up; the result is null if no such screen appeared.
        showHelpSheet(navigator->currentPage(), services());
        QCoreApplication::processEvents();
        return window()->findChild<ActivitySchedulingScreen *>();
    }
    engine::TapFrame *tile(const QString &name) const { return window()->findChild<engine::TapFrame *>(name); }
};

// Walks the hub's own tile list, so a tile added there is checked too. The role map lacks only
// 405, so a tile must show a lock exactly when that is its code.
TEST_F(SchedulingHubTest, ARefusedTileIsLockedAndExplainsItself)
{
    ActivitySchedulingScreen *hub = openHub();
    ASSERT_NE(hub, nullptr);
    for (const ScheduleTile &entry : scheduleTiles()) {
        engine::TapFrame *frame = tile(u"tile_"_s + QString::fromUtf16(entry.activityType));
        ASSERT_NE(frame, nullptr);
        const bool locked = frame->findChild<QLabel *>(u"tileLock"_s) != nullptr;
        EXPECT_EQ(locked, entry.featureCode == 405) << entry.featureCode;
    }
    // This tile's name does not follow the "tile_" pattern of the loop, so it is checked by
    // itself.
    EXPECT_TRUE(tile(u"editSchedulesTile"_s)->findChild<QLabel *>(u"tileLock"_s));

    QTest::mouseClick(tile(u"tile_ProductionCollection"_s), Qt::LeftButton);
    // The hub is the first sheet and the explanation the second.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 2; }));
    auto *panel = window()->findChild<access::NoAccessPanel *>(u"noAccessSheetPanel"_s);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->featureCode(), 405);
    EXPECT_TRUE(showsText(t->translate(u"noAccessWidget.title"_s)));
    // The hub stays under the sheet.
    EXPECT_TRUE(window()->findChild<ActivitySchedulingScreen *>());
}

// The fake clock sets the gaps, so nothing sleeps. Taps one and two are 499 ms apart and count
// together; the third comes 500 ms later and starts again at one. Two more taps, 100 ms apart,
// make three and close the hub.
TEST_F(SchedulingHubTest, ThreeQuickBackgroundTapsCloseIt)
{
    ActivitySchedulingScreen *hub = openHub();
    hub->backgroundTap();
    clock.advance(std::chrono::milliseconds(499));
    hub->backgroundTap();
    clock.advance(std::chrono::milliseconds(500)); // too late: counting starts again
    hub->backgroundTap();
    clock.advance(std::chrono::milliseconds(100));
    hub->backgroundTap();
    // Four taps have been made by now, but only two of them belong to the running count.
    EXPECT_EQ(navigator->sheetCount(), 1);
    clock.advance(std::chrono::milliseconds(100));
    hub->backgroundTap();
    EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
}

TEST_F(SchedulingHubTest, WithoutAFarmItSaysSo)
{
    // Replaces the loaded state from SetUp before the hub opens, so the hub finds no farm to work
    // on.
    farmData.set(farm::FarmDataLoadingState{});
    ActivitySchedulingScreen *hub = openHub();
    EXPECT_FALSE(hub->hubFarmId());
    EXPECT_TRUE(window()->findChild<QWidget *>(u"noFarmView"_s));
    EXPECT_FALSE(tile(u"tile_Feeding"_s));
}

// The four steps are visitor type, visitor name, schedule and review; no staff page comes between
// them.
TEST_F(SchedulingHubTest, AVisitIsScheduledWithoutStaffAndABlankNameCannotPass)
{
    // The scope is the farm itself, not the default coop.
    ActivitySchedulingWizard *wizard = open(u"Visitation"_s, u"Farm"_s, test::SelectorFarm::kFarm, u"Hillside"_s);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->caption(), u"Step 1 of 4 - Visitor Type"_s);
    auto *picker = window()->findChild<ui::TypePicker *>(u"visitorTypePicker"_s);
    ASSERT_NE(picker, nullptr);
    // The row is polled for, since it need not be there as soon as the page opens.
    ASSERT_TRUE(test::waitUntil([&] { return picker->row(70) != nullptr; }));
    // Choosing a row moves on to the name page by itself, with no continue button.
    picker->row(70)->click();
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::VisitorName);
    EXPECT_TRUE(showsText(u"Enter the name of the veterinarian who will visit."_s));

    auto *name = window()->findChild<QLineEdit *>(u"visitorNameField"_s);
    // Three blanks followed by Return must leave the page where it is, the answer unset and the
    // continue button hidden.
    QTest::keyClicks(name, u"   "_s);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::VisitorName);
    EXPECT_FALSE(wizard->answers().visitorName);
    EXPECT_FALSE(window()->findChild<QPushButton *>(u"continueWithVisitor"_s)->isVisible());
    name->clear();
    QTest::keyClicks(name, u" wambui kariuki "_s);
    // The answer follows the typing, before Return is pressed: the outer blanks are gone and each
    // word has a capital.
    EXPECT_EQ(wizard->answers().visitorName, u"Wambui Kariuki"_s);
    EXPECT_TRUE(button(u"Continue with Wambui Kariuki"_s));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Schedule);

    // No staff: no conflict check; straight to the review, which has no staff card.
    window()->findChild<QPushButton *>(u"continueToCheck"_s)->click();
    // Checked without waiting: with no staff to compare, the page has to change within the click.
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Review);
    EXPECT_FALSE(showsText(t->translate(u"labels.assignedTo"_s)));
    window()->findChild<QPushButton *>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    ASSERT_EQ(bodies.size(), 1u);
    // The key must be present with an empty array; at() throws if it is left out.
    EXPECT_EQ(bodies.front().at("staffIds"), json::array());
    // The chosen type goes out twice, as its id here and as its name below.
    EXPECT_EQ(bodies.front().at("visitorTypeId"), 70);
    EXPECT_EQ(bodies.front().at("visitorName"), "Wambui Kariuki");
    EXPECT_EQ(bodies.front().at("visitorType"), "Veterinarian");
}

// Uses a small text file of its own, so the lookup rules are tested apart from the shipped
// wording.
TEST(ScheduleTypeTitle, ReportKindsScheduleTypesAndTheRest)
{
    QTemporaryDir root;
    // The file is named after the language code that is loaded from this folder below.
    QFile file(root.filePath(u"en.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"json({"activityTypes": {"feedingSchedule": "Feeding Schedule", "health_check": "Health check",
                  "eggReport": "Egg collection report", "feeding": "Feeding (any)", "kindReport": "{kind} Report",
                  "report": "Report"}})json");
    // Closing writes out what QFile still buffers, so the load below reads the whole text.
    file.close();
    const auto t = locale::Translations::load(u"en"_s, root.path());
    struct Case {
        QString type;
        QString expected;
    };
    // "Feeding" takes the schedule text while "feeding" takes its own key. "FeedReport" has no
    // text here and is built from the "{kind} Report" pattern, but "EggReport" has one that wins
    // over the pattern. "Health Check" finds health_check, "Watering" has no text and comes back
    // unchanged, and a bare "Report" must not become the pattern with an empty kind.
    const Case cases[] = {
        {u"Feeding"_s, u"Feeding Schedule"_s},
        {u"feeding"_s, u"Feeding (any)"_s},
        {u"FeedReport"_s, u"Feed Report"_s},
        {u"EggReport"_s, u"Egg collection report"_s},
        {u"Health Check"_s, u"Health check"_s},
        {u"Watering"_s, u"Watering"_s},
        {u"Report"_s, u"Report"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locale::localizedScheduleTypeTitle(c.type, *t), c.expected) << c.type.toStdString();
}

// Loads the shipped English texts. Four of the eight names do not follow from the kind's own word,
// such as "Cleaning Report" for SanitationReport, so the pattern alone could not give them.
TEST(ScheduleTypeTitle, EveryReportKindOfTheHubHasItsNameInEnglish)
{
    const auto t = locale::Translations::load(u"en"_s);
    const std::pair<QString, QString> cases[] = {
        {u"FeedReport"_s, u"Feed Report"_s},           {u"ProductReport"_s, u"Production Report"_s},
        {u"WeightReport"_s, u"Weight Report"_s},       {u"HealthReport"_s, u"Health Report"_s},
        {u"SanitationReport"_s, u"Cleaning Report"_s}, {u"InventoryReport"_s, u"Inventory Report"_s},
        {u"VisitationReport"_s, u"Visit Report"_s},    {u"MiscellaneousReport"_s, u"General Report"_s},
    };
    for (const auto &[kind, name] : cases)
        EXPECT_EQ(locale::localizedScheduleTypeTitle(kind, *t), name) << kind.toStdString();
}

} // namespace
