#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/unitdisplay.h"

#include "database/rows/structuretables.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::Translations;
namespace loc = tolvane::locale;

namespace {

const QString LRI(QChar(0x2066));
const QString FSI(QChar(0x2068));
const QString PDI(QChar(0x2069));

/// The language's figures in force for one test, as the application sets them when a language is chosen.
class FiguresIn {
public:
    explicit FiguresIn(const Translations &t) { loc::useLanguageForFigures(t); }
    ~FiguresIn() { QLocale::setDefault(QLocale::c()); }
    FiguresIn(const FiguresIn &) = delete;
    FiguresIn &operator=(const FiguresIn &) = delete;
};

bool holdsArabicIndicDigits(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0660 && c.unicode() <= 0x0669; });
}

} // namespace

// Numbers take the language's separators; in Arabic every figure is one left-to-right piece, so its sign,
// currency and unit keep their places inside a right-to-left sentence.
TEST(NumberForms, FiguresReadTheLanguagesWay)
{
    struct Case {
        QString code;
        QString decimal;     // 1139.5 with one decimal
        QString whole;       // 1250
        QString loss;        // -200 dollars
        QString gain;        // +12 dollars, sign always written
        QString quantity;    // 0.5 L
        QString inBrackets;  // "(0.5 L)" as a sentence puts it
        QString tinyLoss;    // -0.001 dollars: rounds to no amount, so no sign
    };
    const Case cases[] = {
        {u"en"_s, u"1,139.5"_s, u"1,250"_s, u"-$200.00"_s, u"+$12.00"_s, u"0.5 L"_s, u"(0.5 L)"_s, u"$0.00"_s},
        {u"de"_s, u"1.139,5"_s, u"1.250"_s, u"-$200,00"_s, u"+$12,00"_s, u"0,5 L"_s, u"(0,5 L)"_s, u"$0,00"_s},
        {u"ar"_s, u"1,139.5"_s, u"1,250"_s, LRI + u"-$200.00"_s + PDI, LRI + u"+$12.00"_s + PDI, LRI + u"0.5\u00A0L"_s + PDI,
         u"("_s + LRI + u"0.5\u00A0L"_s + PDI + u")"_s, LRI + u"$0.00"_s + PDI},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto t = Translations::load(c.code);
        const QLocale l = loc::displayLocale(*t);
        EXPECT_EQ(loc::numberText(1139.5, 1, l), c.decimal);
        EXPECT_EQ(loc::integerText(1250, l), c.whole);
        EXPECT_EQ(loc::amountText(-200, u"$"_s, 2, l), c.loss);
        EXPECT_EQ(loc::signedAmountText(12, u"$"_s, 2, l), c.gain);
        EXPECT_EQ(loc::quantityText(0.5, 1, u"L"_s, l), c.quantity);
        EXPECT_EQ(u"("_s + loc::quantityText(0.5, 1, u"L"_s, l) + u")"_s, c.inBrackets);
        EXPECT_EQ(loc::amountText(-0.001, u"$"_s, 2, l), c.tinyLoss);
        // A figure put into a larger sentence again is not isolated twice.
        EXPECT_EQ(loc::figure(loc::quantityText(0.5, 1, u"L"_s, l), l), c.quantity);
    }
}

// A share is written with the language's separator and where the language puts its percent sign.
TEST(NumberForms, PercentagesStandWhereTheLanguageWritesThem)
{
    const struct {
        const char *code;
        const char *share;  // 35.9 with one decimal
        const char *change; // +2.5, sign always written
    } cases[] = {
        {"en", "35.9%", "+2.5%"},
        {"de", "35,9\u00a0%", "+2,5\u00a0%"},
        {"fr", "35,9\u202f%", "+2,5\u202f%"},
        {"tr", "%35,9", "%+2,5"},
        {"ja", "35.9%", "+2.5%"},
        {"ar", "\u206635.9%\u2069", "\u2066+2.5%\u2069"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QLocale l = loc::displayLocale(*Translations::load(QString::fromUtf8(c.code)));
        EXPECT_EQ(loc::percentText(35.94, 1, l), QString::fromUtf8(c.share));
        EXPECT_EQ(loc::percentText(2.5, 1, l, true), QString::fromUtf8(c.change));
    }
    EXPECT_EQ(loc::percentText(-0.01, 1, QLocale(u"en"_s), true), u"+0.0%"_s) << "what rounds to nothing is no loss";
    EXPECT_EQ(loc::percentText(-4, 0, QLocale(u"de"_s), true), u"-4\u00a0%"_s);
}

TEST(NumberForms, NamesAreIsolatedWhereTheirDirectionCouldRunIntoTheSentence)
{
    const QLocale english = loc::displayLocale(*Translations::load(u"en"_s));
    const QLocale arabic = loc::displayLocale(*Translations::load(u"ar"_s));
    EXPECT_EQ(loc::isolated(u"Pen 1A1"_s, english), u"Pen 1A1"_s);
    EXPECT_EQ(loc::isolated(u"مزرعة"_s, english), FSI + u"مزرعة"_s + PDI) << "a right-to-left name in a left-to-right sentence";
    EXPECT_EQ(loc::isolated(u"Main account"_s, arabic), FSI + u"Main account"_s + PDI);
    EXPECT_EQ(loc::isolated(QString(), arabic), QString());
    EXPECT_EQ(loc::figure(u"12"_s, english), u"12"_s);
}

// A line of pieces reads in its language's direction whatever piece comes first, a figure or a labelled value
// stays on one line, and a figure already isolated is not isolated twice.
TEST(NumberForms, LinesOfPiecesReadInTheLanguagesDirectionAndKeepTheirPiecesWhole)
{
    const QLocale english = loc::displayLocale(*Translations::load(u"en"_s));
    const QLocale arabic = loc::displayLocale(*Translations::load(u"ar"_s));
    const QString RLM(QChar(0x200F)), NBSP(QChar(0x00A0));
    const struct {
        const char *name;
        QString shown, expected;
    } cases[] = {
        {"an English line stays as it is", loc::inLanguageDirection(u"Mama Njeri's shop • $2.00"_s, english),
         u"Mama Njeri's shop • $2.00"_s},
        {"an Arabic line starting with a Latin name reads right to left",
         loc::inLanguageDirection(u"Mama Njeri's shop"_s, arabic), RLM + u"Mama Njeri's shop"_s},
        {"a line already marked is marked once", loc::inLanguageDirection(RLM + u"x"_s, arabic), RLM + u"x"_s},
        {"nothing stays nothing", loc::inLanguageDirection(QString(), arabic), QString()},
        {"an English label keeps its value on its line", loc::labelled(u"Scope"_s, u"Pen 1A1"_s, english),
         u"Scope:"_s + NBSP + u"Pen"_s + NBSP + u"1A1"_s},
        {"an Arabic label isolates its Latin value", loc::labelled(u"النطاق"_s, u"Pen 1A1"_s, arabic),
         u"النطاق:"_s + NBSP + FSI + u"Pen"_s + NBSP + u"1A1"_s + PDI},
        {"a figure as value is isolated once", loc::labelled(u"الوزن"_s, loc::quantityText(1.5, 1, u"kg"_s, arabic), arabic),
         u"الوزن:"_s + NBSP + LRI + u"1.5"_s + NBSP + u"kg"_s + PDI},
        {"an Arabic figure's number and unit do not part", loc::figure(u"40.0 L"_s, arabic),
         LRI + u"40.0"_s + NBSP + u"L"_s + PDI},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
    }
}

// Arabic writes one digit system everywhere: the Western digits its users type, so dates and ages match the
// amounts beside them.
TEST(NumberForms, ArabicWritesWesternDigitsInDatesAgesAndAmounts)
{
    const auto ar = Translations::load(u"ar"_s);
    const QString day = loc::longDateText(QDate(2026, 12, 7), *ar);
    EXPECT_TRUE(day.contains(u"2026"_s)) << day.toStdString();
    EXPECT_FALSE(day.contains(u"Dec"_s)) << day.toStdString();
    for (const QString &text : {day, loc::ageText(425, *ar), loc::relativeDayText(-3, QDate(2026, 12, 4), *ar),
                                loc::amountText(1234.5, u"$"_s, 2, loc::displayLocale(*ar))})
        EXPECT_FALSE(holdsArabicIndicDigits(text)) << text.toStdString();
}

// The unit formatters write the language in force: the one the application made the default.
TEST(NumberForms, UnitFormattersFollowTheLanguageInForce)
{
    tolvane::db::Farm farm;
    const std::vector<tolvane::db::TypeRow> types;
    struct Case {
        QString code;
        QString weight; // 1139.5 kg
        QString stock;  // 1500 L of millilitres, one decimal
    };
    const Case cases[] = {
        {u"en"_s, u"1,139.5 kg"_s, u"1,500.0"_s},
        {u"de"_s, u"1.139,5 kg"_s, u"1.500,0"_s},
        {u"ar"_s, LRI + u"1,139.5\u00A0kg"_s + PDI, u"1,500.0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto t = Translations::load(c.code);
        const FiguresIn figures(*t);
        EXPECT_EQ(loc::formatWeightForDisplay(1139500, farm, types), c.weight);
        EXPECT_EQ(loc::stockInUnitText(1500000, u"L"_s), c.stock);
    }
}
