#include "reports/visitoroptions.h"

#include "engine/background.h"
#include "farm/owndatabase.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

Q_LOGGING_CATEGORY(lcVisitorOptions, "tolvane.reports.visits")

/// The farm's type names by id, read once for the whole list.
QHash<qint64, QString> typeNames(db::FarmDatabase &database, qint64 farmId)
{
    QHash<qint64, QString> names;
    for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        names.insert(type.typeId, type.typeName);
    return names;
}

std::optional<QString> nameOf(const QHash<qint64, QString> &names, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    const auto it = names.constFind(*id);
    return it == names.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

/// The visitor a schedule names: its "Visitor: " line when the notes have one (the scheduling wizard writes
/// the name there, above the purpose), else the notes, else none (empty), which the screen words.
QString scheduledVisitorName(const std::optional<QString> &notes)
{
    if (!notes || notes->trimmed().isEmpty())
        return QString();
    for (const QString &line : notes->split(u'\n')) {
        if (line.startsWith(u"Visitor:"_s)) {
            const QString name = line.mid(8).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return *notes;
}

} // namespace

std::vector<AdmittedVisit> farmVisitOptions(db::FarmDatabase &database, qint64 farmId)
{
    try {
        const QHash<qint64, QString> names = typeNames(database, farmId);
        const auto &table = database.farmVisits();
        std::vector<db::FarmVisit> rows = database.select(table).where(table.farmId().eq(farmId)).get();
        std::erase_if(rows, [](const db::FarmVisit &v) { return v.departureTime && *v.departureTime != 0; });
        std::stable_sort(rows.begin(), rows.end(), [](const db::FarmVisit &a, const db::FarmVisit &b) {
            return a.arrivalTime.value_or(0) > b.arrivalTime.value_or(0);
        });
        std::vector<AdmittedVisit> visits;
        visits.reserve(rows.size());
        for (const db::FarmVisit &row : rows)
            visits.push_back(AdmittedVisit{row.visitId, row.visitDate, row.visitorName, row.visitorContact, row.purpose,
                                           row.visitorTypeId, nameOf(names, row.visitorTypeId), row.scopeTypeId,
                                           nameOf(names, row.scopeTypeId), row.arrivalTime, row.departureTime,
                                           row.authorizedBy});
        return visits;
    } catch (const std::exception &e) {
        qCWarning(lcVisitorOptions) << "reading the open visits failed:" << e.what();
        return {};
    }
}

std::vector<ScheduledVisit> activityMasterOptions(db::FarmDatabase &database, qint64 farmId, qint64 today)
{
    try {
        const auto &types = database.types();
        const auto visitation = database.select(types)
                                    .where(types.farmId().eq(farmId) && types.typeType().eq(u"activity_type"_s)
                                           && types.typeName().eq(u"Visitation"_s))
                                    .limit(1)
                                    .getSingleOrNull();
        if (!visitation)
            return {};
        const QHash<qint64, QString> names = typeNames(database, farmId);
        const auto &table = database.activityMasters();
        std::vector<db::ActivityMaster> rows =
            database.select(table)
                .where(table.farmId().eq(farmId) && table.activityTypeId().eq(visitation->typeId))
                .get();
        std::erase_if(rows, [today](const db::ActivityMaster &m) {
            return !m.expectedExecutionDate || *m.expectedExecutionDate < today - 7 || *m.expectedExecutionDate > today;
        });
        std::stable_sort(rows.begin(), rows.end(), [](const db::ActivityMaster &a, const db::ActivityMaster &b) {
            return *a.expectedExecutionDate > *b.expectedExecutionDate;
        });
        std::vector<ScheduledVisit> kept;
        QHash<QString, std::size_t> byKey;
        for (const db::ActivityMaster &row : rows) {
            const qint64 date = *row.expectedExecutionDate;
            ScheduledVisit visit{row.activityId,
                                 date,
                                 row.expectedExecutionTime,
                                 scheduledVisitorName(row.notes),
                                 row.notes,
                                 row.valueType,
                                 nameOf(names, row.valueType),
                                 row.scopeTypeId,
                                 row.scopeId,
                                 date == today ? 0 : (date > today ? 1 : 2)};
            const QString key = visit.visitorName + u'-' + visit.visitorTypeName.value_or(u"unknown"_s);
            const auto it = byKey.constFind(key);
            if (it == byKey.constEnd()) {
                byKey.insert(key, kept.size());
                kept.push_back(std::move(visit));
            } else if (visit.dayRank < kept[*it].dayRank) {
                kept[*it] = std::move(visit);
            }
        }
        std::stable_sort(kept.begin(), kept.end(), [](const ScheduledVisit &a, const ScheduledVisit &b) {
            if (a.dayRank != b.dayRank)
                return a.dayRank < b.dayRank;
            return a.expectedExecutionDate > b.expectedExecutionDate;
        });
        return kept;
    } catch (const std::exception &e) {
        qCWarning(lcVisitorOptions) << "reading the scheduled visits failed:" << e.what();
        return {};
    }
}

QCoro::Task<std::vector<AdmittedVisit>> loadFarmVisitOptions(db::FarmDatabaseOptions options, qint64 farmId)
{
    auto job = [options = std::move(options), farmId]() -> std::vector<AdmittedVisit> {
        try {
            return farm::withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return farmVisitOptions(db, farmId); });
        } catch (const std::exception &) {
            return {}; // the database could not be opened: nothing to offer
        }
    };
    co_return co_await engine::runInBackground(std::move(job));
}

QCoro::Task<std::vector<ScheduledVisit>> loadActivityMasterOptions(db::FarmDatabaseOptions options, qint64 farmId,
                                                                   qint64 today)
{
    auto job = [options = std::move(options), farmId, today]() -> std::vector<ScheduledVisit> {
        try {
            return farm::withOwnDatabase(
                options, [farmId, today](db::FarmDatabase &db) { return activityMasterOptions(db, farmId, today); });
        } catch (const std::exception &) {
            return {};
        }
    };
    co_return co_await engine::runInBackground(std::move(job));
}

bool visitorNameMatches(const std::optional<QString> &name, const QString &search)
{
    if (search.isEmpty())
        return true;
    return name && name->contains(search, Qt::CaseInsensitive);
}

} // namespace tolvane::reports
