/*
 * Turns the stored names and details of types into the words of the language in force. A type's
 * category picks a table, the lower-cased name is searched in it, and the key found goes to the
 * translations; a name without a row comes back unchanged. Names that users gave their own types
 * skip the lookup in the general entry points, which take a flag for it, while the functions for a
 * single category have no such flag.
 */
#include "locale/typenames.h"

#include "locale/typedetailtables.h"
#include "locale/typenametables.h"

#include <span>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

using typenames::NameKey;

// Only lower-casing is applied: "Health Check" with its space is not the seeded "healthcheck".
QString translateRecognised(const QString &name, std::span<const NameKey> table, const Translations &t)
{
    // Converted to UTF-8 once, before the loop, to compare with the tables' narrow strings.
    const std::string lower = name.toLower().toStdString();
    for (const NameKey &entry : table) {
        if (entry.name == lower)
            return t.translate(QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size())));
    }
    return name;
}

QString currencyName(const QString &name, const Translations &t)
{
    // "USD" is looked up as "currencyTypes.usd"; a currency without a text keeps its name as
    // stored.
    const QString key = u"currencyTypes."_s + name.toLower();
    const QString text = t.translate(key);
    return text == key ? name : text;
}

QString transactionCategoryName(const QString &name, const Translations &t)
{
    const std::string lower = name.toLower().toStdString();
    // Names with a row of their own come first; only the rest get a key derived from their
    // spelling.
    for (const NameKey &entry : typenames::kTransactionCategory) {
        if (entry.name == lower)
            return t.translate(QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size())));
    }
    QString suffix = name.toLower();
    // The " & " step has to come first: "Water & Power/Fuel" gives "water_power/fuel" and then
    // "water_power_fuel". Removing the "&" alone would leave two blanks and so
    // "water__power_fuel".
    suffix.replace(u" & "_s, u"_"_s).remove(u'&').replace(u' ', u'_').replace(u'/', u'_');
    const QString key = u"transactionCategories."_s + suffix;
    const QString text = t.translate(key);
    // Unlike currencyName, this also falls back to the name when the table's text is empty.
    return (text != key && !text.isEmpty()) ? text : name;
}

// Pairs a type's category word with its rows. The span does not own them, so it must point at an
// array that lives as long as the program.
struct Category {
    QString key;
    std::span<const NameKey> table;
};

const std::array<Category, 18> &categories()
{
    using namespace typenames;
    // "currency_type" and "transaction_category" are not listed because localizedTypeName hands
    // them to functions that derive keys. The number in the array type has to follow the rows.
    static const std::array<Category, 18> list{{
        {u"scope_type"_s, kScopeType},
        {u"flock_type"_s, kFlockType},
        {u"animal_type"_s, kAnimalType},
        {u"farm_type"_s, kFarmType},
        {u"feed_type"_s, kFeedType},
        {u"produce_type"_s, kProduceType},
        {u"medication_type"_s, kMedicationType},
        {u"activity_type"_s, kActivityType},
        {u"illness_type"_s, kIllnessType},
        {u"cleaning_type"_s, kCleaningType},
        {u"visitor_type"_s, kVisitorType},
        {u"item_type"_s, kItemType},
        {u"crop_category"_s, kCropCategory},
        {u"crop_type"_s, kCropType},
        {u"payment_method_type"_s, kPaymentMethodType},
        {u"account_type"_s, kAccountType},
        {u"mortality_cause_type"_s, kMortalityCauseType},
        {u"record_label"_s, kRecordLabel},
    }};
    return list;
}

const std::array<Category, 13> &detailCategories()
{
    namespace d = typedetails;
    // "animal_type" and "feed_type" are left out, as displayNameForTypeField deals with them
    // before it scans this list. The alias keeps these tables apart from those of the same name in
    // typenames.
    static const std::array<Category, 13> list{{
        {u"flock_type"_s, d::kFlockType},
        {u"produce_type"_s, d::kProduceType},
        {u"medication_type"_s, d::kMedicationType},
        {u"activity_type"_s, d::kActivityType},
        {u"illness_type"_s, d::kIllnessType},
        {u"cleaning_type"_s, d::kCleaningType},
        {u"item_type"_s, d::kItemType},
        {u"movement_status"_s, d::kMovementStatus},
        {u"payment_status"_s, d::kPaymentStatus},
        {u"mortality_cause_type"_s, d::kMortalityCause},
        {u"crop_category"_s, d::kCropCategory},
        {u"crop_type"_s, d::kCropType},
        {u"transaction_category"_s, d::kTransactionCategory},
    }};
    return list;
}

} // namespace

QString displayNameForTypeField(const std::optional<QString> &detail, const QString &typeType, bool isSystem,
                                const Translations &t)
{
    if (!detail)
        return QString();
    // A user's own detail is free text and stays as written. Produce types are the exception,
    // since their details are unit keys even on custom types: "weight_unit" still becomes a
    // readable text.
    if (!isSystem && typeType != u"produce_type"_s)
        return *detail;
    // The detail of an animal or feed type is looked up as the name of a flock type, not as a
    // flock type's detail.
    if (typeType == u"animal_type"_s || typeType == u"feed_type"_s)
        return localizedFlockTypeName(*detail, t);
    for (const Category &category : detailCategories()) {
        if (category.key == typeType)
            return translateRecognised(*detail, category.table, t);
    }
    return *detail;
}

QString localizedTypeName(const QString &typeName, const QString &typeType, bool isSystem, const Translations &t)
{
    // Comes before any lookup, so a user's type that happens to share a seeded name keeps the
    // user's spelling.
    if (!isSystem)
        return typeName;
    for (const Category &category : categories()) {
        if (category.key == typeType)
            return translateRecognised(typeName, category.table, t);
    }
    if (typeType == u"currency_type"_s)
        return currencyName(typeName, t);
    if (typeType == u"transaction_category"_s)
        return transactionCategoryName(typeName, t);
    return typeName;
}

QString localizedItemTypeName(const QString &name, const Translations &t)
{
    // Without a system flag, any name that matches a row is translated, whoever entered it; the
    // functions below work the same way.
    return translateRecognised(name, typenames::kItemType, t);
}

QString localizedActivityTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kActivityType, t);
}

QString localizedProduceTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kProduceType, t);
}

QString localizedFeedTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kFeedType, t);
}

QString localizedAnimalTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kAnimalType, t);
}

QString localizedVisitorTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kVisitorType, t);
}

QString localizedFlockTypeName(const QString &name, const Translations &t)
{
    return translateRecognised(name, typenames::kFlockType, t);
}

QString translateTypeName(const QString &name, const Translations &t)
{
    // For a name whose category is not known. The order decides when a word stands in several
    // tables: the first one to give a different text wins. Flock and item names are not tried.
    for (QString (*translator)(const QString &, const Translations &) :
         {&localizedAnimalTypeName, &localizedActivityTypeName, &localizedFeedTypeName, &localizedProduceTypeName,
          &localizedVisitorTypeName}) {
        QString translated = translator(name, t);
        // A changed text is the only sign of a match, so a translation equal to the name counts as
        // none and the search goes on.
        if (translated != name)
            return translated;
    }
    return name;
}

} // namespace tolvane::locale
