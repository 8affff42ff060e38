#include "locale/textforms.h"

using namespace Qt::StringLiterals;

namespace tolvane::locale {

QString translateOr(const Translations &t, const QString &key, const QString &fallback, const TranslationParams &params)
{
    // The table gives a missing key back as it is.
    const QString text = t.translate(key, params);
    return text == key ? fallback : text;
}

QString listSeparator(const Translations &t)
{
    return translateOr(t, u"listForms.separator"_s, u", "_s);
}

QString pluralCategory(const QString &language, qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    if (Translations::canonicalLanguageCode(language) == u"ar") {
        const qint64 last = n % 100;
        return n == 0 ? u"zero"_s
             : n == 1 ? u"one"_s
             : n == 2 ? u"two"_s
             : last >= 3 && last <= 10 ? u"few"_s
             : last >= 11 ? u"many"_s
                          : u"other"_s;
    }
    return n == 1 ? u"one"_s : u"other"_s;
}

QString translateCount(const Translations &t, const QString &key, qint64 count, TranslationParams params)
{
    params.append({u"count"_s, QString::number(count)});
    // A table holds only the forms its language needs beyond the key's own: English "_one", Arabic also "_two",
    // "_few" and so on.
    const QString category = pluralCategory(t.locale(), count);
    if (category != u"other") {
        const QString form = key + u'_' + category;
        if (const QString text = t.translate(form, params); text != form)
            return text;
    }
    return t.translate(key, params);
}

} // namespace tolvane::locale
