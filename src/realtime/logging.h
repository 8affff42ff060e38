#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::realtime {

/// The realtime session's log. Never logs tokens, passwords, headers, bodies or key-store values.
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

} // namespace tolvane::realtime
