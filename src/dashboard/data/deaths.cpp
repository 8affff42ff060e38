/*
 * Reads losses that were reported as a number instead of as named animals, and the lookups needed
 * to place them. Each loss carries the scope its report names, which countedIn checks against a
 * member's access. The flock and path maps chain together: a flock gives path ids, and a path id
 * gives its building, section and coop.
 */
#include "dashboard/data/deaths.h"

#include "dashboard/data/jobreads.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// Both day bounds are inclusive. A report qualifies when either of its type fields says Mortality
// and its list of affected animals is absent or empty, so losses with named animals stay out.
std::vector<CountedDeaths> readCountedDeaths(db::FarmDatabase &database, qint64 farmId, qint64 from, qint64 to)
{
    std::vector<CountedDeaths> out;
    if (from > to)
        return out;
    // The server keeps one mortality row a day for the whole farm; only the report itself says where a loss by
    // count happened.
    const auto rows =
        database
            .customSelect(u"SELECT report_date, json_extract(raw_data_json, '$.scopeType'), "
                          "CAST(json_extract(raw_data_json, '$.scopeId') AS INTEGER), "
                          "CAST(json_extract(raw_data_json, '$.mortalityCount') AS INTEGER) FROM data_reports "
                          "WHERE farm_id = ? AND deleted_at IS NULL AND report_date BETWEEN ? AND ? AND "
                          "json_valid(raw_data_json) AND 'Mortality' IN (json_extract(raw_data_json, '$.reportType'), "
                          "json_extract(raw_data_json, '$.realReportType')) AND "
                          "COALESCE(json_array_length(raw_data_json, '$.affectedAnimalIds'), 0) = 0"_s,
                          {farmId, from, to})
            .get();
    // A report without a scope type counts for the whole farm: a bare count of 3 becomes Farm, id
    // 0, count 3.
    for (const db::sql::Row &row : rows) {
        CountedDeaths d;
        d.day = rowInteger(row, 0).value_or(0);
        const std::optional<QString> scopeType = rowText(row, 1);
        d.scopeType = scopeType ? *scopeType : u"Farm"_s;
        d.scopeId = rowInteger(row, 2).value_or(0);
        d.count = rowInteger(row, 3).value_or(0);
        // A missing count was read as 0, so it is dropped here along with zero and negative ones.
        if (d.count > 0)
            out.push_back(std::move(d));
    }
    return out;
}

bool countedIn(const farm::ScopeAccess &access, const CountedDeaths &deaths)
{
    if (!access.isRestricted())
        return true;
    return access.coversScope(deaths.scopeType, deaths.scopeId);
}

// Animals of flock 4 on paths 11, 11 and 12 give 4 with the set 11 and 12. A flock with no animal
// on a path has no entry.
QHash<qint64, QSet<qint64>> readFlockPaths(db::FarmDatabase &database, qint64 farmId)
{
    QHash<qint64, QSet<qint64>> out;
    for (const db::sql::Row &row :
         database
             .customSelect(u"SELECT DISTINCT flock_id, path_id FROM animals WHERE farm_id = ? AND flock_id IS NOT NULL "
                           "AND path_id IS NOT NULL"_s,
                           {farmId})
             .get()) {
        const std::optional<qint64> flock = rowInteger(row, 0), path = rowInteger(row, 1);
        if (flock && path)
            out[*flock].insert(*path);
    }
    return out;
}

QHash<qint64, farm::PathPlace> readPathPlaces(db::FarmDatabase &database, qint64 farmId)
{
    QHash<qint64, farm::PathPlace> out;
    for (const db::sql::Row &row :
         database.customSelect(u"SELECT path_id, building_id, section_id, coop_id FROM paths WHERE farm_id = ?"_s, {farmId})
             .get()) {
        // Building, section and coop are passed on as read, so a null column stays unset and does
        // not turn into id 0.
        if (const std::optional<qint64> id = rowInteger(row, 0))
            out.insert(*id, {rowInteger(row, 1), rowInteger(row, 2), rowInteger(row, 3)});
    }
    return out;
}

} // namespace tolvane::dashboard
