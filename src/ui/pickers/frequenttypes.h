#pragma once

#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace tolvane::settings { class SecureStorage; }
// The types a farm chose last, per category, kept in the secure key store, and the order the type picker
// lists a category in.
namespace tolvane::ui {

/// At most this many recent picks are kept per category and farm.
inline constexpr int MaxFrequentTypes = 10;

/// "frequent_types_" + category + "_" + farm id.
QString frequentTypesKey(const QString &category, qint64 farmId);
/// The farm id the picker's lists are kept under: the loaded farm row's id, 0 without one.
qint64 frequentTypesFarmId(const farm::FarmDataState &state);
/// The ids of a stored list (a JSON array of integers); anything else reads as empty.
std::vector<qint64> parseFrequentTypes(const QString &stored);

/// The stored list, most recent first; empty when missing, malformed or the store fails.
QCoro::Task<std::vector<qint64>> readFrequentTypes(settings::SecureStorage &secure, QString category, qint64 farmId);
/// Moves `typeId` to the front of the stored list (once), keeps the first ten and writes it back. Two
/// interleaved calls may lose one pick: the later write wins. Completes with whether the list was written.
QCoro::Task<bool> rememberFrequentType(settings::SecureStorage &secure, QString category, qint64 typeId, qint64 farmId);

/// The loaded types of `category` that match `search` (when not blank), ranked for the picker: recent picks
/// and the farm's defaults first (produce and feed also by the farm's produce settings, flocks and farm type),
/// then system types before the farm's own, then by name.
std::vector<db::TypeRow> orderTypesForPicker(const farm::FarmDataLoadedState &data, const QString &category,
                                             const QString &search, const std::vector<qint64> &frequent);

} // namespace tolvane::ui
