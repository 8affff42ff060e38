/*
 * Checks how text widgets fit a string into a given width: by shrinking the font, cutting with an
 * ellipsis, switching to a shorter form or wrapping. The fixture's helper builds a shown label of
 * fixed width and lets it settle, then each test reads back the fitted size and the text on
 * display. Later tests change the width or the text of a live label, since the fit has to be
 * worked out again each time and must not stay at an earlier, smaller result. The last test covers
 * the status line, which may grow in height as well.
 */
#include "ui/adaptivelabel.h"

#include "account/screens/fittedlabel.h"
#include "support/gui/uifixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class AdaptiveLabelTest : public test::UiFixture {
protected:
    // Pumps events before returning, so callers read a label that has already been laid out at its
    // width. The style size of 16 is the upper limit for every fit in these tests, and minimum is
    // the lower one.
    AdaptiveLabel *label(const QString &text, int width, LabelOverflow mode, double minimum = 7)
    {
        QFont style(u"Roboto"_s);
        style.setPixelSize(16);
        auto *l = new AdaptiveLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter, minimum, mode, home);
        l->setGeometry(0, 0, width, 30);
        l->show();
        QApplication::processEvents();
        return l;
    }
};

} // namespace

TEST_F(AdaptiveLabelTest, ShrinksInHalfStepsToTheMinimumThenCuts)
{
    struct Case {
        const char16_t *text;
        int width;
        LabelOverflow mode;
        bool shrinks;     // below the style's 16
        bool atMinimum;   // down to 7
        bool elided;
    };
    const Case cases[] = {
        {u"42 kg", 200, LabelOverflow::AutoSize, false, false, false},
        {u"Total feed this week", 110, LabelOverflow::AutoSize, true, false, false},
        {u"A very long value that can never fit in a dashboard card of this size", 60, LabelOverflow::AutoSize, true, true, true},
        {u"Total feed this week", 110, LabelOverflow::Ellipsis, false, false, true},
        {u"Total feed this week", 110, LabelOverflow::Clip, false, false, false},
        {u"Total feed this week", 110, LabelOverflow::Fade, false, false, false},
        {u"Total feed this week", 110, LabelOverflow::Visible, false, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " in " + std::to_string(c.width));
        AdaptiveLabel *l = label(text, c.width, c.mode);
        const double size = l->fittedSize();
        EXPECT_EQ(size < 16, c.shrinks) << size;
        EXPECT_EQ(size == 7, c.atMinimum) << size;
        // Doubling a whole or half size gives a whole number: 12.5 becomes 25 and passes, while
        // 12.3 becomes 24.6 and fails against 25.
        EXPECT_DOUBLE_EQ(size * 2, std::round(size * 2)) << "half steps";
        EXPECT_EQ(l->shownText() != text, c.elided) << l->shownText().toStdString();
        if (c.elided) {
            EXPECT_TRUE(l->shownText().endsWith(QChar(0x2026)));
        }
        EXPECT_EQ(l->text(), text) << "the label keeps its whole text";
        if (c.shrinks && !c.atMinimum) {
            // The largest size that fits: half a step more would not.
            QFont bigger = l->font();
            // QFont::setPixelSize takes only whole numbers, so a half step has to be set in
            // points. At 96 dpi, 12.5 pixels become 12.5 * 72 / 96 = 9.375 points.
            bigger.setPointSizeF((size + 0.5) * 72.0 / l->logicalDpiY());
            EXPECT_GT(QFontMetricsF(bigger).horizontalAdvance(text), c.width);
            EXPECT_LE(QFontMetricsF(l->font()).horizontalAdvance(text), c.width);
        }
        delete l;
    }
}

TEST_F(AdaptiveLabelTest, AnAmountWithoutRoomShowsItsCompactFormInsteadOfACutOne)
{
    // "$12,345,678.90" was cut to "$12,345,…" in a narrow card.
    struct Case {
        int width;
        bool compact;
    };
    for (const Case c : {Case{400, false}, Case{90, false}, Case{60, true}}) {
        SCOPED_TRACE(c.width);
        AdaptiveLabel *l = label(u"$12,345,678.90"_s, c.width, LabelOverflow::AutoSize, 11);
        // The label was already fitted without a compact form, and no events are pumped before the
        // checks, so this call has to refit by itself.
        l->setCompactText(u"$12.35M"_s);
        EXPECT_EQ(l->showsCompact(), c.compact);
        EXPECT_EQ(l->shownText(), c.compact ? u"$12.35M"_s : u"$12,345,678.90"_s);
        EXPECT_EQ(l->text(), u"$12,345,678.90"_s);
    }
    // Widened again, the whole amount comes back.
    AdaptiveLabel *l = label(u"$12,345,678.90"_s, 60, LabelOverflow::AutoSize, 11);
    l->setCompactText(u"$12.35M"_s);
    l->resize(400, 30);
    EXPECT_FALSE(l->showsCompact());
}

TEST_F(AdaptiveLabelTest, GrowsBackWhenWidened)
{
    AdaptiveLabel *l = label(u"Total feed this week"_s, 90, LabelOverflow::AutoSize);
    const double narrow = l->fittedSize();
    l->resize(400, 30);
    QApplication::processEvents();
    EXPECT_LT(narrow, 16);
    EXPECT_EQ(l->fittedSize(), 16);
    // Spare room must not enlarge the text past the style's own size, however short it is.
    l->setLabelText(u"x"_s);
    EXPECT_EQ(l->fittedSize(), 16);
}

TEST_F(AdaptiveLabelTest, TheAccountStatusLineWrapsShrinksAndHidesWhenEmpty)
{
    auto *line = new account::FittedLabel(home);
    line->setFixedWidth(200);
    line->setMessage(u"Short"_s, Qt::red);
    QApplication::processEvents();
    EXPECT_TRUE(line->isVisibleTo(home));
    EXPECT_EQ(line->fittedSize(), 14);
    // Taken before the longer message replaces this one; the width is fixed, so extra lines can
    // only show up as height.
    const int oneLine = line->height();
    line->setMessage(u"A much longer failure message that needs two or three lines to be read whole here"_s, Qt::red);
    QApplication::processEvents();
    EXPECT_GT(line->height(), oneLine) << "wraps onto more lines";
    EXPECT_GE(line->fittedSize(), 12);
    EXPECT_EQ(line->colour(), QColor(Qt::red));
    line->setMessage(QString(), Qt::red);
    EXPECT_FALSE(line->isVisibleTo(home));
}
