/*
 * Defines the assistant's logging category, whose name logging rules can filter on.
 */
#include "assistant/logging.h"

Q_LOGGING_CATEGORY(lcAssistant, "tolvane.assistant")
