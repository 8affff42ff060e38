// Changing the structure of a stored farm: the buildings, sections and coops structure management creates, moves
// and deletes, all in one request and one transaction. Creations come first, then moves, then deletions, so a
// structure may be moved into a place made by the same request, and a deletion sees where everything ended up.
// A move rewrites the path rows of the structure and of everything inside it in place: animals keep their path
// ids and so stay where they stand. Every write goes through the farm store, so the farm's other sessions hear
// of it.
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using ops::Body;
using ops::FarmRole;
using ops::Refusal;

constexpr int MaxStructureNameLength = 100;
/// The most structures one request creates, and the most items one change list holds.
constexpr int MaxCreated = 5000;
constexpr std::size_t MaxStructureListItems = 2000;

/// A place structures stand in: none, a building, and a section of it or of the farm.
struct StructurePlace {
    qint64 building = 0;
    qint64 section = 0;
};

/// The farm's structure rows as the request leaves them, with what changed and what goes.
class Structure
{
public:
    Structure(FarmStore &store, qint64 farmId) : m_store(store), m_farmId(farmId)
    {
        for (Building &row : ops::readRows<Building>(store, farmId, "buildings"))
            buildings.emplace(row.building_id(), std::move(row));
        for (Section &row : ops::readRows<Section>(store, farmId, "sections"))
            sections.emplace(row.section_id(), std::move(row));
        for (Coop &row : ops::readRows<Coop>(store, farmId, "coops"))
            coops.emplace(row.coop_id(), std::move(row));
        for (Path &row : ops::readRows<Path>(store, farmId, "paths"))
            paths.emplace(row.path_id(), std::move(row));
    }

    /// Where a section stands: its own path's building, or the farm.
    StructurePlace placeOfSection(qint64 sectionId) const
    {
        const Section &section = sections.at(sectionId);
        const auto path = paths.find(section.path_id());
        return StructurePlace{path != paths.end() && path->second.has_building_id() ? path->second.building_id() : 0,
                              sectionId};
    }

    qint64 newBuilding(const QString &name)
    {
        const qint64 id = m_store.nextId(m_farmId, "buildings");
        Building &row = buildings[id];
        row.set_building_id(id);
        stamp(row, true);
        row.set_building_name(name.toStdString());
        row.set_path_id(newPath(StructurePlace{row.building_id(), 0}, 0));
        changedBuildings.insert(row.building_id());
        return row.building_id();
    }
    qint64 newSection(const QString &name, qint64 building)
    {
        const qint64 id = m_store.nextId(m_farmId, "sections");
        Section &row = sections[id];
        row.set_section_id(id);
        stamp(row, true);
        row.set_section_name(name.toStdString());
        row.set_path_id(newPath(StructurePlace{building, id}, 0));
        changedSections.insert(id);
        return id;
    }
    void newCoop(const QString &name, const StructurePlace &place)
    {
        const qint64 id = m_store.nextId(m_farmId, "coops");
        Coop &row = coops[id];
        row.set_coop_id(id);
        stamp(row, true);
        row.set_coop_name(name.toStdString());
        row.set_path_id(newPath(place, id));
        changedCoops.insert(id);
    }

    /// Puts every path of the section, its own and its coops', into `building` (0: the farm level).
    void moveSection(qint64 sectionId, qint64 building)
    {
        for (auto &[id, path] : paths) {
            if (path.has_section_id() && path.section_id() == sectionId)
                placePath(path, StructurePlace{building, sectionId});
        }
    }
    void moveCoop(qint64 coopId, const StructurePlace &place)
    {
        for (auto &[id, path] : paths) {
            if (path.has_coop_id() && path.coop_id() == coopId)
                placePath(path, place);
        }
    }

    /// Takes out the structure with everything inside it: the paths that lie in it, and each section and coop
    /// whose own path is one of those.
    void remove(const std::string &type, qint64 id)
    {
        std::set<qint64> gone;
        for (const auto &[pathId, path] : paths) {
            const bool inside = type == "building" ? path.has_building_id() && path.building_id() == id
                                : type == "section" ? path.has_section_id() && path.section_id() == id
                                                    : path.has_coop_id() && path.coop_id() == id;
            if (inside)
                gone.insert(pathId);
        }
        if (type == "building")
            deletedBuildings.insert(id);
        if (type == "section")
            deletedSections.insert(id);
        if (type == "coop")
            deletedCoops.insert(id);
        for (const auto &[sectionId, section] : sections) {
            if (gone.count(section.path_id()))
                deletedSections.insert(sectionId);
        }
        for (const auto &[coopId, coop] : coops) {
            if (gone.count(coop.path_id()))
                deletedCoops.insert(coopId);
        }
        deletedPaths.insert(gone.begin(), gone.end());
    }

    bool deleted(const std::string &type, qint64 id) const
    {
        const std::set<qint64> &set = type == "building" ? deletedBuildings : type == "section" ? deletedSections : deletedCoops;
        return set.count(id) > 0;
    }

    /// The table changes: rows changed and still there, and the removed ones with their ids.
    std::vector<ops::Reply::Change> changes() const
    {
        std::vector<ops::Reply::Change> out;
        // Deepest first, as a client applying them in order never holds a row whose path is gone.
        out.push_back(change("coops", coops, changedCoops, deletedCoops));
        out.push_back(change("sections", sections, changedSections, deletedSections));
        out.push_back(change("buildings", buildings, changedBuildings, deletedBuildings));
        out.push_back(change("paths", paths, changedPaths, deletedPaths));
        return out;
    }

    std::map<qint64, Building> buildings;
    std::map<qint64, Section> sections;
    std::map<qint64, Coop> coops;
    std::map<qint64, Path> paths;
    std::set<qint64> changedBuildings, changedSections, changedCoops, changedPaths;
    std::set<qint64> deletedBuildings, deletedSections, deletedCoops, deletedPaths;

private:
    template<typename Row>
    void stamp(Row &row, bool created)
    {
        const qint64 at = ops::rowStamp();
        row.set_farm_id(m_farmId);
        if (created)
            row.set_created_at(at);
        row.set_updated_at(at);
    }

    qint64 newPath(const StructurePlace &place, qint64 coop)
    {
        const qint64 id = m_store.nextId(m_farmId, "paths");
        Path &path = paths[id];
        path.set_path_id(id);
        stamp(path, true);
        if (place.building)
            path.set_building_id(place.building);
        if (place.section)
            path.set_section_id(place.section);
        if (coop)
            path.set_coop_id(coop);
        changedPaths.insert(id);
        return id;
    }

    void placePath(Path &path, const StructurePlace &place)
    {
        place.building ? path.set_building_id(place.building) : path.clear_building_id();
        place.section ? path.set_section_id(place.section) : path.clear_section_id();
        stamp(path, false);
        changedPaths.insert(path.path_id());
    }

    template<typename Row>
    static ops::Reply::Change change(const std::string &table, const std::map<qint64, Row> &rows,
                                     const std::set<qint64> &changed, const std::set<qint64> &deleted)
    {
        ops::Reply::Change out{table, {}, {}, json::array()};
        for (const qint64 id : changed) {
            if (!deleted.count(id))
                out.rows.push_back(&rows.at(id));
        }
        for (const qint64 id : deleted) {
            out.removedKeys.push_back(ops::rowKey(id));
            out.removedIds.push_back(id);
        }
        return out;
    }

    FarmStore &m_store;
    qint64 m_farmId;
};

// --- reading the change lists --------------------------------------------------------------------------------------

QString textOf(const json &item, const char *field)
{
    const auto it = item.find(field);
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
}

/// A row id of an item: a JSON integer or decimal digits; none when absent or null.
std::optional<qint64> idOf(const json &item, const char *field)
{
    const auto it = item.find(field);
    if (it == item.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer() && it->get<qint64>() > 0)
        return it->get<qint64>();
    if (it->is_string()) {
        bool whole = false;
        const qint64 id = QString::fromStdString(it->get<std::string>()).toLongLong(&whole);
        if (whole && id > 0)
            return id;
    }
    Body::refuse(u"\"%1\" must be a row id"_s.arg(QString::fromLatin1(field)));
}

QString nameOf(const json &item, const QString &what)
{
    const QString name = item.is_object() ? textOf(item, "name") : QString();
    if (name.isEmpty() || name.size() > MaxStructureNameLength)
        Body::refuse(u"Each %1 needs a name of 1 to %2 characters"_s.arg(what).arg(MaxStructureNameLength));
    return name;
}

const json &listIn(const json &parent, const char *field, std::size_t maxItems = MaxStructureListItems)
{
    static const json none = json::array();
    const auto it = parent.find(field);
    if (it == parent.end() || it->is_null())
        return none;
    if (!it->is_array() || it->size() > maxItems)
        Body::refuse(u"\"%1\" must be a list of at most %2 items"_s.arg(QString::fromLatin1(field)).arg(maxItems));
    return *it;
}

/// "building", "section" or "coop" of an item's "type" ("Building", ...); Refusal for any other.
std::string kindOf(const json &item)
{
    const QString type = item.is_object() ? textOf(item, "type").toLower() : QString();
    if (type != u"building"_s && type != u"section"_s && type != u"coop"_s)
        Body::refuse(u"Each change needs a \"type\" of Building, Section or Coop"_s);
    return type.toStdString();
}

QString displayKind(const std::string &kind)
{
    return kind == "building" ? u"building"_s : kind == "section" ? u"section"_s : u"coop"_s;
}

/// The structure an item names by its "id", on this farm and not deleted; 404 otherwise, whatever other farm
/// holds a row of that id.
qint64 existing(const Structure &structure, const std::string &kind, const json &item)
{
    const std::optional<qint64> id = idOf(item, "id");
    const bool found = id
                       && (kind == "building"  ? structure.buildings.count(*id) > 0
                           : kind == "section" ? structure.sections.count(*id) > 0
                                               : structure.coops.count(*id) > 0)
                       && !structure.deleted(kind, *id);
    if (!found)
        throw Refusal(Status::NotFound, u"This farm has no %1 \"%2\" (id %3)"_s.arg(displayKind(kind), textOf(item, "name"),
                                                                                     id ? QString::number(*id) : u"none"_s));
    return *id;
}

/// What the request created, by name, so that moves may name new places.
struct Created {
    std::multimap<QString, qint64> buildings;
    /// (building name, empty for the farm level; section name) -> section id
    std::multimap<std::pair<QString, QString>, qint64> sections;
};

class Creation
{
public:
    Creation(Structure &structure, Created &created) : m_structure(structure), m_created(created) {}

    void coops(const json &list, const StructurePlace &place)
    {
        for (const json &coop : listIn(list, "coops"))
            this->coop(coop, place);
    }
    void coop(const json &item, const StructurePlace &place)
    {
        count();
        m_structure.newCoop(nameOf(item, u"coop"_s), place);
    }
    void directCoops(const json &list, const StructurePlace &place)
    {
        for (const json &coop : listIn(list, "directCoops"))
            this->coop(coop, place);
    }
    void section(const json &item, qint64 building, const QString &buildingName)
    {
        const QString name = nameOf(item, u"section"_s);
        count();
        const qint64 id = m_structure.newSection(name, building);
        m_created.sections.emplace(std::pair{buildingName, name}, id);
        coops(item, StructurePlace{building, id});
    }
    void building(const json &item)
    {
        const QString name = nameOf(item, u"building"_s);
        count();
        const qint64 id = m_structure.newBuilding(name);
        m_created.buildings.emplace(name, id);
        for (const json &section : listIn(item, "sections"))
            this->section(section, id, name);
        directCoops(item, StructurePlace{id, 0});
    }

private:
    void count()
    {
        if (++m_count > MaxCreated)
            Body::refuse(u"One change creates at most %1 structures"_s.arg(MaxCreated));
    }

    Structure &m_structure;
    Created &m_created;
    int m_count = 0;
};

/// New buildings with what they hold, then the flat lists: a section or coop goes into an existing structure
/// by its id. The flat lists carry the sections and coops of new buildings and sections a second time, beside
/// the names of the building and section they are in: those copies are recognised by the names and skipped.
void createAll(Structure &structure, Created &created, const json &newItems)
{
    Creation creation(structure, created);
    for (const json &building : listIn(newItems, "buildings"))
        creation.building(building);
    for (const json &section : listIn(newItems, "sections")) {
        if (!section.is_object())
            Body::refuse(u"Each new section must be an object"_s);
        if (const std::optional<qint64> building = idOf(section, "buildingId")) {
            if (!structure.buildings.count(*building))
                throw Refusal(Status::NotFound, u"This farm has no building with id %1 for the new section"_s.arg(*building));
            creation.section(section, *building, QString::fromStdString(structure.buildings.at(*building).building_name()));
        } else if (!textOf(section, "buildingName").isEmpty()) {
            // Inside a new building: created with it.
            if (!created.buildings.count(textOf(section, "buildingName")))
                throw Refusal(Status::NotFound, u"The new section \"%1\" is in a building this change does not create"_s.arg(
                                                    textOf(section, "name")));
        } else {
            creation.section(section, 0, QString());
        }
    }
    for (const json &coop : listIn(newItems, "coops", MaxCreated)) {
        if (!coop.is_object())
            Body::refuse(u"Each new coop must be an object"_s);
        const std::optional<qint64> building = idOf(coop, "buildingId");
        const std::optional<qint64> section = idOf(coop, "sectionId");
        if (section) {
            if (!structure.sections.count(*section))
                throw Refusal(Status::NotFound, u"This farm has no section with id %1 for the new coop"_s.arg(*section));
            creation.coop(coop, structure.placeOfSection(*section));
        } else if (!textOf(coop, "sectionName").isEmpty() || (!building && !textOf(coop, "buildingName").isEmpty())) {
            continue; // inside a new section or directly in a new building: created with it
        } else if (building) {
            if (!structure.buildings.count(*building))
                throw Refusal(Status::NotFound, u"This farm has no building with id %1 for the new coop"_s.arg(*building));
            creation.coop(coop, StructurePlace{*building, 0});
        } else {
            creation.coop(coop, StructurePlace{});
        }
    }
}

// --- moves ---------------------------------------------------------------------------------------------------------

int levelOf(const QString &scope)
{
    if (scope == u"Farm"_s)
        return 0;
    if (scope == u"Building"_s)
        return 1;
    if (scope == u"FarmSection"_s || scope == u"BuildingSection"_s || scope == u"Section"_s)
        return 2;
    if (scope == u"Coop"_s)
        return 3;
    return -1;
}

/// The one building a name stands for, among the existing ones not deleted and the ones created now.
std::optional<qint64> buildingNamed(const Structure &structure, const Created &created, const QString &name)
{
    std::set<qint64> found;
    for (const auto &[id, building] : structure.buildings) {
        if (QString::fromStdString(building.building_name()) == name && !structure.deleted("building", id))
            found.insert(id);
    }
    for (auto [it, end] = created.buildings.equal_range(name); it != end; ++it)
        found.insert(it->second);
    return found.size() == 1 ? std::optional<qint64>(*found.begin()) : std::nullopt;
}

/// The one section named `section` in the building named `building` (empty: the farm level).
std::optional<qint64> sectionNamed(const Structure &structure, const QString &building, const QString &section)
{
    std::set<qint64> found;
    for (const auto &[id, row] : structure.sections) {
        if (QString::fromStdString(row.section_name()) != section || structure.deleted("section", id))
            continue;
        const StructurePlace place = structure.placeOfSection(id);
        const QString holder =
            place.building ? QString::fromStdString(structure.buildings.at(place.building).building_name()) : QString();
        if (holder == building)
            found.insert(id);
    }
    return found.size() == 1 ? std::optional<qint64>(*found.begin()) : std::nullopt;
}

/// Where a move goes: by the destination's row ids where the move carries them, else by its names (a new place,
/// or a sender that names places only: "Building" by the building's name, "FarmSection" by the section's,
/// "BuildingSection" by "<building>_<section>"). Refusal 404 for a place that is not there or not unique.
StructurePlace destinationOf(const Structure &structure, const Created &created, const json &move, const QString &scope)
{
    const QString name = textOf(move, "destinationName");
    const auto unknown = [&]() -> Refusal {
        return Refusal(Status::NotFound, u"The destination \"%1\" is not on this farm"_s.arg(name.isEmpty() ? scope : name));
    };
    if (scope == u"Farm"_s)
        return StructurePlace{};
    const QString buildingName = textOf(move, "destinationBuildingName");
    const QString sectionName = textOf(move, "destinationSectionName");
    const QString placeId = textOf(move, "destinationId");
    if (scope == u"Building"_s) {
        std::optional<qint64> id = idOf(move, "destinationBuildingId");
        if (!id)
            id = buildingNamed(structure, created, buildingName.isEmpty() ? placeId : buildingName);
        if (!id || !structure.buildings.count(*id) || structure.deleted("building", *id))
            throw unknown();
        return StructurePlace{*id, 0};
    }
    std::optional<qint64> id = idOf(move, "destinationSectionId");
    if (!id && !sectionName.isEmpty())
        id = sectionNamed(structure, buildingName, sectionName);
    if (!id && scope == u"FarmSection"_s)
        id = sectionNamed(structure, QString(), placeId);
    if (!id && scope == u"BuildingSection"_s) {
        // Building names may hold "_" themselves: the one split that names a section wins.
        for (qsizetype at = placeId.indexOf(u'_'); at > 0 && !id; at = placeId.indexOf(u'_', at + 1))
            id = sectionNamed(structure, placeId.left(at), placeId.mid(at + 1));
    }
    if (!id || !structure.sections.count(*id) || structure.deleted("section", *id))
        throw unknown();
    return structure.placeOfSection(*id);
}

void moveAll(Structure &structure, const Created &created, const json &moves)
{
    for (const json &move : moves) {
        const std::string kind = kindOf(move);
        const qint64 id = existing(structure, kind, move);
        QString scope = textOf(move, "destinationScope");
        if (const auto destination = move.find("destination"); scope.isEmpty() && destination != move.end()
                                                                && destination->is_object())
            scope = textOf(*destination, "scopeType");
        const bool fits = kind == "building"  ? scope == u"Farm"_s
                          : kind == "section" ? scope == u"Farm"_s || scope == u"Building"_s
                                              : levelOf(scope) >= 0 && levelOf(scope) < 3;
        if (!fits)
            Body::refuse(u"A %1 cannot be moved into a %2"_s.arg(displayKind(kind), scope.isEmpty() ? u"place"_s : scope));
        const StructurePlace place = destinationOf(structure, created, move, scope);
        if (kind == "section")
            structure.moveSection(id, place.building);
        else if (kind == "coop")
            structure.moveCoop(id, place);
        // A building always stands at the farm level: there is nothing to rewrite.
    }
}

// --- deletions -----------------------------------------------------------------------------------------------------

void deleteAll(Structure &structure, const std::vector<Animal> &animals, const json &deletions)
{
    for (const json &item : deletions) {
        const std::string kind = kindOf(item);
        // Inside a structure this request already deleted: gone with it.
        if (const std::optional<qint64> id = idOf(item, "id"); id && structure.deleted(kind, *id))
            continue;
        const qint64 id = existing(structure, kind, item);
        std::set<qint64> before = structure.deletedPaths;
        structure.remove(kind, id);
        for (const Animal &animal : animals) {
            if (ops::isAlive(animal) && structure.deletedPaths.count(animal.path_id()) &&
                !before.count(animal.path_id()))
                throw Refusal(Status::Conflict,
                              u"The %1 \"%2\" still houses animals: move them out before deleting it"_s.arg(
                                  displayKind(kind), textOf(item, "name")));
        }
    }
}

Response updateStructures(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager},
                                              u"change the farm's structure"_s);
    const Body body(request);
    body.requireSameId("farmId", farmId, u"farm"_s);
    const json &deletions = listIn(body.json(), "itemsToDelete");
    const json &moves = listIn(body.json(), "itemsToMove");
    static const json noItems = json::object();
    const json *newItems = body.object("newItems");

    Structure structure(access.store, farmId);
    Created created;
    createAll(structure, created, newItems ? *newItems : noItems);
    moveAll(structure, created, moves);
    deleteAll(structure, ops::readRows<Animal>(access.store, farmId, "animals"), deletions);

    ops::Reply reply(access);
    reply.commit(structure.changes());
    return reply.response(u"Farm structures updated"_s);
}

} // namespace

namespace modules {

void farmstructures(DevServer &server)
{
    ops::addRoutes(server, {{"PUT", u"/farm/update/structures/<farmId>"_s, &updateStructures}});
}

} // namespace modules

} // namespace tolvane::devserver
