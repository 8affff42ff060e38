#pragma once

// The rows of the overview quadrant's Statistics, Details and Info panels, without a display: which rows each
// scope kind shows (label key, data key, how the value is drawn, the feature that gates it), who may see a row,
// and the text and colour of every value.

#include "database/rows/tables.h"
#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// How a standard row's number is shown: weight, volume and temperature in the farm's units, an age (Time) held in
/// days in the language's words, a percentage with one decimal and a status colour; the other kinds show the value
/// as it is.
enum class OverviewValueKind { None, Percentage, Date, Time, Weight, Volume, Temperature, Currency, Produce };

/// The cell a row draws its value with.
enum class OverviewCell { Standard, Completion, Actions, SignedPercent, Weather, Trend };

struct OverviewRow {
    const char *labelKey;
    const char *dataKey;
    OverviewCell cell = OverviewCell::Standard;
    OverviewValueKind kind = OverviewValueKind::None;
    qint64 feature = 0;
};

enum class OverviewPanel { Statistics, Details, Info };

/// The rows of a panel for a scope kind ("Farm", ..., "Animal", exact), in order; none for any other kind
/// ("AllAssigned" among them).
const std::vector<OverviewRow> &overviewRows(OverviewPanel panel, const QString &scopeType);

/// The revenue figures' feature.
inline constexpr qint64 kRevenueFeature = 628;

enum class RowAccess { Hidden, LabelOnly, Shown };
/// A row: left out when it shows money (revenue, profitability, financial health, sustainability) to a member
/// without the finance right, its label alone without its feature, else shown.
RowAccess overviewRowAccess(const OverviewRow &row, bool hasFeature, bool financeRight);

/// The status colours: green #4CAF50, orange #FF9800, yellow #FFEB3B, red #F44336, grey #9E9E9E, blue #2196F3;
/// Normal is the theme's text colour.
enum class OverviewTone { Normal, Green, Orange, Yellow, Red, Grey, Blue };
/// The colour of a tone as "#rrggbb"; empty for Normal.
QString overviewToneColour(OverviewTone tone);

/// A value as a cell shows it; `faint` is the smaller grey "--" of a value not held.
struct ShownValue {
    QString text;
    OverviewTone colour = OverviewTone::Normal;
    bool faint = false;
    bool operator==(const ShownValue &) const = default;
};

/// What a standard cell shows for `value` (null: not held) under `dataKey`: units from the farm row and
/// types when given, percentages coloured (a risk the other way round), status words translated, type ids
/// named, a score of five as "4/5", a one-text list as that text.
ShownValue formatOverviewValue(const nlohmann::json *value, const QString &dataKey, OverviewValueKind kind,
                               const db::Farm *farm, std::span<const db::TypeRow> types,
                               const locale::Translations &t);

/// The translation key of a status word ("Critical" -> "overview.status.critical"); none for other texts.
std::optional<QString> overviewStatusWordKey(const QString &text);
/// The name of the type id `value` under a type-name key ("flockType", "animalType", ...); "Mixed" for a flock
/// type and "Unknown" otherwise when the id is not among the farm's types of that category.
QString overviewTypeName(const QString &dataKey, const nlohmann::json *value, std::span<const db::TypeRow> types,
                         const locale::Translations &t);
bool isOverviewTypeNameKey(const QString &dataKey);
/// "24.0°C" or "75.2°F": a temperature held in °C in the farm's unit.
QString formatOverviewTemperature(const db::Farm &farm, std::span<const db::TypeRow> types, double celsius);

/// The special cells.
ShownValue overviewCompletionValue(const nlohmann::json *value);
ShownValue overviewActionsValue(const nlohmann::json *value, const locale::Translations &t);
ShownValue overviewSignedPercentValue(const nlohmann::json *value);
/// A trend: "↗️ +12.0%" green above 0.05, "↘️ -0.1%" red below -0.05, "→ 0.0%" grey between, "--" grey.
ShownValue overviewTrendValue(const nlohmann::json *value);

/// The box of each of `rows` rows in `available` pixels: between 14 and 20 high, with (h - 14) / 4 above and
/// below the row. 0 for no rows.
int overviewRowBoxHeight(int available, int rows);

} // namespace tolvane::dashboard
