#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::qr {

/// The display name of a scope ("Farm", "Building", "Section", "Coop", "Flock", "Animal" and an id) in the
/// loaded farm data, a place by its shown name (`farm::PlaceNames`); none for another kind, no id, or a
/// structure or flock that is not loaded.
std::optional<QString> scopeEntityName(const farm::FarmDataLoadedState &data, const QString &kind,
                                       std::optional<qint64> id);

} // namespace tolvane::qr
