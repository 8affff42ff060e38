/*
 * Checks that the keys used by the program lead to something in the English JSON table. Two tests
 * scan the text of the source files with a pattern and look up each key it captures; the third
 * walks the compiled name and detail tables and the settings key functions. All lookups go through
 * lookUp, which follows a dotted key down the parsed JSON. The source list and the table are each
 * built on first use and then shared. The scans need TOLVANE_SOURCE_DIR to name the directory that
 * holds src: with no files read, the minimum counts at the end of both tests fail.
 */
#include "settings/generalsettings.h"
#include "locale/translations.h"
#include "locale/typedetailtables.h"
#include "locale/typenametables.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>
#include <span>

using namespace Qt::StringLiterals;
using tolvane::locale::Translations;

// Every text the code shows comes from assets/lang/en.json; these tests fail on a key the code uses that the
// English table lacks, so a missing text is found here rather than on a screen.

namespace {

struct KeyUse {
    QString key;
    QString where;
};

/// The sources of src/, read once.
const QList<std::pair<QString, QString>> &sources()
{
    static const QList<std::pair<QString, QString>> files = [] {
        QList<std::pair<QString, QString>> list;
        // An unset variable reads as an empty string, so the walk would then start at "/src".
        QDirIterator it(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened is left out without a failure; its keys then go
            // unchecked.
            if (file.open(QIODevice::ReadOnly))
                list.append({file.fileName(), QString::fromUtf8(file.readAll())});
        }
        return list;
    }();
    return files;
}

// The pattern must have the key as its first capture group. A key used twice gives two entries,
// each with its own place.
QList<KeyUse> matches(const QRegularExpression &pattern)
{
    QList<KeyUse> uses;
    for (const auto &[path, text] : sources()) {
        for (const QRegularExpressionMatch &m : pattern.globalMatch(text)) {
            const qsizetype line = text.left(m.capturedStart()).count(u'\n') + 1;
            uses.append({m.captured(1), path.mid(path.indexOf(u"/src/"_s) + 1) + u':' + QString::number(line)});
        }
    }
    return uses;
}

const nlohmann::ordered_json &english()
{
    static const nlohmann::ordered_json table = [] {
        QFile file(u":/assets/lang/en.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::ordered_json();
        const QByteArray text = file.readAll();
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object, so the assertion in the first test catches it.
        return nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    }();
    return table;
}

/// What a dotted key names in the English table: nullptr when nothing.
const nlohmann::ordered_json *lookUp(const QString &key)
{
    const nlohmann::ordered_json *node = &english();
    for (const QString &segment : key.split(u'.')) {
        const std::string name = segment.toStdString();
        // The test comes before the access because the const operator[] of the JSON library must
        // not be given an absent key. A key that runs on past a text, such as "a.b.c" where "a.b"
        // is a string, ends here too.
        if (!node->is_object() || !node->contains(name))
            return nullptr;
        node = &(*node)[name];
    }
    return node;
}

// Stricter than lookUp: an object, a number or an empty string does not count as a text.
bool hasText(const QString &key)
{
    const nlohmann::ordered_json *node = lookUp(key);
    return node && node->is_string() && !node->get<std::string>().empty();
}

} // namespace

// The pattern sees a literal with at least one dot that comes first in the call. Keys held in
// variables, and calls to translateCount or translateOr, do not match it.
TEST(TranslationKeys, EveryKeyPassedToATranslateCallHasAnEnglishText)
{
    ASSERT_TRUE(english().is_object()) << "assets/lang/en.json is missing from the resources or not an object";
    // translate(u"key"_s ...) on a table or a screen, and the account screens' tr(u"key"_s ...).
    const QRegularExpression call(uR"re((?:\btranslate|\btr)\(\s*u"([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)"_s)re"_s);
    const QList<KeyUse> uses = matches(call);
    EXPECT_GT(uses.size(), 50) << "the pattern no longer finds the translation calls";
    for (const KeyUse &use : uses)
        EXPECT_TRUE(hasText(use.key)) << use.key.toStdString() << " (" << use.where.toStdString() << ")";
}

TEST(TranslationKeys, KeyLiteralsOfKnownSectionsNameSomethingInTheTable)
{
    // Keys kept in tables and handed to translate later (role badges, choice labels, message rules): any
    // literal that starts with a section of the English table must name a text there, or, as the stem of
    // built keys, an object.
    std::set<std::string> sections;
    // Without a usable table there are no sections, each literal is skipped, and the count at the
    // end fails.
    for (const auto &[name, value] : english().items())
        sections.insert(name);
    const QRegularExpression literal(uR"re(u"([A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)")re"_s);
    int checked = 0;
    for (const KeyUse &use : matches(literal)) {
        // The part before the first dot decides: "menu.open" is checked if "menu" is a section,
        // while a file name such as "en.json" drops out unless "en" is one.
        if (!sections.count(use.key.section(u'.', 0, 0).toStdString()))
            continue;
        ++checked;
        EXPECT_NE(lookUp(use.key), nullptr) << use.key.toStdString() << " (" << use.where.toStdString() << ")";
    }
    EXPECT_GT(checked, 50);
}

TEST(TranslationKeys, RunTimeKeysOfTheTablesHaveEnglishTexts)
{
    namespace tn = tolvane::locale::typenames;
    int checked = 0;
    auto check = [&checked](const auto &table) {
        for (const tn::NameKey &entry : table) {
            // The length is passed along, so the key need not end in a null character.
            const QString key = QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size()));
            EXPECT_TRUE(hasText(key)) << key.toStdString();
            ++checked;
        }
    };
    check(tn::kScopeType);
    check(tn::kFlockType);
    check(tn::kAnimalType);
    check(tn::kFarmType);
    check(tn::kFeedType);
    check(tn::kProduceType);
    check(tn::kMedicationType);
    check(tn::kActivityType);
    check(tn::kIllnessType);
    check(tn::kCleaningType);
    check(tn::kVisitorType);
    check(tn::kItemType);
    check(tn::kCropCategory);
    check(tn::kCropType);
    check(tn::kPaymentMethodType);
    check(tn::kAccountType);
    check(tn::kMortalityCauseType);
    check(tn::kRecordLabel);
    check(tn::kTransactionCategory);
    // Counted before the detail tables are added, so the name tables alone must reach this number.
    EXPECT_GT(checked, 300);
    namespace td = tolvane::locale::typedetails;
    // A braced list needs one element type, so each table is wrapped in a span of the same type
    // whatever its length.
    for (const auto &table : {std::span<const tn::NameKey>(td::kTransactionCategory), std::span<const tn::NameKey>(td::kCropType),
                              std::span<const tn::NameKey>(td::kCropCategory), std::span<const tn::NameKey>(td::kMortalityCause),
                              std::span<const tn::NameKey>(td::kItemType), std::span<const tn::NameKey>(td::kCleaningType),
                              std::span<const tn::NameKey>(td::kIllnessType), std::span<const tn::NameKey>(td::kActivityType),
                              std::span<const tn::NameKey>(td::kProduceType), std::span<const tn::NameKey>(td::kMedicationType),
                              std::span<const tn::NameKey>(td::kPaymentStatus), std::span<const tn::NameKey>(td::kMovementStatus),
                              std::span<const tn::NameKey>(td::kFlockType)})
        check(table);

    using namespace tolvane::settings;
    QStringList settingsKeys;
    for (const QString &pattern : timeFormatChoices())
        settingsKeys << timeFormatKey(pattern);
    for (const QString &timeout : autoLockTimeoutChoices())
        settingsKeys << autoLockTimeoutKey(timeout);
    for (const QString &theme : {u"light"_s, u"dark"_s, u"system"_s})
        settingsKeys << themeNameKey(theme);
    // A language without a key becomes "(none for xx)", which fails the lookup below and names the
    // code in the message.
    for (const QString &code : {u"en"_s, u"es"_s, u"fr"_s, u"zh"_s})
        settingsKeys << languageNameKey(code).value_or(u"(none for "_s + code + u")"_s);
    for (const QString &key : settingsKeys)
        EXPECT_TRUE(hasText(key)) << key.toStdString();
}
