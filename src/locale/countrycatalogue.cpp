/*
 * Holds a fixed table of countries with their dial codes and turns it, on first use, into a shared
 * list of Country values. The flags are not stored but computed from the two-letter codes by
 * flagEmoji while the list is built. defaultCountry searches that same list, so its result equals
 * one of the entries.
 */
#include "locale/countrycatalogue.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

// Plain pointers to UTF-16 literals let the table be constexpr; the QStrings are made once, in
// countryCatalogue.
struct Entry {
    const char16_t *name;
    const char16_t *isoCode;
    const char16_t *dialCode;
};

// Canada and the United States share +1.
constexpr Entry Entries[] = {
    {u"Afghanistan", u"AF", u"+93"},    {u"Albania", u"AL", u"+355"},
    {u"Algeria", u"DZ", u"+213"},       {u"Andorra", u"AD", u"+376"},
    {u"Angola", u"AO", u"+244"},        {u"Argentina", u"AR", u"+54"},
    {u"Australia", u"AU", u"+61"},      {u"Austria", u"AT", u"+43"},
    {u"Belgium", u"BE", u"+32"},        {u"Brazil", u"BR", u"+55"},
    {u"Canada", u"CA", u"+1"},          {u"China", u"CN", u"+86"},
    {u"Colombia", u"CO", u"+57"},       {u"Denmark", u"DK", u"+45"},
    {u"Ecuador", u"EC", u"+593"},       {u"Egypt", u"EG", u"+20"},
    {u"Estonia", u"EE", u"+372"},       {u"Finland", u"FI", u"+358"},
    {u"France", u"FR", u"+33"},         {u"Germany", u"DE", u"+49"},
    {u"Greece", u"GR", u"+30"},         {u"Hungary", u"HU", u"+36"},
    {u"Iceland", u"IS", u"+354"},       {u"India", u"IN", u"+91"},
    {u"Indonesia", u"ID", u"+62"},      {u"Iran", u"IR", u"+98"},
    {u"Iraq", u"IQ", u"+964"},          {u"Ireland", u"IE", u"+353"},
    {u"Israel", u"IL", u"+972"},        {u"Italy", u"IT", u"+39"},
    {u"Japan", u"JP", u"+81"},          {u"Kenya", u"KE", u"+254"},
    {u"Korea, South", u"KR", u"+82"},   {u"Latvia", u"LV", u"+371"},
    {u"Lebanon", u"LB", u"+961"},       {u"Lithuania", u"LT", u"+370"},
    {u"Luxembourg", u"LU", u"+352"},    {u"Malaysia", u"MY", u"+60"},
    {u"Mexico", u"MX", u"+52"},         {u"Netherlands", u"NL", u"+31"},
    {u"New Zealand", u"NZ", u"+64"},    {u"Nigeria", u"NG", u"+234"},
    {u"Norway", u"NO", u"+47"},         {u"Pakistan", u"PK", u"+92"},
    {u"Panama", u"PA", u"+507"},        {u"Peru", u"PE", u"+51"},
    {u"Philippines", u"PH", u"+63"},    {u"Poland", u"PL", u"+48"},
    {u"Portugal", u"PT", u"+351"},      {u"Qatar", u"QA", u"+974"},
    {u"Romania", u"RO", u"+40"},        {u"Russia", u"RU", u"+7"},
    {u"Saudi Arabia", u"SA", u"+966"},  {u"Singapore", u"SG", u"+65"},
    {u"South Africa", u"ZA", u"+27"},   {u"Spain", u"ES", u"+34"},
    {u"Sudan", u"SD", u"+249"},         {u"Sweden", u"SE", u"+46"},
    {u"Switzerland", u"CH", u"+41"},    {u"Syria", u"SY", u"+963"},
    {u"Taiwan", u"TW", u"+886"},        {u"Tanzania", u"TZ", u"+255"},
    {u"Thailand", u"TH", u"+66"},       {u"Tunisia", u"TN", u"+216"},
    {u"Turkey", u"TR", u"+90"},         {u"Uganda", u"UG", u"+256"},
    {u"Ukraine", u"UA", u"+380"},       {u"United Arab Emirates", u"AE", u"+971"},
    {u"United Kingdom", u"GB", u"+44"}, {u"United States", u"US", u"+1"},
    {u"Uruguay", u"UY", u"+598"},       {u"Uzbekistan", u"UZ", u"+998"},
    {u"Venezuela", u"VE", u"+58"},      {u"Vietnam", u"VN", u"+84"},
    {u"Yemen", u"YE", u"+967"},         {u"Zambia", u"ZM", u"+260"},
    {u"Zimbabwe", u"ZW", u"+263"},
};

} // namespace

// Maps each letter to its regional indicator symbol, and a font that knows the pair draws it as
// one flag. Only the form is checked, not whether such a country exists. Small letters work as
// well: "us" and "US" give the same flag.
QString flagEmoji(const QString &isoCode)
{
    if (isoCode.size() != 2)
        return {};
    QString flag;
    for (const QChar letter : isoCode) {
        const char16_t upper = letter.toUpper().unicode();
        if (upper < u'A' || upper > u'Z')
            return {};
        // The symbols follow the alphabet from U+1F1E6 for A. For "US", U is 20 letters on and
        // gives U+1F1FA, S is 18 on and gives U+1F1F8. They lie beyond 16 bits, so each takes two
        // QChars in the result.
        const char32_t indicator = U'\U0001F1E6' + (upper - u'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

// The list is built in the first call and lives until the program ends, so callers may keep the
// reference. It keeps the table's order, which makes the table itself responsible for the sorting.
const std::vector<Country> &countryCatalogue()
{
    static const std::vector<Country> catalogue = [] {
        std::vector<Country> countries;
        countries.reserve(std::size(Entries));
        for (const Entry &e : Entries) {
            const QString iso = QString::fromUtf16(e.isoCode);
            countries.push_back({QString::fromUtf16(e.name), iso, flagEmoji(iso), QString::fromUtf16(e.dialCode)});
        }
        return countries;
    }();
    return catalogue;
}

// Searches by ISO code because the dial code would not do: "+1" meets Canada first. The result is
// a copy, and it is empty only if the table has no "US" entry.
std::optional<Country> defaultCountry()
{
    for (const Country &c : countryCatalogue()) {
        if (c.isoCode == u"US"_s)
            return c;
    }
    return std::nullopt;
}

} // namespace tolvane::locale
