#pragma once

#include <QtCore/QByteArrayView>

#include <cstddef>

namespace tolvane::wire {

/// How many records a list message's bytes hold, counted without making any row (up to the first malformed
/// one), so that a caller can refuse a list longer than it can use before paying for its rows.
std::size_t countListRecords(QByteArrayView bytes);

} // namespace tolvane::wire
