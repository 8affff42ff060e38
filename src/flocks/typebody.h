#pragma once

// The one form in which the app sends a type it creates, prices converted to hundredths exactly once.

#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace tolvane::farm { struct FarmDataLoadedState; }
namespace tolvane::flocks {

/// A price typed in currency units as stored: hundredths, rounded half away from zero on the decimal value
/// (2.675 gives 268), so binary fractions do not lose a cent.
qint64 priceInHundredths(double price);

/// A price in hundredths as every request carries it: whole hundredths as an integer; a price kept per another
/// unit than the one it was entered in (a cent per gallon is 0.2642 per litre) with its decimals.
nlohmann::json sentPrice(double cents);

/// The unit a price typed for `draft` is per: the farm's weight or volume unit for a produce counted in it, the
/// draft's detail otherwise (which converts nothing); the detail as well while no farm is loaded.
QString typedPriceUnit(const db::TypeRow &draft, const farm::FarmDataLoadedState *data);

/// The body that creates `draft` on the farm: "typeName", "typeType", "detail" and, when present,
/// "secondaryDetail": the price of a produce or feed type, typed in currency units per `shownUnit`, in
/// hundredths per the unit it is kept in (see locale::priceToStore); other numbers as they are.
nlohmann::json customTypeBody(const db::TypeRow &draft, const QString &shownUnit = {});

} // namespace tolvane::flocks
