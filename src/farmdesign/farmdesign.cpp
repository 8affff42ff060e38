/*
 * Turns a farm design into JSON in two shapes and counts what it holds. `toJson` keeps the tree,
 * nesting coops in sections in buildings through the small converters below, while
 * `buildFarmCreationPayload` flattens the same tree into three arrays whose rows point to their
 * place by name. The totals are counted from the item lists, but the payload sends the stored
 * count fields, so the two agree only while whoever edits the design keeps lists and counts in
 * step. Nothing here changes the design.
 */
#include "farmdesign/farmdesign.h"

using nlohmann::ordered_json;

namespace tolvane::farmdesign {

namespace {

// The JSON library knows `std::string` but not `QString`, and it expects UTF-8, which is what
// `toStdString` gives.
ordered_json text(const QString &value)
{
    return value.toStdString();
}

// An absent value becomes JSON null, so the key stays in the object; callers that want the key
// left out test the optional themselves. The `if constexpr` keeps the plain return from being
// compiled for `QString`, which has no JSON conversion.
template<typename T>
ordered_json optional(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return text(*value);
    else
        return *value;
}

ordered_json coopJson(const CoopEntry &coop)
{
    ordered_json out = ordered_json::object();
    out["name"] = text(coop.name);
    // A row id goes out as a number and wins over the editor's text id, such as "farm_coop_1".
    // With neither, the entry has no "id" key at all.
    if (coop.rowId)
        out["id"] = *coop.rowId;
    else if (!coop.newId.isEmpty())
        out["id"] = text(coop.newId);
    out["isExisting"] = coop.isExisting;
    return out;
}

template<typename Entry>
ordered_json listJson(const std::vector<Entry> &entries, ordered_json (*entryJson)(const Entry &))
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    ordered_json out = ordered_json::array();
    for (const Entry &entry : entries)
        out.push_back(entryJson(entry));
    return out;
}

ordered_json coopsJson(const std::vector<CoopEntry> &coops)
{
    return listJson(coops, &coopJson);
}

ordered_json sectionJson(const SectionEntry &section)
{
    ordered_json out = ordered_json::object();
    out["name"] = text(section.name);
    if (section.id)
        out["id"] = *section.id;
    out["isExisting"] = section.isExisting;
    out["coops"] = coopsJson(section.coops);
    if (section.coopCount)
        out["coopCount"] = *section.coopCount;
    if (section.buildingId)
        out["buildingId"] = *section.buildingId;
    return out;
}

ordered_json sectionsJson(const std::vector<SectionEntry> &sections)
{
    return listJson(sections, &sectionJson);
}

/// A building's name as it is sent: its key when it has none.
QString buildingName(const QString &key, const BuildingEntry &building)
{
    return building.name.isEmpty() ? key : building.name;
}

} // namespace

QString FarmDesign::displayLocation() const
{
    return address && !address->isEmpty() ? *address : location;
}

// Missing values take two forms here: "timezone", "address" and a building's "directCoopCount" are
// written as null, while ids and "directCoops" are left out. A reader has to allow for both.
ordered_json FarmDesign::toJson() const
{
    ordered_json out = ordered_json::object();
    out["farmName"] = text(farmName);
    out["farmType"] = text(farmType);
    out["location"] = text(location);
    out["timezone"] = optional(timezone);
    out["address"] = optional(address);
    ordered_json systems = ordered_json::object();
    for (const auto &[label, ticked] : structuralSystems.items())
        systems[label.toStdString()] = ticked;
    out["structuralSystems"] = systems;
    ordered_json buildingsOut = ordered_json::object();
    for (const auto &[key, b] : buildings.items()) {
        ordered_json entry = ordered_json::object();
        // The raw name, even when empty; only the creation payload falls back to the key.
        entry["name"] = text(b.name);
        if (b.id)
            entry["id"] = *b.id;
        entry["isExisting"] = b.isExisting;
        entry["sections"] = sectionsJson(b.sections);
        entry["sectionCount"] = b.sectionCount;
        // An absent list leaves the key out, and a list that is present but empty gives [], so the
        // two states stay distinct.
        if (b.directCoops)
            entry["directCoops"] = coopsJson(*b.directCoops);
        entry["directCoopCount"] = optional(b.directCoopCount);
        entry["coopCount"] = b.coopCount;
        buildingsOut[key.toStdString()] = entry;
    }
    out["buildings"] = buildingsOut;
    ordered_json level = ordered_json::object();
    level["sections"] = sectionsJson(farmLevel.sections);
    if (farmLevel.directCoops)
        level["directCoops"] = coopsJson(*farmLevel.directCoops);
    level["directCoopCount"] = farmLevel.directCoopCount;
    out["farmLevel"] = level;
    return out;
}

// With 2 direct coops and sections listing 3 and 4, the result is 2 + 3 + 4 = 9. The `coopCount`
// fields are not read.
int countBuildingCoops(const BuildingEntry &building)
{
    int count = building.directCoops ? int(building.directCoops->size()) : 0;
    for (const SectionEntry &section : building.sections)
        count += int(section.coops.size());
    return count;
}

StructureTotals structureTotals(const FarmDesign &design)
{
    StructureTotals totals;
    totals.buildings = int(design.buildings.size());
    // Sections and coops start from the farm level, which belongs to no building; the loop then
    // adds each building's share.
    totals.sections = int(design.farmLevel.sections.size());
    totals.coops = design.farmLevel.directCoops ? int(design.farmLevel.directCoops->size()) : 0;
    for (const SectionEntry &section : design.farmLevel.sections)
        totals.coops += int(section.coops.size());
    for (const auto &[key, building] : design.buildings.items()) {
        totals.sections += int(building.sections.size());
        totals.coops += countBuildingCoops(building);
    }
    return totals;
}

// Building "B1" with section "A" holding coops "x" and "y" gives "B1" in the buildings, ["A",
// "B1"] in the sections and [2, "A", "B1", ["x", "y"]] in the coops.
ordered_json buildFarmCreationPayload(const FarmDesign &design)
{
    ordered_json buildingsArray = ordered_json::array();
    ordered_json sectionsArray = ordered_json::array();
    ordered_json coopsArray = ordered_json::array();
    // A named empty list lets the conditionals below yield a reference in both cases, so no coop
    // list is copied.
    const std::vector<CoopEntry> noCoops;
    // A place's coops go as a count and, when its list holds that many, the names the designer showed: a
    // server that named them itself would not know what a deletion renumbered, nor the user's language.
    const auto addCoops = [&coopsArray](std::optional<int> count, const std::vector<CoopEntry> &shown,
                                        const ordered_json &section, const ordered_json &building) {
        // An absent, zero or negative count adds no row, even when the list has coops in it.
        if (!count || *count <= 0)
            return;
        ordered_json item = ordered_json::array({*count, section, building});
        // A count of 3 with only 2 listed coops sends [3, section, building] without names, so the
        // fourth element is optional for whoever reads the row.
        if (int(shown.size()) == *count) {
            ordered_json names = ordered_json::array();
            for (const CoopEntry &coop : shown)
                names.push_back(text(coop.name));
            item.push_back(std::move(names));
        }
        coopsArray.push_back(std::move(item));
    };

    for (const auto &[key, building] : design.buildings.items()) {
        // Worked out once and used in all three arrays, because the name is the only link from a
        // section or coop row to its building.
        const ordered_json name = text(buildingName(key, building));
        buildingsArray.push_back(name);
        for (const SectionEntry &section : building.sections) {
            sectionsArray.push_back(ordered_json::array({text(section.name), name}));
            addCoops(section.coopCount, section.coops, text(section.name), name);
        }
        // A null section marks coops that stand directly in the building.
        addCoops(building.directCoopCount, building.directCoops ? *building.directCoops : noCoops, nullptr, name);
    }
    for (const SectionEntry &section : design.farmLevel.sections) {
        sectionsArray.push_back(ordered_json::array({text(section.name), nullptr}));
        addCoops(section.coopCount, section.coops, text(section.name), nullptr);
    }
    // Null for both section and building marks coops that stand directly on the farm.
    addCoops(design.farmLevel.directCoopCount,
             design.farmLevel.directCoops ? *design.farmLevel.directCoops : noCoops, nullptr, nullptr);

    ordered_json systems = ordered_json::object();
    for (const auto &[label, ticked] : design.structuralSystems.items())
        systems[label.toStdString()] = ticked;

    ordered_json payload = ordered_json::object();
    payload["farmType"] = text(design.farmType);
    payload["farmName"] = text(design.farmName);
    payload["location"] = text(design.location);
    // The default replaces only an absent zone; one that is set but empty would go out as an empty
    // string.
    payload["timezone"] = text(design.timezone.value_or(QStringLiteral("UTC")));
    payload["structuralSystem"] = systems;
    payload["buildingsArray"] = buildingsArray;
    payload["sectionsArray"] = sectionsArray;
    payload["coopsArray"] = coopsArray;
    return payload;
}

} // namespace tolvane::farmdesign
