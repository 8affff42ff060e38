#pragma once

// The stored farm's structure as a design draft, and the checks structure management makes on it: whether a
// structure houses animals and whether a move is to a place that can hold the structure.

#include "farm/farmdatastates.h"
#include "farmdesign/farmdesign.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::farmdesign {

/// The draft of the loaded farm: every building, section and coop with its row id, marked existing, placed by
/// its path (a section or coop whose path is not found belongs to the farm level). Two buildings of one name
/// stay two entries: the later one is keyed by its name and " #" with its id; the names stay as stored.
FarmDesign designFromFarm(const farm::FarmDataFields &data);

/// Whether an animal of the loaded farm stands in the building, section or coop `id` ("building", "section"
/// or "coop", any case). An animal whose path is not among the farm's paths stands nowhere.
bool structureHasAnimals(const farm::FarmDataFields &data, const QString &type, qint64 id);

/// The key of the message refusing a move of a `type` ("Building", "Section", "Coop") to a place of
/// `destinationScope` ("Farm", "Building", "FarmSection", "BuildingSection"), empty when the move is allowed:
/// a place must lie above the structure's own level, a building goes only to the farm, a section to the farm
/// or a building, a coop to the farm, a building or a section.
QString structureMoveProblem(const QString &type, const QString &destinationScope);

/// One structure of a draft, by where it stands (not by its name, which namesakes share).
struct StructureRef {
    enum class Kind { Building, Section, Coop };
    Kind kind = Kind::Building;
    /// The holding building's key; empty for the farm level.
    QString buildingKey;
    /// The section (Section), or the section holding the coop; -1 for none.
    int sectionIndex = -1;
    /// The coop in its list (Coop).
    int coopIndex = -1;
};

/// Takes the structure out of the draft, with everything inside it. False when it is not there.
bool removeStructure(FarmDesign &design, const StructureRef &ref);

struct StructureDeletion {
    QString type;
    qint64 id = 0;
    QString name;
    std::optional<QString> parentName;
};
struct StructureMove {
    QString type;
    qint64 id = 0;
    QString name;
    QString destinationScope;
    std::optional<QString> destinationId;
    QString destinationName;
};

/// The change map structure management sends: {"itemsToDelete", "itemsToMove", "newItems"}. The new items are
/// read from the draft as it stands, so a new structure that was removed again, or lay inside a removed one,
/// is not sent. Each new building travels with its new sections and coops inside it; the new sections and
/// coops travel again in the flat lists, each with the names of its building and section beside their ids,
/// so the server can tell the nested and the flat copy of one section apart.
nlohmann::json structureChangeMap(const FarmDesign &design, const std::vector<StructureDeletion> &deletions,
                                  const std::vector<StructureMove> &moves);

} // namespace tolvane::farmdesign
