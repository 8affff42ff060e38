/*
 * Defines the logging category behind the warnings of the header's templates.
 */
#include "engine/stateholder.h"

namespace tolvane::engine {

Q_LOGGING_CATEGORY(lcStateHolder, "tolvane.engine.stateholder")

} // namespace tolvane::engine
