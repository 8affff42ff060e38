/*
 * Reads a language's JSON file into an immutable table and resolves dotted keys against it.
 * Loading reduces the locale name to a bare language code, takes the first usable file for it and
 * lays its texts over the English ones, so a lookup needs only one table. A failed lookup gives
 * back the key itself, and callers compare the result with the key to tell a missing text. The
 * shared tables are function-local statics, built on first use and kept until the program ends.
 */
#include "locale/translations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "tolvane.i18n")

// Deprecated language subtags and their preferred values (IANA Language Subtag Registry).
const QHash<QString, QString> &deprecatedLanguages()
{
    // Keys are lower case because canonicalLanguageCode lower-cases the code before it looks here.
    static const QHash<QString, QString> table{
        {u"iw"_s, u"he"_s}, {u"in"_s, u"id"_s}, {u"ji"_s, u"yi"_s}, {u"jw"_s, u"jv"_s}, {u"mo"_s, u"ro"_s},
    };
    return table;
}

QString quoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

const char *jsonTypeName(const nlohmann::ordered_json &value)
{
    return value.type_name();
}

QString joinPath(const QString &root, const QString &relative)
{
    // The default root ":/" already ends in a slash and gets no second one. Both branches are made
    // QString so that they have one type even where Qt's string builder is switched on.
    return root.endsWith(u'/') ? QString(root + relative) : QString(root + u'/' + relative);
}

} // namespace

const QStringList &Translations::supportedLanguageCodes()
{
    static const QStringList codes{u"ar"_s, u"bn"_s, u"cs"_s, u"de"_s, u"el"_s, u"en"_s, u"es"_s, u"fa"_s,
                                   u"fr"_s, u"he"_s, u"hi"_s, u"hu"_s, u"it"_s, u"ja"_s, u"ko"_s, u"ms"_s,
                                   u"my"_s, u"nl"_s, u"pl"_s, u"pt"_s, u"ro"_s, u"ru"_s, u"sw"_s, u"th"_s,
                                   u"tl"_s, u"tr"_s, u"uk"_s, u"ur"_s, u"vi"_s, u"zh"_s};
    return codes;
}

QString Translations::canonicalLanguageCode(const QString &locale)
{
    // Cuts at the first "_" and then at the first "-", so "zh-Hant_TW" becomes "zh-Hant" and then
    // "zh".
    QString language = locale.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    return deprecatedLanguages().value(language, language);
}

bool Translations::isSupported(const QString &locale)
{
    // The list holds current codes only, so the name is made canonical first: "iw" is found as
    // "he", while "in_ID" becomes "id", which is not listed. This does not look for a language
    // file.
    return supportedLanguageCodes().contains(canonicalLanguageCode(locale));
}

Translations::Translations(QString locale, nlohmann::ordered_json keys, bool loaded)
    : m_locale(std::move(locale)), m_keys(std::move(keys)), m_loaded(loaded)
{
}

std::shared_ptr<const Translations> Translations::identity()
{
    // Marked as loaded so that translate goes through its normal lookup, where each key fails at
    // its first segment. The constructor is private, which rules out std::make_shared.
    static const std::shared_ptr<const Translations> table(new Translations(u"en"_s, nlohmann::ordered_json::object(), true));
    return table;
}

const std::shared_ptr<const Translations> &Translations::english()
{
    // Loaded from the default root whatever root other tables use. The static keeps the table
    // alive, so translateOrEnglish can work with its raw pointer.
    static const std::shared_ptr<const Translations> table = load(u"en"_s);
    return table;
}

QString Translations::translateOrEnglish(const Translations *translations, const QString &key,
                                         const TranslationParams &params)
{
    return (translations ? translations : english().get())->translate(key, params);
}

std::pair<QString, QString> Translations::around(const QString &key, const QString &name) const
{
    // A control character stands in for the value, as ordinary wording does not contain it, and
    // its position shows where the value goes.
    const QString text = translate(key, {{name, QString(QChar(0x1))}});
    const qsizetype at = text.indexOf(QChar(0x1));
    if (at < 0)
        return {text, QString()};
    // Splits at the first marker only; a placeholder used twice leaves its second marker in the
    // second half.
    return {text.left(at), text.mid(at + 1)};
}

std::optional<QString> Translations::valueIn(const QString &text, const QString &key, const QString &name) const
{
    const auto [before, after] = around(key, name);
    // The length test keeps the two halves from overlapping and rejects an empty value. For "+ Add
    // \"{label}\"" the halves are 7 and 1 long: the 11 characters of "+ Add \"Hay\"" leave 3,
    // "Hay", while the 8 of "+ Add \"\"" leave none.
    if (text.size() <= before.size() + after.size() || !text.startsWith(before) || !text.endsWith(after))
        return std::nullopt;
    return text.mid(before.size(), text.size() - before.size() - after.size());
}

namespace {

/// Lays `over` on `base`: its texts replace base's, its tables merge into base's tables of the same name.
void overlay(nlohmann::ordered_json &base, nlohmann::ordered_json over)
{
    for (auto it = over.begin(); it != over.end(); ++it) {
        // Looked up afresh for each key, since ordered_json keeps its entries in a vector and
        // adding one can move the others.
        auto found = base.find(it.key());
        // Only two objects merge. Laying {"a": {"x": "9"}} on {"a": {"x": "1", "y": "2"}} gives x
        // "9" and keeps y "2"; any other pairing replaces base's value whole.
        if (found != base.end() && found->is_object() && it.value().is_object())
            overlay(*found, std::move(it.value()));
        else
            base[it.key()] = std::move(it.value());
    }
}

} // namespace

// Writes `keys` only on success, so after a failure the caller still has what it passed in; load
// counts on this for its empty object.
bool Translations::loadFile(const QString &root, const QString &code, nlohmann::ordered_json *keys)
{
    // Order matters: the first candidate that opens and holds a JSON object wins, and the later
    // ones are not read.
    const QString candidates[] = {u"assets/lang/"_s + code + u".json"_s, u"assets/"_s + code + u".json"_s,
                                  u"lang/"_s + code + u".json"_s, code + u".json"_s};
    for (const QString &relative : candidates) {
        const QString path = joinPath(root, relative);
        qCDebug(lcTranslations).noquote() << "AppLocalizations: Trying to load file at path:" << relative;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcTranslations).noquote() << "AppLocalizations: Failed to load" << relative << ":" << file.errorString();
            continue;
        }
        const QByteArray text = file.readAll();
        if (text.trimmed().isEmpty())
            continue;
        // The last argument turns parse exceptions off; malformed text comes back as a discarded
        // value, which the next check catches.
        auto parsed = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            qCDebug(lcTranslations).noquote() << "AppLocalizations: Failed to load" << relative << ": not a JSON object";
            continue;
        }
        qCDebug(lcTranslations).noquote() << "AppLocalizations: Successfully loaded language file:" << relative;
        qCDebug(lcTranslations).noquote() << "AppLocalizations: Successfully loaded" << parsed.size() << "keys";
        *keys = std::move(parsed);
        return true;
    }
    return false;
}

std::shared_ptr<const Translations> Translations::load(const QString &locale, const QString &root)
{
    const QString code = canonicalLanguageCode(locale);
    qCDebug(lcTranslations).noquote() << "AppLocalizations: Loading for locale" << code;
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    bool loaded = loadFile(root, code, &keys);
    if (!loaded && code != u"en"_s) {
        qCDebug(lcTranslations).noquote() << "AppLocalizations: Failed to load" << code << ", trying fallback en";
        loaded = loadFile(root, u"en"_s, &keys);
    } else if (loaded && code != u"en"_s) {
        // A text the language's table does not have yet reads in English rather than as its raw key.
        nlohmann::ordered_json english = nlohmann::ordered_json::object();
        if (loadFile(root, u"en"_s, &english)) {
            // English is the base, so the language's own texts win and English only fills the
            // gaps.
            overlay(english, std::move(keys));
            keys = std::move(english);
        }
    }
    // The exchange lets one load per process list the files, even with several threads loading;
    // the listing is of that load's root.
    static std::atomic_bool listed{false};
    if (!listed.exchange(true)) {
        const QStringList files = QDir(joinPath(root, u"assets/lang"_s)).entryList({u"*.json"_s}, QDir::Files);
        for (const QString &f : files)
            qCDebug(lcTranslations).noquote() << u"  - assets/lang/"_s + f;
    }
    // The table keeps the requested code even when its texts came from the English file, so
    // locale() tells the language asked for.
    return std::shared_ptr<const Translations>(new Translations(code, std::move(keys), loaded));
}

QString Translations::translate(const QString &key, const TranslationParams &params) const
{
    if (!m_loaded) {
        qCDebug(lcTranslations).noquote() << "WARNING: Attempting to translate" << quoted(key) << "before localization is loaded.";
        return key;
    }
    const nlohmann::ordered_json *current = &m_keys;
    for (const QString &segment : key.split(u'.')) {
        const std::string name = segment.toStdString();
        // This check has to come before the step down: operator[] on a const json cannot add a
        // missing key, and on a value that is not an object it throws.
        if (!current->is_object() || !current->contains(name)) {
            qCDebug(lcTranslations).noquote() << "Translation key not found:" << quoted(key)
                                              << "(missing segment:" << quoted(segment) + u")"_s;
            return key;
        }
        current = &(*current)[name];
    }
    // A key that stops at a group, such as "activityTypes", ends here; get<std::string>() would
    // throw on it.
    if (!current->is_string()) {
        qCDebug(lcTranslations).noquote() << "Translation key" << quoted(key) << "resolves to non-string value:"
                                          << QString::fromStdString(current->dump()) << "(" << jsonTypeName(*current) << ")";
        return key;
    }
    QString text = QString::fromStdString(current->get<std::string>());
    // Replaces every occurrence of each placeholder. Values go in one after another, so a later
    // parameter also fills a matching placeholder that an earlier value brought in. A placeholder
    // without a parameter stays in the text.
    for (const auto &[name, value] : params)
        text.replace(u"{"_s + name + u"}"_s, value.toString());
    return text;
}

} // namespace tolvane::app
