#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::access {

/// The access subsystem's log (feature access, version warnings, error notices). Never logs tokens, passwords, headers, bodies or key-store values.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)

} // namespace tolvane::access
