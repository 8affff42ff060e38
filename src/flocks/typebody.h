#pragma once

// The one form in which the app sends a type it creates, prices converted to hundredths exactly once.

#include "database/rows/typerow.h"

#include <nlohmann/json.hpp>

namespace tolvane::flocks {

/// A price typed in currency units as stored: hundredths, rounded half away from zero on the decimal value
/// (2.675 gives 268), so binary fractions do not lose a cent.
qint64 priceInHundredths(double price);

/// The body that creates `draft` on the farm: "typeName", "typeType", "detail" and, when present,
/// "secondaryDetail" (a price of a produce or feed type in hundredths, other numbers as they are).
nlohmann::json customTypeBody(const db::TypeRow &draft);

} // namespace tolvane::flocks
