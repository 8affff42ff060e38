#pragma once

// The names the farm's buildings, sections and coops are shown by wherever places are listed, picked or tiled.

#include "farm/farmdatastates.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tolvane::farm {

/// Stands between a place's own name and the names of the places that hold it.
inline constexpr char16_t PlaceNameSeparator[] = u" \u00b7 ";

/// One place of a kind with the names of the places that hold it, nearest first (a coop's section, then its
/// building).
struct HeldPlace {
    qint64 id = 0;
    QString name;
    QStringList holders;
};

/// The shown names of every place of one kind, by id, as PlaceNames tells namesakes apart: for lists that read
/// the places straight from the database rather than from a farm load.
QHash<qint64, QString> shownPlaceNames(const std::vector<HeldPlace> &places);

/// The shown names of one farm load. A place is shown by its own name. Where another place of its kind bears
/// the same name (in any letter case), the names of the places that hold it follow, nearest first ("A wing ·
/// Barn 2", "Coop 1 · Section 1 · Barn 2"), as far up as it takes to tell the namesakes apart; where even
/// their whole paths are alike, their ids follow ("Coop 1 · Barn 2 #14"). Built once per load: a list of
/// many places looks each name up without scanning the farm again.
class PlaceNames {
public:
    enum class Kind { Building, Section, Coop };

    explicit PlaceNames(const FarmDataFields &data);

    /// The kind a scope type names ("Building", "Section", "Coop"); none for any other.
    static std::optional<Kind> kindOf(const QString &scopeType);

    /// The shown name of the place; none when the load has no such place.
    std::optional<QString> find(Kind kind, qint64 id) const;
    /// The shown name of the place, or `fallback` when the load has no such place.
    QString of(Kind kind, qint64 id, const QString &fallback = {}) const;

private:
    std::array<QHash<qint64, QString>, 3> m_names;
};

} // namespace tolvane::farm
