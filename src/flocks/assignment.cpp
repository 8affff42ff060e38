#include "flocks/assignment.h"

#include "farm/placenames.h"

#include <numeric>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 Assignment::assigned() const
{
    return std::accumulate(entries.begin(), entries.end(), qint64(0),
                           [](qint64 sum, const AssignmentEntry &entry) { return sum + entry.number; });
}

BatchResult Assignment::addBatch(qint64 pathId, qint64 count, std::optional<QDate> dateOfBirth, bool individualDates)
{
    if (count <= 0)
        return BatchResult::InvalidCount;
    if (count > MaxAnimalsPerRequest || assigned() + count > MaxAnimalsPerRequest)
        return BatchResult::OverLimit;
    const std::optional<QDate> day = individualDates ? dateOfBirth : std::nullopt;
    total += count;
    for (AssignmentEntry &entry : entries) {
        if (entry.pathId == pathId && (!individualDates || entry.dateOfBirth == day)) {
            entry.number += count;
            return BatchResult::Merged;
        }
    }
    entries.push_back(AssignmentEntry{pathId, count, day});
    return BatchResult::Added;
}

bool Assignment::removeEntry(int index)
{
    if (index < 0 || index >= int(entries.size()))
        return false;
    total -= entries[std::size_t(index)].number;
    entries.erase(entries.begin() + index);
    return true;
}

namespace {

QString unknownPath(qint64 pathId)
{
    return u"Path ID: "_s + QString::number(pathId);
}

/// Every labelled path of the loaded structure; the first building, then section, then coop of a path wins.
QHash<qint64, QString> labelsOf(const farm::FarmDataLoadedState &data)
{
    QHash<qint64, QString> labels;
    const farm::PlaceNames names(data);
    const auto addAll = [&](const auto &places, farm::PlaceNames::Kind kind, const QString &prefix) {
        for (const farm::PlaceSummary &place : places) {
            if (place.pathId && !labels.contains(*place.pathId))
                labels.insert(*place.pathId, prefix + names.of(kind, place.id, place.name));
        }
    };
    addAll(*data.buildings, farm::PlaceNames::Kind::Building, u"Building: "_s);
    addAll(*data.sections, farm::PlaceNames::Kind::Section, u"Section: "_s);
    addAll(*data.coops, farm::PlaceNames::Kind::Coop, u"Coop: "_s);
    labels.insert(1, u"Farm Level"_s);
    return labels;
}

} // namespace

QString pathLocationLabel(qint64 pathId, const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data)
        return unknownPath(pathId);
    return labelsOf(*data).value(pathId, unknownPath(pathId));
}

QString LocationLabels::label(qint64 pathId, const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data)
        return unknownPath(pathId);
    // A new load gets a new generation; the list identity guards states built by hand with the same one.
    const Sources sources{&data->buildings.get(), &data->sections.get(), &data->coops.get()};
    if (m_generation != data->generation || m_sources != sources) {
        m_labels = labelsOf(*data);
        m_generation = data->generation;
        m_sources = sources;
    }
    return m_labels.value(pathId, unknownPath(pathId));
}

} // namespace tolvane::flocks
