#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::locale {

/// The selected farm's time-zone label ("UTC", "UTC+05:30", ...) as the farm data store keeps it under
/// "farmTimezone"; "UTC" when absent or unreadable.
QCoro::Task<QString> readFarmTimezone(settings::SecureStorage &secure);

/// The signed offset of a label "UTC", "UTC+H", "UTC-HH:MM"; zero for anything that does not parse. The
/// character after "UTC" is taken as the sign whatever it is ("UTC 5" is +5 h).
std::chrono::minutes parseUtcOffset(const QString &label);

} // namespace tolvane::locale
