#include "devserver/activitycatalogue.h"

namespace tolvane::devserver::activitycatalogue {

const std::vector<ActivityTypeEntry> &entries()
{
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
    };
    return all;
}

qint64 typeIdOf(const std::vector<Type> &types, const std::string &category, const std::string &name)
{
    for (const Type &type : types)
        if (type.type_type() == category && type.type_name() == name)
            return type.type_id();
    return 0;
}

std::vector<Type> missingTypes(FarmStore &store, qint64 farmId, std::vector<Type> &types)
{
    std::vector<Type> added;
    for (const ActivityTypeEntry &entry : entries()) {
        if (typeIdOf(types, entry.category, entry.name) != 0)
            continue;
        Type row;
        row.set_type_id(store.nextId(farmId, "types"));
        row.set_type_name(entry.name);
        row.set_type_type(entry.category);
        if (entry.detail)
            row.set_detail(entry.detail);
        row.set_is_system(true);
        row.set_farm_id(farmId);
        types.push_back(row);
        added.push_back(std::move(row));
    }
    return added;
}

} // namespace tolvane::devserver::activitycatalogue
