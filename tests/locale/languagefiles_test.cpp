// Every language table beside English holds the same texts: the same keys, each a non-empty text that keeps the
// English text's placeholders, and most of them its own words rather than English copied over.
#include "locale/languagenames.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using Leaves = std::map<std::string, std::string>;

/// The table's texts by dotted key; a value that is not a text is kept as its JSON, to be reported.
void flatten(const nlohmann::ordered_json &node, const std::string &prefix, Leaves &out)
{
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix.empty() ? it.key() : prefix + '.' + it.key();
        if (it.value().is_object())
            flatten(it.value(), key, out);
        else
            out[key] = it.value().is_string() ? it.value().get<std::string>() : "\x01" + it.value().dump();
    }
}

std::optional<Leaves> tableOf(const QString &code)
{
    QFile file(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + u"/assets/lang/"_s + code + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const auto json = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    Leaves leaves;
    if (json.is_object())
        flatten(json, {}, leaves);
    return leaves;
}

std::multiset<QString> placeholders(const std::string &text)
{
    static const QRegularExpression pattern(u"\\{[A-Za-z0-9_]+\\}"_s);
    std::multiset<QString> found;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(QString::fromStdString(text)))
        found.insert(m.captured(0));
    return found;
}

/// Texts that read the same in every language: product names, units, codes, numbers and placeholders alone.
bool sameEverywhere(const std::string &english)
{
    static const QRegularExpression wordy(u"[A-Za-z]{4,}"_s);
    const QString text = QString::fromStdString(english).remove(QRegularExpression(u"\\{[A-Za-z0-9_]+\\}"_s));
    return !wordy.match(text).hasMatch() || text.contains(u"Tolvane"_s) || text.contains(u"Brask"_s);
}

} // namespace

TEST(LanguageFiles, EachTableHoldsTheEnglishKeysWithTheirPlaceholders)
{
    const std::optional<Leaves> english = tableOf(u"en"_s);
    ASSERT_TRUE(english && english->size() > 1000);
    for (const QString &code : tolvane::locale::offeredLanguages()) {
        if (code == u"en"_s)
            continue;
        SCOPED_TRACE(code.toStdString());
        const std::optional<Leaves> table = tableOf(code);
        ASSERT_TRUE(table) << "every language the chooser offers has its table";
        std::vector<std::string> missing, extra, empty, lostPlaceholders;
        int copied = 0, comparable = 0;
        for (const auto &[key, text] : *english) {
            const auto found = table->find(key);
            if (found == table->end()) {
                missing.push_back(key);
                continue;
            }
            if (found->second.empty() || found->second[0] == '\x01')
                empty.push_back(key);
            else if (placeholders(found->second) != placeholders(text))
                lostPlaceholders.push_back(key);
            if (!sameEverywhere(text)) {
                ++comparable;
                copied += found->second == text;
            }
        }
        for (const auto &[key, text] : *table) {
            if (english->contains(key))
                continue;
            // A language with more plural forms than English ("_two", "_few" in Arabic) holds them beside an
            // English key, with no placeholder that key lacks.
            const std::size_t cut = key.rfind('_');
            const std::string base = cut == std::string::npos ? std::string() : key.substr(0, cut);
            const std::string form = cut == std::string::npos ? std::string() : key.substr(cut + 1);
            const bool pluralForm = (form == "zero" || form == "two" || form == "few" || form == "many") &&
                                    english->contains(base);
            if (!pluralForm) {
                extra.push_back(key);
                continue;
            }
            const auto own = placeholders(english->at(base));
            for (const auto &name : placeholders(text))
                if (own.count(name) == 0)
                    lostPlaceholders.push_back(key);
        }
        const auto first = [](const std::vector<std::string> &keys) {
            std::string list;
            for (std::size_t i = 0; i < keys.size() && i < 12; ++i)
                list += keys[i] + ' ';
            return list;
        };
        EXPECT_TRUE(missing.empty()) << missing.size() << " missing: " << first(missing);
        EXPECT_TRUE(extra.empty()) << extra.size() << " not in English: " << first(extra);
        EXPECT_TRUE(empty.empty()) << empty.size() << " empty or not a text: " << first(empty);
        EXPECT_TRUE(lostPlaceholders.empty()) << lostPlaceholders.size() << " with other placeholders: "
                                              << first(lostPlaceholders);
        EXPECT_LT(copied, comparable / 10 + 1) << copied << " of " << comparable << " texts left in English";
    }
}
