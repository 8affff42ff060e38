#pragma once

// Catalogue prices: a type's price lives in its secondary detail in hundredths of the currency unit. The text a
// user types is turned into those hundredths exactly, on its decimal digits, never through a binary fraction.

#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <vector>

namespace tolvane::flocks {

/// The largest price a type takes: 1,000,000,000.00.
inline constexpr qint64 MaxPriceCents = 100'000'000'000;

/// What a typed price reads as.
struct PriceReading {
    enum class Kind {
        Empty,    ///< nothing typed: no price
        Cents,    ///< `cents` holds the price
        NotANumber,
        Negative,
        TooLarge, ///< above MaxPriceCents
    };
    Kind kind = Kind::Empty;
    qint64 cents = 0;
    bool operator==(const PriceReading &) const = default;
};

/// Reads a price typed as decimal digits with an optional point ("2.5", "0.125", ".5"), blanks around it
/// allowed, rounded half away from zero to whole hundredths on the digits themselves (2.675 gives 268).
PriceReading readPrice(const QString &text);

/// The hundredths of `text` (see readPrice), none for anything but a price.
std::optional<qint64> priceToCents(const QString &text);

/// The stored hundredths as the price's text with two decimals ("2.50"); rounds a stored fraction of a cent.
QString formatCents(double cents);

/// Whether the type has a price above 0.
bool hasPrice(const db::TypeRow &type);

/// Whether the type's lower-cased name or detail contains `lowerSearch` (an empty search keeps every type).
bool matchesTypeSearch(const db::TypeRow &type, const QString &lowerSearch);

/// The types of `category` as the prices screen lists them: priced ones first, each group by name (as stored,
/// case-sensitive), narrowed by `lowerSearch`.
std::vector<db::TypeRow> priceListTypes(std::span<const db::TypeRow> types, const QString &category,
                                        const QString &lowerSearch);

/// The body of a price change: the type as it is, with `cents` as its new price.
nlohmann::json priceChange(const db::TypeRow &type, double cents);

} // namespace tolvane::flocks
