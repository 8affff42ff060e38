#pragma once

#include <QtCore/QString>

#include <chrono>

namespace tolvane::locale {

/// The signed offset of a label "UTC", "UTC+H", "UTC-HH:MM"; zero for anything that does not parse. The
/// character after "UTC" is taken as the sign whatever it is ("UTC 5" is +5 h).
std::chrono::minutes parseUtcOffset(const QString &label);

} // namespace tolvane::locale
