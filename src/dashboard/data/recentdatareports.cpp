#include "dashboard/data/recentdatareports.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "database/daynumbers.h"
#include "database/rowqueries.h"
#include "locale/unitdisplay.h"

#include <QtCore/QTimeZone>

#include <algorithm>

namespace tolvane::dashboard {

namespace {

constexpr qint64 kWindowSeconds = 72 * 3600;
constexpr qint64 kMaxLimit = 1000;

struct StoredReport {
    qint64 reportId = 0;
    qint64 reportTypeId = 0;
    std::optional<qint64> staffId;
    std::optional<QString> rawJson;
    std::optional<qint64> reportDate;
    std::optional<qint64> reportTime;
    std::optional<QString> deletionStatus;
    std::optional<QString> deletionError;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;
    nlohmann::json json; ///< the decoded raw JSON; an empty object when there is none or it is not an object
};

std::vector<StoredReport> readReports(db::FarmDatabase &database, const RecentReportsQuery &query, qint64 cutoff)
{
    // Served by local_data_reports_by_created: the window is a range of the index, read backwards.
    const auto rows = database
                          .customSelect(QStringLiteral("SELECT report_id, report_type_id, reported_by_staff_id, "
                                                       "raw_data_json, report_date, report_time, deletion_status, "
                                                       "deletion_error, created_at, updated_at FROM data_reports "
                                                       "WHERE farm_id = ? AND deleted_at IS NULL AND created_at >= ? "
                                                       "ORDER BY created_at DESC, report_id DESC LIMIT ? OFFSET ?"),
                                        {query.farmId, cutoff, query.limit, query.offset})
                          .get();
    std::vector<StoredReport> out;
    out.reserve(rows.size());
    for (const db::sql::Row &row : rows) {
        StoredReport r;
        r.reportId = rowInteger(row, 0).value_or(0);
        r.reportTypeId = rowInteger(row, 1).value_or(0);
        r.staffId = rowInteger(row, 2);
        r.rawJson = rowText(row, 3);
        r.reportDate = rowInteger(row, 4);
        r.reportTime = rowInteger(row, 5);
        r.deletionStatus = rowText(row, 6);
        r.deletionError = rowText(row, 7);
        r.createdAt = rowInteger(row, 8);
        r.updatedAt = rowInteger(row, 9);
        r.json = nlohmann::json::object();
        if (r.rawJson && !r.rawJson->isEmpty()) {
            nlohmann::json parsed = nlohmann::json::parse(r.rawJson->toStdString(), nullptr, false);
            if (parsed.is_object())
                r.json = std::move(parsed);
        }
        out.push_back(std::move(r));
    }
    return out;
}

/// The ids each scope type's label needs, gathered from every report first so each kind is one read.
struct ScopeIds {
    QSet<qint64> buildings, sections, coops, flocks;
};

struct ScopeNames {
    QHash<qint64, QString> buildings, sections, coops, flocks;
};

std::optional<QString> scopeLabel(const ScopeNames &names, const std::optional<QString> &type,
                                  const std::optional<qint64> &id)
{
    if (!type || !id)
        return std::nullopt;
    const auto named = [&](const QHash<qint64, QString> &map, const QString &prefix) {
        const auto it = map.constFind(*id);
        return it != map.cend() ? *it : prefix + u" #" + QString::number(*id);
    };
    if (*type == u"Building")
        return named(names.buildings, QStringLiteral("Building"));
    if (*type == u"Section")
        return named(names.sections, QStringLiteral("Section"));
    if (*type == u"Coop")
        return named(names.coops, QStringLiteral("Coop"));
    if (*type == u"Flock")
        return named(names.flocks, QStringLiteral("Flock"));
    if (*type == u"Animal")
        return QStringLiteral("Animal #") + QString::number(*id);
    if (*type == u"Farm")
        return QStringLiteral("Entire Farm");
    return *type + u" #" + QString::number(*id);
}

nlohmann::json typeName(const QHash<qint64, const db::TypeRow *> &types, const std::optional<qint64> &id)
{
    if (!id)
        return nullptr;
    const auto it = types.constFind(*id);
    return it != types.cend() ? nlohmann::json((*it)->typeName.toStdString()) : nlohmann::json(nullptr);
}

/// The texts every entry repeats, each made once per job: quantities in the farm's units, report days, and the
/// device zone's offset per hour (a zone lookup per time would cost more than the rest of the entry).
class Texts {
public:
    Texts(const db::Farm &farm, const std::vector<db::TypeRow> &types) : m_farm(farm), m_types(types) {}

    nlohmann::json weight(qint64 grams)
    {
        auto it = m_weights.find(grams);
        if (it == m_weights.end())
            it = m_weights.insert(grams, locale::formatWeightForDisplay(grams, m_farm, m_types).toStdString());
        return *it;
    }
    nlohmann::json volume(qint64 millilitres)
    {
        auto it = m_volumes.find(millilitres);
        if (it == m_volumes.end())
            it = m_volumes.insert(millilitres,
                                  locale::formatVolumeForDisplay(millilitres, m_farm, m_types).toStdString());
        return *it;
    }
    nlohmann::json reportDate(qint64 day)
    {
        auto it = m_days.find(day);
        if (it == m_days.end())
            it = m_days.insert(day, isoText(db::dateFromDayNumber(day)).get<std::string>());
        return *it;
    }
    /// ISO-8601 local date-time text, without a zone suffix, of a time in seconds since 2020 (UTC).
    nlohmann::json local(const std::optional<qint64> &secondsSince2020)
    {
        if (!secondsSince2020)
            return nullptr;
        const std::optional<QDateTime> at = db::dateFromSecondsSince2020(*secondsSince2020);
        if (!at)
            return nullptr;
        const qint64 hour = *secondsSince2020 / 3600;
        auto offset = m_offsets.find(hour);
        if (offset == m_offsets.end())
            offset = m_offsets.insert(hour, QTimeZone::systemTimeZone().offsetFromUtc(*at));
        // The wall clock's fields, written without a zone: the text reads back as local time.
        return at->addSecs(*offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    }

private:
    const db::Farm &m_farm;
    const std::vector<db::TypeRow> &m_types;
    QHash<qint64, std::string> m_weights, m_volumes, m_days;
    QHash<qint64, int> m_offsets;
};

nlohmann::json entryFor(const StoredReport &r, Texts &texts, const QHash<qint64, const db::TypeRow *> &types,
                        const QHash<qint64, QString> &staffNames, const ScopeNames &scopes, qint64 nowSince2020)
{
    const nlohmann::json &j = r.json;
    // Each value is read on its own: one of the wrong type is none and leaves the others as they are.
    const auto feedTypeId = jsonInteger(j, "feedTypeId");
    const auto feedQuantity = jsonInteger(j, "feedQuantity");
    const auto waterVolume = jsonInteger(j, "waterVolume");
    const auto produceQuantity = jsonInteger(j, "produceQuantity");
    const auto productTypeId = jsonInteger(j, "productTypeId");
    const auto scopeType = jsonText(j, "scopeType");
    const auto scopeId = jsonInteger(j, "scopeId");
    const auto visitorTypeId = jsonInteger(j, "visitorTypeId");
    const auto mortalityCauseId = jsonInteger(j, "mortalityCauseId");
    std::optional<qint64> affected = jsonListLength(j, "affectedAnimalIds");
    if (!affected)
        affected = jsonListLength(j, "affectedAnimals");
    std::optional<qint64> mortalityCount = jsonInteger(j, "mortalityCount");
    if (!mortalityCount)
        mortalityCount = affected;
    const auto illnessTypeId = jsonInteger(j, "illnessTypeId");
    std::optional<qint64> illnessCount = jsonInteger(j, "illnessCount");
    if (!illnessCount)
        illnessCount = jsonListLength(j, "affectedAnimalIds");
    const auto medicationId = jsonInteger(j, "medicationId");
    const auto itemTypeId = jsonInteger(j, "itemTypeId");
    std::optional<double> paid = jsonNumber(j, "paidAmount");
    if (!paid)
        paid = jsonNumber(j, "newPaidAmount");

    nlohmann::json feedFormatted = nullptr;
    if (feedQuantity && *feedQuantity >= 1)
        feedFormatted = texts.weight(*feedQuantity);
    nlohmann::json waterFormatted = nullptr;
    if (waterVolume && *waterVolume >= 1)
        waterFormatted = texts.volume(*waterVolume);
    nlohmann::json produceFormatted = nullptr;
    if (produceQuantity && *produceQuantity >= 1 && productTypeId) {
        // A product type the farm does not have says nothing of the unit: no quantity text rather than a guess.
        if (const auto it = types.constFind(*productTypeId); it != types.cend()) {
            const QString unit = (*it)->detail.value_or(QString());
            if (unit == u"count_unit")
                produceFormatted = QString(QString::number(*produceQuantity) + u" units").toStdString();
            else if (unit == u"weight_unit")
                produceFormatted = texts.weight(*produceQuantity);
            else if (unit == u"volume_unit")
                produceFormatted = texts.volume(*produceQuantity);
        }
    }

    const bool pending = r.deletionStatus && *r.deletionStatus == u"pending_deletion" && r.createdAt;
    nlohmann::json hoursRemaining = nullptr;
    nlohmann::json deadline = nullptr;
    if (pending) {
        const qint64 left = *r.createdAt + kWindowSeconds - nowSince2020;
        hoursRemaining = left > 0 ? left / 3600 : 0;
        deadline = isoText(db::dateFromSecondsSince2020(*r.createdAt + kWindowSeconds));
    }

    nlohmann::json staffName = "Unknown";
    if (r.staffId) {
        if (const auto it = staffNames.constFind(*r.staffId); it != staffNames.cend())
            staffName = it->toStdString();
    }
    nlohmann::json reportType = typeName(types, r.reportTypeId);
    if (reportType.is_null())
        reportType = "Unknown Report";

    nlohmann::json e = nlohmann::json::object();
    e["report_id"] = r.reportId;
    e["report_type_id"] = r.reportTypeId;
    e["report_type"] = reportType;
    e["reported_by_staff_id"] = orNull(r.staffId);
    e["staff_name"] = staffName;
    e["scope_type"] = orNull(scopeType);
    e["scope_id"] = orNull(scopeId);
    e["scope_name"] = orNull(scopeLabel(scopes, scopeType, scopeId));
    e["feed_type_id"] = orNull(feedTypeId);
    e["feed_type_name"] = typeName(types, feedTypeId);
    e["feed_quantity_formatted"] = feedFormatted;
    e["water_volume_formatted"] = waterFormatted;
    e["product_type_id"] = orNull(productTypeId);
    e["product_type_name"] = typeName(types, productTypeId);
    e["produce_quantity_formatted"] = produceFormatted;
    e["avg_weight"] = orNull(jsonInteger(j, "avgWeight"));
    e["visitor_name"] = orNull(jsonText(j, "visitorName"));
    e["visitor_type_id"] = orNull(visitorTypeId);
    e["visitor_type_name"] = typeName(types, visitorTypeId);
    e["purpose"] = orNull(jsonText(j, "purpose"));
    e["mortality_cause_id"] = orNull(mortalityCauseId);
    e["mortality_cause_name"] = typeName(types, mortalityCauseId);
    e["mortality_count"] = orNull(mortalityCount);
    e["affected_animal_count"] = orNull(affected);
    e["illness_type_id"] = orNull(illnessTypeId);
    e["illness_type_name"] = typeName(types, illnessTypeId);
    e["illness_count"] = orNull(illnessCount);
    e["symptoms"] = orNull(jsonText(j, "symptoms"));
    e["medication_id"] = orNull(medicationId);
    e["medication_name"] = typeName(types, medicationId);
    e["dosage"] = orNull(jsonInteger(j, "dosage"));
    e["item_type_id"] = orNull(itemTypeId);
    e["item_type_name"] = typeName(types, itemTypeId);
    e["quantity"] = orNull(jsonInteger(j, "quantity"));
    e["from_scope"] = orNull(jsonText(j, "fromScopeType"));
    e["to_scope"] = orNull(jsonText(j, "toScopeType"));
    e["inventory_action"] = orNull(jsonText(j, "action"));
    e["sale_id"] = orNull(jsonInteger(j, "saleId"));
    e["buyer_name"] = orNull(jsonText(j, "buyerName"));
    e["buyer_contact"] = orNull(jsonText(j, "buyerContact"));
    e["total_amount"] = orNull(jsonNumber(j, "totalAmount"));
    e["paid_amount"] = orNull(paid);
    e["payment_status"] = orNull(jsonText(j, "paymentStatus"));
    e["report_type_name"] = orNull(jsonText(j, "reportType"));
    e["report_date"] = r.reportDate ? texts.reportDate(*r.reportDate) : nlohmann::json(nullptr);
    e["report_time"] = orNull(r.reportTime);
    e["deletion_status"] = orNull(r.deletionStatus);
    e["deletion_error"] = orNull(r.deletionError);
    e["hours_remaining"] = hoursRemaining;
    e["deletion_deadline"] = deadline;
    e["created_at"] = texts.local(r.createdAt);
    e["updated_at"] = texts.local(r.updatedAt);
    return e;
}

} // namespace

nlohmann::json listRecentDataReports(db::FarmDatabase &database, const RecentReportsQuery &asked)
{
    RecentReportsQuery query = asked;
    query.limit = std::clamp<qint64>(query.limit, 1, kMaxLimit);
    query.offset = std::max<qint64>(query.offset, 0);
    const qint64 now = db::secondsSince2020(query.now);

    const std::optional<db::Farm> farm = db::selectFarmById(database, query.farmId);
    if (!farm)
        return nlohmann::json::array();
    const std::vector<db::TypeRow> typeRows = readFarmTypes(database, query.farmId);
    QHash<qint64, const db::TypeRow *> types;
    for (const db::TypeRow &t : typeRows)
        types.insert(t.typeId, &t);
    const std::vector<StoredReport> reports = readReports(database, query, now - kWindowSeconds);

    QSet<qint64> staffIds;
    ScopeIds scopeIds;
    for (const StoredReport &r : reports) {
        if (r.staffId)
            staffIds.insert(*r.staffId);
        const auto type = jsonText(r.json, "scopeType");
        const auto id = jsonInteger(r.json, "scopeId");
        if (!type || !id)
            continue;
        if (*type == u"Building")
            scopeIds.buildings.insert(*id);
        else if (*type == u"Section")
            scopeIds.sections.insert(*id);
        else if (*type == u"Coop")
            scopeIds.coops.insert(*id);
        else if (*type == u"Flock")
            scopeIds.flocks.insert(*id);
    }
    const QHash<qint64, QString> staffNames = readNamesById(database, "staffs", "staff_id", "name", query.farmId, staffIds);
    ScopeNames scopes{
        readNamesById(database, "buildings", "building_id", "building_name", query.farmId, scopeIds.buildings),
        readNamesById(database, "sections", "section_id", "section_name", query.farmId, scopeIds.sections),
        readNamesById(database, "coops", "coop_id", "coop_name", query.farmId, scopeIds.coops),
        readNamesById(database, "flocks", "flock_id", "flock_name", query.farmId, scopeIds.flocks)};

    nlohmann::json out = nlohmann::json::array();
    Texts texts(*farm, typeRows);
    for (const StoredReport &r : reports)
        out.push_back(entryFor(r, texts, types, staffNames, scopes, now));
    return out;
}

} // namespace tolvane::dashboard
