#pragma once

#include <QtCore/QString>

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// The translation of `key` without placeholders; `defaultText` only when translating fails (no table, or
/// the lookup throws). A missing key therefore shows the key, as every other lookup does.
QString translateOrDefault(const locale::Translations *translations, const QString &key, const QString &defaultText);
/// The same with the English table's text of `key` as the default.
QString translateOrEnglish(const locale::Translations *translations, const QString &key);

/// `given`, a struct of texts, with each of its `members` left empty taken from `fallback`: an owner that hands in
/// none of a widget's words, or only some, still has every one shown.
template<typename Texts, typename... Members>
Texts withGapsFrom(Texts given, const Texts &fallback, Members... members)
{
    const auto fill = [&](auto member) {
        if ((given.*member).isEmpty())
            given.*member = fallback.*member;
    };
    (fill(members), ...);
    return given;
}

} // namespace tolvane::ui
