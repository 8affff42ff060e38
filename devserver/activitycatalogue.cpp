/*
 * Holds the fixed list of types a farm needs for its activities and works out which of them a
 * given farm lacks. The lookup by category and name decides what is missing, and each missing
 * entry becomes a row added both to the caller's list and to the result. Nothing is written to the
 * store here, so the caller must save the returned rows.
 */
#include "devserver/activitycatalogue.h"

namespace tolvane::devserver::activitycatalogue {

const std::vector<ActivityTypeEntry> &entries()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<ActivityTypeEntry> all{
        {"activity_type", "Feeding"},
        {"activity_type", "Cleaning"},
        {"activity_type", "HealthCheck"},
        {"activity_type", "Medication"},
        {"activity_type", "ProductionCollection"},
        {"activity_type", "Visitation"},
        {"activity_type", "Transfer"},
        {"activity_type", "Miscellaneous"},
        {"priority_type", "Low"},
        {"priority_type", "Normal"},
        {"priority_type", "High"},
        {"priority_type", "Urgent"},
        {"visitor_type", "Veterinarian"},
        {"visitor_type", "Inspector"},
        {"visitor_type", "Supplier"},
        {"visitor_type", "Buyer"},
        {"visitor_type", "Consultant"},
        // What the feeding, cleaning, health-check, medication and production schedules choose from.
        {"feed_type", "Broiler Starter"},
        {"feed_type", "Dairy Meal"},
        {"cleaning_type", "Full clean", "both"},
        {"cleaning_type", "Litter change", "structures"},
        {"cleaning_type", "Dipping", "animals"},
        {"health_check", "Weight check", "Weigh a sample of ten"},
        {"health_check", "Feather and skin check"},
        {"health_check", "Lameness check", "Watch each animal walk"},
        {"medication_type", "Amoxicillin", "bacterial"},
        {"medication_type", "Newcastle vaccine", "viral"},
        {"medication_type", "Dewormer", "parasitic"},
        // What is kept in stock and why it moves.
        {"item_type", "Feed", "consumable"},
        {"item_type", "Medicine", "healthcare"},
        {"item_type", "Equipment", "tool"},
        {"item_type", "Product", "output"},
        {"movement_reason", "Restock", "Bring stock to where it is used"},
        {"movement_reason", "Sale", "Goes to a buyer"},
        {"movement_reason", "Treatment", "Medicine for a sick flock"},
    };
    return all;
}

qint64 typeIdOf(const std::vector<Type> &types, const std::string &category, const std::string &name)
{
    // The first match wins and the comparison is exact, including case. Since 0 means "not found",
    // a row whose id is 0 would count as missing.
    for (const Type &type : types)
        if (type.type_type() == category && type.type_name() == name)
            return type.type_id();
    return 0;
}

std::vector<Type> missingTypes(FarmStore &store, qint64 farmId, std::vector<Type> &types)
{
    std::vector<Type> added;
    for (const ActivityTypeEntry &entry : entries()) {
        // The search covers the rows added earlier in this loop too, so a second call with the
        // same list adds nothing.
        if (typeIdOf(types, entry.category, entry.name) != 0)
            continue;
        Type row;
        row.set_type_id(store.nextId(farmId, "types"));
        row.set_type_name(entry.name);
        row.set_type_type(entry.category);
        // Entries without a detail hold a null pointer, which must not reach a string setter;
        // their field stays unset.
        if (entry.detail)
            row.set_detail(entry.detail);
        row.set_is_system(true);
        row.set_farm_id(farmId);
        // Copied here first, because the next line moves the row away.
        types.push_back(row);
        added.push_back(std::move(row));
    }
    return added;
}

} // namespace tolvane::devserver::activitycatalogue
