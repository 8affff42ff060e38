#pragma once

#include "flocks/addanimalsformdata.h"

#include <nlohmann/json.hpp>

namespace tolvane::flocks {

/// A calendar day as the server reads a picked date: its local midnight, "2026-01-05T00:00:00.000", with no
/// zone letter.
QString localMidnightText(const QDate &day);

/// The create-flock request of a filled record on farm `farmId`, keys in the order the server documents.
/// "dateAtDayOld" is null with individual dates; "primaryProduceId" is there only when the wizard asked for a
/// produce and one with a stored id was chosen; a custom flock or animal type goes without a listed id.
nlohmann::ordered_json createFlockPayload(const AddAnimalsFormData &record, qint64 farmId);

} // namespace tolvane::flocks
