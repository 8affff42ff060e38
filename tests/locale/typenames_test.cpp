/*
 * Checks how the stored name or detail of a type turns into the text shown. Each test writes a
 * small English table and runs stored texts through the naming functions together with a category
 * and a flag for system types. A recognised system name becomes a key, which gives its translation
 * or, where the table has no text, generally the key itself; an unrecognised one stays as stored.
 * The tables lack some texts, so the cases can tell these outcomes apart.
 */
#include "locale/typenames.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::localizedTypeName;
using tolvane::locale::Translations;

namespace {

// Writes the JSON as en.json straight into the directory, where load finds it without an assets
// folder. The caller keeps ownership of the directory, which is removed when the caller's object
// goes.
std::shared_ptr<const Translations> table(QTemporaryDir &dir, const QByteArray &json)
{
    QFile f(dir.filePath(u"en.json"_s));
    f.open(QIODevice::WriteOnly);
    f.write(json);
    // Closed before load, so that the buffered bytes are on disk when the table is read.
    f.close();
    return Translations::load(u"en"_s, dir.path());
}

} // namespace

TEST(TypeNames, SeededNamesTranslateByCategoryAndCustomNamesStay)
{
    QTemporaryDir dir;
    // The raw string needs its own delimiter: "Eggs (chicken)" contains a parenthesis followed by
    // a quote, which would end a plain raw string early.
    const auto t = table(dir, R"json({
        "produceTypes": {"chicken_eggs": "Eggs (chicken)"},
        "activityTypes": {"health_check": "Health check"},
        "illnessTypes": {"e_coli": "E. coli infection"},
        "currencyTypes": {"usd": "US dollar"},
        "transactionCategories": {"sales_revenue": "Sales", "feed_hay": "Feed and hay", "a___b": "A or B"}
    })json");
    struct Case {
        QString name;
        QString category;
        bool isSystem;
        QString expected;
    };
    // Some keys cannot be worked out from the name: "Produce Sales" leads to "sales_revenue" and
    // "Tax Refunds" to "refund_tax". Others follow its spelling: "A / B" turns a space, a slash
    // and a space into three underscores, giving "a___b". Currencies differ in what a gap shows:
    // "USD" finds "usd", but "GHS" has no text and stays the stored code instead of becoming a
    // key.
    const Case cases[] = {
        {u"Chicken Eggs"_s, u"produce_type"_s, false, u"Chicken Eggs"_s},             // user-made: never translated
        {u"Chicken Eggs"_s, u"produce_type"_s, true, u"Eggs (chicken)"_s},
        {u"Duck Eggs"_s, u"produce_type"_s, true, u"produceTypes.duck_eggs"_s},      // key shown when the text is missing
        {u"Eggs"_s, u"produce_type"_s, true, u"produceTypes.eggs"_s},                // the farm's plain eggs, milk, meat
        {u"Milk"_s, u"produce_type"_s, true, u"produceTypes.milk"_s},
        {u"Health Check"_s, u"activity_type"_s, true, u"Health Check"_s},            // only lower-casing: not recognised
        {u"HealthCheck"_s, u"activity_type"_s, true, u"Health check"_s},
        {u"E. Coli"_s, u"illness_type"_s, true, u"E. coli infection"_s},
        {u"OldAge"_s, u"mortality_cause_type"_s, true, u"mortalityCauseTypes.old_age"_s},
        {u"Guinea Fowl"_s, u"animal_type"_s, true, u"animalTypes.guinea_fowl"_s},
        {u"Unknown Thing"_s, u"animal_type"_s, true, u"Unknown Thing"_s},
        {u"USD"_s, u"currency_type"_s, true, u"US dollar"_s},
        {u"GHS"_s, u"currency_type"_s, true, u"GHS"_s},                               // missing currency: stored code
        {u"Mobile Money"_s, u"account_type"_s, true, u"accountTypes.mobile_money"_s}, // the seeded account kinds
        {u"Savings"_s, u"account_type"_s, true, u"Savings"_s},
        {u"Produce Sales"_s, u"transaction_category"_s, true, u"Sales"_s},
        {u"Tax Refunds"_s, u"transaction_category"_s, true, u"transactionCategories.refund_tax"_s},
        {u"Feed & Hay"_s, u"transaction_category"_s, true, u"Feed and hay"_s},       // " & " becomes one "_"
        {u"A / B"_s, u"transaction_category"_s, true, u"A or B"_s},                   // spaces and "/" each become "_"
        {u"Rent&Lease"_s, u"transaction_category"_s, true, u"Rent&Lease"_s},          // no text for "rentlease": name
        {u"kg"_s, u"weight_unit"_s, true, u"kg"_s},                                   // category outside the list
        {u"Chicken Eggs"_s, u"Produce_Type"_s, true, u"Chicken Eggs"_s},              // categories compare exactly
    };
    for (const Case &c : cases)
        EXPECT_EQ(localizedTypeName(c.name, c.category, c.isSystem, *t), c.expected)
            << c.name.toStdString() << " / " << c.category.toStdString();
    // These two take neither category nor flag and treat the name as a system one. The table has
    // no feedTypes or flockTypes section, so the keys show.
    EXPECT_EQ(tolvane::locale::localizedFeedTypeName(u"Layer Feed"_s, *t), u"feedTypes.layer_feed"_s);
    EXPECT_EQ(tolvane::locale::localizedFlockTypeName(u"Bird"_s, *t), u"flockTypes.bird"_s);
}

TEST(TypeNames, DetailsOfSeededTypesTranslateByCategoryAndTypedDetailsStay)
{
    QTemporaryDir dir;
    const auto t = table(dir, R"json({
        "cleaningTypeDetails": {"both": "Structures and animals"},
        "paymentStatusDetails": {"partially_paid": "Partly paid"},
        "produceTypeDetails": {"weight_unit": "Weight", "count_unit": "Count"},
        "medicationTypeDetails": {"respiratory_digestive": "Respiratory and digestive"},
        "flockTypes": {"bird": "Birds"},
        "flockTypeDetails": {"poultry_birds": "Poultry"}
    })json");
    struct Case {
        // Empty when the type has no detail; the expected text is then an empty string, whatever
        // the flag says.
        std::optional<QString> detail;
        QString category;
        bool isSystem;
        QString expected;
    };
    // Details are matched exactly: "respiratory,digestive" is recognised, and the same words with
    // a blank after the comma stay as stored. The category picks the section: "Bird" on a feed or
    // animal type is looked up among the flockTypes names, while the detail of a flock type itself
    // comes from flockTypeDetails. "Partial Payment Received" leads to "partially_paid", which its
    // wording does not give. For produce types the flag does not matter: "count_unit" is
    // translated with the flag off, and "trays", which is not on the list, stays.
    const Case cases[] = {
        {u"Both"_s, u"cleaning_type"_s, false, u"Both"_s},                            // typed by a user: as typed
        {u"Both"_s, u"cleaning_type"_s, true, u"Structures and animals"_s},
        {u"Both"_s, u"illness_type"_s, true, u"Both"_s},                              // no entry of that category
        {u"Partial Payment Received"_s, u"payment_status"_s, true, u"Partly paid"_s},
        {u"USD"_s, u"currency_type"_s, true, u"USD"_s},
        {std::nullopt, u"cleaning_type"_s, true, QString()},
        {std::nullopt, u"produce_type"_s, false, QString()},
        {u"Bird"_s, u"feed_type"_s, true, u"Birds"_s},                                // the flock type it is for
        {u"Bird"_s, u"animal_type"_s, true, u"Birds"_s},
        {u"respiratory, digestive"_s, u"medication_type"_s, true, u"respiratory, digestive"_s},
        {u"respiratory,digestive"_s, u"medication_type"_s, true, u"Respiratory and digestive"_s},
        {u"Poultry Birds"_s, u"flock_type"_s, true, u"Poultry"_s},
        {u"weight_unit"_s, u"produce_type"_s, true, u"Weight"_s},
        // A produce type's unit kind is chosen from the app's own list, also for types users made.
        {u"count_unit"_s, u"produce_type"_s, false, u"Count"_s},
        {u"trays"_s, u"produce_type"_s, false, u"trays"_s},
        {u"volume_unit"_s, u"produce_type"_s, true, u"produceTypeDetails.volume_unit"_s}, // text missing: its key
        {u"both"_s, u"Cleaning_Type"_s, true, u"both"_s},                             // categories compare exactly
    };
    for (const Case &c : cases)
        EXPECT_EQ(tolvane::locale::displayNameForTypeField(c.detail, c.category, c.isSystem, *t), c.expected)
            << c.detail.value_or(u"(none)"_s).toStdString() << " / " << c.category.toStdString();
}
