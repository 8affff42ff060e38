#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <algorithm>

namespace tolvane::overview {

/// The window of one group: the index of its first shown item among `count` items, 20 at a time.
struct OverviewPaging {
    static constexpr int kPageSize = 20;
    qsizetype count = 0;
    qsizetype offset = 0;

    qsizetype end() const { return std::min(count, offset + kPageSize); }
    qsizetype pages() const { return (count + kPageSize - 1) / kPageSize; }
    /// The page number shown: the page that holds the window's last item, so the last window (which may
    /// start off a multiple of 20 to stay full) is numbered as the last page and no number repeats.
    qsizetype currentPage() const { return count == 0 ? 1 : (end() + kPageSize - 1) / kPageSize; }
    bool hasPrevious() const { return offset > 0; }
    bool hasNext() const { return offset + kPageSize < count; }
    /// How many items Next brings.
    qsizetype nextCount() const { return std::min<qsizetype>(kPageSize, count - offset - kPageSize); }
    /// Back by 20, not below 0.
    void previous() { offset = std::max<qsizetype>(0, offset - kPageSize); }
    /// On by 20, never past the last full window.
    void next() { offset = std::max<qsizetype>(0, std::min(offset + kPageSize, count - kPageSize)); }
    bool operator==(const OverviewPaging &) const = default;
};

/// The paging records of one Visual page, by group key.
class PagingBook {
public:
    /// The record of a group with `count` items: kept while the count is unchanged, else renewed with the old
    /// offset. The offset is clamped either way, so a group that shrank never shows an empty or short window.
    OverviewPaging &window(const QString &key, qsizetype count);
    const OverviewPaging *find(const QString &key) const;

private:
    QHash<QString, OverviewPaging> m_records;
};

} // namespace tolvane::overview
