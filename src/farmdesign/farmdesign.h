#pragma once

// The in-memory design of one farm: its basic facts and the tree of buildings, sections and coops a user lays
// out. The creation wizard fills an empty one; structure management fills one from the loaded farm. Entries
// are typed records; `toJson` gives them in the keyed form the editors and tests read.

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolvane::farmdesign {

struct CoopEntry {
    QString name;
    /// The row id of a coop that exists on the server.
    std::optional<qint64> rowId;
    /// The text id the editor gives a new coop ("farm_coop_1", "Building 1_coop_2", ...).
    QString newId;
    bool isExisting = false;
};

struct SectionEntry {
    QString name;
    std::optional<qint64> id;
    bool isExisting = false;
    std::vector<CoopEntry> coops;
    /// The number of coops the creation request sends; absent counts as none.
    std::optional<int> coopCount;
    /// On a new section added to a stored building: that building's row id.
    std::optional<qint64> buildingId;
};

struct BuildingEntry {
    QString name;
    std::optional<qint64> id;
    bool isExisting = false;
    std::vector<SectionEntry> sections;
    int sectionCount = 0;
    /// Absent until the first such coop is added or loaded, or until the design is completed.
    std::optional<std::vector<CoopEntry>> directCoops;
    std::optional<int> directCoopCount;
    int coopCount = 0;
};

struct FarmLevelEntry {
    std::vector<SectionEntry> sections;
    std::optional<std::vector<CoopEntry>> directCoops;
    int directCoopCount = 0;
};

/// An ordered map from text to value that keeps insertion order; small enough that a linear search serves.
template<typename Value>
class OrderedMap {
public:
    using Item = std::pair<QString, Value>;

    const std::vector<Item> &items() const { return m_items; }
    std::vector<Item> &items() { return m_items; }
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }

    Value *find(const QString &key)
    {
        for (Item &item : m_items)
            if (item.first == key)
                return &item.second;
        return nullptr;
    }
    const Value *find(const QString &key) const { return const_cast<OrderedMap *>(this)->find(key); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    /// Replaces the value under `key` in its place, or appends it.
    Value &set(const QString &key, Value value)
    {
        if (Value *existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        m_items.emplace_back(key, std::move(value));
        return m_items.back().second;
    }
    bool remove(const QString &key)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->first == key) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { m_items.clear(); }
    bool operator==(const OrderedMap &) const = default;

private:
    std::vector<Item> m_items;
};

using StructuralSystems = OrderedMap<bool>;

struct FarmDesign {
    QString farmName;
    QString farmType;
    /// Latitude and longitude joined by ", ".
    QString location;
    std::optional<QString> timezone;
    /// The readable place of the farm; shown, never sent.
    std::optional<QString> address;
    StructuralSystems structuralSystems;
    /// Keyed by building name, in the order they were made or loaded.
    OrderedMap<BuildingEntry> buildings;
    FarmLevelEntry farmLevel;

    /// The address when it is set and not empty, else the location.
    QString displayLocation() const;
    /// The keyed form: the fields in their order, entries with their keys.
    nlohmann::ordered_json toJson() const;
};

/// The coops of a building counted from its lists: its direct coops and every section's coops.
int countBuildingCoops(const BuildingEntry &building);

/// The numbers the review shows, counted from the item lists (not from the count fields).
struct StructureTotals {
    int buildings = 0;
    int sections = 0;
    int coops = 0;
    bool operator==(const StructureTotals &) const = default;
};
StructureTotals structureTotals(const FarmDesign &design);

/// The body of the create request: "farmType", "farmName", "location", "timezone" ("UTC" when absent),
/// "structuralSystem" (every offered label with its tick), then "buildingsArray", "sectionsArray" ([section,
/// building or null]) and "coopsArray" ([count, section or null, building or null, names]). Coops travel as
/// counts per place, with the names of the place's coop list when it holds that many coops (so the farm keeps
/// the names the designer showed); a place with no count sends none.
nlohmann::ordered_json buildFarmCreationPayload(const FarmDesign &design);

} // namespace tolvane::farmdesign
