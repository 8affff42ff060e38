#include "devserver/typecatalogue.h"

namespace tolvane::devserver {

const std::vector<CatalogueType> &baseTypeCatalogue()
{
    // The first 29 entries are in the order the demo farm always had them, so their ids do not move.
    static const std::vector<CatalogueType> catalogue{
        {"scope_type", "Farm"},
        {"scope_type", "Building"},
        {"scope_type", "Section"},
        {"scope_type", "Coop"},
        {"scope_type", "Flock"},
        {"scope_type", "Animal"},
        {"flock_type", "Bird"},
        {"animal_type", "Chicken", "Bird"},
        {"produce_type", "Eggs", "count_unit"},
        {"flock_type", "Pig"},
        {"animal_type", "Domestic Pig", "Pig"},
        {"produce_type", "Meat", "weight_unit"},
        {"flock_type", "Cow"},
        {"animal_type", "Dairy Cow", "Cow"},
        {"produce_type", "Milk", "volume_unit"},
        {"flock_type", "Goat"},
        {"animal_type", "Dairy Goat", "Goat"},
        {"currency_type", "USD"},
        {"currency_type", "EUR"},
        {"payment_method_type", "Cash"},
        {"payment_method_type", "Bank Transfer"},
        // Main transaction categories carry their own name as their group and their record type.
        {"transaction_category", "Feed", "Feed", 0},
        {"transaction_category", "Veterinary", "Veterinary", 0},
        {"transaction_category", "Labour", "Labour", 0},
        {"transaction_category", "Sales", "Sales", 1},
        {"feed_type", "Layer Mash"},
        {"mortality_cause_type", "Disease"},
        {"activity_type", "Feeding"},
        {"item_type", "Vaccine"},
        // A farm's unit settings name rows of these categories; the detail is the symbol shown.
        {"weight_unit", "Kilogram", "kg"},
        {"weight_unit", "Pound", "lb"},
        {"volume_unit", "Litre", "L"},
        {"volume_unit", "Gallon", "gal"},
        {"temperature_unit", "Celsius", "°C"},
        {"temperature_unit", "Fahrenheit", "°F"},
        {"area_unit", "Hectare", "ha"},
        {"area_unit", "Acre", "ac"},
        {"length_unit", "Metre", "m"},
        {"length_unit", "Foot", "ft"},
        // The kinds of finance account a farm keeps.
        {"account_type", "Cash"},
        {"account_type", "Bank"},
        {"account_type", "Mobile Money"},
        // The shilling of the demo farms' home market, beside the two currencies their accounts hold.
        {"currency_type", "KES"},
        // Subcategories name their main category's group; "Produce Sales" is refined by a produce type.
        {"transaction_category", "Layer Feed", "Feed", 0},
        {"transaction_category", "Broiler Feed", "Feed", 0},
        {"transaction_category", "Feed Supplements", "Feed", 0},
        {"transaction_category", "Vaccines", "Veterinary", 0},
        {"transaction_category", "Vet Visits", "Veterinary", 0},
        {"transaction_category", "Casual Labour", "Labour", 0},
        {"transaction_category", "Salaries", "Labour", 0},
        {"transaction_category", "Egg Sales", "Sales", 1},
        {"transaction_category", "Milk Sales", "Sales", 1},
        {"transaction_category", "Produce Sales", "produce_type", 1},
        {"transaction_category", "Equipment Rent", nullptr, 0},
        {"transaction_category", "Grants", nullptr, 1},
        {"payment_method_type", "Mobile Money"},
        {"payment_method_type", "Card"},
        // The farm's transaction labels, by which a label chosen on a device is sent.
        {"record_label", "Business"},
        {"record_label", "Personal"},
        {"record_label", "Feed"},
        {"record_label", "Equipment"},
        {"record_label", "Utilities"},
        {"record_label", "Medical"},
        {"record_label", "Transport"},
        {"record_label", "Supplies"},
        {"record_label", "Diesel"},
        // What the data reports name: cleaning kinds, illnesses, medications (dosed in the detail's unit) and
        // further causes of death.
        {"cleaning_type", "Structures Only"},
        {"cleaning_type", "Animals Only"},
        {"cleaning_type", "Both Animals and Structures"},
        {"illness_type", "Newcastle Disease"},
        {"illness_type", "Coccidiosis"},
        {"illness_type", "Respiratory Infection"},
        {"illness_type", "Heat Stress"},
        {"medication_type", "Newcastle Vaccine", "mL"},
        {"medication_type", "Ampicillin", "mL"},
        {"medication_type", "Electrolytes", "mL"},
        {"mortality_cause_type", "Predation"},
        {"mortality_cause_type", "Accident"},
        {"mortality_cause_type", "Unknown"},
        // The other flock types, and the animal, crop and tree types of each: an animal type's detail is its
        // flock type's name, exactly.
        {"flock_type", "Sheep"},
        {"flock_type", "Fish"},
        {"flock_type", "Rabbit"},
        {"flock_type", "Bee", "Honey bee colonies"},
        {"flock_type", "Crop", "Field and garden crops"},
        {"flock_type", "Tree", "Orchards and plantations"},
        {"animal_type", "Duck", "Bird"},
        {"animal_type", "Turkey", "Bird"},
        {"animal_type", "Quail", "Bird"},
        {"animal_type", "Wild Boar", "Pig"},
        {"animal_type", "Beef Cow", "Cow"},
        {"animal_type", "Meat Goat", "Goat"},
        {"animal_type", "Wool Sheep", "Sheep"},
        {"animal_type", "Tilapia", "Fish"},
        {"animal_type", "Catfish", "Fish"},
        {"animal_type", "New Zealand White", "Rabbit"},
        {"animal_type", "Honey Bee", "Bee"},
        {"animal_type", "Corn", "Crop"},
        {"animal_type", "Wheat", "Crop"},
        {"animal_type", "Apple Tree", "Tree"},
        {"animal_type", "Mango Tree", "Tree"},
        // Produce with its unit kind and a default market price in hundredths per unit.
        {"produce_type", "Chicken Eggs", "count_unit", 15},
        {"produce_type", "Duck Eggs", "count_unit", 25},
        {"produce_type", "Cow Milk", "volume_unit", 60},
        {"produce_type", "Goat Milk", "volume_unit", 90},
        {"produce_type", "Pork", "weight_unit", 450},
        {"produce_type", "Beef", "weight_unit", 520},
        {"produce_type", "Honey", "weight_unit", 800},
        {"produce_type", "Wool", "weight_unit", 300},
        {"produce_type", "Feathers", "weight_unit", 120},
        {"produce_type", "Manure", "weight_unit", 5},
        // Feed for a flock type, priced per kg in hundredths (a 50 kg sack of layer feed is 30.00); medication
        // dosed in mL.
        {"feed_type", "Layer Feed", "Bird", 60},
        {"feed_type", "Broiler Finisher", "Bird", 65},
        {"feed_type", "Pig Grower", "Pig", 50},
        {"feed_type", "Dairy Cow Feed", "Cow", 45},
        {"medication_type", "Oxytetracycline", "mL", 1200},
        // The payment states of a produce sale.
        {"payment_status", "fully_paid"},
        {"payment_status", "partially_paid"},
        {"payment_status", "unpaid"},
        {"payment_status", "free"},
        // The running costs a farm books beside feed, labour and the vet: the system's own categories, so every
        // language names them.
        {"transaction_category", "Electricity", nullptr, 0},
        {"transaction_category", "Water", nullptr, 0},
        {"transaction_category", "Fuel", nullptr, 0},
        {"transaction_category", "Repairs", nullptr, 0},
        {"transaction_category", "Packaging", nullptr, 0},
        {"transaction_category", "Insurance", nullptr, 0},
        {"transaction_category", "Market Fees", nullptr, 0},
    };
    return catalogue;
}

void fillBaseType(Type &row, const CatalogueType &entry, qint64 typeId)
{
    row.set_type_id(typeId);
    row.set_type_name(entry.name);
    row.set_type_type(entry.category);
    if (entry.detail)
        row.set_detail(entry.detail);
    if (entry.secondaryDetail)
        row.set_secondary_detail(*entry.secondaryDetail);
    row.set_is_system(true);
}

std::optional<qint64> baseTypeId(const std::string &category, const std::string &name)
{
    const std::vector<CatalogueType> &catalogue = baseTypeCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (category == catalogue[i].category && name == catalogue[i].name)
            return qint64(i) + 1;
    }
    return std::nullopt;
}

void setBaseUnits(Farm &farm)
{
    const auto unit = [](const char *category, const char *name) { return baseTypeId(category, name).value_or(0); };
    farm.set_weight_unit(unit("weight_unit", "Kilogram"));
    farm.set_volume_unit(unit("volume_unit", "Litre"));
    farm.set_temperature_unit(unit("temperature_unit", "Celsius"));
    farm.set_area_unit(unit("area_unit", "Hectare"));
    farm.set_length_unit(unit("length_unit", "Metre"));
}

} // namespace tolvane::devserver
