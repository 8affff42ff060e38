/*
 * Declares the logging category that dashboard sources pass to `qCWarning` and its siblings.
 */
#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::dashboard {
Q_DECLARE_LOGGING_CATEGORY(lcDashboard)
}
