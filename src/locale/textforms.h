#pragma once

// Texts that depend on more than their key: a key made from data that falls back to the data, and a count that
// takes its "one" form.

#include "locale/translations.h"

namespace tolvane::locale {

/// The text of `key`, or `fallback` where the table has no text under it: for keys made from data (a farm's own
/// type name, a stored code), which then show the data itself rather than the key.
QString translateOr(const Translations &t, const QString &key, const QString &fallback,
                    const TranslationParams &params = {});

/// The text for an amount of `count`: the key's "_one" form ("messages.conflictsFound_one") when `count` is 1
/// and the table has it, else the key's own; "{count}" is filled in with the number.
QString translateCount(const Translations &t, const QString &key, qint64 count, TranslationParams params = {});

} // namespace tolvane::locale
