// Renders the kit's widgets to PNG files, for looking at them. Runs only when TOLVANE_SCREENSHOT_DIR names a
// folder.
#include "ui/adaptivelabel.h"
#include "ui/appdialogs.h"
#include "ui/askassistantbutton.h"
#include "ui/colorpickerdialog.h"
#include "ui/discardchangesdialog.h"
#include "engine/widgets/look.h"
#include "ui/numerickeypad.h"
#include "ui/painters.h"

#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/gui/uifixture.h"

#include <QtCore/QDir>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// Each test puts widgets in the fixture's window and calls save() at the moments worth a picture.
// The tests fail on a picture that could not be taken, not on one that looks wrong, so the result
// has to be judged by eye.
class GalleryTest : public test::UiFixture {
protected:
    // The check for the variable comes before the base class's SetUp, so an ordinary test run
    // leaves here without styling a window or creating a folder.
    void SetUp() override
    {
        folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // An unset variable and one set to an empty text both arrive as an empty string.
        // GTEST_SKIP returns from SetUp at once, and googletest then leaves out the test body.
        if (folder.isEmpty())
            GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the gallery";
        // Creates missing parent folders as well, and does nothing harmful when the folder is
        // already there.
        QDir().mkpath(folder);
        test::UiFixture::SetUp();
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        window()->setPalette(engine::look::darkPalette());
        home->setStyleSheet(u"background:#121212; color:#ffffff;"_s);
        home->setAlignment(Qt::AlignCenter);
    }
    // Takes a bare name: "discard_changes" becomes discard_changes.png in `folder`. The wait comes
    // first because a page or sheet just put up still has layout and show events queued. A failed
    // grab is a non-fatal failure, so the test's later pictures are still attempted.
    void save(const QString &name)
    {
        test::spin(80ms);
        EXPECT_TRUE(grab(folder + u"/"_s + name + u".png"_s));
    }

    QString folder;
};

} // namespace

TEST_F(GalleryTest, SheetsAndDialogs)
{
    QList<QColor> palette;
    // Twelve hues 30 degrees apart, 0 to 330, which stays below the 360 that fromHsv refuses. The
    // picker below starts on palette.at(2), hue 60, a yellow.
    for (int i = 0; i < 12; ++i)
        palette << QColor::fromHsv(i * 30, 200, 220);
    AppDialogOptions options;
    options.confirmDiscard = true;
    // A transition of no length, so the picture does not catch the sheet partway in.
    options.timings.transition = 0ms;
    AppDialogs::open(new ColorPickerDialog(palette.at(2), [](const QColor &) {}, palette), home, 0.3 * 900, options);
    save(u"sheet_colour_picker"_s);
    // The top sheet is read here while the colour picker's is still the latest one opened.
    // qobject_cast gives null if that content is not an AppDialogFrame.
    DiscardChangesDialog::confirmBeforeLeaving(qobject_cast<AppDialogFrame *>(navigator->topSheetContent()));
    save(u"discard_changes"_s);
    navigator->requestDismissTopSheet();
    // topSheetContent() is asked again after the dismissal above, so finish() gets whatever sheet
    // is on top at that point and not the one seen earlier.
    navigator->finish(navigator->topSheetContent());
    showSwitchFarmDialog(home, new QLabel(u"   Farm list goes here"_s), *locale::Translations::load(u"en"_s), {0ms, 0ms});
    save(u"sheet_switch_farm"_s);
}

TEST_F(GalleryTest, Keypads)
{
    NumericKeypadFields single;
    single.label = u"Weight"_s;
    single.unit = u"kg"_s;
    single.title = u"Feed given"_s;
    single.subtitle = u"Enter the amount of feed for this flock"_s;
    single.icon = u"agriculture"_s;
    single.onChanged = [](double) {};
    single.initialValue = 12.5;
    navigator->setRoot(new NumericKeypad(single));
    save(u"keypad_single"_s);
    // A copy of the first pad's fields: the icon, the change handler and the initial 12.5 carry
    // over, and the lines below replace the texts and add the second value.
    NumericKeypadFields two = single;
    two.label = u"Total"_s;
    two.secondLabel = u"Paid"_s;
    two.unit = u"USD"_s;
    two.title = u"Produce sale"_s;
    two.subtitle = u"Total amount and amount paid"_s;
    two.secondInitialValue = std::nullopt;
    two.onConfirmBoth = [](double, double) {};
    auto *pad = new NumericKeypad(two);
    navigator->setRoot(pad);
    // Keys go to the active value, and a pad starts on the first one. Without this switch the 4
    // would be appended to the 12.5 instead of filling the second value.
    pad->setEditingSecond(true);
    pad->pressKey(u'4');
    save(u"keypad_two_values"_s);
}

TEST_F(GalleryTest, PaintersLabelsAndHints)
{
    auto *page = new QWidget;
    page->setObjectName(u"GalleryPage"_s);
    // The rule names the page's object name, so the background applies to the page and does not
    // cascade into the painters and labels on it.
    page->setStyleSheet(u"#GalleryPage { background:#121212; }"_s);
    auto *grid = new QGridLayout(page);
    auto *ring = new PainterView<ProgressRingPainter>({0.68, QColor(0x4c, 0xaf, 0x50), Qt::white});
    ring->setFixedSize(120, 120);
    grid->addWidget(ring, 0, 0);
    auto *border = new PainterView<BorderHighlightPainter>({0.3, QColor(0x21, 0x96, 0xf3)});
    border->setFixedSize(160, 48);
    grid->addWidget(border, 0, 1);
    auto *barn = new PainterView<FarmBuildingPainter>();
    barn->setFixedSize(160, 160);
    grid->addWidget(barn, 1, 0);
    auto *map = new PainterView<OfflineMapPainter>();
    map->setFixedSize(160, 160);
    grid->addWidget(map, 1, 1);
    QFont style(u"Roboto"_s);
    style.setPixelSize(18);
    style.setBold(true);
    // Rows 0 and 1 hold the four painters. From here `row` counts up as widgets are added: labels
    // in 2 to 4, assistant buttons in 5 and 6, chips in 7.
    int row = 2;
    for (const LabelOverflow mode : {LabelOverflow::AutoSize, LabelOverflow::Ellipsis, LabelOverflow::Fade}) {
        auto *l = new AdaptiveLabel(u"12,345.67 kg of feed this week"_s, style, Qt::AlignLeft | Qt::AlignVCenter, 7, mode);
        // Thirty characters of bold 18 pixel text do not fit either width, so each overflow mode
        // has to do its work.
        l->setFixedWidth(mode == LabelOverflow::AutoSize ? 140 : 160);
        l->setStyleSheet(u"color:#ffffff; background:#262626;"_s);
        grid->addWidget(l, row++, 0, 1, 2);
    }
    grid->addWidget(new AskAssistantButton(u"k"_s, u"Ask the assistant about these schedules"_s, QString(), false, {}), row++, 0, 1, 2);
    grid->addWidget(new AskAssistantButton(u"k"_s, u"Feed use rose 12% this week"_s, u"c"_s, true, {}), row++, 0, 1, 2);
    auto *chips = new QHBoxLayout;
    for (const bool selected : {true, false}) {
        auto *chip = new QPushButton(selected ? u"All"_s : u"Flocks"_s);
        chip->setObjectName(u"Chip"_s);
        // Set before the chip is first shown: Qt does not re-evaluate a style sheet's property
        // selectors by itself when a property changes later.
        chip->setProperty("selected", selected);
        chips->addWidget(chip);
    }
    auto *filled = new QPushButton(u"Save"_s);
    filled->setObjectName(u"Filled"_s);
    chips->addWidget(filled);
    grid->addLayout(chips, row++, 0, 1, 2);
    // `row` is now 8, an empty row. It takes the spare height, so the rows above stay packed at
    // the top.
    grid->setRowStretch(row, 1);
    navigator->setRoot(page);
    engine::look::showSnack(page, u"Failed to save the report: no connection"_s, engine::look::SnackKind::Error);
    save(u"painters_labels"_s);
}

TEST_F(GalleryTest, RightToLeft)
{
    // An Arabic window: icon buttons, the number pad's count of one and the discard question.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto t = locale::Translations::load(u"ar"_s);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    for (const auto &[style, icon] :
         {std::pair{engine::look::filledButtonStyle(engine::look::Primary, Qt::white), u"arrow_forward"_s},
          std::pair{engine::look::outlinedButtonStyle(engine::look::Primary), u"add"_s},
          std::pair{engine::look::textButtonStyle(engine::look::Primary), u"chevron_right"_s}}) {
        auto *button = new QPushButton(t->translate(u"common.continue"_s), page);
        button->setIcon(engine::look::icon(icon, 18, Qt::white));
        button->setStyleSheet(style);
        column->addWidget(button);
    }
    NumericKeypadFields count;
    count.texts = keypadTexts(*t);
    count.label = t->translate(u"flockCreation.assignment.numberOfAnimals"_s);
    count.unit = t->translate(u"units.animals"_s);
    // The single 1 pressed below makes the count exactly one, the case in which the confirm button
    // uses this singular instead of `unit`.
    count.unitOne = t->translate(u"units.animals_one"_s);
    count.allowDecimal = false;
    count.onChanged = [](double) {};
    auto *pad = new NumericKeypad(count);
    // The stretch of 1 gives the pad the height left over by the three buttons.
    column->addWidget(pad, 1);
    navigator->setRoot(page);
    pad->pressKey(u'1');
    save(u"rtl_buttons_and_pad"_s);
    AppDialogOptions options;
    options.confirmDiscard = true;
    options.discardTexts = discardTexts(*t);
    options.timings.transition = 0ms;
    AppDialogs::open(new QLabel(t->translate(u"common.continue"_s)), page, 300, options);
    test::spin(50ms);
    DiscardChangesDialog::confirmBeforeLeaving(qobject_cast<AppDialogFrame *>(navigator->topSheetContent()));
    save(u"rtl_discard"_s);
    navigator->requestDismissTopSheet();
    // The layout direction belongs to the whole application, so leaving it right to left would
    // mirror the tests that run after this one in the same process.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}
