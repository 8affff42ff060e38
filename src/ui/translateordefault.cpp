#include "ui/translateordefault.h"

#include "locale/translations.h"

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

} // namespace tolvane::ui
