#include "dashboard/data/recentdatareports.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "database/daynumbers.h"
#include "database/rowqueries.h"
#include "locale/unitdisplay.h"

#include <QtCore/QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tolvane::dashboard {

namespace {

using nlohmann::json;

constexpr qint64 kWindowSeconds = 72 * 3600;

/// The top-level values of a stored report that the list shows, taken in one pass over its text: a list of a
/// thousand reports would otherwise build (and free) a thousand JSON trees only to read a few values of each.
/// They read as `jsonInteger`, `jsonText`, `jsonNumber` and `jsonListLength` read a parsed object: a text that
/// is not one JSON object leaves every value none, a repeated key keeps its last value.
class ReportValues {
public:
    enum Key : std::uint8_t {
        action,
        affectedAnimalIds,
        affectedAnimals,
        avgWeight,
        buyerContact,
        buyerName,
        dosage,
        feedQuantity,
        feedTypeId,
        fromScopeType,
        illnessCount,
        illnessTypeId,
        itemTypeId,
        medicationId,
        mortalityCauseId,
        mortalityCount,
        newPaidAmount,
        paidAmount,
        paymentStatus,
        produceQuantity,
        productTypeId,
        purpose,
        quantity,
        reportType,
        saleId,
        scopeId,
        scopeType,
        symptoms,
        toScopeType,
        totalAmount,
        visitorName,
        visitorTypeId,
        waterVolume,
        kKeyCount
    };

    /// Reads the values of one report; the texts' buffers stay for the next report's.
    void read(std::string_view text)
    {
        for (Value &v : m_values)
            v.kind = Kind::none;
        Reader reader(*this);
        if (!json::sax_parse(text.begin(), text.end(), &reader) || !reader.wasObject()) {
            for (Value &v : m_values)
                v.kind = Kind::none;
        }
    }

    std::optional<qint64> integer(Key key) const
    {
        const Value &v = m_values[key];
        if (v.kind == Kind::integer)
            return v.integer;
        if (v.kind == Kind::real && std::isfinite(v.real) && v.real == std::trunc(v.real) && std::abs(v.real) < 9.0e15)
            return qint64(v.real);
        return std::nullopt;
    }
    std::optional<double> number(Key key) const
    {
        const Value &v = m_values[key];
        if ((v.kind == Kind::integer || v.kind == Kind::real) && std::isfinite(v.real))
            return v.real;
        return std::nullopt;
    }
    /// The text, or none; a view into these values.
    std::optional<std::string_view> text(Key key) const
    {
        const Value &v = m_values[key];
        return v.kind == Kind::text ? std::optional<std::string_view>(v.text) : std::nullopt;
    }
    json textOrNull(Key key) const
    {
        const Value &v = m_values[key];
        return v.kind == Kind::text ? json(v.text) : json(nullptr);
    }
    std::optional<qint64> listLength(Key key) const
    {
        const Value &v = m_values[key];
        return v.kind == Kind::list ? std::optional<qint64>(v.integer) : std::nullopt;
    }

private:
    enum class Kind : std::uint8_t { none, integer, real, text, list, other };
    struct Value {
        Kind kind = Kind::none;
        qint64 integer = 0; ///< an integer's value, a list's length
        double real = 0;    ///< a real's value, an integer's as a real (an unsigned one without wrapping)
        std::string text;   ///< a text's value
    };

    static std::optional<Key> keyOf(std::string_view name)
    {
        static constexpr std::array<std::string_view, kKeyCount> kNames{
            "action",        "affectedAnimalIds", "affectedAnimals",  "avgWeight",
            "buyerContact",  "buyerName",         "dosage",           "feedQuantity",
            "feedTypeId",    "fromScopeType",     "illnessCount",     "illnessTypeId",
            "itemTypeId",    "medicationId",      "mortalityCauseId", "mortalityCount",
            "newPaidAmount", "paidAmount",        "paymentStatus",    "produceQuantity",
            "productTypeId", "purpose",           "quantity",         "reportType",
            "saleId",        "scopeId",           "scopeType",        "symptoms",
            "toScopeType",   "totalAmount",       "visitorName",      "visitorTypeId",
            "waterVolume"};
        static_assert(std::is_sorted(kNames.begin(), kNames.end()));
        static_assert(kNames[affectedAnimals] == "affectedAnimals" && kNames[mortalityCauseId] == "mortalityCauseId" &&
                      kNames[waterVolume] == "waterVolume");
        const auto it = std::lower_bound(kNames.begin(), kNames.end(), name);
        if (it == kNames.end() || *it != name)
            return std::nullopt;
        return Key(it - kNames.begin());
    }

    /// Keeps the values of the top-level object's keys it knows; counts the entries of their lists.
    class Reader final : public nlohmann::json_sax<json> {
    public:
        explicit Reader(ReportValues &out) : m_out(out) {}
        bool wasObject() const { return m_topIsObject; }

        bool null() override { return scalar(Kind::none); }
        bool boolean(bool) override { return scalar(Kind::other); }
        bool number_integer(number_integer_t v) override { return scalar(Kind::integer, v, double(v)); }
        bool number_unsigned(number_unsigned_t v) override
        {
            // As a parsed object's integer reads: the bits as a signed value, the number itself as a real.
            return scalar(Kind::integer, qint64(v), double(v));
        }
        bool number_float(number_float_t v, const string_t &) override { return scalar(Kind::real, 0, v); }
        bool string(string_t &v) override
        {
            if (Value *slot = member()) {
                slot->kind = Kind::text;
                slot->text.swap(v);
            }
            return step();
        }
        bool binary(binary_t &) override { return scalar(Kind::other); }
        bool start_object(std::size_t) override
        {
            if (m_depth == 0)
                m_topIsObject = true;
            else if (Value *slot = member())
                slot->kind = Kind::other;
            else
                step();
            ++m_depth;
            return true;
        }
        bool key(string_t &name) override
        {
            if (m_depth == 1 && m_topIsObject)
                m_key = keyOf(name);
            return true;
        }
        bool end_object() override { return leave(); }
        bool start_array(std::size_t) override
        {
            if (Value *slot = member()) {
                slot->kind = Kind::list;
                slot->integer = 0;
                m_list = slot;
            } else {
                step();
            }
            ++m_depth;
            return true;
        }
        bool end_array() override { return leave(); }
        bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
        {
            return false;
        }

    private:
        /// The slot of the top-level member whose value comes now, or null (unknown key, deeper value).
        Value *member()
        {
            if (m_depth != 1 || !m_topIsObject || !m_key)
                return nullptr;
            Value *slot = &m_out.m_values[*m_key];
            m_key.reset();
            return slot;
        }
        /// A value that is not a known member: one more entry when it is one of a counted list's.
        bool step()
        {
            if (m_depth == 2 && m_list)
                ++m_list->integer;
            return true;
        }
        bool scalar(Kind kind, qint64 integer = 0, double real = 0)
        {
            if (Value *slot = member()) {
                slot->kind = kind;
                slot->integer = integer;
                slot->real = real;
            }
            return step();
        }
        bool leave()
        {
            if (--m_depth == 1)
                m_list = nullptr;
            return true;
        }

        ReportValues &m_out;
        int m_depth = 0;
        bool m_topIsObject = false;
        std::optional<Key> m_key;
        Value *m_list = nullptr;
    };

    std::array<Value, kKeyCount> m_values{};
};

using K = ReportValues::Key;

struct StoredReport {
    qint64 reportId = 0;
    qint64 reportTypeId = 0;
    std::optional<qint64> staffId;
    std::optional<qint64> reportDate;
    std::optional<qint64> reportTime;
    std::optional<QString> deletionStatus;
    std::optional<QString> deletionError;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;
};

std::vector<db::sql::Row> readReports(db::FarmDatabase &database, const RecentReportsQuery &query, qint64 cutoff)
{
    // Served by local_data_reports_by_created: the window is a range of the index, read backwards.
    return database
        .customSelect(QStringLiteral("SELECT report_id, report_type_id, reported_by_staff_id, "
                                     "raw_data_json, report_date, report_time, deletion_status, "
                                     "deletion_error, created_at, updated_at FROM data_reports "
                                     "WHERE farm_id = ? AND deleted_at IS NULL AND created_at >= ? "
                                     "ORDER BY created_at DESC, report_id DESC LIMIT ? OFFSET ?"),
                      {query.farmId, cutoff, query.limit, query.offset})
        .get();
}

/// The report's columns; `values` gets its raw JSON's.
StoredReport storedReport(const db::sql::Row &row, ReportValues &values)
{
    StoredReport r;
    r.reportId = rowInteger(row, 0).value_or(0);
    r.reportTypeId = rowInteger(row, 1).value_or(0);
    r.staffId = rowInteger(row, 2);
    r.reportDate = rowInteger(row, 4);
    r.reportTime = rowInteger(row, 5);
    r.deletionStatus = rowText(row, 6);
    r.deletionError = rowText(row, 7);
    r.createdAt = rowInteger(row, 8);
    r.updatedAt = rowInteger(row, 9);
    const QString *raw = row.at(3).text();
    values.read(raw ? raw->toStdString() : std::string());
    return r;
}

/// The ids each scope type's label needs, gathered from every report first so each kind is one read.
struct ScopeIds {
    QSet<qint64> buildings, sections, coops, flocks;
};

/// Names by id, as the entries' JSON texts.
using Names = QHash<qint64, json>;

Names asTexts(const QHash<qint64, QString> &names)
{
    Names out;
    out.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(it.key(), it->toStdString());
    return out;
}

struct ScopeNames {
    Names buildings, sections, coops, flocks;
};

json scopeLabel(const ScopeNames &names, const std::optional<std::string_view> &type, const std::optional<qint64> &id)
{
    if (!type || !id)
        return nullptr;
    const auto named = [&](const Names &map, std::string_view prefix) {
        const auto it = map.constFind(*id);
        return it != map.cend() ? *it : json(std::string(prefix) + " #" + std::to_string(*id));
    };
    if (*type == "Building")
        return named(names.buildings, "Building");
    if (*type == "Section")
        return named(names.sections, "Section");
    if (*type == "Coop")
        return named(names.coops, "Coop");
    if (*type == "Flock")
        return named(names.flocks, "Flock");
    if (*type == "Animal")
        return "Animal #" + std::to_string(*id);
    if (*type == "Farm")
        return "Entire Farm";
    return std::string(*type) + " #" + std::to_string(*id);
}

/// The wall-clock text "yyyy-MM-ddTHH:mm:ss.000" of `wallSeconds` seconds after 2020-01-01 00:00, for the years
/// 1 to 9999 (the proleptic Gregorian calendar, as QDate counts); none outside them.
std::optional<std::string> wallClockText(qint64 wallSeconds)
{
    constexpr qint64 kSecondsPerDay = 86400;
    constexpr qint64 kDays1970To2020 = 18262;
    // Days from 0001-01-01 to 2020-01-01 and from 2020-01-01 to 10000-01-01.
    constexpr qint64 kFirstDay = -737424, kEndDay = 2914635;
    qint64 day = wallSeconds / kSecondsPerDay;
    qint64 second = wallSeconds % kSecondsPerDay;
    if (second < 0) {
        second += kSecondsPerDay;
        --day;
    }
    if (day < kFirstDay || day >= kEndDay)
        return std::nullopt;
    // Civil date of a day count from 1970-01-01 (H. Hinnant's days_from_civil, inverted).
    const qint64 z = day + kDays1970To2020 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    std::string out = "0000-00-00T00:00:00.000";
    const auto put = [&](std::size_t at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + std::size_t(i)] = char('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, dayOfMonth, 2);
    put(11, second / 3600, 2);
    put(14, second / 60 % 60, 2);
    put(17, second % 60, 2);
    return out;
}

/// The texts every entry repeats, each made once per job: type, staff and scope names, quantities in the farm's
/// units, report days, and the device zone's offset per hour (a zone lookup per time would cost more than the
/// rest of the entry).
class Texts {
public:
    Texts(const db::Farm &farm, const std::vector<db::TypeRow> &types) : m_farm(farm), m_types(types)
    {
        for (const db::TypeRow &t : types) {
            m_typeRows.insert(t.typeId, &t);
            m_typeNames.insert(t.typeId, t.typeName.toStdString());
        }
    }

    const db::TypeRow *typeRow(qint64 id) const { return m_typeRows.value(id, nullptr); }
    json typeName(const std::optional<qint64> &id) const
    {
        if (!id)
            return nullptr;
        const auto it = m_typeNames.constFind(*id);
        return it != m_typeNames.cend() ? *it : json(nullptr);
    }

    json weight(qint64 grams)
    {
        auto it = m_weights.find(grams);
        if (it == m_weights.end())
            it = m_weights.insert(grams, locale::formatWeightForDisplay(grams, m_farm, m_types).toStdString());
        return *it;
    }
    json volume(qint64 millilitres)
    {
        auto it = m_volumes.find(millilitres);
        if (it == m_volumes.end())
            it = m_volumes.insert(millilitres,
                                  locale::formatVolumeForDisplay(millilitres, m_farm, m_types).toStdString());
        return *it;
    }
    json reportDate(qint64 day)
    {
        auto it = m_days.find(day);
        if (it == m_days.end())
            it = m_days.insert(day, isoText(db::dateFromDayNumber(day)).get<std::string>());
        return *it;
    }
    /// ISO-8601 local date-time text, without a zone suffix, of a time in seconds since 2020 (UTC).
    json local(const std::optional<qint64> &secondsSince2020)
    {
        if (!secondsSince2020)
            return nullptr;
        const std::optional<QDateTime> at = db::dateFromSecondsSince2020(*secondsSince2020);
        if (!at)
            return nullptr;
        const qint64 hour = *secondsSince2020 / 3600 - (*secondsSince2020 % 3600 < 0 ? 1 : 0);
        auto offset = m_offsets.find(hour);
        if (offset == m_offsets.end())
            offset = m_offsets.insert(hour, QTimeZone::systemTimeZone().offsetFromUtc(*at));
        // The wall clock's fields, written without a zone: the text reads back as local time.
        if (std::optional<std::string> text = wallClockText(*secondsSince2020 + *offset))
            return *std::move(text);
        return at->addSecs(*offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    }

private:
    const db::Farm &m_farm;
    const std::vector<db::TypeRow> &m_types;
    QHash<qint64, const db::TypeRow *> m_typeRows;
    QHash<qint64, json> m_typeNames;
    QHash<qint64, std::string> m_weights, m_volumes, m_days;
    QHash<qint64, int> m_offsets;
};

/// An entry's keys, added in their sorted order: each goes to the end of the map without a search.
class Entry {
public:
    void put(const char *key, json value) { m_object.emplace_hint(m_object.end(), key, std::move(value)); }
    json take() { return json(std::move(m_object)); }

private:
    json::object_t m_object;
};

/// The entry of one report; its "scope_name" is left null for the caller, who reads the names of every entry's
/// scope at once.
json entryFor(const StoredReport &r, const ReportValues &v, Texts &texts, const Names &staffNames, qint64 nowSince2020)
{
    // Each value is read on its own: one of the wrong type is none and leaves the others as they are.
    const auto feedTypeId = v.integer(K::feedTypeId);
    const auto feedQuantity = v.integer(K::feedQuantity);
    const auto waterVolume = v.integer(K::waterVolume);
    const auto produceQuantity = v.integer(K::produceQuantity);
    const auto productTypeId = v.integer(K::productTypeId);
    const auto scopeId = v.integer(K::scopeId);
    const auto visitorTypeId = v.integer(K::visitorTypeId);
    const auto mortalityCauseId = v.integer(K::mortalityCauseId);
    std::optional<qint64> affected = v.listLength(K::affectedAnimalIds);
    if (!affected)
        affected = v.listLength(K::affectedAnimals);
    std::optional<qint64> mortalityCount = v.integer(K::mortalityCount);
    if (!mortalityCount)
        mortalityCount = affected;
    const auto illnessTypeId = v.integer(K::illnessTypeId);
    std::optional<qint64> illnessCount = v.integer(K::illnessCount);
    if (!illnessCount)
        illnessCount = v.listLength(K::affectedAnimalIds);
    const auto medicationId = v.integer(K::medicationId);
    const auto itemTypeId = v.integer(K::itemTypeId);
    std::optional<double> paid = v.number(K::paidAmount);
    if (!paid)
        paid = v.number(K::newPaidAmount);

    json feedFormatted = nullptr;
    if (feedQuantity && *feedQuantity >= 1)
        feedFormatted = texts.weight(*feedQuantity);
    json waterFormatted = nullptr;
    if (waterVolume && *waterVolume >= 1)
        waterFormatted = texts.volume(*waterVolume);
    json produceFormatted = nullptr;
    if (produceQuantity && *produceQuantity >= 1 && productTypeId) {
        // A product type the farm does not have says nothing of the unit: no quantity text rather than a guess.
        if (const db::TypeRow *type = texts.typeRow(*productTypeId)) {
            const QString unit = type->detail.value_or(QString());
            if (unit == u"count_unit")
                produceFormatted = std::to_string(*produceQuantity) + " units";
            else if (unit == u"weight_unit")
                produceFormatted = texts.weight(*produceQuantity);
            else if (unit == u"volume_unit")
                produceFormatted = texts.volume(*produceQuantity);
        }
    }

    const bool pending = r.deletionStatus && *r.deletionStatus == u"pending_deletion" && r.createdAt;
    json hoursRemaining = nullptr;
    json deadline = nullptr;
    if (pending) {
        const qint64 left = *r.createdAt + kWindowSeconds - nowSince2020;
        hoursRemaining = left > 0 ? left / 3600 : 0;
        deadline = isoText(db::dateFromSecondsSince2020(*r.createdAt + kWindowSeconds));
    }

    json staffName = "Unknown";
    if (r.staffId) {
        if (const auto it = staffNames.constFind(*r.staffId); it != staffNames.cend())
            staffName = *it;
    }
    json reportType = texts.typeName(r.reportTypeId);
    if (reportType.is_null())
        reportType = "Unknown Report";

    Entry e;
    e.put("affected_animal_count", orNull(affected));
    e.put("avg_weight", orNull(v.integer(K::avgWeight)));
    e.put("buyer_contact", v.textOrNull(K::buyerContact));
    e.put("buyer_name", v.textOrNull(K::buyerName));
    e.put("created_at", texts.local(r.createdAt));
    e.put("deletion_deadline", std::move(deadline));
    e.put("deletion_error", orNull(r.deletionError));
    e.put("deletion_status", orNull(r.deletionStatus));
    e.put("dosage", orNull(v.integer(K::dosage)));
    e.put("feed_quantity_formatted", std::move(feedFormatted));
    e.put("feed_type_id", orNull(feedTypeId));
    e.put("feed_type_name", texts.typeName(feedTypeId));
    e.put("from_scope", v.textOrNull(K::fromScopeType));
    e.put("hours_remaining", std::move(hoursRemaining));
    e.put("illness_count", orNull(illnessCount));
    e.put("illness_type_id", orNull(illnessTypeId));
    e.put("illness_type_name", texts.typeName(illnessTypeId));
    e.put("inventory_action", v.textOrNull(K::action));
    e.put("item_type_id", orNull(itemTypeId));
    e.put("item_type_name", texts.typeName(itemTypeId));
    e.put("medication_id", orNull(medicationId));
    e.put("medication_name", texts.typeName(medicationId));
    e.put("mortality_cause_id", orNull(mortalityCauseId));
    e.put("mortality_cause_name", texts.typeName(mortalityCauseId));
    e.put("mortality_count", orNull(mortalityCount));
    e.put("paid_amount", orNull(paid));
    e.put("payment_status", v.textOrNull(K::paymentStatus));
    e.put("produce_quantity_formatted", std::move(produceFormatted));
    e.put("product_type_id", orNull(productTypeId));
    e.put("product_type_name", texts.typeName(productTypeId));
    e.put("purpose", v.textOrNull(K::purpose));
    e.put("quantity", orNull(v.integer(K::quantity)));
    e.put("report_date", r.reportDate ? texts.reportDate(*r.reportDate) : json(nullptr));
    e.put("report_id", r.reportId);
    e.put("report_time", orNull(r.reportTime));
    e.put("report_type", std::move(reportType));
    e.put("report_type_id", r.reportTypeId);
    e.put("report_type_name", v.textOrNull(K::reportType));
    e.put("reported_by_staff_id", orNull(r.staffId));
    e.put("sale_id", orNull(v.integer(K::saleId)));
    e.put("scope_id", orNull(scopeId));
    e.put("scope_name", nullptr);
    e.put("scope_type", v.textOrNull(K::scopeType));
    e.put("staff_name", std::move(staffName));
    e.put("symptoms", v.textOrNull(K::symptoms));
    e.put("to_scope", v.textOrNull(K::toScopeType));
    e.put("total_amount", orNull(v.number(K::totalAmount)));
    e.put("updated_at", texts.local(r.updatedAt));
    e.put("visitor_name", v.textOrNull(K::visitorName));
    e.put("visitor_type_id", orNull(visitorTypeId));
    e.put("visitor_type_name", texts.typeName(visitorTypeId));
    e.put("water_volume_formatted", std::move(waterFormatted));
    return e.take();
}

} // namespace

nlohmann::json listRecentDataReports(db::FarmDatabase &database, const RecentReportsQuery &asked)
{
    RecentReportsQuery query = asked;
    query.limit = std::clamp<qint64>(query.limit, 1, kMaxListLimit);
    query.offset = std::max<qint64>(query.offset, 0);
    const qint64 now = db::secondsSince2020(query.now);

    const std::optional<db::Farm> farm = db::selectFarmById(database, query.farmId);
    if (!farm)
        return json::array();
    const std::vector<db::TypeRow> typeRows = readFarmTypes(database, query.farmId);
    const std::vector<db::sql::Row> rows = readReports(database, query, now - kWindowSeconds);

    QSet<qint64> staffIds;
    for (const db::sql::Row &row : rows) {
        if (const auto id = rowInteger(row, 2))
            staffIds.insert(*id);
    }
    const Names staffNames = asTexts(readNamesById(database, "staffs", "staff_id", "name", query.farmId, staffIds));

    // One pass parses each report and makes its entry; the scopes it names are labelled once all are known.
    struct Scope {
        std::string type;
        qint64 id = 0;
    };
    std::vector<std::optional<Scope>> entryScopes;
    entryScopes.reserve(rows.size());
    ScopeIds scopeIds;
    json out = json::array();
    json::array_t &entries = out.get_ref<json::array_t &>();
    entries.reserve(rows.size());
    Texts texts(*farm, typeRows);
    ReportValues values;
    for (const db::sql::Row &row : rows) {
        const StoredReport r = storedReport(row, values);
        entries.push_back(entryFor(r, values, texts, staffNames, now));
        const auto type = values.text(K::scopeType);
        const auto id = values.integer(K::scopeId);
        if (!type || !id) {
            entryScopes.emplace_back();
            continue;
        }
        entryScopes.push_back(Scope{std::string(*type), *id});
        if (*type == "Building")
            scopeIds.buildings.insert(*id);
        else if (*type == "Section")
            scopeIds.sections.insert(*id);
        else if (*type == "Coop")
            scopeIds.coops.insert(*id);
        else if (*type == "Flock")
            scopeIds.flocks.insert(*id);
    }
    const ScopeNames scopes{
        asTexts(readNamesById(database, "buildings", "building_id", "building_name", query.farmId, scopeIds.buildings)),
        asTexts(readNamesById(database, "sections", "section_id", "section_name", query.farmId, scopeIds.sections)),
        asTexts(readNamesById(database, "coops", "coop_id", "coop_name", query.farmId, scopeIds.coops)),
        asTexts(readNamesById(database, "flocks", "flock_id", "flock_name", query.farmId, scopeIds.flocks))};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (const std::optional<Scope> &scope = entryScopes[i])
            entries[i]["scope_name"] = scopeLabel(scopes, scope->type, scope->id);
    }
    return out;
}

} // namespace tolvane::dashboard
