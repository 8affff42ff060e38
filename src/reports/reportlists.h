#pragma once

// What the list views of reports and visits show for one entry of the dashboard's lists besides what the
// dashboard's cards show alike (dashboard/cards): the texts, icon names and colours of a row, worked out without
// a display so they can be tested as tables. Colours are 0xAARRGGBB.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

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

/// The icon name and colour of a report kind by the words its name contains ("Feed Report" -> restaurant, green).
QString reportTypeIcon(const QString &typeText);
quint32 reportTypeColor(const QString &typeText);

/// "Today 09:05", "Yesterday", "3 days ago 14:00" or "Mar 02 08:00" for a report day and its seconds of day,
/// counted in calendar days from `today`. A day after today reads as its date.
QString reportRelativeDateLabel(const QDate &date, std::optional<qint64> secondsOfDay, const QDate &today,
                                const locale::Translations &t);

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

QString visitorTypeIcon(const QString &type);
quint32 visitorTypeColor(const QString &type);

} // namespace tolvane::reports
