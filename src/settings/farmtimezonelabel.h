#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace tolvane::settings {

class SecureStorage;

/// The selected farm's time-zone label ("UTC", "UTC+05:30", ...) as the farm data store keeps it under
/// "farmTimezone"; "UTC" when absent or unreadable. `locale::parseUtcOffset` reads the label.
QCoro::Task<QString> readFarmTimezone(SecureStorage &secure);

} // namespace tolvane::settings
