#pragma once

// What the three list views of reports, visits and sales show for one entry of the dashboard's lists: the
// texts, icon names and colours of a row, worked out without a display so they can be tested as tables.
// Colours are 0xAARRGGBB.

#include "database/rows/structuretables.h"
#include "database/rows/typerow.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tolvane::locale { class Translations; }
namespace tolvane::reports {

// --- the visible-row window ----------------------------------------------------------------------------------

/// The rows of a long list that are built in full: [start, end). The others are empty 80 px boxes.
struct RowWindow {
    int start = 0;
    int end = 20;
    bool operator==(const RowWindow &) const = default;
};
inline constexpr int kRowSlotHeight = 80;
inline constexpr int kRowWindowMargin = 5;

/// The window for a scroll `offset` and `viewport` height, when it moved by more than the margin on either
/// bound; none while both bounds stay within the margin (a small scroll rebuilds nothing).
std::optional<RowWindow> movedRowWindow(const RowWindow &current, double offset, double viewport);

// --- data reports --------------------------------------------------------------------------------------------

/// What a report row is drawn with besides the row itself: the loaded farm (units, currency) and its types.
struct ReportRowContext {
    std::optional<db::Farm> farm{};
    std::span<const db::TypeRow> types{};
    /// The farm's currency code ("USD" when it has none), which report amounts are in.
    QString currency = QStringLiteral("USD");
    /// The day "today" is counted from, and the moment hours left are counted from.
    QDate today{};
    QDateTime now{};
};

/// The icon name and colour of a report kind by the words its name contains ("Feed Report" -> restaurant, green).
QString reportTypeIcon(const QString &typeText);
quint32 reportTypeColor(const QString &typeText);

/// The name of a report row: the farm's type with the row's type id, translated; else the kind the report's data
/// names ("dataReports.kinds.<kind>", or the kind as written); else "dataReports.unknownReport" (never the name
/// of another type).
QString reportDisplayName(const nlohmann::json &row, const ReportRowContext &context, const locale::Translations &t);
/// The untranslated kind of a report row that its icon and colour go by.
QString reportKindText(const nlohmann::json &row, const ReportRowContext &context);

/// "Today 09:05", "Yesterday", "3 days ago 14:00" or "Mar 02 08:00" for a report day and its seconds of day,
/// counted in calendar days from `today`. A day after today reads as its date.
QString reportRelativeDateLabel(const QDate &date, std::optional<qint64> secondsOfDay, const QDate &today,
                                const locale::Translations &t);

/// The one-line summary of what a report says ("12.0 kg Feed • 10.0 L Water • Scope: Coop 1"); none when the
/// row has nothing to summarise or the farm is not loaded.
std::optional<QString> reportDetailsLine(const nlohmann::json &row, const ReportRowContext &context,
                                         const locale::Translations &t);

/// Whether the row's report is being deleted.
bool isPendingDeletion(const nlohmann::json &row);
/// The whole hours left until a pending deletion's deadline at `now` (never below 0), read from the row's
/// deadline when it has one so the count goes down while the list is open, else its hours as computed.
std::optional<qint64> hoursRemaining(const nlohmann::json &row, const QDateTime &now);

// --- farm visits ---------------------------------------------------------------------------------------------

/// One visit as the farm visits view shows it.
struct FarmVisitItem {
    qint64 id = 0;
    QString visitorName;
    QString visitorType;
    QString purpose;
    QDateTime visitDate;
    std::optional<qint64> durationMinutes;
    /// The moment the visitor arrived (seconds since 1970); none when it is not known.
    std::optional<qint64> arrivalTime;
    std::optional<QString> notes;
    QString status;

    /// The item of a computed visit map at `position` (ids count from 1); none without an integer "visitId".
    static std::optional<FarmVisitItem> fromMap(const nlohmann::json &map, int position);
};

/// "45m", "2h", "1h 30m"; "farmVisit.info.noDuration" without one.
QString visitDurationLabel(std::optional<qint64> minutes, const locale::Translations &t);
/// The translation of "farmVisit.visitorType.<type in lower case>", or the type as it is without one.
QString visitorTypeLabel(const QString &type, const locale::Translations &t);
QString visitorTypeIcon(const QString &type);
quint32 visitorTypeColor(const QString &type);
/// The colour of a visit status chip by the status in lower case.
quint32 visitStatusColor(const QString &status);

// --- produce sales -------------------------------------------------------------------------------------------

/// One sale row of the produce sales lists, every part already in its shown form; an absent part is empty.
struct ProduceSaleRow {
    qint64 saleId = 0;
    QString productName;
    /// "14:05" when the sale time reads as a date-time.
    QString timeText;
    QString statusIcon;
    quint32 statusColor = 0;
    QString quantityText;
    /// "KES 100.00", and " (40.00)" when less than the total was paid.
    QString totalText;
    QString paidText;
    /// The buyer's name, or the seller's when there is no buyer.
    QString personText;
    bool personIsBuyer = true;
    /// The report to delete to reverse the sale; set only while the sale may be reversed.
    std::optional<qint64> reversalReportId;

    bool reversible() const { return reversalReportId.has_value(); }
};

/// The row of a computed sale map; the product name is the farm's "produce_type" of the sale's type, translated,
/// or "common.unknown".
ProduceSaleRow produceSaleRow(const nlohmann::json &sale, std::span<const db::TypeRow> types,
                              const locale::Translations &t);

} // namespace tolvane::reports
