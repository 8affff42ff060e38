/*
 * Builds the shared widgets and look helpers on top of a UI fixture, which supplies the home
 * widget and navigator used here, and checks what they show and do. Callbacks passed to the
 * widgets record into local variables, so a simulated click can be judged by what was recorded.
 * Looks are checked through grabbed pixels, style sheet text or child widgets found by object
 * name. The icon tests compare rendered images, and skip that comparison when the font engine does
 * not turn icon names into ligatures.
 */
#include "ui/askassistantbutton.h"
#include "ui/cardrowbox.h"
#include "ui/colorpickerdialog.h"
#include "ui/countrydialcodepicker.h"
#include "access/screens/errornoticedialog.h"
#include "engine/widgets/look.h"
#include "ui/screenstarts.h"
#include "ui/translateordefault.h"

#include "locale/translations.h"
#include "locale/countrycatalogue.h"
#include "support/gui/uifixture.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class SharedViewsTest : public test::UiFixture {};

// Draws the text centred in the icon font on a transparent 48 by 48 image. Size, colour and
// alignment are fixed, so two calls give equal images exactly when the font draws the same shape
// for both texts.
QImage glyphImage(const QString &text)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(engine::look::iconFont(40));
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace

TEST_F(SharedViewsTest, ThePaletteShowsFiveColumnsAndRingsTheCurrentColour)
{
    QList<QColor> palette;
    // Hues lie 30 degrees apart, so index 7 has hue 210 and index 3 has hue 90. Twelve colours in
    // five columns fill rows of 5, 5 and 2.
    for (int i = 0; i < 12; ++i)
        palette << QColor::fromHsv(i * 30, 200, 220);
    std::vector<QColor> picked;
    auto *picker = new ColorPickerDialog(palette.at(7), [&](const QColor &c) { picked.push_back(c); }, palette, nullptr, home);
    picker->resize(400, 400);
    picker->show();
    // Lets the layout settle, since the sizes read below depend on it.
    QApplication::processEvents();
    EXPECT_TRUE(showsText(u"Select Color"_s));
    auto *grid = picker->findChild<QGridLayout *>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 3);
    int lastRow = 0;
    // itemAtPosition() gives null for an empty cell, so this counts the filled cells of the third
    // row.
    for (int c = 0; c < grid->columnCount(); ++c)
        lastRow += grid->itemAtPosition(2, c) ? 1 : 0;
    EXPECT_EQ(lastRow, 2) << "the last row holds two circles";

    // The ring: white at the top of the current circle's edge, the swatch's own colour inside it.
    for (const int i : {7, 3}) {
        QAbstractButton *swatch = picker->swatch(palette.at(i));
        ASSERT_TRUE(swatch);
        const QImage image = swatch->grab().toImage();
        // The circle is expected to be 8 less than the smaller side and centred. In a swatch of 48
        // by 48 the side is 40 and the edge is (48 - 40) / 2 + 1 = 5, one pixel inside the top of
        // the circle.
        const double side = std::min(swatch->width(), swatch->height()) - 8;
        const int edge = static_cast<int>((swatch->height() - side) / 2 + 1);
        const QColor ring = image.pixelColor(swatch->width() / 2, edge);
        // One comparison covers both directions: colour 7 must have the ring and colour 3 must
        // not. The palette colours have saturation 200 and a lightness of about 134, so an
        // unringed edge cannot pass for white.
        EXPECT_EQ(ring.lightness() > 240 && ring.saturation() < 20, i == 7) << i << ring.name().toStdString();
        // Compared by name because QColor's equality also looks at the colour model: the palette
        // is made from HSV values, while a pixel comes back as RGB.
        EXPECT_EQ(image.pixelColor(swatch->width() / 2, swatch->height() / 2).name(), palette.at(i).name());
    }
    QTest::mouseClick(picker->swatch(palette.at(3)), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.front(), palette.at(3));
    EXPECT_TRUE(picker->isVisible()) << "the caller decides when it closes";
}

TEST_F(SharedViewsTest, ErrorNoticeKindsHaveTheirIconAndColour)
{
    struct Case {
        access::ErrorType kind;
        const char16_t *icon;
        QColor colour;
    };
    // The last row casts 99, which is none of the kinds above it, to pin the fallback of an
    // unknown kind: the info icon in grey.
    const Case cases[] = {
        {access::ErrorType::warning, u"warning", QColor(0xff, 0x98, 0x00)},
        {access::ErrorType::error, u"error", QColor(0xf4, 0x43, 0x36)},
        {access::ErrorType::retry, u"refresh", QColor(0x3f, 0x51, 0xb5)},
        {access::ErrorType::login, u"login", QColor(0x21, 0x96, 0xf3)},
        {access::ErrorType::connection, u"wifi_off", QColor(0xff, 0x98, 0x00)},
        {static_cast<access::ErrorType>(99), u"info", QColor(0x9e, 0x9e, 0x9e)},
    };
    for (const Case &c : cases) {
        access::ErrorNotice notice;
        notice.title = u"Title"_s;
        notice.message = u"Message"_s;
        notice.kind = c.kind;
        // An action is set but no label for it, so the button count below must stay at one.
        notice.action = [] {};
        access::ErrorNoticeDialog dialog(notice, u"Close"_s);
        // The icon label is found by its object name, "icon_" followed by the icon's name, so
        // renaming either breaks this lookup.
        EXPECT_TRUE(dialog.findChild<QLabel *>(u"icon_"_s + QString::fromUtf16(c.icon)));
        EXPECT_EQ(access::ErrorNoticeDialog::colourOf(c.kind), c.colour);
        // The style sheet must spell the colour with its alpha first, for example #ffff9800 for a
        // warning.
        EXPECT_TRUE(dialog.findChild<QLabel *>(u"ErrorNoticeTitle"_s)->styleSheet().contains(c.colour.name(QColor::HexArgb)));
        EXPECT_EQ(dialog.findChildren<QPushButton *>().size(), 1) << "an action without a label shows only Close";
    }
}

TEST_F(SharedViewsTest, AskAssistantSendsTheCardOnlyWithAContextAndAlwaysOpens)
{
    std::vector<std::pair<QString, QString>> explained;
    int opened = 0;
    // The first hook records the key and context, the second counts openings. All three buttons
    // below share them, so the counts add up through the test.
    AssistantHooks hooks{[&](const QString &key, const QString &context) { explained.emplace_back(key, context); },
                         [&] { ++opened; }};

    // The context is filled here, which shows that the empty hint alone is enough to leave out the
    // button.
    AskAssistantButton empty(u"activity_active_schedules"_s, QString(), u"ctx"_s, false, hooks);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0)) << "an empty hint shows nothing";
    EXPECT_FALSE(empty.button());

    // Without a context there is nothing to explain, so the click skips the first hook but still
    // opens the assistant.
    AskAssistantButton noContext(u"activity_active_schedules"_s, u"Ask about schedules"_s, QString(), false, hooks);
    QTest::mouseClick(noContext.button(), Qt::LeftButton);
    EXPECT_TRUE(explained.empty());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(noContext.buttonColour(), QColor(0x19, 0x76, 0xd2));

    // With a context the click runs both hooks: one pair is recorded and the opening count goes
    // from 1 to 2. The true flag also changes the button's colour from blue to amber.
    AskAssistantButton insight(u"farm_insight"_s, u"Why is feed up?"_s, u"feed +12%"_s, true, hooks);
    EXPECT_EQ(insight.buttonColour(), QColor(0xff, 0xb3, 0x00));
    QTest::mouseClick(insight.button(), Qt::LeftButton);
    ASSERT_EQ(explained.size(), 1u);
    EXPECT_EQ(explained.front(), std::make_pair(u"farm_insight"_s, u"feed +12%"_s));
    EXPECT_EQ(opened, 2);
}

TEST_F(SharedViewsTest, TranslateOrDefaultFallsBackOnlyWhenTranslatingFails)
{
    const auto en = locale::Translations::load(u"en"_s);
    EXPECT_EQ(translateOrDefault(en.get(), u"no.such.key"_s, u"Coming soon"_s), u"no.such.key"_s)
        << "a missing key shows itself, not the default";
    // Null translations are the failing case, and there the default text is returned instead of
    // the key.
    EXPECT_EQ(translateOrDefault(nullptr, u"comingSoon.title"_s, u"Coming soon"_s), u"Coming soon"_s);
}

TEST_F(SharedViewsTest, TheDialCodeFieldShowsFlagAndPrefixAndTheListNamesTheCountry)
{
    // The iterator is compared with end() from a second call and read further down, so
    // countryCatalogue() must hand out the same container each time.
    const auto albania = std::ranges::find_if(locale::countryCatalogue(), [](const locale::Country &c) { return c.isoCode == u"AL"_s; });
    ASSERT_NE(albania, locale::countryCatalogue().end());
    CountryDialCodePicker picker(*albania);
    // The closed field and the list row differ on purpose: the field shows "+355" after the flag,
    // while the row adds the country's name and puts the prefix in brackets.
    EXPECT_EQ(picker.closedText(), albania->flag + u" +355"_s);
    EXPECT_EQ(picker.itemText(picker.currentIndex()), albania->flag + u" Albania (+355)"_s);
    EXPECT_EQ(picker.count(), static_cast<int>(locale::countryCatalogue().size()));
}

TEST_F(SharedViewsTest, CardRowBoxAddsNothingAroundItsRow)
{
    auto *row = new QLabel(u"row"_s);
    CardRowBox box(row);
    box.resize(200, 40);
    EXPECT_EQ(box.row(), row);
    // A default QMargins is zero on all sides. A layout left alone takes its margins and spacing
    // from the style, so the box has to clear both.
    EXPECT_EQ(box.layout()->contentsMargins(), QMargins());
    EXPECT_EQ(box.layout()->spacing(), 0);
}

TEST_F(SharedViewsTest, IconNamesMapToTheGlyphsTheFontDrawsForThem)
{
    // Every code point of the table draws the same glyph as the font's own ligature of the name, so a wrong
    // code point shows up here rather than as a wrong icon on a screen.
    const QImage probe = glyphImage(u"close"_s);
    // "zzzz" stands for a name without an icon. If it looks the same as "close", names are not
    // being shaped into icons and the comparisons below would say nothing.
    if (probe == glyphImage(u"zzzz"_s))
        GTEST_SKIP() << "this font engine does not shape ligatures";
    for (const char16_t *name : {u"error", u"warning", u"info", u"lock", u"refresh", u"wifi_off", u"login", u"close",
                                 u"check", u"backspace", u"add", u"chat", u"auto_awesome", u"swap_horiz", u"palette",
                                 u"check_circle", u"search", u"home", u"settings", u"agriculture", u"visibility",
                                 u"delete", u"edit", u"calculate", u"lightbulb", u"insights", u"smart_toy"}) {
        const QString n = QString::fromUtf16(name);
        // Stops at a name missing from the table, before its empty text is compared as an image.
        ASSERT_FALSE(engine::look::iconGlyph(n).isEmpty()) << n.toStdString();
        EXPECT_EQ(glyphImage(engine::look::iconGlyph(n)), glyphImage(n)) << n.toStdString();
    }
    EXPECT_TRUE(engine::look::iconGlyph(u"no_such_icon"_s).isEmpty());
}

TEST_F(SharedViewsTest, AnIconOutsideTheGlyphTableIsDrawnByItsLigatureNotLeftBlank)
{
    // "work_outline" has no code point in the table: its label must still draw the icon.
    ASSERT_TRUE(engine::look::iconGlyph(u"work_outline"_s).isEmpty());
    std::unique_ptr<QLabel> label(engine::look::iconLabel(u"work_outline"_s, 24, Qt::white));
    // Checked before the possible skip, because the label needs a text whether or not this engine
    // shapes ligatures.
    EXPECT_FALSE(label->text().isEmpty());
    if (glyphImage(u"close"_s) == glyphImage(u"zzzz"_s))
        GTEST_SKIP() << "this font engine does not shape ligatures";
    // An empty text leaves the image transparent, so any difference from it means that something
    // was drawn.
    EXPECT_NE(glyphImage(label->text()), glyphImage(QString()));
    // A listed name keeps its code point.
    std::unique_ptr<QLabel> person(engine::look::iconLabel(u"person"_s, 24, Qt::white));
    EXPECT_EQ(person->text(), engine::look::iconGlyph(u"person"_s));
}

TEST_F(SharedViewsTest, AvatarInitialsAreWholeLettersOfAnyScript)
{
    struct Case {
        QString name;
        QString initial;
    };
    // The rows fix the order of choice: the first letter or digit wins, past spaces, quotes and
    // emoji, so "🐔 farm" gives "F". Without one, the first visible character is used, and a blank
    // or null name gives "?". The initial is made upper case only where that keeps it one letter.
    const Case cases[] = {
        {u"john kamau"_s, u"J"_s},
        {u"  émile"_s, u"É"_s},
        {u"\"Ola\" Nordmann"_s, u"O"_s},         // a quote mark is no letter
        {u"ßeta"_s, u"ß"_s},                        // one letter, not "SS"
        {u"张伟"_s, u"张"_s},
        {u"أحمد"_s, u"أ"_s},
        {QString::fromUcs4(U"\U00020BB7\u91CE"), QString::fromUcs4(U"\U00020BB7")}, // beyond 16 bits: the pair, whole
        {u"e\u0301va"_s, u"E\u0301"_s},           // a letter with a combining accent stays with it
        {u"🐔 farm"_s, u"F"_s},
        {u"🐔"_s, u"🐔"_s},
        {u"   "_s, u"?"_s},
        {QString(), u"?"_s},
        {u"7 Hills"_s, u"7"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(engine::look::initialOf(c.name), c.initial) << c.name.toStdString();
}

TEST_F(SharedViewsTest, SnackBarsOfErrorsStayFourSeconds)
{
    // The snack bar is requested through the home widget and read back from the navigator, so this
    // also covers the way between them.
    engine::look::showSnack(home, u"Failed to save: offline"_s, engine::look::SnackKind::Error);
    EXPECT_EQ(navigator->snackBarText(), u"Failed to save: offline"_s);
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    // Reads the duration instead of waiting for it. Success is checked beside it to show that
    // errors stay twice as long.
    EXPECT_EQ(engine::look::snackDuration(engine::look::SnackKind::Error), std::chrono::seconds(4));
    EXPECT_EQ(engine::look::snackDuration(engine::look::SnackKind::Success), std::chrono::seconds(2));
}

TEST_F(SharedViewsTest, TheLanguageChooserOffersOnlyLanguagesThatHaveTranslations)
{
    // The number is pinned, so adding or removing a language means changing it here too. English
    // must stay first in the list.
    EXPECT_EQ(starts::LanguageChooserLanguages.size(), 14);
    EXPECT_EQ(starts::LanguageChooserLanguages.constFirst(), u"en"_s);
    for (const QString &code : starts::LanguageChooserLanguages)
        EXPECT_TRUE(locale::Translations::supportedLanguageCodes().contains(code)) << code.toStdString();
}
