/*
 * Checks the wording of ages, date ranges, month headings and counted days against the strings a
 * reader should see in several languages. Each test loads a Translations table by language code
 * and hands it to the formatters, while pluralCategory takes the bare code.
 * Translations::identity() stands for no chosen language and has to give the English patterns. The
 * tests share no state, so their order does not matter.
 */
#include "locale/dateforms.h"
#include "locale/textforms.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::Translations;
namespace loc = tolvane::locale;

// Ages and date ranges read in the chosen language, from the application's own tables.

TEST(DateForms, AgesInEnglishAndGerman)
{
    const auto en = Translations::load(u"en"_s);
    const auto de = Translations::load(u"de"_s);
    struct Case {
        qint64 days;
        QString english;
        QString german;
    };
    // A month counts as 30 days and a year as 365. So 364 is still 12 months and 4 days (12 × 30 +
    // 4), 365 turns into a year, and 425 leaves 60 days, which is 2 months. A lone unit is written
    // out, two together are shortened, and a remainder of zero is dropped.
    const Case cases[] = {
        {0, u"0 days"_s, u"0 Tage"_s},
        {1, u"1 day"_s, u"1 Tag"_s},
        {29, u"29 days"_s, u"29 Tage"_s},
        {30, u"1 month"_s, u"1 Monat"_s},
        {31, u"1 mo, 1 day"_s, u"1 Mon., 1 Tag"_s},
        {45, u"1 mo, 15 days"_s, u"1 Mon., 15 Tage"_s},
        {355, u"11 mo, 25 days"_s, u"11 Mon., 25 Tage"_s},
        {364, u"12 mo, 4 days"_s, u"12 Mon., 4 Tage"_s},
        {365, u"1 year"_s, u"1 Jahr"_s},
        {425, u"1 yr, 2 mo"_s, u"1 J., 2 Mon."_s},
        {730, u"2 years"_s, u"2 Jahre"_s},
        {-3, u"0 days"_s, u"0 Tage"_s}, // a birth date after today
    };
    for (const Case &c : cases) {
        EXPECT_EQ(loc::ageText(c.days, *en), c.english) << c.days;
        EXPECT_EQ(loc::ageText(c.days, *de), c.german) << c.days;
    }
}

TEST(DateForms, RangesTakeTheLanguagesOrderMonthNamesAndDigits)
{
    const QDate start(2026, 12, 10);
    const QDate end(2026, 12, 17);
    struct Case {
        QString code;
        QString range;
        QString withYears;
    };
    const Case cases[] = {
        {u"en"_s, u"Dec 10 - Dec 17"_s, u"Dec 10, 2026 - Dec 17, 2026"_s},
        {u"de"_s, u"10.12. – 17.12."_s, u"10.12.2026 – 17.12.2026"_s},
        {u"ja"_s, u"12/10～12/17"_s, u"2026年12月10日～2026年12月17日"_s},
        {u"fr"_s, u"10 déc. – 17 déc."_s, u"10 déc. 2026 – 17 déc. 2026"_s},
    };
    for (const Case &c : cases) {
        const auto t = Translations::load(c.code);
        EXPECT_EQ(loc::dateRangeText(start, end, *t), c.range) << c.code.toStdString();
        // The year appears only when the last argument asks for it; the call above relies on its
        // default.
        EXPECT_EQ(loc::dateRangeText(start, end, *t, true), c.withYears) << c.code.toStdString();
    }
    // Arabic writes its own month names, with the Western digits of every other figure it shows.
    const auto ar = Translations::load(u"ar"_s);
    const QString arabic = loc::dateRangeText(start, end, *ar);
    // A month name that fell back to English would show up here as "Dec".
    EXPECT_FALSE(arabic.contains(u"Dec"_s)) << arabic.toStdString();
    EXPECT_TRUE(arabic.contains(u"10"_s)) << arabic.toStdString();
    // Where no language is in force the English patterns still hold.
    EXPECT_EQ(loc::dateRangeText(start, end, *Translations::identity()), u"Dec 10 - Dec 17"_s);
}

TEST(DateForms, ACalendarsMonthHeadingWritesTheMonthOutInTheLanguagesOrder)
{
    // The 17th must leave no trace in the headings, which carry month and year alone.
    const QDate day(2026, 11, 17);
    struct Case {
        QString code;
        QString heading;
    };
    const Case cases[] = {
        {u"en"_s, u"November 2026"_s},
        {u"de"_s, u"November 2026"_s},
        {u"ja"_s, u"2026年11月"_s}, // the year first, the month as its number
        {u"pt"_s, u"novembro de 2026"_s},
        {u"vi"_s, u"thg 11, 2026"_s},
    };
    for (const Case &c : cases) {
        const auto t = Translations::load(c.code);
        EXPECT_EQ(loc::dateText(day, loc::DateForm::FullMonthYear, *t), c.heading) << c.code.toStdString();
    }
    EXPECT_EQ(loc::dateText(day, loc::DateForm::FullMonthYear, *Translations::identity()), u"November 2026"_s);
}

TEST(DateForms, ArabicCountsTakeTheirPluralForms)
{
    struct Category {
        qint64 count;
        const char *arabic, *english;
    };
    // Arabic goes by the last two digits: 3 to 10 is few, 11 to 99 is many, so 103 counts as 3 and
    // is few, while 100 is other. The sign is ignored, which makes -2 two.
    for (const Category &c : {Category{0, "zero", "other"}, Category{1, "one", "one"}, Category{2, "two", "other"},
                              Category{3, "few", "other"}, Category{10, "few", "other"}, Category{11, "many", "other"},
                              Category{99, "many", "other"}, Category{100, "other", "other"},
                              Category{103, "few", "other"}, Category{-2, "two", "other"}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(loc::pluralCategory(u"ar"_s, c.count), QString::fromLatin1(c.arabic));
        // German stands in for the English column, since both split whole counts into one and
        // other.
        EXPECT_EQ(loc::pluralCategory(u"de"_s, c.count), QString::fromLatin1(c.english));
    }
    // Days of an age, and days ago and ahead: "3 أيام", not "3 يوم"; a form Arabic lacks falls back to the key's own.
    const auto ar = Translations::load(u"ar"_s);
    const QDate day(2026, 12, 4);
    struct Case {
        qint64 days;
        QString age, ago, ahead;
    };
    for (const Case &c : {Case{2, u"يومان"_s, u"منذ يومين"_s, u"خلال يومين"_s},
                          Case{3, u"3 أيام"_s, u"منذ 3 أيام"_s, u"خلال 3 أيام"_s},
                          Case{7, u"7 أيام"_s, u"منذ 7 أيام"_s, u"خلال 7 أيام"_s},
                          Case{25, u"25 يومًا"_s, QString(), QString()}}) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(loc::ageText(c.days, *ar), c.age);
        // The 25-day case leaves its relative texts empty, so only its age is compared.
        if (!c.ago.isEmpty()) {
            // Negative days lie in the past and positive ones ahead.
            EXPECT_EQ(loc::relativeDayText(-c.days, day, *ar), c.ago);
            EXPECT_EQ(loc::relativeDayText(c.days, day, *ar), c.ahead);
        }
    }
    // 60 days are exactly 2 × 30, and the Arabic dual says "two months" in one word without a
    // digit.
    EXPECT_EQ(loc::ageText(60, *ar), u"شهران"_s);
    EXPECT_EQ(loc::ageText(355, *ar), u"11 شهر و25 يومًا"_s) << "the days' form; the months keep the key's";
    const auto en = Translations::load(u"en"_s);
    EXPECT_EQ(loc::relativeDayText(-3, day, *en), u"3 days ago"_s);
}
