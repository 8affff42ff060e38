#pragma once

// Texts that depend on more than their key: a key made from data that falls back to the data, and a count that
// takes its "one" form.

#include "locale/translations.h"

namespace tolvane::locale {

/// The text of `key`, or `fallback` where the table has no text under it: for keys made from data (a farm's own
/// type name, a stored code), which then show the data itself rather than the key.
QString translateOr(const Translations &t, const QString &key, const QString &fallback,
                    const TranslationParams &params = {});

/// What stands between the items of a list in this language: ", ", Arabic "، ", Japanese and Chinese "、".
QString listSeparator(const Translations &t);

/// The plural form `language` uses for `count`: "one" or "other", and in Arabic also "zero", "two", "few"
/// (3 to 10 in the last two digits) and "many" (11 to 99).
QString pluralCategory(const QString &language, qint64 count);

/// The text for an amount of `count`: the key's form for the count's plural category in the table's language
/// ("messages.conflictsFound_one" for 1, Arabic "_two", "_few", ...) when the table has it, else the key's own;
/// "{count}" is filled in with the number.
QString translateCount(const Translations &t, const QString &key, qint64 count, TranslationParams params = {});

} // namespace tolvane::locale
