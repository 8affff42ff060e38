#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

// The local date-time texts kept in the key store ("privy_last_updated", "version_warning_history"): ISO-8601
// without a zone suffix, milliseconds always written, microseconds only when they are not zero.
namespace tolvane::net {

/// "2026-03-14T09:30:00.000" for `time` in the device's local zone.
QString localIsoTimestamp(const QDateTime &time);

/// Reads such a text (or any ISO-8601 date-time, with a zone or without; more than three fractional digits
/// are cut to milliseconds). A text without a zone is local time. nullopt when it is not a date-time.
std::optional<QDateTime> parseIsoTimestamp(const QString &text);

} // namespace tolvane::net
