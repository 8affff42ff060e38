#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

namespace tolvane::engine {

/// Every wall-clock read goes through a Clock so that tests can pin "now".
class Clock {
public:
    virtual ~Clock() = default;
    /// The current instant (UTC).
    virtual QDateTime now() const = 0;
    qint64 nowMsecs() const { return now().toMSecsSinceEpoch(); }
    qint64 nowSecs() const { return now().toSecsSinceEpoch(); }
    /// Today's date in `zone` (the device zone by default).
    QDate today(const QTimeZone &zone = QTimeZone::systemTimeZone()) const { return now().toTimeZone(zone).date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

/// The process clock used where no other clock is given.
Clock &systemClock();

} // namespace tolvane::engine
