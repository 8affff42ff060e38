#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace tolvane::realtime {

/// Parses the JSON text of one server message, as json::parse would, with one difference in form: the byte
/// list of a Node buffer object, exactly {"type": "Buffer", "data": [...]} with every element a whole number
/// from 0 to 255, is held as one binary value under "data" instead of one JSON number per byte. The bytes are
/// the same and every payload reader takes both forms; a sync reply of megabytes then costs one byte of
/// memory per byte, not a JSON value. A "data" list that does not fit that shape keeps its usual form.
/// Malformed text gives a discarded value.
nlohmann::json parseServerMessage(std::string_view text);

} // namespace tolvane::realtime
