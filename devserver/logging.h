#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::devserver {

// "tolvane.devserver": never request bodies, tokens or headers' values.
Q_DECLARE_LOGGING_CATEGORY(lcDevServer)

} // namespace tolvane::devserver
