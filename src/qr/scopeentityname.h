#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// The display name of a scope ("Farm", "Building", "Section", "Coop", "Flock", "Animal" and an id) in the
/// loaded farm data, a place by its shown name (`farm::PlaceNames`); none for another kind, no id, or a
/// structure or flock that is not loaded. A farm without a name and an animal of no type are worded in the
/// language of `t` (the English table's without one).
std::optional<QString> scopeEntityName(const farm::FarmDataLoadedState &data, const QString &kind,
                                       std::optional<qint64> id, const locale::Translations *t = nullptr);

} // namespace tolvane::qr
