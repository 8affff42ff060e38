/*
 * Looks up texts with a fallback: translateOrEnglish picks the table and the default, then leaves
 * it to translateOrDefault to turn a null table or any exception into that default.
 */
#include "ui/translateordefault.h"

#include "locale/translations.h"

#include <memory>

namespace tolvane::ui {

QString translateOrDefault(const locale::Translations *translations, const QString &key, const QString &defaultText)
{
    if (!translations)
        return defaultText;
    try {
        return translations->translate(key);
    } catch (...) {
        return defaultText;
    }
}

QString translateOrEnglish(const locale::Translations *translations, const QString &key)
{
    const locale::Translations &english = *locale::Translations::english();
    return translateOrDefault(translations ? translations : &english, key, english.translate(key));
}

} // namespace tolvane::ui
