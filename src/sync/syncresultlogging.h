#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::sync {

/// Operation results and the offline report queue.
Q_DECLARE_LOGGING_CATEGORY(lcSyncResults)

} // namespace tolvane::sync
