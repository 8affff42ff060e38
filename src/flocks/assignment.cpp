/*
 * Keeps the animals placed per location with a running total, and words a location's path id for
 * display. Adding and removing change the entries and the total together, while the request limit
 * is checked against the entries' own sum. Labels come from a table built over the loaded
 * buildings, sections and coops: the free function builds it on each call, and LocationLabels
 * keeps it until its sources change.
 */
#include "flocks/assignment.h"

#include "locale/numberforms.h"
#include "locale/translations.h"

#include "farm/placenames.h"

#include <numeric>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 Assignment::assigned() const
{
    // The qint64(0) start value sets the type of the sum; a plain 0 would make accumulate carry it
    // as an int.
    return std::accumulate(entries.begin(), entries.end(), qint64(0),
                           [](qint64 sum, const AssignmentEntry &entry) { return sum + entry.number; });
}

BatchResult Assignment::addBatch(qint64 pathId, qint64 count, std::optional<QDate> dateOfBirth, bool individualDates)
{
    if (count <= 0)
        return BatchResult::InvalidCount;
    // The count is tested alone first, so a huge one cannot overflow the sum. With 99,990
    // assigned, 10 more are taken and 11 are refused.
    if (count > MaxAnimalsPerRequest || assigned() + count > MaxAnimalsPerRequest)
        return BatchResult::OverLimit;
    const std::optional<QDate> day = individualDates ? dateOfBirth : std::nullopt;
    // Merging and appending both add the animals, so the total is raised once here, after the
    // checks that must leave everything unchanged.
    total += count;
    for (AssignmentEntry &entry : entries) {
        // Without individual dates the path alone decides, so an entry that already has a day
        // keeps it and takes the new animals.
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
    // The number has to be read before erase takes the entry away.
    total -= entries[std::size_t(index)].number;
    entries.erase(entries.begin() + index);
    return true;
}

namespace {

QString unknownPath(qint64 pathId, const locale::Translations &t)
{
    return t.translate(u"flockCreation.placeLabels.pathId"_s, {{u"id"_s, locale::figure(QString::number(pathId))}});
}

/// Every labelled path of the loaded structure; the first building, then section, then coop of a path wins.
QHash<qint64, QString> labelsOf(const farm::FarmDataLoadedState &data, const locale::Translations &t)
{
    QHash<qint64, QString> labels;
    const farm::PlaceNames names(data);
    const auto addAll = [&](const auto &places, farm::PlaceNames::Kind kind, const QString &key) {
        for (const farm::PlaceSummary &place : places) {
            if (place.pathId && !labels.contains(*place.pathId))
                labels.insert(*place.pathId,
                              t.translate(key, {{u"name"_s, locale::isolated(names.of(kind, place.id, place.name))}}));
        }
    };
    addAll(*data.buildings, farm::PlaceNames::Kind::Building, u"flockCreation.placeLabels.building"_s);
    addAll(*data.sections, farm::PlaceNames::Kind::Section, u"flockCreation.placeLabels.section"_s);
    addAll(*data.coops, farm::PlaceNames::Kind::Coop, u"flockCreation.placeLabels.coop"_s);
    // Inserted last and without the contains check, so path 1 reads as the farm level even if a
    // place carries that path.
    labels.insert(1, t.translate(u"flockCreation.placeLabels.farmLevel"_s));
    return labels;
}

} // namespace

QString pathLocationLabel(qint64 pathId, const farm::FarmDataState &state, const locale::Translations &t)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data)
        return unknownPath(pathId, t);
    return labelsOf(*data, t).value(pathId, unknownPath(pathId, t));
}

QString LocationLabels::label(qint64 pathId, const farm::FarmDataState &state, const locale::Translations &t)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data)
        return unknownPath(pathId, t);
    // A new load gets a new generation; the list identity guards states built by hand with the same one, and
    // the table the labels are worded in is part of what they were made from.
    const Sources sources{&data->buildings.get(), &data->sections.get(), &data->coops.get(), &t};
    // The generation starts empty, so the first call with loaded data builds the table.
    if (m_generation != data->generation || m_sources != sources) {
        m_labels = labelsOf(*data, t);
        m_generation = data->generation;
        m_sources = sources;
    }
    return m_labels.value(pathId, unknownPath(pathId, t));
}

} // namespace tolvane::flocks
