/*
 * Lets farm sources log to one shared category, defined once in logging.cpp.
 */
#pragma once

#include <QtCore/QLoggingCategory>

namespace tolvane::farm {

Q_DECLARE_LOGGING_CATEGORY(lcFarm)

} // namespace tolvane::farm
