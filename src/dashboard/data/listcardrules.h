#pragma once

// What the list cards of the dashboards share as data: the value of a card's key for the farm shown, relative
// day labels by the calendar, clock texts, amounts that may come as numbers or texts, and the farm's own
// currency and type names. Colours are 0xAARRGGBB so the rules test without a display.

#include "dashboard/data/dashboarddatastate.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

// The signal colours the list cards draw states, priorities and categories in.
inline constexpr quint32 ListRed = 0xFFF44336;
inline constexpr quint32 ListDarkRed = 0xFFB71C1C;
inline constexpr quint32 ListOrange = 0xFFFF9800;
inline constexpr quint32 ListAmber = 0xFFFFC107;
inline constexpr quint32 ListGreen = 0xFF4CAF50;
inline constexpr quint32 ListBlue = 0xFF2196F3;
inline constexpr quint32 ListPurple = 0xFF9C27B0;
inline constexpr quint32 ListTeal = 0xFF009688;
inline constexpr quint32 ListBrown = 0xFF795548;
inline constexpr quint32 ListIndigo = 0xFF3F51B5;
inline constexpr quint32 ListGrey = 0xFF9E9E9E;
/// The theme's text colour, for values that carry no signal.
inline constexpr quint32 ListText = 0xFFFFFFFF;

/// A colour with its alpha scaled to `opacity` (0..1): the tints behind icons and badges.
quint32 withOpacity(quint32 argb, double opacity);

/// The value stored under `key` when it was computed for `farmId` (and, given `asked`, for those inputs);
/// nullptr otherwise, so a card never draws another farm's rows.
const nlohmann::json *cardValue(const DashboardDataState &state, const QString &key, std::optional<qint64> farmId,
                                const RequestInputs *asked = nullptr);

/// The selected farm of a loaded farm data state; none while it is not loaded or has no farm.
std::optional<qint64> loadedFarmId(const farm::FarmDataState &state);

/// Calendar days from `date` back from `today`: 0 the same day, 1 the day before, negative for days ahead.
/// Counted in calendar days, so an evening yesterday seen in the morning is yesterday, not today.
qint64 daysBefore(const QDate &date, const QDate &today);

/// The texts of a relative day label.
struct RelativeDayTexts {
    QString today;
    QString yesterday;
    /// 2 to 7 days ago.
    std::function<QString(qint64 days)> daysAgo;
    /// The language older days and days ahead are written in; English when none.
    const locale::Translations *translations = nullptr;
};
/// Today, yesterday, 2 to 7 days ago; older days and days ahead by their day ("Mar 5").
QString relativeDayLabel(const QDate &date, const QDate &today, const RelativeDayTexts &texts);

/// "09:05" for seconds since midnight; empty outside one day.
QString clockText(qint64 secondsOfDay);

/// An ISO-8601 date or date-time text as a moment (local time when it has no zone); none when it is none.
std::optional<QDateTime> isoMoment(const nlohmann::json &map, const char *key);

/// `map[key]` as an amount: a finite number as it is, a text as a decimal number (a text that does not parse
/// counts as 0); none when absent or null.
std::optional<double> amountOf(const nlohmann::json &map, const char *key);

/// The farm's type row with this id among the loaded types; nullptr when there is none.
const db::TypeRow *farmTypeRow(const farm::FarmDataFields &farm, qint64 typeId);
/// The display name of the farm's type `typeId`; none when the farm has no such type.
std::optional<QString> farmTypeName(const farm::FarmDataFields &farm, std::optional<qint64> typeId,
                                    const locale::Translations &translations);

/// The currency symbol of the farm's default account ("$" without accounts): amounts the cards show without a
/// currency of their own are the farm's.
QString farmCurrencySymbol(const farm::FarmDataFields &farm);

/// One group of a summary line: its count and its text ("2 in progress (47%)" is {2, "in progress (47%)"}).
struct SummaryGroup {
    qint64 count = 0;
    QString text;
};
/// "3 sales, 1 paid, 2 partial": the count and its noun (singular for 1), then each group whose count is above
/// 0, in the given order, each after the language's `separator` (`locale::listSeparator`).
QString countedSummary(qint64 count, const QString &singular, const QString &plural,
                       std::initializer_list<SummaryGroup> groups, const QString &separator = QStringLiteral(", "));

/// The text of the key `stem` + "." + `name` ("activityTypes" and "feeding"); `fallback` when that key has no
/// text, or when `name` is no key segment at all (a sample row's "--" is never looked up).
QString textOrDefault(const locale::Translations &translations, const QString &stem, const QString &name,
                      const QString &fallback);

/// `value` with exactly two decimals ("120.00").
QString twoDecimals(double value);

} // namespace tolvane::dashboard
