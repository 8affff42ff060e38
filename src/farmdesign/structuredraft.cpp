/*
 * Turns loaded farm rows into an editable design tree, finds and removes structures in that tree,
 * and turns the result into the JSON change map. Entries read from the farm are flagged as
 * existing and carry their row id; the map skips them when listing new items, so what the user
 * added is found by that flag alone. Deletions and moves cannot be seen in the tree, so they are
 * passed in as separate records. Structures are addressed by building key and list index, which
 * means that removing one shifts the later ones in its list and earlier references must be looked
 * up again.
 */
#include "farmdesign/structuredraft.h"

#include "locale/translations.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace {

// Depth in the farm tree, with both structure types and destination scopes as input: "Section" is
// a type, "FarmSection" and "BuildingSection" are scopes, and all three sit at 2. The match is
// case-sensitive, and an unknown text gives -1.
int placeLevel(const QString &scope)
{
    static const QHash<QString, int> levels{{u"Farm"_s, 0},        {u"Building"_s, 1},        {u"FarmSection"_s, 2},
                                            {u"BuildingSection"_s, 2}, {u"Section"_s, 2}, {u"Coop"_s, 3}};
    return levels.value(scope, -1);
}

} // namespace

// Buildings are placed first, then sections, then coops, because each step looks up where the step
// before put its parents. The four lists must be set; the farm itself may be absent, which leaves
// its name and type at their defaults.
FarmDesign designFromFarm(const farm::FarmDataFields &data)
{
    FarmDesign design;
    if (data.farm) {
        design.farmName = data.farm->farmName;
        design.farmType = data.farm->farmType;
    }
    // The first path naming each section and each coop, looked up once.
    QHash<qint64, const db::Path *> sectionPaths;
    QHash<qint64, const db::Path *> coopPaths;
    // The hashes hold pointers into data.paths, valid because the data is not changed during this
    // call. Only the first path for an id is kept, so the order of the paths decides where a
    // structure lands if several disagree.
    for (const db::Path &path : *data.paths) {
        if (path.sectionId && !sectionPaths.contains(*path.sectionId))
            sectionPaths.insert(*path.sectionId, &path);
        if (path.coopId && !coopPaths.contains(*path.coopId))
            coopPaths.insert(*path.coopId, &path);
    }

    QHash<qint64, QString> buildingKeys;
    // A second row with an id already seen is dropped, so one building cannot appear twice.
    for (const farm::BuildingSummary &row : *data.buildings) {
        if (buildingKeys.contains(row.id))
            continue;
        // The tree is keyed by name, so a repeated name needs a different key. Two buildings
        // called "Barn" with ids 4 and 9 get the keys "Barn" and "Barn #9", while the name field
        // of both stays "Barn".
        QString key = row.name;
        if (design.buildings.contains(key))
            key = row.name + u" #"_s + QString::number(row.id);
        BuildingEntry building;
        building.name = row.name;
        building.id = row.id;
        building.isExisting = true;
        // The list is optional, so it is set to an empty one here; the coop loop below appends
        // through it without testing it.
        building.directCoops = std::vector<CoopEntry>{};
        building.directCoopCount = 0;
        design.buildings.set(key, std::move(building));
        buildingKeys.insert(row.id, key);
    }
    design.farmLevel.directCoops = std::vector<CoopEntry>{};

    // Where each section went: its building's key (empty for the farm level) and its index there.
    QHash<qint64, std::pair<QString, int>> sectionPlaces;
    for (const farm::SectionSummary &row : *data.sections) {
        SectionEntry section;
        section.name = row.name;
        section.id = row.id;
        section.isExisting = true;
        section.coopCount = 0;
        const db::Path *path = sectionPaths.value(row.id);
        // A section with no path, with a path that names no building, or with a building that was
        // not loaded gets an empty key and goes to the farm level instead of being lost.
        const QString key = path && path->buildingId ? buildingKeys.value(*path->buildingId) : QString();
        if (BuildingEntry *building = key.isEmpty() ? nullptr : design.buildings.find(key)) {
            // The size before push_back is the index the section is about to get. An index is
            // stored rather than a pointer because the vector may move its elements as it grows.
            sectionPlaces.insert(row.id, {key, int(building->sections.size())});
            building->sections.push_back(std::move(section));
            building->sectionCount = int(building->sections.size());
        } else {
            sectionPlaces.insert(row.id, {QString(), int(design.farmLevel.sections.size())});
            design.farmLevel.sections.push_back(std::move(section));
        }
    }

    for (const farm::CoopSummary &row : *data.coops) {
        // A loaded coop has its database id and an empty new id; the last value marks it as
        // existing.
        const CoopEntry coop{row.name, row.id, QString(), true};
        const db::Path *path = coopPaths.value(row.id);
        // The section on the path wins over the building. If that section was not loaded, the coop
        // falls back to the path's building as a direct coop, and failing that to the farm level.
        const auto section = path && path->sectionId ? sectionPlaces.find(*path->sectionId) : sectionPlaces.end();
        if (section != sectionPlaces.end()) {
            const auto &[key, index] = section.value();
            SectionEntry &entry = key.isEmpty() ? design.farmLevel.sections[std::size_t(index)]
                                                : design.buildings.find(key)->sections[std::size_t(index)];
            entry.coops.push_back(coop);
            entry.coopCount = int(entry.coops.size());
            continue;
        }
        const QString key = path && path->buildingId ? buildingKeys.value(*path->buildingId) : QString();
        if (BuildingEntry *building = key.isEmpty() ? nullptr : design.buildings.find(key)) {
            building->directCoops->push_back(coop);
            building->directCoopCount = int(building->directCoops->size());
        } else {
            design.farmLevel.directCoops->push_back(coop);
            design.farmLevel.directCoopCount = int(design.farmLevel.directCoops->size());
        }
    }
    // Done last, because a building's total is only right once all coops have been placed.
    for (auto &[key, building] : design.buildings.items())
        building.coopCount = countBuildingCoops(building);
    return design;
}

// The type is compared without regard to case. A building matches each path that carries its id,
// so animals in one of its coops count as long as the path names the building too. An unknown type
// yields no place, which equals no id, and the answer is false.
bool structureHasAnimals(const farm::FarmDataFields &data, const QString &type, qint64 id)
{
    const QString kind = type.toLower();
    for (const db::Path &path : *data.paths) {
        const std::optional<qint64> place = kind == u"building"_s  ? path.buildingId
                                            : kind == u"section"_s ? path.sectionId
                                            : kind == u"coop"_s    ? path.coopId
                                                                   : std::nullopt;
        // Through the path index: only animals whose own path lies in the structure count.
        if (place == id && !data.animalsAtPath(path.pathId).empty())
            return true;
    }
    return false;
}

// Returns the translation key of the message to show, or an empty string when the move is allowed.
// Unlike structureHasAnimals, it matches the type with its exact capitals.
QString structureMoveProblem(const QString &type, const QString &destinationScope)
{
    // The destination must lie higher in the tree than the structure itself. A section (2) may go
    // to a building (1) but not into another section (2). An unknown type has level -1, so it is
    // refused for any destination.
    if (placeLevel(destinationScope) >= placeLevel(type))
        return u"structureManagement.invalidMoveError"_s;
    // An unknown destination scope has level -1 and passes the test above for a known type, so the
    // checks by type from here on are what refuse it.
    if (type == u"Building"_s && destinationScope != u"Farm"_s)
        return u"structureManagement.buildingMoveError"_s;
    if (type == u"Section"_s && destinationScope != u"Farm"_s && destinationScope != u"Building"_s)
        return u"structureManagement.sectionMoveError"_s;
    if (type == u"Coop"_s && destinationScope != u"Farm"_s && destinationScope != u"Building"_s
        && !destinationScope.contains(u"Section"_s))
        return u"structureManagement.coopMoveError"_s;
    return {};
}

namespace {

using nlohmann::json;

json optionalId(const std::optional<qint64> &id)
{
    return id ? json(*id) : json(nullptr);
}

// The id sent is the entry's own new id text, not a database row id.
json newCoopsJson(const std::vector<CoopEntry> &coops)
{
    json out = json::array();
    for (const CoopEntry &coop : coops)
        out.push_back(json{{"name", coop.name.toStdString()}, {"id", coop.newId.toStdString()}, {"isExisting", false}});
    return out;
}

// The coop count is taken from the list itself rather than from the entry's coopCount field, so
// the number and the list sent always agree. The building id is left out when unset, where other
// parts of the map write null.
json newSectionJson(const SectionEntry &section)
{
    json out{{"name", section.name.toStdString()},
             {"coops", newCoopsJson(section.coops)},
             {"coopCount", int(section.coops.size())},
             {"isExisting", false}};
    if (section.buildingId)
        out["buildingId"] = *section.buildingId;
    return out;
}

} // namespace

// Returns false and leaves the design untouched when the reference no longer fits. An empty
// building key means the farm level.
bool removeStructure(FarmDesign &design, const StructureRef &ref)
{
    BuildingEntry *building = ref.buildingKey.isEmpty() ? nullptr : design.buildings.find(ref.buildingKey);
    // Without this exit, a key whose building is gone would leave the pointer null, and the code
    // below would erase the farm-level section or coop at the same index.
    if (!ref.buildingKey.isEmpty() && !building)
        return false;
    // Removing a building takes its sections and coops with it.
    if (ref.kind == StructureRef::Kind::Building)
        return design.buildings.remove(ref.buildingKey);
    std::vector<SectionEntry> &sections = building ? building->sections : design.farmLevel.sections;
    if (ref.kind == StructureRef::Kind::Section) {
        if (ref.sectionIndex < 0 || ref.sectionIndex >= int(sections.size()))
            return false;
        // Later sections move down by one: after removing index 1 of three, the former index 2 is
        // now 1.
        sections.erase(sections.begin() + ref.sectionIndex);
        if (building)
            building->sectionCount = int(sections.size());
        return true;
    }
    std::vector<CoopEntry> *coops = nullptr;
    // A negative section index means the coop sits directly in the building or on the farm level,
    // not in a section.
    if (ref.sectionIndex >= 0) {
        if (ref.sectionIndex >= int(sections.size()))
            return false;
        coops = &sections[std::size_t(ref.sectionIndex)].coops;
    } else {
        std::optional<std::vector<CoopEntry>> &direct = building ? building->directCoops : design.farmLevel.directCoops;
        coops = direct ? &*direct : nullptr;
    }
    if (!coops || ref.coopIndex < 0 || ref.coopIndex >= int(coops->size()))
        return false;
    coops->erase(coops->begin() + ref.coopIndex);
    return true;
}

// Leaves the design unchanged, so it can be called at any time to see what would be sent. The
// three lists under newItems are present even when they are empty.
nlohmann::json structureChangeMap(const FarmDesign &design, const std::vector<StructureDeletion> &deletions,
                                  const std::vector<StructureMove> &moves)
{
    json toDelete = json::array();
    for (const StructureDeletion &d : deletions)
        toDelete.push_back(json{{"type", d.type.toStdString()},
                                {"id", d.id},
                                {"name", d.name.toStdString()},
                                {"parentName", d.parentName ? json(d.parentName->toStdString()) : json(nullptr)}});
    json toMove = json::array();
    for (const StructureMove &m : moves) {
        // Stays null for a move to the farm itself, where structureMove sets no id. The
        // destination is written twice below, as flat fields and as a nested object, and both must
        // keep the same values.
        const json destinationId = m.destinationId ? json(m.destinationId->toStdString()) : json(nullptr);
        const auto nameOrNull = [](const QString &name) { return name.isEmpty() ? json(nullptr) : json(name.toStdString()); };
        toMove.push_back(json{{"type", m.type.toStdString()},
                              {"id", m.id},
                              {"name", m.name.toStdString()},
                              {"destinationScope", m.destinationScope.toStdString()},
                              {"destinationId", destinationId},
                              {"destinationName", m.destinationName.toStdString()},
                              {"destination", json{{"scopeType", m.destinationScope.toStdString()},
                                                   {"scopeId", destinationId},
                                                   {"scopeName", m.destinationName.toStdString()}}},
                              {"destinationBuildingId", optionalId(m.destinationBuildingId)},
                              {"destinationSectionId", optionalId(m.destinationSectionId)},
                              {"destinationBuildingName", nameOrNull(m.destinationBuildingName)},
                              {"destinationSectionName", nameOrNull(m.destinationSectionName)}});
    }

    json buildings = json::array();
    json sections = json::array();
    json coops = json::array();
    const auto addCoops = [&coops](const std::vector<CoopEntry> &list, const std::optional<qint64> &buildingId,
                                   const std::optional<qint64> &sectionId, const QString &buildingName,
                                   const QString &sectionName) {
        for (const CoopEntry &coop : list) {
            if (coop.isExisting)
                continue;
            coops.push_back(json{{"name", coop.name.toStdString()},
                                 {"buildingId", optionalId(buildingId)},
                                 {"sectionId", optionalId(sectionId)},
                                 {"buildingName", buildingName.isEmpty() ? json(nullptr) : json(buildingName.toStdString())},
                                 {"sectionName", sectionName.isEmpty() ? json(nullptr) : json(sectionName.toStdString())}});
        }
    };
    // Existing sections are not listed, but their coops are still walked, since a new coop may
    // have been added to a section that was already there.
    const auto addSections = [&](const std::vector<SectionEntry> &list, const std::optional<qint64> &buildingId,
                                 const QString &buildingName) {
        for (const SectionEntry &section : list) {
            if (!section.isExisting) {
                json flat = newSectionJson(section);
                flat["buildingName"] = buildingName.isEmpty() ? json(nullptr) : json(buildingName.toStdString());
                sections.push_back(std::move(flat));
            }
            // A new section has no row id, so its coops are sent with a null sectionId and only
            // the section name ties them to it. A new coop in existing section 12 of existing
            // building 3 gets buildingId 3 and sectionId 12.
            addCoops(section.coops, buildingId, section.isExisting ? section.id : std::nullopt, buildingName, section.name);
        }
    };
    for (const auto &[key, building] : design.buildings.items()) {
        // Stands in for an unset list, so that the reference below has something to bind to.
        const std::vector<CoopEntry> noCoops;
        const std::vector<CoopEntry> &direct = building.directCoops ? *building.directCoops : noCoops;
        // A new building is sent as a nested tree here, and the calls after this block list its
        // sections and coops again in the flat lists with the building's name.
        if (!building.isExisting) {
            json nested = json::array();
            for (const SectionEntry &section : building.sections)
                nested.push_back(newSectionJson(section));
            buildings.push_back(json{{"name", building.name.toStdString()},
                                     {"sections", nested},
                                     {"coopCount", countBuildingCoops(building)},
                                     {"directCoopCount", int(direct.size())},
                                     {"sectionCount", int(building.sections.size())},
                                     {"directCoops", newCoopsJson(direct)},
                                     {"isExisting", false}});
        }
        // A new building gives null here, leaving its name as the link. The building's own name is
        // sent, not its map key: "Barn", not "Barn #9".
        const std::optional<qint64> buildingId = building.isExisting ? building.id : std::nullopt;
        addSections(building.sections, buildingId, building.name);
        addCoops(direct, buildingId, std::nullopt, building.name, QString());
    }
    addSections(design.farmLevel.sections, std::nullopt, QString());
    if (design.farmLevel.directCoops)
        addCoops(*design.farmLevel.directCoops, std::nullopt, std::nullopt, QString(), QString());

    return json{{"itemsToDelete", toDelete},
                {"itemsToMove", toMove},
                {"newItems", json{{"buildings", buildings}, {"sections", sections}, {"coops", coops}}}};
}

namespace {

// As in removeStructure, an unknown building key gives nothing instead of falling back to the farm
// level. The pointer is valid only until the design changes.
const SectionEntry *sectionAt(const FarmDesign &design, const QString &buildingKey, int index)
{
    const BuildingEntry *building = buildingKey.isEmpty() ? nullptr : design.buildings.find(buildingKey);
    if (!buildingKey.isEmpty() && !building)
        return nullptr;
    const std::vector<SectionEntry> &sections = building ? building->sections : design.farmLevel.sections;
    return index >= 0 && index < int(sections.size()) ? &sections[std::size_t(index)] : nullptr;
}

} // namespace

// Finds the structure a place points to right now, with the reference that removeStructure
// accepts. Sections are found by place.sectionIndex; itemIndex matters for coops alone. The parent
// name is carried along and not checked against the design.
std::optional<StructureItem> structureAt(const FarmDesign &design, const QString &type, const DesignPlace &place,
                                         int itemIndex, const QString &parentName)
{
    StructureItem item;
    item.type = type;
    if (!parentName.isEmpty())
        item.parentName = parentName;
    // Farm-level places use an empty key whatever buildingKey holds, because the empty key is what
    // selects the farm-level lists.
    const QString key = place.kind == DesignPlace::Kind::Farm || place.kind == DesignPlace::Kind::FarmSection
                            ? QString()
                            : place.buildingKey;
    if (type == u"Building"_s) {
        const BuildingEntry *building = design.buildings.find(place.buildingKey);
        if (!building)
            return std::nullopt;
        item.ref = {StructureRef::Kind::Building, place.buildingKey, -1, -1};
        item.name = building->name.isEmpty() ? place.buildingKey : building->name;
        item.id = building->id;
        item.isExisting = building->isExisting;
        // A building sits directly on the farm, so a parent name passed in is dropped.
        item.parentName.reset();
        return item;
    }
    if (type == u"Section"_s) {
        const SectionEntry *section = sectionAt(design, key, place.sectionIndex);
        if (!section)
            return std::nullopt;
        item.ref = {StructureRef::Kind::Section, key, place.sectionIndex, -1};
        item.name = section->name;
        item.id = section->id;
        item.isExisting = section->isExisting;
        return item;
    }
    if (type != u"Coop"_s)
        return std::nullopt;
    const std::vector<CoopEntry> *coops = nullptr;
    // Stays -1 for a direct coop, which is the value removeStructure reads as "not in a section".
    int sectionIndex = -1;
    if (place.kind == DesignPlace::Kind::FarmSection || place.kind == DesignPlace::Kind::BuildingSection) {
        const SectionEntry *section = sectionAt(design, key, place.sectionIndex);
        coops = section ? &section->coops : nullptr;
        sectionIndex = place.sectionIndex;
    } else if (key.isEmpty()) {
        coops = design.farmLevel.directCoops ? &*design.farmLevel.directCoops : nullptr;
    } else if (const BuildingEntry *building = design.buildings.find(key)) {
        coops = building->directCoops ? &*building->directCoops : nullptr;
    }
    if (!coops || itemIndex < 0 || itemIndex >= int(coops->size()))
        return std::nullopt;
    const CoopEntry &coop = (*coops)[std::size_t(itemIndex)];
    item.ref = {StructureRef::Kind::Coop, key, sectionIndex, itemIndex};
    item.name = coop.name;
    item.id = coop.rowId;
    item.isExisting = coop.isExisting;
    return item;
}

// Gives nothing for a structure without a row id, as there is no stored row for the deletion to
// name.
std::optional<StructureDeletion> structureDeletion(const StructureItem &item)
{
    if (!item.id)
        return std::nullopt;
    return StructureDeletion{item.type, *item.id, item.name, item.parentName};
}

// Only describes the move; the design is not altered, and whether the move is allowed is for
// structureMoveProblem to say. Gives nothing for a structure without a row id.
std::optional<StructureMove> structureMove(const FarmDesign &design, const StructureItem &item,
                                           const DestinationEntry &destination)
{
    if (!item.id)
        return std::nullopt;
    StructureMove move;
    move.type = item.type;
    move.id = *item.id;
    move.name = item.name;
    move.destinationScope = scopeTypeOf(destination.place.kind);
    if (destination.place.kind != DesignPlace::Kind::Farm)
        move.destinationId = destination.id;
    // The server keeps the name sent; a place without a title goes by the English table's word for unknown.
    move.destinationName = destination.title.isEmpty()
        ? locale::Translations::english()->translate(u"common.unknown"_s)
        : destination.title;
    const DesignPlace &place = destination.place;
    // A section inside a building fills both the building fields here and the section fields
    // below; a farm-level section fills only the latter. Moving a coop to section 12 of building 3
    // gives destinationBuildingId 3 and destinationSectionId 12.
    if (place.kind == DesignPlace::Kind::Building || place.kind == DesignPlace::Kind::BuildingSection) {
        if (const BuildingEntry *building = design.buildings.find(place.buildingKey)) {
            // A destination added in this same draft has no row id yet, so the id stays unset and
            // the name alone identifies it.
            move.destinationBuildingId = building->isExisting ? building->id : std::nullopt;
            move.destinationBuildingName = building->name.isEmpty() ? place.buildingKey : building->name;
        }
    }
    if (place.kind == DesignPlace::Kind::FarmSection || place.kind == DesignPlace::Kind::BuildingSection) {
        const QString key = place.kind == DesignPlace::Kind::FarmSection ? QString() : place.buildingKey;
        if (const SectionEntry *section = sectionAt(design, key, place.sectionIndex)) {
            move.destinationSectionId = section->isExisting ? section->id : std::nullopt;
            move.destinationSectionName = section->name;
        }
    }
    return move;
}

} // namespace tolvane::farmdesign
