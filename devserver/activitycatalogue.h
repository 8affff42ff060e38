#pragma once

// The types the farm's activities name: the eight activity types, the four priorities and the kinds their
// pages choose from. A farm gets the ones it lacks, by category and name, when it first schedules an activity or
// when the demo schedules are seeded.

#include "devserver/farmstore.h"
#include "devserver/proto/type.pb.h"

#include <string>
#include <vector>

namespace tolvane::devserver::activitycatalogue {

struct ActivityTypeEntry {
    const char *category;
    const char *name;
    const char *detail = nullptr;
};

/// Every entry a farm that schedules activities has, in the order they are added.
const std::vector<ActivityTypeEntry> &entries();

/// Adds the entries the farm lacks (same category and name) as system types with new ids, and returns the rows
/// added; the caller writes them (through a reply or the store). `types` is the farm's list and gets them too.
std::vector<Type> missingTypes(FarmStore &store, qint64 farmId, std::vector<Type> &types);

/// The id of the farm's type of `category` named `name`; 0 when none is.
qint64 typeIdOf(const std::vector<Type> &types, const std::string &category, const std::string &name);

} // namespace tolvane::devserver::activitycatalogue
