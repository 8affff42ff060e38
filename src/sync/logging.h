#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::sync {

// "tolvane.sync": table keys, counts and failure texts only, never row contents or tokens.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace tolvane::sync
