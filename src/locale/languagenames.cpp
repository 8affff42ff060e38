/*
 * Keeps the fixed facts about languages: their own names with flags, the list offered to the user
 * and the writing direction. The lookups are independent, but each code in offeredLanguages should
 * also be in the name table, or it would appear as a bare code.
 */
#include "locale/languagenames.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

// The code must match a key exactly, region and case included: "pt" gives "Português", while
// "pt_BR" is not found and comes back as its own name with the globe.
LanguageName languageName(const QString &code)
{
    static const QHash<QString, LanguageName> names{
        {u"ar"_s, {u"العربية"_s, u"🇸🇦"_s}},      {u"bn"_s, {u"বাংলা"_s, u"🇧🇩"_s}},
        {u"cs"_s, {u"Čeština"_s, u"🇨🇿"_s}},      {u"de"_s, {u"Deutsch"_s, u"🇩🇪"_s}},
        {u"el"_s, {u"Ελληνικά"_s, u"🇬🇷"_s}},     {u"en"_s, {u"English"_s, u"🇺🇸"_s}},
        {u"es"_s, {u"Español"_s, u"🇪🇸"_s}},      {u"fa"_s, {u"فارسی"_s, u"🇮🇷"_s}},
        {u"fr"_s, {u"Français"_s, u"🇫🇷"_s}},     {u"he"_s, {u"עברית"_s, u"🇮🇱"_s}},
        {u"hi"_s, {u"हिन्दी"_s, u"🇮🇳"_s}},       {u"hu"_s, {u"Magyar"_s, u"🇭🇺"_s}},
        {u"it"_s, {u"Italiano"_s, u"🇮🇹"_s}},     {u"ja"_s, {u"日本語"_s, u"🇯🇵"_s}},
        {u"ko"_s, {u"한국어"_s, u"🇰🇷"_s}},       {u"ms"_s, {u"Bahasa Melayu"_s, u"🇲🇾"_s}},
        {u"my"_s, {u"မြန်မာ"_s, u"🇲🇲"_s}},       {u"nl"_s, {u"Nederlands"_s, u"🇳🇱"_s}},
        {u"pl"_s, {u"Polski"_s, u"🇵🇱"_s}},       {u"pt"_s, {u"Português"_s, u"🇧🇷"_s}},
        {u"ro"_s, {u"Română"_s, u"🇷🇴"_s}},       {u"ru"_s, {u"Русский"_s, u"🇷🇺"_s}},
        {u"sw"_s, {u"Kiswahili"_s, u"🇹🇿"_s}},    {u"th"_s, {u"ไทย"_s, u"🇹🇭"_s}},
        {u"tl"_s, {u"Tagalog"_s, u"🇵🇭"_s}},      {u"tr"_s, {u"Türkçe"_s, u"🇹🇷"_s}},
        {u"uk"_s, {u"Українська"_s, u"🇺🇦"_s}},   {u"ur"_s, {u"اردو"_s, u"🇵🇰"_s}},
        {u"vi"_s, {u"Tiếng Việt"_s, u"🇻🇳"_s}},   {u"zh"_s, {u"中文"_s, u"🇨🇳"_s}},
    };
    return names.value(code, LanguageName{code, u"🌐"_s});
}

const QStringList &offeredLanguages()
{
    static const QStringList codes{u"en"_s, u"ar"_s, u"de"_s, u"fr"_s, u"hi"_s, u"it"_s, u"ja"_s,
                                   u"ko"_s, u"pt"_s, u"ru"_s, u"th"_s, u"tr"_s, u"vi"_s, u"zh"_s};
    return codes;
}

// Cuts off a region after either separator before comparing, so "ar_EG" and "he-IL" count as "ar"
// and "he". The comparison is case-sensitive.
bool isRightToLeft(const QString &code)
{
    static const QStringList rightToLeft{u"ar"_s, u"fa"_s, u"he"_s, u"ur"_s};
    return rightToLeft.contains(code.section(u'_', 0, 0).section(u'-', 0, 0));
}

} // namespace tolvane::locale
