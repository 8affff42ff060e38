#pragma once

// The operations of the structure designer on a farm design, as plain functions: adding buildings, sections
// and coops with their default names, completing the coop lists of a design, the wizard's deletions with
// renumbering, page windows, and the places an item can go to.

#include "farmdesign/farmdesign.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::farmdesign {

/// The translated text of a key with {number} set.
using NumberedText = std::function<QString(const QString &key, int number)>;

/// The most items one addition makes.
constexpr int MaxItemsPerAddition = 1000;

/// A place items can be added to or moved to. Structured, so a building key or section name holding "_"
/// is never split apart.
struct DesignPlace {
    enum class Kind { Farm, Building, FarmSection, BuildingSection };
    Kind kind = Kind::Farm;
    /// The building's key (Building, BuildingSection).
    QString buildingKey;
    /// The section's index in its list (FarmSection, BuildingSection).
    int sectionIndex = -1;
    bool operator==(const DesignPlace &) const = default;
};

/// "Farm", "Building", "FarmSection", "BuildingSection".
QString scopeTypeOf(DesignPlace::Kind kind);

/// Adds a building named with the next free number and returns its key. The number starts at the count of
/// buildings + 1 and moves on while that name already keys a building, so no entry is replaced.
QString addBuilding(FarmDesign &design, const NumberedText &text);

/// Adds `count` sections (at most `MaxItemsPerAddition`) to the farm level or to a building; returns how many
/// were added (none for another place or an unknown building). Sections of a building are named after it.
int addSections(FarmDesign &design, int count, const DesignPlace &place, const NumberedText &text);

/// Adds `count` coops (at most `MaxItemsPerAddition`) to the place, numbered on from the coops it holds, and
/// keeps the place's counts equal to its lists. Returns how many were added; none for an unknown place.
int addCoops(FarmDesign &design, int count, const DesignPlace &place, const NumberedText &text);

/// The number an addition takes from a typed quantity (cut to a whole number), or none when it is below 1 or
/// above `MaxItemsPerAddition`.
std::optional<int> additionQuantity(double typed);

/// Gives every place whose coops are known only by a count its list of default coops, and marks buildings and
/// sections without a flag as new. Lists that exist are left alone.
void completeDesign(FarmDesign &design, const NumberedText &text);

/// The design holds no building, no farm-level section and no farm-level coop.
bool isDesignEmpty(const FarmDesign &design);

// The wizard's deletions. The remaining items of that kind get default names again, numbered in the order
// they are shown; the names and ids of what lies inside them stay.
bool deleteBuilding(FarmDesign &design, const QString &key, const NumberedText &text);
bool deleteFarmSection(FarmDesign &design, int index, const NumberedText &text);
bool deleteFarmCoop(FarmDesign &design, int index, const NumberedText &text);

/// A page window of a list: items [start, end).
struct PageWindow {
    int start = 0;
    int end = 12;
    bool operator==(const PageWindow &) const = default;
};
constexpr int PageSize = 12;

/// The window that shows for a list of `count` items: everything up to 12 items; otherwise `window` brought
/// back into range (a start at or past the end moves to the last full page).
PageWindow shownWindow(PageWindow window, int count);
PageWindow nextWindow(PageWindow window, int count);
PageWindow previousWindow(PageWindow window, int count);
/// The page the label names: 1-based, at most the number of pages (the last, overlapping window is the last page).
int pageNumber(PageWindow window, int count);
int pageCount(int count);

/// One place the destination picker offers.
struct DestinationEntry {
    QString id;
    QString title;
    QString subtitle;
    DesignPlace place;
    bool operator==(const DestinationEntry &) const = default;
};

using Translate = std::function<QString(const QString &key)>;
/// The translated text of a key with named placeholders.
using TranslateWith = std::function<QString(const QString &key, const std::vector<std::pair<QString, QString>> &)>;

/// The places an item of `itemKind` ("section", "coop", "building") can go: the farm level, every building,
/// and for coops every farm-level section and every section of a building.
std::vector<DestinationEntry> destinationEntries(const FarmDesign &design, const QString &itemKind,
                                                 const TranslateWith &translate);
/// The entries of `scopeFilter` ("All" for every kind) whose title or subtitle contains `query` in any case.
std::vector<DestinationEntry> filterDestinations(const std::vector<DestinationEntry> &entries, const QString &scopeFilter,
                                                 const QString &query);
/// "All" followed by the scope types of the entries, in their first order.
QStringList destinationFilterOptions(const std::vector<DestinationEntry> &entries);

} // namespace tolvane::farmdesign
