#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace tolvane::locale {

/// Placeholder values in the order they are applied.
using TranslationParams = QList<std::pair<QString, QVariant>>;

/// One language's translation table, loaded from "assets/lang/<code>.json" (nested objects, dotted keys).
/// Immutable once loaded. A missing key, a key naming an object and a non-text value all translate to the key.
class Translations {
public:
    /// The supported language codes, in display order; "en" is the fallback.
    static const QStringList &supportedLanguageCodes();
    /// The canonical language code of a locale name ("iw_IL" -> "he", "pt-BR" -> "pt").
    static QString canonicalLanguageCode(const QString &locale);
    static bool isSupported(const QString &locale);

    /// Loads the table of `locale` from `root` (the application's resources by default; a folder in tests),
    /// falling back to English when the language has no usable file. Never fails: `isLoaded` tells.
    static std::shared_ptr<const Translations> load(const QString &locale, const QString &root = QStringLiteral(":/"));
    /// The table used where no language is in force: English, empty, loaded (every key shows itself).
    static std::shared_ptr<const Translations> identity();
    /// The English table of the application's resources, loaded once: the words of a text that is shown
    /// before a language is in force or where no table was handed in, and the English kept for the logs.
    static const std::shared_ptr<const Translations> &english();
    /// `translations`' text of `key`, the English table's when there is no table.
    static QString translateOrEnglish(const Translations *translations, const QString &key,
                                      const TranslationParams &params = {});

    const QString &locale() const { return m_locale; }
    bool isLoaded() const { return m_loaded; }

    /// The text of a dotted key with "{name}" placeholders filled in parameter order; the key when missing.
    QString translate(const QString &key, const TranslationParams &params = {}) const;
    /// The text of `key` before and after its one placeholder `name` ("+ Add \"" and "\"" of
    /// "+ Add \"{label}\""), to find the value in a text made from it; the whole text and nothing when it has none.
    std::pair<QString, QString> around(const QString &key, const QString &name) const;
    /// The value `name` stands for in `text`, a text of `key`; none when `text` is not one.
    std::optional<QString> valueIn(const QString &text, const QString &key, const QString &name) const;

private:
    Translations(QString locale, nlohmann::ordered_json keys, bool loaded);
    static bool loadFile(const QString &root, const QString &code, nlohmann::ordered_json *keys);

    QString m_locale;
    nlohmann::ordered_json m_keys;
    bool m_loaded;
};

} // namespace tolvane::locale
