/*
 * Builds the display names of buildings, sections and coops once, then answers lookups from three
 * finished tables. The constructor joins each section and coop to its path, collects the raw names
 * of the places around it, nearest first, and hands one list per kind to the naming function. That
 * function groups equal names and lengthens the labels within a group until they differ, adding
 * ids where the holders cannot separate them. Namesakes of different kinds never affect each
 * other, since each kind is named in its own call.
 */
#include "farm/placenames.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

// Depth 0 gives the bare name. A place with fewer holders than the depth asks for contributes what
// it has, so one depth can serve a group with uneven paths.
QString labelAt(const HeldPlace &place, qsizetype depth)
{
    QString label = place.name;
    for (qsizetype i = 0; i < std::min(depth, place.holders.size()); ++i)
        label += QStringView(PlaceNameSeparator) + place.holders[i];
    return label;
}

} // namespace

QHash<qint64, QString> shownPlaceNames(const std::vector<HeldPlace> &places)
{
    QHash<qint64, QString> shown;
    shown.reserve(qsizetype(places.size()));
    // The key is trimmed and case-folded, so "Barn 2" and " barn 2 " count as namesakes while each
    // keeps its own spelling in its label. The pointers refer into the caller's vector, which
    // outlives them.
    QHash<QString, std::vector<const HeldPlace *>> byName;
    for (const HeldPlace &place : places) {
        shown.insert(place.id, place.name);
        // A place without a name is left to the caller's own fallback rather than qualified.
        if (!place.name.trimmed().isEmpty())
            byName[place.name.trimmed().toCaseFolded()].push_back(&place);
    }
    for (const std::vector<const HeldPlace *> &namesakes : std::as_const(byName)) {
        if (namesakes.size() < 2)
            continue;
        qsizetype deepest = 0;
        for (const HeldPlace *place : namesakes)
            deepest = std::max(deepest, place->holders.size());
        // The fewest levels of holders that tell every namesake apart; all of them when none does.
        QHash<QString, int> uses;
        // Starts at one holder because the bare names are already known to clash; with no holders
        // in the group it runs once at depth 0. Three coops "Coop 1" in Section 1/Barn 1, Section
        // 1/Barn 2 and Section 2/Barn 2 give two labels at depth 1 and three at depth 2, so all
        // three are shown with section and building.
        for (qsizetype depth = std::min<qsizetype>(1, deepest); depth <= deepest; ++depth) {
            uses.clear();
            for (const HeldPlace *place : namesakes)
                ++uses[labelAt(*place, depth).trimmed().toCaseFolded()];
            if (uses.size() == qsizetype(namesakes.size()) || depth == deepest) {
                for (const HeldPlace *place : namesakes) {
                    QString &label = shown[place->id];
                    label = labelAt(*place, depth);
                    // Counted before any id is added, so only labels still shared get one: two
                    // alike with ids 14 and 15 end in #14 and #15, while a third namesake in
                    // another barn stays without.
                    if (uses.value(label.trimmed().toCaseFolded()) > 1)
                        label += u" #"_s + QString::number(place->id);
                }
                break;
            }
        }
    }
    return shown;
}

PlaceNames::PlaceNames(const FarmDataFields &data)
{
    // Looked up here rather than through the store's index, which states built by hand may lack.
    QHash<qint64, const db::Path *> paths;
    paths.reserve(qsizetype(data.paths->size()));
    for (const db::Path &path : *data.paths)
        paths.insert(path.pathId, &path);
    const auto pathOf = [&paths](const std::optional<qint64> &pathId) -> const db::Path * {
        return pathId ? paths.value(*pathId) : nullptr;
    };
    QHash<qint64, QString> buildingNames;
    QHash<qint64, QString> sectionNames;
    for (const BuildingSummary &building : *data.buildings)
        buildingNames.insert(building.id, building.name);
    for (const SectionSummary &section : *data.sections)
        sectionNames.insert(section.id, section.name);
    // A holder that is unknown or has an empty name is left out, so the next one moves up a level:
    // a coop in a nameless section has its building as first holder.
    const auto holder = [](QStringList &holders, const QHash<qint64, QString> &names, const std::optional<qint64> &id) {
        if (id) {
            const auto it = names.constFind(*id);
            if (it != names.cend() && !it->isEmpty())
                holders.append(*it);
        }
    };

    std::vector<HeldPlace> buildings;
    for (const BuildingSummary &building : *data.buildings)
        buildings.push_back({building.id, building.name, {}});
    std::vector<HeldPlace> sections;
    for (const SectionSummary &section : *data.sections) {
        HeldPlace named{section.id, section.name, {}};
        if (const db::Path *path = pathOf(section.pathId))
            holder(named.holders, buildingNames, path->buildingId);
        sections.push_back(std::move(named));
    }
    std::vector<HeldPlace> coops;
    for (const CoopSummary &coop : *data.coops) {
        HeldPlace named{coop.id, coop.name, {}};
        if (const db::Path *path = pathOf(coop.pathId)) {
            // Section before building, as labels take holders from the front of the list.
            holder(named.holders, sectionNames, path->sectionId);
            holder(named.holders, buildingNames, path->buildingId);
        }
        coops.push_back(std::move(named));
    }
    m_names[std::size_t(Kind::Building)] = shownPlaceNames(buildings);
    m_names[std::size_t(Kind::Section)] = shownPlaceNames(sections);
    m_names[std::size_t(Kind::Coop)] = shownPlaceNames(coops);
}

std::optional<PlaceNames::Kind> PlaceNames::kindOf(const QString &scopeType)
{
    if (scopeType == u"Building"_s)
        return Kind::Building;
    if (scopeType == u"Section"_s)
        return Kind::Section;
    if (scopeType == u"Coop"_s)
        return Kind::Coop;
    return std::nullopt;
}

std::optional<QString> PlaceNames::find(Kind kind, qint64 id) const
{
    const QHash<qint64, QString> &names = m_names[std::size_t(kind)];
    const auto it = names.constFind(id);
    if (it == names.cend())
        return std::nullopt;
    return *it;
}

QString PlaceNames::of(Kind kind, qint64 id, const QString &fallback) const
{
    // The fallback replaces an unknown id only; a known place with an empty name returns that
    // empty name.
    return find(kind, id).value_or(fallback);
}

} // namespace tolvane::farm
