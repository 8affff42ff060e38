#pragma once

#include "farm/farmdatastates.h"
#include "flocks/addanimalsformdata.h"

#include <QtCore/QHash>

#include <array>

namespace tolvane::locale { class Translations; }

namespace tolvane::flocks {

/// The most animals one batch may hold: six digits on the keypad.
inline constexpr int MaxBatchDigits = 6;
/// The most animals one request may add: the server makes one row per animal and refuses more.
inline constexpr qint64 MaxAnimalsPerRequest = 100000;

/// What `addBatch` did.
enum class BatchResult {
    Added,        ///< a new entry at the end
    Merged,       ///< added to the entry of the same place (and day of birth with individual dates)
    InvalidCount, ///< a count of 0 or less: nothing changed
    OverLimit,    ///< the request would carry more than `MaxAnimalsPerRequest` animals: nothing changed
};

/// The entries of a place being filled in and their running total (which may start above their sum: the
/// add-animals screen starts it at the flock's count).
struct Assignment {
    std::vector<AssignmentEntry> entries;
    qint64 total = 0;

    /// The animals the entries carry (what the request adds).
    qint64 assigned() const;
    /// Adds `count` animals at `pathId`: merged into the first entry of that path, and of the same day of
    /// birth when `individualDates` is on; else appended (with the day only when `individualDates` is on).
    BatchResult addBatch(qint64 pathId, qint64 count, std::optional<QDate> dateOfBirth, bool individualDates);
    /// Removes the entry at `index` and its animals from the total; false for an index out of range.
    bool removeEntry(int index);
};

/// The label of a place by its path id, as the assignment table and the review show it: "Farm Level",
/// "Building: " / "Section: " / "Coop: " and the name, else "Path ID: " and the id (also while nothing is
/// loaded), in the language of `t`.
QString pathLocationLabel(qint64 pathId, const farm::FarmDataState &state, const locale::Translations &t);

/// The labels of one farm data load, built once per data generation so a table of many rows does not scan
/// the structure for each.
class LocationLabels {
public:
    QString label(qint64 pathId, const farm::FarmDataState &state, const locale::Translations &t);

private:
    using Sources = std::array<const void *, 4>;
    std::optional<qint64> m_generation;
    Sources m_sources{};
    QHash<qint64, QString> m_labels;
};

} // namespace tolvane::flocks
