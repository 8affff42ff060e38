#pragma once

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::farm {

/// The farm's secondary produce ids from their stored text ("3, 5"): the pieces between the commas that read as
/// whole numbers, in order, duplicates kept. A piece that does not read is skipped, never a reason to drop the
/// others (the next save would otherwise store an empty list).
std::vector<qint64> parseSecondaryProduceIds(const std::optional<QString> &text);

} // namespace tolvane::farm
