#pragma once

// The farm's calendar: which day is today where the farm is, and where each day starts.

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tolvane::dashboard {

/// Today on the farm and the farm zone's offset at the job's "now". Days are day numbers (calendar days since
/// 2020-01-01); yesterday is today - 1, never 24 hours back.
struct FarmDay {
    qint64 offsetSeconds = 0;
    qint64 today = 0;

    /// The farm day at `now` for the farm's zone, in either stored form (see locale::farmZoneOffset).
    static FarmDay at(const QString &zone, const QDateTime &now);

    qint64 yesterday() const { return today - 1; }
    /// The instant (UTC) day `day` starts on the farm, taken at today's offset.
    QDateTime dayStart(qint64 day) const;
};

} // namespace tolvane::dashboard
