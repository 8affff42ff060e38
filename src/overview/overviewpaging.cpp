/*
 * Keeps one paging window per group key and refits it to the group's current item count on each
 * request.
 */
#include "overview/overviewpaging.h"

namespace tolvane::overview {

OverviewPaging &PagingBook::window(const QString &key, qsizetype count)
{
    // A new key starts at offset 0. Adding another key may move the entries, so don't hold the
    // reference across calls.
    OverviewPaging &record = m_records[key];
    record.count = count;
    // Offset 40 becomes 25 with 45 items, and 0 with 12.
    record.offset = std::clamp<qsizetype>(record.offset, 0, std::max<qsizetype>(0, count - OverviewPaging::kPageSize));
    return record;
}

const OverviewPaging *PagingBook::find(const QString &key) const
{
    const auto it = m_records.constFind(key);
    return it == m_records.cend() ? nullptr : &*it;
}

} // namespace tolvane::overview
