#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::net {

/// The server-access subsystem's log. Never logs tokens, passwords, headers, bodies or key-store values.
Q_DECLARE_LOGGING_CATEGORY(lcNet)

} // namespace tolvane::net
