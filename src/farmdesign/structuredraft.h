#pragma once

// The stored farm's structure as a design draft, and the checks structure management makes on it: whether a
// structure houses animals and whether a move is to a place that can hold the structure.

#include "farm/farmdatastates.h"
#include "farmdesign/designops.h"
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
    /// The destination by its rows, where it exists on the server, and by its names (a new destination, or a
    /// name-only reader), so namesakes and keys like "Barn #2" never leave the server guessing.
    std::optional<qint64> destinationBuildingId;
    std::optional<qint64> destinationSectionId;
    QString destinationBuildingName;
    QString destinationSectionName;
};

/// The structure a long press names, as the action sheet and the change lists need it.
struct StructureItem {
    /// "Building", "Section" or "Coop".
    QString type;
    StructureRef ref;
    /// Empty when the entry has none.
    QString name;
    /// The row id of a structure the server holds.
    std::optional<qint64> id;
    bool isExisting = false;
    /// The building whose panel showed the item; none for buildings and farm-level items.
    std::optional<QString> parentName;
};

/// The item the editor names by its kind, place and index (as `StructureEditorOptions::onItemAction` gives
/// them); none when the draft no longer holds it.
std::optional<StructureItem> structureAt(const FarmDesign &design, const QString &type, const DesignPlace &place,
                                         int itemIndex, const QString &parentName);

/// The deletion of an existing item; none for an item without a row id.
std::optional<StructureDeletion> structureDeletion(const StructureItem &item);

/// The move of an existing item to a place of the destination picker: its scope type, its id (none for the
/// farm level) and title, and the place's row ids and names read from the draft. None for an item without a
/// row id.
std::optional<StructureMove> structureMove(const FarmDesign &design, const StructureItem &item,
                                           const DestinationEntry &destination);

/// The change map structure management sends: {"itemsToDelete", "itemsToMove", "newItems"}. The new items are
/// read from the draft as it stands, so a new structure that was removed again, or lay inside a removed one,
/// is not sent. Each new building travels with its new sections and coops inside it; the new sections and
/// coops travel again in the flat lists, each with the names of its building and section beside their ids,
/// so the server can tell the nested and the flat copy of one section apart.
nlohmann::json structureChangeMap(const FarmDesign &design, const std::vector<StructureDeletion> &deletions,
                                  const std::vector<StructureMove> &moves);

} // namespace tolvane::farmdesign
