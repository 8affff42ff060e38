/*
 * Drives a NumericKeypad from outside, with mouse clicks, key events and window resizes, and
 * checks the text it shows, the values it hands to its callbacks and when it allows confirming. A
 * typical test fills a NumericKeypadFields, lets keypad() make the pad the navigator's root page,
 * types through press() and compares the texts, labels and stored values. Tests of focus and
 * layout look at child widgets found by object name, so those names are part of what the tests
 * rely on. Conversion to base units, number formatting and parsing are called as static functions,
 * without a pad.
 */
#include "ui/numerickeypad.h"

#include "locale/translations.h"

#include "support/core/coro.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class NumericKeypadTest : public test::UiFixture {
protected:
    /// Presses the keys of `sequence` on the screen: digits and '.', '<' for backspace, 'C' for "Clear".
    void press(NumericKeypad *pad, const QString &sequence)
    {
        for (const QChar c : sequence) {
            // '7' becomes "Key_7". 'C' gives a name that goes unused, because the next line finds
            // that key by its caption; that caption is English, so 'C' works only on a pad with
            // English texts.
            const QString name = c == u'<' ? u"Key_backspace"_s : c == u'.' ? u"Key_dot"_s : u"Key_"_s + c;
            QAbstractButton *key = c == u'C' ? button(u"Clear"_s) : pad->findChild<QPushButton *>(name);
            // Skipping the point lets the same sequence run on a pad for whole numbers, where
            // "1.2" ends up as "12".
            if (!key && c == u'.')
                continue; // no decimal point on this pad
            // A fatal assertion returns from press() only; the calling test goes on and fails at
            // its own checks.
            ASSERT_TRUE(key) << "no key for " << QString(c).toStdString();
            if (!key->isEnabled()) // "Clear" on an empty value
                continue;
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    // Builds a pad from `fields`, makes it the root page and lets pending events run, so that it
    // is laid out before the first click. A test that sets its own onChanged keeps it; otherwise
    // the values go to `reported`.
    NumericKeypad *keypad(NumericKeypadFields fields)
    {
        if (!fields.onChanged)
            fields.onChanged = [this](double v) { reported.push_back(v); };
        auto *pad = new NumericKeypad(std::move(fields));
        navigator->setRoot(pad);
        QApplication::processEvents();
        return pad;
    }
    // Found by object name, since the caption changes with the value typed.
    QPushButton *confirm(NumericKeypad *pad) { return pad->findChild<QPushButton *>(u"KeypadConfirm"_s); }

    // Values passed to the default onChanged, oldest first. keypad() does not empty it, so a test
    // making several pads must clear it in between.
    std::vector<double> reported;
};

} // namespace

// Runs each key sequence on a fresh pad and checks three results: the text as typed, the last
// number reported and whether a notice is left standing.
TEST_F(NumericKeypadTest, KeySequences)
{
    struct Case {
        const char16_t *keys;
        bool allowDecimal;
        std::optional<double> initial;
        const char16_t *text;
        // Optional in type only: the check below dereferences it unconditionally, so a new case
        // has to give a number. An emptied pad reports 0.0.
        std::optional<double> lastReported;
        // Whether a notice remains after the last key. A tenth whole digit is refused and leaves
        // one; the backspace in "1234567891<" takes it away again.
        bool notice;
    };
    // Text and number are kept apart: "007" stays as typed but reports 7. A second point is
    // ignored, so "1.2.3" reads 1.23. An initial 12.0 is shown as "12.0", so a typed 5 is appended
    // to give 12.05. Typing stops at nine digits before the point and three after it.
    const Case cases[] = {
        {u".", true, {}, u"0.", 0.0, false},
        {u"..", true, {}, u"0.", 0.0, false},
        {u"12.5", true, {}, u"12.5", 12.5, false},
        {u"1.2.3", true, {}, u"1.23", 1.23, false},
        {u"007", true, {}, u"007", 7.0, false},
        {u"5", true, 12.0, u"12.05", 12.05, false},
        {u"<", true, 2.5, u"2.", 2.0, false},
        {u"<", true, {}, u"", 0.0, false},
        {u"9<<", true, {}, u"", 0.0, false},
        {u"1.2", false, {}, u"12", 12.0, false},
        {u"34C", true, {}, u"", 0.0, false},
        {u"C", true, 7.0, u"", 0.0, false},
        // The digits are capped, so no value grows past what the base-unit conversion can hold.
        {u"1234567891", true, {}, u"123456789", 123456789.0, true},
        {u"1.23456", true, {}, u"1.234", 1.234, true},
        {u"1234567891<", true, {}, u"12345678", 12345678.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.keys).toStdString());
        // Emptied before the pad is made, so back() below cannot return a value left by the
        // previous case.
        reported.clear();
        NumericKeypadFields fields;
        fields.unit = u"kg"_s;
        fields.allowDecimal = c.allowDecimal;
        fields.initialValue = c.initial;
        NumericKeypad *pad = keypad(fields);
        // On a pad without decimals the point key is absent, not merely disabled.
        EXPECT_EQ(pad->findChild<QPushButton *>(u"Key_dot"_s) != nullptr, c.allowDecimal);
        press(pad, QString::fromUtf16(c.keys));
        EXPECT_EQ(pad->firstText(), QString::fromUtf16(c.text));
        // Guards back(), which is undefined on an empty vector.
        ASSERT_FALSE(reported.empty());
        EXPECT_DOUBLE_EQ(reported.back(), *c.lastReported);
        EXPECT_EQ(!pad->notice().isEmpty(), c.notice) << pad->notice().toStdString();
    }
}

TEST_F(NumericKeypadTest, ThePhysicalKeyboardTypesOnThePad)
{
    // On a desktop the pad was reachable only with the mouse: typed digits went nowhere.
    struct Case {
        const char *name;
        std::function<void(QWidget *)> type;
        QString text;
    };
    const Case cases[] = {
        {"digits and a point", [](QWidget *w) { QTest::keyClicks(w, u"12.5"_s); }, u"12.5"_s},
        {"a comma is the point", [](QWidget *w) { QTest::keyClicks(w, u"3,25"_s); }, u"3.25"_s},
        // QTest types Latin-1 only: other keyboards' digits arrive as key events carrying their text.
        {"Arabic-Indic digits", [](QWidget *w) {
             // The two characters are the Arabic-Indic 4 and 2. Key_unknown carries no digit, so
             // the pad can learn it only from the event's text.
             for (const QChar digit : u"\u0664\u0662"_s)
                 QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(digit), Qt::NoModifier);
         }, u"42"_s},
        {"backspace", [](QWidget *w) { QTest::keyClicks(w, u"789"_s); QTest::keyClick(w, Qt::Key_Backspace); }, u"78"_s},
        {"delete clears", [](QWidget *w) { QTest::keyClicks(w, u"55"_s); QTest::keyClick(w, Qt::Key_Delete); }, u""_s},
        {"letters do nothing", [](QWidget *w) { QTest::keyClicks(w, u"a1b"_s); }, u"1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> confirmed;
        NumericKeypadFields fields;
        fields.unit = u"kg"_s;
        fields.onConfirm = [&](double v) { confirmed.push_back(v); };
        NumericKeypad *pad = keypad(fields);
        // Waits because focus arrives through the event loop, after the pad is shown.
        ASSERT_TRUE(test::waitUntil([&] { return pad->hasFocus(); })) << "the pad takes the focus when shown";
        c.type(pad);
        EXPECT_EQ(pad->firstText(), c.text);
        QTest::keyClick(pad, Qt::Key_Return);
        // Return confirms once when something is typed and not at all on an empty pad. The delete
        // case is the one that ends empty.
        EXPECT_EQ(confirmed.size(), c.text.isEmpty() ? 0u : 1u);
    }
}

TEST_F(NumericKeypadTest, ThePadTakesTheKeyboardBackWhenItsPageComesBack)
{
    // A wizard going back to its quantity page showed the pad again without the focus (the Back button kept
    // it): digits went nowhere.
    auto *wizard = new QWidget;
    auto *column = new QVBoxLayout(wizard);
    auto *back = new QPushButton(u"Back"_s, wizard);
    auto *stack = new QStackedWidget(wizard);
    column->addWidget(back);
    column->addWidget(stack);
    NumericKeypadFields fields;
    fields.unit = u"kg"_s;
    // Made directly and not through keypad(), because here the pad must be one page of a stack
    // inside the root page.
    auto *pad = new NumericKeypad(std::move(fields));
    auto *next = new QPushButton(u"Next page"_s);
    stack->addWidget(pad);
    stack->addWidget(next);
    navigator->setRoot(wizard);
    ASSERT_TRUE(test::waitUntil([&] { return pad->hasFocus(); }));

    stack->setCurrentWidget(next);
    next->setFocus(Qt::MouseFocusReason);
    // Leaves the focus on Back, as a user's click would. When the stack then returns to the pad,
    // nothing in the test gives the pad the focus, so it has to take it itself.
    back->setFocus(Qt::MouseFocusReason);
    stack->setCurrentWidget(pad);
    ASSERT_TRUE(test::waitUntil([&] { return pad->hasFocus(); })) << "back on its page, the pad types again";
    // Types into whatever widget holds the focus, as a real keyboard does; sending the keys to
    // `pad` would pass even if the focus were elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), u"42"_s);
    EXPECT_EQ(pad->firstText(), u"42"_s);
}

TEST_F(NumericKeypadTest, SingleValueConfirm)
{
    std::vector<double> confirmed;
    NumericKeypadFields fields;
    fields.unit = u"kg"_s;
    fields.onConfirm = [&](double v) { confirmed.push_back(v); };
    NumericKeypad *pad = keypad(fields);
    EXPECT_EQ(pad->confirmLabel(), u"Confirm 0 kg"_s);
    // The label reads 0 while nothing is typed, yet an empty value cannot be confirmed.
    EXPECT_FALSE(confirm(pad)->isEnabled());
    EXPECT_FALSE(button(u"Clear"_s)->isEnabled()) << "nothing to clear";
    press(pad, u"12.5"_s);
    EXPECT_EQ(pad->confirmLabel(), u"Confirm 12.5 kg"_s);
    ASSERT_TRUE(confirm(pad)->isEnabled());
    QTest::mouseClick(confirm(pad), Qt::LeftButton);
    // Comparing the whole vector also proves that one click confirms exactly once.
    EXPECT_EQ(confirmed, std::vector<double>{12.5});
    EXPECT_EQ(navigator->currentPage(), pad) << "the keypad never closes itself";
}

TEST_F(NumericKeypadTest, ACountOfOneConfirmsInTheUnitsSingular)
{
    NumericKeypadFields fields;
    fields.unit = u"animals"_s;
    fields.unitOne = u"animal"_s;
    fields.allowDecimal = false;
    NumericKeypad *pad = keypad(fields);
    // The keys add up on the same pad: 1, then 10, then 101. The last case shows that the singular
    // depends on the value being one, not on its last digit.
    const std::pair<const char *, const char *> cases[] = {
        {"1", "Confirm 1 animal"}, {"0", "Confirm 10 animals"}, {"1", "Confirm 101 animals"}};
    for (const auto &[typed, label] : cases) {
        press(pad, QString::fromLatin1(typed));
        EXPECT_EQ(pad->confirmLabel(), QString::fromLatin1(label));
    }
}

TEST_F(NumericKeypadTest, TwoValues)
{
    std::vector<double> seconds;
    std::optional<std::pair<double, double>> both;
    std::vector<double> firstOnly;
    NumericKeypadFields fields;
    fields.label = u"Total"_s;
    fields.secondLabel = u"Paid"_s;
    fields.unit = u"USD"_s;
    fields.onSecondChanged = [&](double v) { seconds.push_back(v); };
    fields.onConfirmBoth = [&](double a, double b) { both = {a, b}; };
    NumericKeypad *pad = keypad(fields);
    EXPECT_FALSE(pad->editingSecond()) << "the first value is active at start";
    // With two values the button carries no amount, unlike the single-value pad's "Confirm 0 kg".
    EXPECT_EQ(pad->confirmLabel(), u"Confirm"_s);

    press(pad, u"40"_s);
    // Confirming needs both values when the pad has two; 40 alone is not enough.
    EXPECT_FALSE(confirm(pad)->isEnabled()) << "one value typed";
    QTest::mouseClick(pad->findChild<QPushButton *>(u"SecondValue"_s), Qt::LeftButton);
    EXPECT_TRUE(pad->editingSecond());
    EXPECT_FALSE(button(u"Clear"_s)->isEnabled()) << "the active value is empty";
    press(pad, u"15"_s);
    EXPECT_EQ(pad->firstText(), u"40"_s);
    EXPECT_EQ(pad->secondText(), u"15"_s);
    EXPECT_EQ(seconds.back(), 15);
    ASSERT_TRUE(confirm(pad)->isEnabled());
    QTest::mouseClick(confirm(pad), Qt::LeftButton);
    EXPECT_EQ(both, std::make_optional(std::pair<double, double>(40, 15)));

    // Confirming left the second value active, so Clear empties 15 and keeps 40.
    press(pad, u"C"_s);
    EXPECT_EQ(pad->secondText(), u""_s) << "Clear empties only the active value";
    EXPECT_EQ(pad->firstText(), u"40"_s);
    EXPECT_EQ(seconds.back(), 0);

    // Without a handler for both, confirm hands over the first value.
    NumericKeypadFields plain = fields;
    plain.onConfirmBoth = nullptr;
    plain.onConfirm = [&](double v) { firstOnly.push_back(v); };
    // Both values are preset, so the button can be clicked without typing.
    plain.initialValue = 3;
    plain.secondInitialValue = 1;
    pad = keypad(plain);
    QTest::mouseClick(confirm(pad), Qt::LeftButton);
    EXPECT_EQ(firstOnly, std::vector<double>{3});
}

TEST_F(NumericKeypadTest, ALongQuestionWrapsWholeAndAShortOneKeepsOneLine)
{
    const QString shortQuestion = u"How much feed?"_s;
    // Fits the row on one line, but a plain wrapping label would break it to look balanced.
    const QString fittingQuestion = u"How much Layer Mash was given?"_s;
    const QString longQuestion = u"How much Broiler Starter Crumbles did the flock in the north poultry house eat "
                                 "since the last report was made?"_s;
    // Height of the title's parent for a one-line question. The long question is compared with it,
    // so that question must stay last in the list.
    int shortHeight = 0;
    for (const QString &question : {shortQuestion, fittingQuestion, longQuestion}) {
        SCOPED_TRACE(question.toStdString());
        NumericKeypadFields fields;
        fields.unit = u"kg"_s;
        fields.title = question;
        fields.subtitle = u"Enter the amount in kg"_s;
        NumericKeypad *pad = keypad(fields);
        auto *title = pad->findChild<QLabel *>(u"KeypadTitle"_s);
        ASSERT_TRUE(title);
        // The whole text, wrapped at the label's width, fits inside the label: nothing is cut off.
        const QFontMetrics metrics = title->fontMetrics();
        // Measures the question at the label's real width. The height of 10000 is far more than
        // the text can need, so only the width limits the wrapping.
        const QRect needed = metrics.boundingRect(QRect(0, 0, title->width(), 10000),
                                                  int(Qt::AlignCenter | Qt::TextWordWrap), question);
        EXPECT_LE(needed.width(), title->width());
        EXPECT_LE(needed.height(), title->height());
        EXPECT_LE(title->geometry().right(), title->parentWidget()->width());
        // It stays above the value box rather than running into it.
        const QWidget *value = pad->findChild<QWidget *>(u"FirstValue"_s);
        // Both positions are mapped into the pad's coordinates, because the title and the value
        // box need not share a parent.
        EXPECT_LT(title->mapTo(pad, QPoint(0, title->height())).y(), value->mapTo(pad, QPoint(0, 0)).y());
        if (question != longQuestion) {
            // Less than two line spacings means one line, with room for some padding.
            EXPECT_LT(title->height(), 2 * metrics.lineSpacing()) << "a question that fits keeps its single line";
            shortHeight = title->parentWidget()->height();
        } else {
            EXPECT_GE(needed.height(), 2 * metrics.lineSpacing()) << "the long question takes several lines";
            EXPECT_GT(title->parentWidget()->height(), shortHeight) << "the keypad grows for the extra lines";
        }
    }
}

TEST_F(NumericKeypadTest, ConversionToBaseUnitsIsClampedAndSaysSo)
{
    struct Case {
        double value;
        double factor;
        qint64 amount;
        bool clamped;
    };
    // 2^53, or 9007199254740992: up to this size a double holds each whole number exactly.
    constexpr qint64 Largest = qint64(1) << 53;
    const Case cases[] = {
        {12.5, 1000, 12500, false},
        {0.0004, 1000, 0, false},
        {-2.5, 100, -250, false},
        {999999999.999, 1000000, 999999999999000, false}, // the longest keypad value in cubic metres
        {1e300, 100000, Largest, true},
        {-1e300, 1000, -Largest, true},
        {std::numeric_limits<double>::infinity(), 1, Largest, true},
        {std::nan(""), 1000, 0, true},
    };
    for (const Case &c : cases) {
        // 12.5 times 1000 gives 12500. 0.0004 times 1000 is 0.4 and becomes 0 without counting as
        // clamped, so losing a fraction is not reported. Too large, infinite and not-a-number
        // inputs do set the flag; the last of these gives 0.
        const BaseUnits units = NumericKeypad::toBaseUnits(c.value, c.factor);
        EXPECT_EQ(units.amount, c.amount) << c.value;
        EXPECT_EQ(units.clamped, c.clamped) << c.value;
    }
    EXPECT_EQ(locale::Translations::english()->translate(QString::fromUtf16(NumericKeypad::TooLargeKey)),
              u"The amount is too large; the largest amount is used."_s);
}

TEST_F(NumericKeypadTest, DecimalTextAndParsing)
{
    // Whole numbers keep one decimal, which is why a digit typed after an initial 12 lands behind
    // "12.0".
    EXPECT_EQ(NumericKeypad::decimalText(12), u"12.0"_s);
    EXPECT_EQ(NumericKeypad::decimalText(2.5), u"2.5"_s);
    EXPECT_EQ(NumericKeypad::decimalText(0.1), u"0.1"_s);
    // Below the plain notation a value keeps its digits instead of becoming 0.0.
    EXPECT_EQ(NumericKeypad::decimalText(0.00005), u"0.00005"_s);
    EXPECT_EQ(NumericKeypad::decimalText(1.5e-7), u"0.00000015"_s);
    EXPECT_EQ(NumericKeypad::decimalText(1e21), u"1000000000000000000000.0"_s);
    // A trailing point is what half-typed input looks like, and it must still count as a number.
    // Empty text is no value, which differs from zero.
    EXPECT_EQ(NumericKeypad::parse(u"0."_s), 0.0);
    EXPECT_EQ(NumericKeypad::parse(u"12."_s), 12.0);
    EXPECT_EQ(NumericKeypad::parse(u""_s), std::nullopt);
}

TEST_F(NumericKeypadTest, InArabicTheKeysKeepThePhoneOrderAndThePadSpeaksArabic)
{
    // The whole window mirrors in Arabic, but a mirrored pad would read 3 2 1 and put backspace on the left.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    NumericKeypadFields fields;
    fields.unit = u"kg"_s;
    fields.allowDecimal = true;
    // With two digits allowed, the 3 of "123" is refused and raises the Arabic notice checked
    // below.
    fields.maxIntegerDigits = 2;
    fields.texts = keypadTexts(*locale::Translations::load(u"ar"_s));
    NumericKeypad *pad = keypad(fields);
    EXPECT_TRUE(button(u"\u0645\u0633\u062D"_s)) << "\"Clear\" in Arabic";
    EXPECT_EQ(pad->confirmLabel(), u"\u062A\u0623\u0643\u064A\u062F 0 kg"_s);
    press(pad, u"123"_s);
    EXPECT_EQ(pad->notice(), u"2 \u0623\u0631\u0642\u0627\u0645 \u0643\u062D\u062F \u0623\u0642\u0635\u0649 \u0642\u0628\u0644 \u0627\u0644\u0641\u0627\u0635\u0644\u0629 \u0627\u0644\u0639\u0634\u0631\u064A\u0629"_s);
    pad->resize(400, 700);
    pad->show();
    QApplication::processEvents();
    // Left edge of a key in the pad's own coordinates, so keys can be compared even if they sit in
    // different containers; -1 when there is no such key.
    const auto x = [pad](const QString &name) {
        const auto *key = pad->findChild<QPushButton *>(name);
        return key ? key->mapTo(pad, QPoint(0, 0)).x() : -1;
    };
    EXPECT_LT(x(u"Key_1"_s), x(u"Key_2"_s));
    EXPECT_LT(x(u"Key_2"_s), x(u"Key_3"_s));
    EXPECT_LT(x(u"Key_dot"_s), x(u"Key_backspace"_s));
    // Put back because the direction is application-wide and would reach the tests that follow.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(NumericKeypadTest, ATinyInitialValueShowsAndConfirmsAsItself)
{
    std::optional<double> confirmed;
    NumericKeypadFields fields;
    fields.unit = u"kg"_s;
    fields.initialValue = 0.00005;
    fields.onConfirm = [&](double v) { confirmed = v; };
    NumericKeypad *pad = keypad(fields);
    // Five decimals are kept although typing stops after three: the limit applies to typed digits,
    // not to a value given at the start.
    EXPECT_EQ(pad->firstText(), u"0.00005"_s);
    QTest::mouseClick(confirm(pad), Qt::LeftButton);
    ASSERT_TRUE(confirmed);
    EXPECT_DOUBLE_EQ(*confirmed, 0.00005);
}

TEST_F(NumericKeypadTest, AShortWindowScalesThePadDownToFitAndATallOneKeepsItWhole)
{
    NumericKeypadFields fields;
    fields.unit = u"kg"_s;
    fields.title = u"How much feed?"_s;
    fields.subtitle = u"Enter the amount given"_s;
    fields.label = u"Quantity"_s;
    NumericKeypad *pad = keypad(fields);
    const struct {
        int height;
        bool scaled;
    } cases[] = {{900, false}, {330, true}, {900, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        window()->resize(430, c.height);
        QApplication::processEvents();
        // A second round handles layout events that the first one posted.
        QApplication::processEvents();
        EXPECT_EQ(pad->scale() < 1.0, c.scaled) << pad->scale();
        // Every key and the confirm button stand inside the pad, none cut off at its top or bottom.
        const QWidget *body = pad->findChild<QWidget *>(u"KeypadBody"_s);
        ASSERT_NE(body, nullptr);
        EXPECT_GE(body->y(), 0);
        EXPECT_LE(body->geometry().bottom(), pad->height());
        const QPushButton *one = pad->findChild<QPushButton *>(u"Key_1"_s);
        EXPECT_LE(one->height(), 40);
        // At full size the two bounds meet, so a key must be exactly 40 high. Scaled down it may
        // shrink, but not below 22.
        EXPECT_GE(one->height(), c.scaled ? 22 : 40);
    }
}
