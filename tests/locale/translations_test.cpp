/*
 * Exercises how translation tables are found, loaded and read. The fixture tests write small JSON
 * tables into a temporary directory and then hand that directory to Translations::load, so the
 * expected texts are known; the later tests load the application's own English table instead.
 * Between them they follow a dotted key to its text, fill placeholders, read a placeholder's value
 * back out of a finished text, choose the form for a count and fall back from one language to
 * English. One rule runs through translate: a key without a text comes back as the key itself.
 */
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::TranslationParams;
using tolvane::locale::Translations;

namespace {

// GoogleTest makes a new fixture object for each test, so each starts with an empty directory of
// its own, removed again when the object goes.
class TranslationsTest : public ::testing::Test {
protected:
    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = dir.filePath(relative);
        // The parent directories, such as "assets/lang", have to exist before the file can be
        // opened for writing.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failed assertion leaves only this helper, not the test that called it, and it can
        // stand here because the function returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The destructor of f closes the file on return, which puts the content on disk before the
        // test calls load.
        f.write(content);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TranslationsTest, DottedKeysPlaceholdersAndMissingKeys)
{
    write(u"assets/lang/en.json"_s, R"({"settings": {"title": "Settings", "count": 3, "": "empty"},
        "greet": "Hello {name}, you have {n} farms", "chain": "{a}-{b}", "plain": "Ok"})");
    const auto t = Translations::load(u"en"_s, dir.path());
    ASSERT_TRUE(t->isLoaded());
    struct Case {
        QString key;
        TranslationParams params;
        QString expected;
    };
    // The "chain" case depends on the order of the parameters: filling a turns "{a}-{b}" into
    // "{b}-{b}", and filling b then gives "B-B". A single pass over the text would give "{b}-B".
    // In "greet" the number 2 is put in as its digits.
    const Case cases[] = {
        {u"settings.title"_s, {}, u"Settings"_s},
        {u"settings"_s, {}, u"settings"_s},                          // an object is not a text
        {u"settings.count"_s, {}, u"settings.count"_s},              // nor is a number
        {u"settings.missing"_s, {}, u"settings.missing"_s},
        {u"plain.deeper"_s, {}, u"plain.deeper"_s},                  // a text has no members
        {u"settings."_s, {}, u"empty"_s},                            // trailing dot: the member ""
        {u"greet"_s, {{u"name"_s, u"Ada"_s}, {u"n"_s, 2}}, u"Hello Ada, you have 2 farms"_s},
        {u"greet"_s, {{u"name"_s, u"Ada"_s}}, u"Hello Ada, you have {n} farms"_s},  // unfilled stays
        {u"plain"_s, {{u"unused"_s, u"x"_s}}, u"Ok"_s},
        {u"chain"_s, {{u"a"_s, u"{b}"_s}, {u"b"_s, u"B"_s}}, u"B-B"_s},   // later parameters replace again
    };
    for (const Case &c : cases)
        EXPECT_EQ(t->translate(c.key, c.params), c.expected) << c.key.toStdString();
}

// A value the program made from a text of the tables (a create entry, a failure sentence) is found in it again.
TEST_F(TranslationsTest, TheValueOfAPlaceholderIsFoundInATextMadeFromIt)
{
    write(u"assets/lang/en.json"_s, R"({"add": "+ Add \"{label}\"", "failed": "Failed: {error}", "plain": "Ok"})");
    const auto t = Translations::load(u"en"_s, dir.path());
    // The result is the text before and after the placeholder.
    EXPECT_EQ(t->around(u"add"_s, u"label"_s), std::pair(u"+ Add \""_s, u"\""_s));
    // A text without that placeholder comes back whole as the first part, with an empty second
    // part.
    EXPECT_EQ(t->around(u"plain"_s, u"label"_s), std::pair(u"Ok"_s, QString()));
    // A value is what remains once the parts around the placeholder are taken off: "+ Add \"Diesel
    // 2\"" loses its lead and its closing quote and leaves "Diesel 2". "Failed to connect" starts
    // with the same word but not with "Failed: ", so it holds no value.
    const struct {
        QString text;
        const char16_t *key;
        const char16_t *name;
        std::optional<QString> value;
    } cases[] = {
        {u"+ Add \"Diesel 2\""_s, u"add", u"label", u"Diesel 2"_s},
        {u"Failed: no route to host"_s, u"failed", u"error", u"no route to host"_s},
        {u"+ Add \"\""_s, u"add", u"label", std::nullopt},       // nothing between: no value
        {u"Diesel"_s, u"add", u"label", std::nullopt},             // another text
        {u"Failed to connect"_s, u"failed", u"error", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t->valueIn(c.text, QString::fromUtf16(c.key), QString::fromUtf16(c.name)), c.value)
            << c.text.toStdString();
}

TEST_F(TranslationsTest, KeysMadeFromDataFallBackToItAndCountsTakeTheirOneForm)
{
    write(u"assets/lang/en.json"_s, R"({"items": {"feed": "Feed items"}, "n": "{count} farms clash",
        "n_one": "one farm clashes", "m": "{count} of {total}"})");
    const auto t = Translations::load(u"en"_s, dir.path());
    // A farm's own name ("layer feed") shows as itself, never as "items.layer feed".
    EXPECT_EQ(translateOr(*t, u"items.feed"_s, u"feed"_s), u"Feed items"_s);
    // The last argument is what shows when the key has no text, in place of the key that translate
    // would return.
    EXPECT_EQ(translateOr(*t, u"items.layer feed"_s, u"layer feed"_s), u"layer feed"_s);
    // The key names an object, which is no text, so the fallback is used here as well.
    EXPECT_EQ(translateOr(*t, u"items"_s, u"items"_s), u"items"_s);
    struct Case {
        QString key;
        qint64 count;
        QString expected;
    };
    // A count of 1 looks for the key with "_one" added: "n" reads "n_one", while "m" has no such
    // form and fills its own text as "1 of 5". The {count} placeholder is filled from the count
    // itself, since the parameters passed below hold just the total.
    const Case cases[] = {
        {u"n"_s, 1, u"one farm clashes"_s}, {u"n"_s, 0, u"0 farms clash"_s}, {u"n"_s, 2, u"2 farms clash"_s},
        {u"m"_s, 1, u"1 of 5"_s}, // no "_one" form: the key's own
    };
    for (const Case &c : cases)
        EXPECT_EQ(translateCount(*t, c.key, c.count, {{u"total"_s, 5}}), c.expected) << c.count;
}

// The tables lie in three different places below the base directory, so the cases show which
// places are searched and when the search goes on to the next.
TEST_F(TranslationsTest, FileSearchOrderEmptyFilesAndEnglishFallback)
{
    write(u"assets/lang/en.json"_s, R"({"who": "english"})");
    write(u"assets/lang/de.json"_s, "");                     // empty: skipped
    write(u"assets/de.json"_s, R"({"who": "deutsch"})");
    write(u"assets/lang/fr.json"_s, "[1, 2]");                // not an object: skipped, no other file
    write(u"lang/he.json"_s, R"({"who": "hebrew"})");

    struct Case {
        QString locale;
        QString code;
        QString who;
    };
    // For "de_DE" the region is dropped, the empty assets/lang/de.json is passed over and
    // assets/de.json answers. The code tells which language was asked for, not which table
    // answered: "sw" has no file and reads English, yet keeps "sw".
    const Case cases[] = {
        {u"de_DE"_s, u"de"_s, u"deutsch"_s},
        {u"fr"_s, u"fr"_s, u"english"_s},  // falls back, keeps its own locale
        {u"iw"_s, u"he"_s, u"hebrew"_s},   // deprecated subtag
        {u"sw"_s, u"sw"_s, u"english"_s},
    };
    for (const Case &c : cases) {
        const auto t = Translations::load(c.locale, dir.path());
        EXPECT_TRUE(t->isLoaded());
        EXPECT_EQ(t->locale(), c.code);
        EXPECT_EQ(t->translate(u"who"_s), c.who) << c.locale.toStdString();
    }

    // A directory without tables leaves nothing loaded, not even English, so each key comes back
    // unchanged. The identity table does the same without a directory.
    QTemporaryDir empty;
    const auto none = Translations::load(u"de"_s, empty.path());
    EXPECT_FALSE(none->isLoaded());
    EXPECT_EQ(none->translate(u"who"_s), u"who"_s);
    EXPECT_EQ(Translations::identity()->translate(u"a.b"_s), u"a.b"_s);
}

TEST_F(TranslationsTest, ATextMissingFromALanguageReadsInEnglish)
{
    // A language table lags behind the English one while texts are added: the gap showed its raw key.
    write(u"assets/lang/en.json"_s, R"({"who": "english", "menu": {"open": "Open", "close": "Close"}, "new": "New"})");
    // The German menu has "open" but not "close". The gap is filled text by text: if the German
    // object stood in for the whole English menu, "menu.close" would come back as its key.
    write(u"assets/lang/de.json"_s, R"({"who": "deutsch", "menu": {"open": "Öffnen"}})");
    const auto t = Translations::load(u"de"_s, dir.path());
    EXPECT_EQ(t->translate(u"who"_s), u"deutsch"_s);
    EXPECT_EQ(t->translate(u"menu.open"_s), u"Öffnen"_s);
    EXPECT_EQ(t->translate(u"menu.close"_s), u"Close"_s);
    EXPECT_EQ(t->translate(u"new"_s), u"New"_s);
    EXPECT_EQ(t->translate(u"absent.everywhere"_s), u"absent.everywhere"_s);
    // Texts borrowed from English do not change the language the table reports.
    EXPECT_EQ(t->locale(), u"de"_s);
}

TEST(Translations, SupportedLanguagesAreTheThirtyCanonicalCodes)
{
    EXPECT_EQ(Translations::supportedLanguageCodes().size(), 30);
    // The code is brought to its canonical form before the comparison: "iw_IL" loses its region
    // and becomes "he". Underscore and hyphen both separate the region.
    EXPECT_TRUE(Translations::isSupported(u"iw_IL"_s));
    EXPECT_TRUE(Translations::isSupported(u"pt-BR"_s));
    EXPECT_FALSE(Translations::isSupported(u"id"_s));
    EXPECT_FALSE(Translations::isSupported(u"in"_s)); // "in" is "id", which is not among them
}

TEST(Translations, BundledEnglishTableLoadsFromTheApplicationResources)
{
    EXPECT_TRUE(Translations::load(u"en"_s)->isLoaded());
}

TEST(ApplicationTexts, CountsOfOneReadInTheSingular)
{
    const auto en = Translations::load(u"en"_s);
    // Stops here if there is no table, since each case below would then fail with its bare key.
    ASSERT_TRUE(en->isLoaded());
    struct Case {
        QString key;
        qint64 count;
        TranslationParams params;
        QString expected;
    };
    // The count chooses the form, and the parameters fill placeholders with other names, so a text
    // using {days} or {max} needs the number passed twice. Where a text has two numbers, the count
    // is the one its noun agrees with: in "transactionScreen.deleteFailed" it is the total, so one
    // failure among 3 has count 3 and reads "1 of 3 transactions", and in
    // "buttons.continuePartial" it is the number required, not the number selected.
    const Case cases[] = {
        {u"version.daysUntilDeactivation"_s, 1, {{u"days"_s, 1}},
         u"This version of Tolvane stops working in 1 day. Update now to keep using the app."_s},
        {u"version.daysUntilDeactivation"_s, 3, {{u"days"_s, 3}},
         u"This version of Tolvane stops working in 3 days. Update now to keep using the app."_s},
        {u"entitySelector.maximumItemsSelected"_s, 1, {{u"max"_s, 1}}, u"You can select only one item"_s},
        {u"entitySelector.maximumItemsSelected"_s, 4, {{u"max"_s, 4}}, u"You can select at most 4 items"_s},
        {u"entitySelector.allAssignedWithCount"_s, 1, {}, u"1 assigned item"_s},
        {u"buttons.continuePartial"_s, 1, {{u"selected"_s, 0}, {u"required"_s, 1}}, u"Select 1 animal (0 chosen)"_s},
        {u"buttons.continuePartial"_s, 2, {{u"selected"_s, 1}, {u"required"_s, 2}}, u"Select 2 animals (1 chosen)"_s},
        {u"dataReporting.messages.itemsAvailable"_s, 1, {}, u"1 item available"_s},
        {u"dataReporting.messages.itemsAvailable"_s, 0, {}, u"0 items available"_s},
        {u"flockManagement.removeAnimals.flockInfo"_s, 1, {{u"totalCount"_s, 1}}, u"1 animal in this flock"_s},
        {u"flockManagement.deletion.confirmMessage"_s, 1, {{u"flockName"_s, u"Layers"_s}, {u"animalCount"_s, 1}},
         u"\"Layers\" and its only animal will be deleted."_s},
        {u"warnings.conflictsIgnored"_s, 1, {}, u"This schedule overlaps an existing activity schedule."_s},
        {u"warnings.conflictsIgnored"_s, 2, {}, u"This schedule overlaps 2 existing activity schedules."_s},
        {u"transactionScreen.deleteFailed"_s, 1, {{u"0"_s, 1}, {u"1"_s, 1}}, u"The transaction could not be deleted"_s},
        {u"transactionScreen.deleteFailed"_s, 3, {{u"0"_s, 1}, {u"1"_s, 3}}, u"1 of 3 transactions could not be deleted"_s},
        {u"messages.conflictsFound"_s, 1, {}, u"1 scheduled activity clashes with this schedule."_s},
        {u"flockManagement.flockCard.animalCount"_s, 1, {}, u"1 animal"_s},
        {u"units.animals"_s, 1, {}, u"animal"_s}, // after a number of its own: "1 animal"
        {u"units.animals"_s, 3, {}, u"animals"_s},
        {u"words.deaths"_s, 1, {}, u"death"_s},
    };
    // The count is part of the message because several keys appear with more than one count.
    for (const Case &c : cases)
        EXPECT_EQ(translateCount(*en, c.key, c.count, c.params), c.expected) << c.key.toStdString() << " " << c.count;
}
