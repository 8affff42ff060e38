#include "locale/textforms.h"

using namespace Qt::StringLiterals;

namespace tolvane::locale {

QString translateOr(const Translations &t, const QString &key, const QString &fallback, const TranslationParams &params)
{
    // The table gives a missing key back as it is.
    const QString text = t.translate(key, params);
    return text == key ? fallback : text;
}

QString translateCount(const Translations &t, const QString &key, qint64 count, TranslationParams params)
{
    params.append({u"count"_s, QString::number(count)});
    if (count == 1) {
        const QString one = key + u"_one"_s;
        if (const QString text = t.translate(one, params); text != one)
            return text;
    }
    return t.translate(key, params);
}

} // namespace tolvane::locale
