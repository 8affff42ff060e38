#pragma once

#include <QtCore/QString>

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// The translation of `key` without placeholders; `defaultText` only when translating fails (no table, or
/// the lookup throws). A missing key therefore shows the key, as every other lookup does.
QString translateOrDefault(const locale::Translations *translations, const QString &key, const QString &defaultText);
/// The same with the English table's text of `key` as the default.
QString translateOrEnglish(const locale::Translations *translations, const QString &key);

} // namespace tolvane::ui
