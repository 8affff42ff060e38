// The structure editor in the wizard's design step: the add flows through the place picker and the number
// pad, the groups and their pages, the wizard's deletions, the hints, and a large design.
#include "ui/appdialogs.h"
#include "wizardfixture.h"

#include "farmdesign/screens/buildingpanel.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/destinationpicker.h"
#include "farmdesign/screens/reviewstep.h"
#include "farmdesign/screens/structureeditor.h"
#include "ui/numerickeypad.h"

#include <QtWidgets/QListView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farmdesign;
using nlohmann::json;

namespace {

// frame and editor point into the open wizard and stay null until openDesign has run, so each test
// calls it before using them. The hint time is copied from hintTime at that moment, so a test that
// wants another one sets it beforehand.
class StructureEditorTest : public test::CreateFarmScreenTest {
protected:
    /// Opens the wizard on its design step.
    void openDesign()
    {
        timings.hint = hintTime;
        timings.banner = 0ms;
        open();
        // Name and type go straight into the wizard's design, so three nextStep calls reach the
        // design step without any typing on the earlier pages.
        wizard->design().farmName = u"Sunrise Farm"_s;
        wizard->design().farmType = u"PoultryFarm"_s;
        for (int i = 0; i < 3; ++i)
            wizard->nextStep();
        frame = page<FarmDesignStepFrame>();
        // The fatal gtest checks compile only in functions that return void, which is why this
        // helper leaves its results in the fixture's members.
        ASSERT_NE(frame, nullptr);
        editor = frame->findChild<StructureEditor *>();
        ASSERT_NE(editor, nullptr);
        test::spin(5ms); // the start-up after the first frame
    }
    template<typename T>
    T *inTopSheet() const
    {
        // Only the sheet on top is searched, so one left open underneath is not mistaken for the
        // new one. Null means that no sheet is open or that the top one holds no T, which lets
        // callers poll this as their wait condition.
        QWidget *top = navigator->topSheetContent();
        if (!top)
            return nullptr;
        // findChild looks at descendants only, so the content widget itself is tried first.
        if (auto *self = qobject_cast<T *>(top))
            return self;
        return top->findChild<T *>();
    }
    /// Runs an add flow: picks the place whose id is `placeId`, then types `count` on the pad.
    void addThroughDialogs(QPushButton *button, const QString &placeId, const QString &count)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialogs may open some time after the tap, so each one is waited for before it is
        // touched.
        ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<MoveDestinationPicker>() != nullptr; }));
        MoveDestinationPicker *picker = inTopSheet<MoveDestinationPicker>();
        const auto &shown = picker->shown();
        // The place is looked up among the entries the picker offers, so an id it does not offer
        // fails here and is named in the message.
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const DestinationEntry &e) { return e.id == placeId; });
        ASSERT_NE(it, shown.end()) << placeId.toStdString();
        picker->select(*it);
        ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<ui::NumericKeypad>() != nullptr; }));
        ui::NumericKeypad *pad = inTopSheet<ui::NumericKeypad>();
        for (const QChar key : count)
            pad->pressKey(key);
        // The call returns as soon as the pad is confirmed, perhaps before the items are in the
        // design, so callers wait for the new count themselves.
        pad->pressConfirm();
    }

    std::chrono::milliseconds hintTime = 3s;
    FarmDesignStepFrame *frame = nullptr;
    StructureEditor *editor = nullptr;
};

TEST_F(StructureEditorTest, BuildsTheDesignOfTheDoneCaseAndSendsItAsCounts)
{
    openDesign();
    EXPECT_TRUE(editor->showsEmptyState());
    EXPECT_EQ(frame->hintText(), t->translate(u"farmCreation.design.welcomeMessage"_s));

    QTest::mouseClick(editor->addBuildingButton(), Qt::LeftButton);
    QTest::mouseClick(editor->addBuildingButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->showsEmptyState());
    addThroughDialogs(editor->addSectionButton(), u"Building 1"_s, u"3"_s);
    ASSERT_TRUE(test::waitUntil([this] { return wizard->design().buildings.find(u"Building 1"_s)->sections.size() == 3; }));
    EXPECT_EQ(frame->hintText(), u"3 sections added"_s);
    // The id of a section's place is its building's key, an underscore and the section's name,
    // which itself begins with the building: "Building 1", "_", "Building 1 Section 1".
    addThroughDialogs(editor->addCoopButton(), u"Building 1_Building 1 Section 1"_s, u"4"_s);
    ASSERT_TRUE(test::waitUntil([this] { return wizard->design().buildings.find(u"Building 1"_s)->sections[0].coops.size() == 4; }));
    addThroughDialogs(editor->addCoopButton(), u"farm"_s, u"2"_s);
    // The place id "farm" is the farm level, so these two coops land in the FarmCoops group and in
    // no building.
    ASSERT_TRUE(test::waitUntil([this] { return editor->shownNames(StructureEditor::FarmCoops).size() == 2; }));
    EXPECT_EQ(editor->shownNames(StructureEditor::Buildings), (QStringList{u"Building 1"_s, u"Building 2"_s}));

    // A long press on farm coop 1 asks, then deletes; the other becomes "Coop 1".
    QCoro::Task<> deleting = editor->confirmAndDelete(StructureEditor::FarmCoops, {}, 0);
    // The deletion is a coroutine that waits for the dialog's answer, so the test carries on while
    // it is open. Index 0 with an empty building is the first farm coop.
    ASSERT_TRUE(test::waitUntil([this] { return navigator->topSheetContent() != nullptr; }));
    QTest::mouseClick(navigator->topSheetContent()->findChild<QPushButton *>(u"confirmAccept"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return editor->shownNames(StructureEditor::FarmCoops).size() == 1; }));
    EXPECT_EQ(editor->shownNames(StructureEditor::FarmCoops), QStringList{u"Coop 1"_s});
    // The id moves up together with the name, so the one coop left is number 1 in both.
    EXPECT_EQ(wizard->design().farmLevel.directCoops->front().newId, u"farm_coop_1"_s);

    QTest::mouseClick(frame->continueButton(), Qt::LeftButton);
    auto *review = page<FarmCreationReviewStep>();
    ASSERT_NE(review, nullptr);
    // Two buildings, three sections in the first of them, and five coops: four in Section 1 plus
    // the one farm coop that was not deleted.
    EXPECT_EQ(review->valueOf(u"farmCreation.review.buildings"_s), u"2"_s);
    EXPECT_EQ(review->valueOf(u"farmCreation.review.sections"_s), u"3"_s);
    EXPECT_EQ(review->valueOf(u"farmCreation.review.coops"_s), u"5"_s);
    QTest::mouseClick(review->createButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return creates.size() == 1; }));
    EXPECT_EQ(creates.front()["buildingsArray"], json({"Building 1", "Building 2"}));
    // A section's row is its name and then its building's. A coop row further down is a count, the
    // section, the building and the coop names, with null for both places at the farm level.
    EXPECT_EQ(creates.front()["sectionsArray"],
              json::parse(R"([["Building 1 Section 1","Building 1"],["Building 1 Section 2","Building 1"],)"
                          R"(["Building 1 Section 3","Building 1"]])"));
    // The coops go with the names the designer showed, so the farm keeps them.
    EXPECT_EQ(creates.front()["coopsArray"],
              json::parse(R"([[4,"Building 1 Section 1","Building 1",["Building 1 Section 1 Coop 1",)"
                          R"("Building 1 Section 1 Coop 2","Building 1 Section 1 Coop 3","Building 1 Section 1 Coop 4"]],)"
                          R"([1,null,null,["Coop 1"]]])"));
}

TEST_F(StructureEditorTest, OneOfAKindIsCountedInTheSingular)
{
    openDesign();
    // The Now calls skip the picker and the pad and have changed the design when they return, so
    // nothing is waited for here.
    editor->addBuildingNow();
    // The last field is -1 because the place is the building itself and not one of its sections.
    editor->addSectionsNow(1, DesignPlace{DesignPlace::Kind::Building, u"Building 1"_s, -1});
    editor->addCoopsNow(1, DesignPlace{});
    EXPECT_EQ(frame->hintText(), u"1 coop added"_s);
    QTest::mouseClick(frame->continueButton(), Qt::LeftButton);
    auto *review = page<FarmCreationReviewStep>();
    ASSERT_NE(review, nullptr);
    // Each pair is the key of a review row and the label it must show for a count of one.
    for (const auto &[key, shown] : {std::pair{u"farmCreation.review.buildings"_s, u"Building"_s},
                                     std::pair{u"farmCreation.review.sections"_s, u"Section"_s},
                                     std::pair{u"farmCreation.review.coops"_s, u"Coop"_s}}) {
        EXPECT_EQ(review->valueOf(key), u"1"_s);
        // A row's label is found by its object name, which is "label_" followed by the row's key.
        const auto *label = review->findChild<QLabel *>(u"label_"_s + key);
        ASSERT_NE(label, nullptr) << key.toStdString();
        EXPECT_EQ(label->text(), shown);
    }
}

TEST_F(StructureEditorTest, ThePickersHeaderNamesWhatIsPlacedWithItsIcon)
{
    openDesign();
    const struct {
        QPushButton *button;
        QString title;
    } cases[] = {
        {editor->addSectionButton(), t->translate(u"farmCreation.scopeSelector.selectLocationForSection"_s)},
        {editor->addCoopButton(), t->translate(u"farmCreation.scopeSelector.selectLocationForCoop"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<MoveDestinationPicker>() != nullptr; }));
        // This local hides the fixture's frame, which is the design step's. It is the dialog
        // around the picker, and the title, icon and close button are looked up in it.
        const ui::AppDialogFrame *frame = ui::AppDialogFrame::of(inTopSheet<MoveDestinationPicker>());
        ASSERT_NE(frame, nullptr);
        const auto *title = frame->findChild<QLabel *>(u"pickerTitle"_s);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        EXPECT_NE(frame->findChild<QLabel *>(u"pickerKindIcon"_s), nullptr);
        QTest::mouseClick(frame->findChild<QPushButton *>(u"pickerClose"_s), Qt::LeftButton);
        // The next round must not begin before this picker is gone, or its first wait would be met
        // by the old picker and the wrong title would be compared.
        ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<MoveDestinationPicker>() == nullptr; }));
    }
}

TEST_F(StructureEditorTest, AQuantityOutsideOneToOneThousandKeepsThePadOpen)
{
    openDesign();
    QTest::mouseClick(editor->addCoopButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<MoveDestinationPicker>() != nullptr; }));
    // Which place is chosen does not matter here; the first entry is just the way to the pad.
    inTopSheet<MoveDestinationPicker>()->select(inTopSheet<MoveDestinationPicker>()->shown().front());
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<ui::NumericKeypad>() != nullptr; }));
    ui::NumericKeypad *pad = inTopSheet<ui::NumericKeypad>();
    // These are the nearest numbers outside the range on either side: 0 is one below the least and
    // 1001 one above the greatest.
    for (const QString typed : {u"0"_s, u"1001"_s}) {
        // The refused digits may still be on the pad, so they are cleared before the next number
        // is typed.
        pad->pressClear();
        for (const QChar key : typed)
            pad->pressKey(key);
        pad->pressConfirm();
        EXPECT_EQ(navigator->snackBarText(), t->translate(u"farmCreation.design.invalidQuantity"_s)) << typed.toStdString();
        // Comparing the pointers shows that it is the same pad, not a closed one replaced by a new
        // one.
        EXPECT_EQ(inTopSheet<ui::NumericKeypad>(), pad) << "the pad stays for another number";
    }
    EXPECT_TRUE(isDesignEmpty(wizard->design()));
}

TEST_F(StructureEditorTest, GroupsPageByTwelveAndCollapseAndEachHintKeepsItsOwnTime)
{
    // This has to come before openDesign, which copies it into the wizard's timings.
    hintTime = 1s;
    openDesign();
    for (int i = 0; i < 13; ++i)
        editor->addBuildingNow();
    EXPECT_EQ(editor->shownNames(StructureEditor::Buildings).size(), 12);
    // The next window is a full page that ends at the last item, not a page holding only the rest.
    // With 13 buildings and pages of 12 it starts at 13 - 12 = 1, so it runs from Building 2 to
    // Building 13.
    editor->setWindow(StructureEditor::Buildings, nextWindow(editor->window(StructureEditor::Buildings), 13));
    QCoreApplication::processEvents();
    const QStringList second = editor->shownNames(StructureEditor::Buildings);
    ASSERT_EQ(second.size(), 12);
    EXPECT_EQ(second.front(), u"Building 2"_s);
    EXPECT_EQ(second.back(), u"Building 13"_s);
    editor->toggleGroup(StructureEditor::Buildings);
    EXPECT_TRUE(editor->shownNames(StructureEditor::Buildings).isEmpty());
    // The group is opened again so that the editor's place, measured next, is that of an open
    // group.
    editor->toggleGroup(StructureEditor::Buildings);

    // A hint shown 600 ms after another stays its full second. It lies over the editor, which stays where
    // it is under the pointer.
    const QRect editorPlace(editor->mapTo(frame, QPoint(0, 0)), editor->size());
    editor->addSectionsNow(1, DesignPlace{});
    EXPECT_EQ(frame->hintText(), u"1 section added"_s);
    test::spin(600ms);
    editor->addSectionsNow(2, DesignPlace{});
    EXPECT_EQ(frame->hintText(), u"2 sections added"_s);
    // The first hint appears at 0 ms and the second at 600 ms, so this wait ends near 1200 ms. A
    // timer left over from the first would have hidden the hint at 1000 ms, while the second's own
    // runs until 1600 ms.
    test::spin(600ms);
    EXPECT_TRUE(frame->hintVisible()) << "the first hint's timer does not hide the second";
    EXPECT_EQ(frame->bannerHeight(), 40);
    EXPECT_EQ(QRect(editor->mapTo(frame, QPoint(0, 0)), editor->size()), editorPlace);
    // The hint and the height of its banner are waited for separately, as the height need not be 0
    // at the moment the hint counts as hidden.
    EXPECT_TRUE(test::waitUntil([this] { return !frame->hintVisible(); }, 3s));
    EXPECT_TRUE(test::waitUntil([this] { return frame->bannerHeight() == 0; }, 3s));
}

TEST_F(StructureEditorTest, ALargeDesignBuildsOnlyAPageOfCardsAndAPaintedPlaceList)
{
    openDesign();
    // The design is filled through the free functions, behind the editor's back, so the editor
    // does not know of it until the single rebuild below.
    FarmDesign &design = wizard->design();
    for (int b = 0; b < 200; ++b) {
        const QString key = addBuilding(design, editor->numbered());
        // Each building gets one section, left empty, and twenty coops directly in the building.
        addSections(design, 1, DesignPlace{DesignPlace::Kind::Building, key, -1}, editor->numbered());
        addCoops(design, 20, DesignPlace{DesignPlace::Kind::Building, key, -1}, editor->numbered());
    }
    editor->rebuild();
    QCoreApplication::processEvents();
    // Only the buildings group has items here, so the 12 cards are its first page out of 200
    // buildings.
    EXPECT_EQ(editor->findChildren<QWidget *>(u"DesignCard"_s).size(), 12);

    QTest::mouseClick(editor->addCoopButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<MoveDestinationPicker>() != nullptr; }));
    MoveDestinationPicker *picker = inTopSheet<MoveDestinationPicker>();
    // The farm itself, 200 buildings and 200 sections make 401 places. Coops are not places, so
    // the 4000 of them add nothing.
    EXPECT_EQ(picker->shown().size(), 401u);
    ASSERT_NE(picker->longList(), nullptr);
    EXPECT_EQ(picker->gridTiles(), 0) << "no widget per place";
    // Case is ignored. The space at the end leaves out both "Building 17" itself and names such as
    // "Building 170", so "Building 17 Section 1" remains.
    picker->setQuery(u"building 17 "_s);
    EXPECT_EQ(picker->shown().size(), 1u) << "the query keeps its space: only the section in Building 17 matches";
    EXPECT_EQ(picker->longList(), nullptr);
    EXPECT_EQ(picker->gridTiles(), 1);
    picker->setQuery(u"zzz"_s);
    EXPECT_TRUE(picker->shown().empty());

    // The panel of one building shows its 20 direct coops a page at a time.
    editor->openBuildingPanel(u"Building 1"_s);
    // The picker was not closed, so the wait is for the panel to become the top sheet.
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<BuildingDesignPanel>() != nullptr; }));
    BuildingDesignPanel *panel = inTopSheet<BuildingDesignPanel>();
    EXPECT_EQ(panel->summary(), (std::array<int, 3>{1, 20, 20}));
    EXPECT_EQ(panel->shownNames(BuildingDesignPanel::DirectCoops).size(), 12);
    // Of 20 coops the last full page starts at index 20 - 12 = 8, which is Coop 9.
    panel->setWindow(BuildingDesignPanel::DirectCoops, nextWindow(panel->window(BuildingDesignPanel::DirectCoops), 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->shownNames(BuildingDesignPanel::DirectCoops).front(), u"Building 1 Coop 9"_s);
}

TEST_F(StructureEditorTest, InManagementModeCardsSplitExistingFromNewAndALongPressAsksForActions)
{
    openDesign();
    // The managed editor gets this design of its own, independent of the wizard's.
    FarmDesign stored;
    BuildingEntry barn;
    barn.name = u"Barn"_s;
    barn.id = 4;
    barn.isExisting = true;
    for (int i = 0; i < 3; ++i) {
        SectionEntry section;
        section.name = u"Bay %1"_s.arg(i + 1);
        // Bay 1 and Bay 2 count as existing and Bay 3 as new, which gives the 2 E and 1 N checked
        // below.
        section.isExisting = i < 2;
        barn.sections.push_back(section);
    }
    barn.directCoops = std::vector<CoopEntry>{}; // every coop sits in a section
    stored.buildings.set(u"Barn"_s, barn);
    // The callback writes into this list by reference, so it is declared before the editor and
    // outlives it.
    QStringList actions;
    StructureEditorOptions options;
    options.managementMode = true;
    options.onItemAction = [&actions](const QString &kind, const DesignPlace &place, int, const QString &) {
        actions.append(kind + u' ' + place.buildingKey);
    };
    // The wizard was opened only for this: the fixture's controllers are in place once openDesign
    // has run.
    CreateFarmServices services{*access, *operations, auth, stack.session.secureStorage(), t, timings};
    StructureEditor managed(services, stored, std::move(options));
    const QList<QLabel *> splits = managed.findChildren<QLabel *>(u"splitCounts"_s);
    ASSERT_EQ(splits.size(), 1) << "the coops chip shows no split when every coop sits in a section";
    // The label holds markup, and the angle brackets tie the match to a whole piece of text, so
    // "12 E" would not pass for "2 E".
    EXPECT_TRUE(splits.front()->text().contains(u">2 E<"_s)) << splits.front()->text().toStdString();
    EXPECT_TRUE(splits.front()->text().contains(u">1 N<"_s));
    auto *card = managed.findChild<PressCard *>(u"DesignCard"_s);
    ASSERT_NE(card, nullptr);
    // A right click asks for the actions just as a long press does, without the test having to
    // hold the button down.
    QTest::mouseClick(card, Qt::RightButton);
    EXPECT_EQ(actions, QStringList{u"Building Barn"_s});
}

} // namespace

TEST_F(StructureEditorTest, ANarrowCardCutsALongNameInTheMiddleSoNamesakesStayApart)
{
    openDesign();
    QTest::mouseClick(editor->addBuildingButton(), Qt::LeftButton);
    addThroughDialogs(editor->addSectionButton(), u"Building 1"_s, u"1"_s);
    ASSERT_TRUE(test::waitUntil([this] { return wizard->design().buildings.find(u"Building 1"_s)->sections.size() == 1; }));
    addThroughDialogs(editor->addCoopButton(), u"Building 1_Building 1 Section 1"_s, u"3"_s);
    ASSERT_TRUE(test::waitUntil([this] { return wizard->design().buildings.find(u"Building 1"_s)->sections[0].coops.size() == 3; }));
    editor->openBuildingPanel(u"Building 1"_s);
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<BuildingDesignPanel>() != nullptr; }));
    // The card is found by its itemName property, because the name it displays may be shortened.
    for (PressCard *card : inTopSheet<BuildingDesignPanel>()->findChildren<PressCard *>()) {
        if (card->property("itemName").toString() == u"Building 1 Section 1"_s) {
            QTest::mouseClick(card, Qt::LeftButton);
            break;
        }
    }
    ASSERT_TRUE(test::waitUntil([this] { return inTopSheet<SectionCoopsView>() != nullptr; }));
    // Two columns of cards as narrow as a small phone makes them: the names take three lines' worth.
    for (const int width : {360, 260}) {
        SCOPED_TRACE(width);
        navigator->resize(width, 800);
        // The layout needs some turns of the event loop to take the new width and cut the names
        // again.
        test::spin(50ms);
        const QList<QLabel *> names = inTopSheet<SectionCoopsView>()->findChildren<QLabel *>(u"cardName"_s);
        ASSERT_EQ(names.size(), 3);
        QSet<QString> shown;
        for (int n = 1; n <= 3; ++n) {
            // The labels come in the order of the coops, so the one at index n - 1 must belong to
            // coop n.
            const QLabel *name = names[n - 1];
            // What the label holds is drawn whole in its box (a box that clips lines would show the same
            // "Building 1 Section 1" on every card), and ends as the coop's own name does.
            const QRect box = name->contentsRect();
            // The text is measured wrapped to the box's width in a rectangle 10000 high, so the
            // result is the height it really needs and can be compared with the box.
            const QRect needed =
                name->fontMetrics().boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, name->text());
            EXPECT_LE(needed.height(), box.height()) << name->text().toStdString();
            // Word wrap does not break a single long word, so the width can be exceeded even when
            // the height fits.
            EXPECT_LE(needed.width(), box.width()) << name->text().toStdString();
            EXPECT_TRUE(name->text().endsWith(u' ' + QString::number(n))) << name->text().toStdString();
            shown.insert(name->text());
        }
        // The set drops duplicates, so three entries mean that no two cards show the same text.
        EXPECT_EQ(shown.size(), 3);
    }
}
