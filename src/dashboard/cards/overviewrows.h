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
/// days in the language's words, a percentage with one decimal and a status colour, money with its currency and
/// whether it is an estimate, the feed conversion (kilograms of feed per unit of the primary produce) and the feed
/// efficiency (units of produce per kilogram of feed) in named units; the other kinds show the value as it is.
enum class OverviewValueKind {
    None,
    Percentage,
    Date,
    Time,
    Weight,
    Volume,
    Temperature,
    Currency,
    Produce,
    FeedConversion,
    FeedEfficiency
};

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

/// The one percentage text and colour of the overview: one decimal and "%"; a rating (the default) green at 90
/// and above, orange at 60, yellow at 40, red below; a risk or a death rate ("riskScore", "allTimeDeathRate")
/// by the same band on 100 minus it; a share ("farmRevenueShare", "overallCapacity") without a colour.
ShownValue overviewPercentValue(double percent, const QString &dataKey);
/// The same for a percentage that arrives as text ("56.3%"); none for a text that is no percentage.
std::optional<ShownValue> overviewPercentText(const QString &text, const QString &dataKey);

/// The muted "Not available" of a row that no source of data feeds yet (the weather, the temperature, the
/// forecast): whatever value stands under its key is a fixed text, not a finding.
ShownValue overviewNotAvailable(const locale::Translations &t);
/// Whether `dataKey` is such a row.
bool isOverviewStandInKey(const QString &dataKey);

/// The label key a row shows with `value`: a revenue that is production at its price reads "Estimated value", the
/// farm's sales on a place "Farm sales"; every other row its own label.
QString overviewRowLabelKey(const OverviewRow &row, const nlohmann::json *value);

/// The band of a feed conversion `kgPerUnit` (kilograms of feed per kilogram, litre or piece of produce, as
/// `unitDetail` "weight_unit", "volume_unit" or another says): against 3 kg a kilogram, 1.2 kg a litre, 0.16 kg a
/// piece, green up to that, orange up to a quarter more, yellow up to half more, red beyond.
OverviewTone feedConversionTone(double kgPerUnit, const QString &unitDetail);

/// The translation key of a status word: the server's word ("Critical" -> "overview.status.critical") or the code
/// the farm's own figures give ("needsAttention" -> "overview.status.needsAttention"); none for other texts.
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
