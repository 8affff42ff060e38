#include "dashboard/data/recentdatareports.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/deaths.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/trendrules.h"
#include "database/daynumbers.h"
#include "database/rowqueries.h"
#include "farm/farmsummaries.h"
#include "farm/inventorybylocation.h"
#include "farm/transferdestinations.h"
#include "locale/numberforms.h"
#include "locale/unitdisplay.h"

#include <QtCore/QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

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
        customItemType,
        dosage,
        feedQuantity,
        feedTypeId,
        fromLocation,
        fromScopeType,
        illnessCount,
        illnessTypeId,
        itemName,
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
        toLocation,
        toScopeType,
        totalAmount,
        visitorName,
        visitorTypeId,
        waterVolume,
        kKeyCount
    };

    /// Reads the values of one report; the texts' buffers stay for the next report's. False when the text is not
    /// one JSON object.
    bool read(std::string_view text)
    {
        for (Value &v : m_values)
            v.kind = Kind::none;
        Reader reader(*this);
        if (!json::sax_parse(text.begin(), text.end(), &reader) || !reader.wasObject()) {
            for (Value &v : m_values)
                v.kind = Kind::none;
            return false;
        }
        return true;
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
            "buyerContact",  "buyerName",         "customItemType",   "dosage",
            "feedQuantity",  "feedTypeId",        "fromLocation",     "fromScopeType",
            "illnessCount",  "illnessTypeId",     "itemName",         "itemTypeId",
            "medicationId",  "mortalityCauseId",  "mortalityCount",   "newPaidAmount",
            "paidAmount",    "paymentStatus",     "produceQuantity",  "productTypeId",
            "purpose",       "quantity",          "reportType",       "saleId",
            "scopeId",       "scopeType",         "symptoms",         "toLocation",
            "toScopeType",   "totalAmount",       "visitorName",      "visitorTypeId",
            "waterVolume"};
        static_assert(std::is_sorted(kNames.begin(), kNames.end()));
        static_assert(kNames[customItemType] == "customItemType" && kNames[itemName] == "itemName" &&
                      kNames[toLocation] == "toLocation");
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

/// An entry's fields by the kind of value they hold; each kind is one array of the entry.
struct F {
    enum Integer : std::uint8_t {
        affectedAnimalCount,
        avgWeight,
        dosage,
        feedTypeId,
        hoursRemaining,
        illnessCount,
        illnessTypeId,
        itemTypeId,
        medicationId,
        mortalityCauseId,
        mortalityCount,
        productTypeId,
        quantity,
        reportId,
        reportTime,
        reportTypeId,
        reportedByStaffId,
        saleId,
        scopeId,
        visitorTypeId,
        kIntegers
    };
    enum Number : std::uint8_t { paidAmount, totalAmount, kNumbers };
    enum Time : std::uint8_t { createdAt, updatedAt, kTimes };
    enum Text : std::uint8_t {
        buyerContact,
        buyerName,
        deletionDeadline,
        deletionError,
        deletionStatus,
        feedQuantityFormatted,
        feedTypeName,
        fromScope,
        illnessTypeName,
        inventoryAction,
        itemTypeName,
        medicationName,
        mortalityCauseName,
        paymentStatus,
        produceQuantityFormatted,
        productTypeName,
        quantityFormatted,
        purpose,
        reportDate,
        reportType,
        reportTypeName,
        scopeName,
        scopeType,
        staffName,
        symptoms,
        toScope,
        visitorName,
        visitorTypeName,
        waterVolumeFormatted,
        kTexts
    };
};

enum class Kind : std::uint8_t { integer, number, time, text };

/// One key of an entry's JSON form and the field it shows.
struct Column {
    std::string_view key;
    Kind kind;
    std::uint8_t field;
};

/// Every key of an entry, in sorted order (each goes to the end of the JSON map without a search).
constexpr std::array<Column, 53> kColumns{{
    {"affected_animal_count", Kind::integer, F::affectedAnimalCount},
    {"avg_weight", Kind::integer, F::avgWeight},
    {"buyer_contact", Kind::text, F::buyerContact},
    {"buyer_name", Kind::text, F::buyerName},
    {"created_at", Kind::time, F::createdAt},
    {"deletion_deadline", Kind::text, F::deletionDeadline},
    {"deletion_error", Kind::text, F::deletionError},
    {"deletion_status", Kind::text, F::deletionStatus},
    {"dosage", Kind::integer, F::dosage},
    {"feed_quantity_formatted", Kind::text, F::feedQuantityFormatted},
    {"feed_type_id", Kind::integer, F::feedTypeId},
    {"feed_type_name", Kind::text, F::feedTypeName},
    {"from_scope", Kind::text, F::fromScope},
    {"hours_remaining", Kind::integer, F::hoursRemaining},
    {"illness_count", Kind::integer, F::illnessCount},
    {"illness_type_id", Kind::integer, F::illnessTypeId},
    {"illness_type_name", Kind::text, F::illnessTypeName},
    {"inventory_action", Kind::text, F::inventoryAction},
    {"item_type_id", Kind::integer, F::itemTypeId},
    {"item_type_name", Kind::text, F::itemTypeName},
    {"medication_id", Kind::integer, F::medicationId},
    {"medication_name", Kind::text, F::medicationName},
    {"mortality_cause_id", Kind::integer, F::mortalityCauseId},
    {"mortality_cause_name", Kind::text, F::mortalityCauseName},
    {"mortality_count", Kind::integer, F::mortalityCount},
    {"paid_amount", Kind::number, F::paidAmount},
    {"payment_status", Kind::text, F::paymentStatus},
    {"produce_quantity_formatted", Kind::text, F::produceQuantityFormatted},
    {"product_type_id", Kind::integer, F::productTypeId},
    {"product_type_name", Kind::text, F::productTypeName},
    {"purpose", Kind::text, F::purpose},
    {"quantity", Kind::integer, F::quantity},
    {"quantity_formatted", Kind::text, F::quantityFormatted},
    {"report_date", Kind::text, F::reportDate},
    {"report_id", Kind::integer, F::reportId},
    {"report_time", Kind::integer, F::reportTime},
    {"report_type", Kind::text, F::reportType},
    {"report_type_id", Kind::integer, F::reportTypeId},
    {"report_type_name", Kind::text, F::reportTypeName},
    {"reported_by_staff_id", Kind::integer, F::reportedByStaffId},
    {"sale_id", Kind::integer, F::saleId},
    {"scope_id", Kind::integer, F::scopeId},
    {"scope_name", Kind::text, F::scopeName},
    {"scope_type", Kind::text, F::scopeType},
    {"staff_name", Kind::text, F::staffName},
    {"symptoms", Kind::text, F::symptoms},
    {"to_scope", Kind::text, F::toScope},
    {"total_amount", Kind::number, F::totalAmount},
    {"updated_at", Kind::time, F::updatedAt},
    {"visitor_name", Kind::text, F::visitorName},
    {"visitor_type_id", Kind::integer, F::visitorTypeId},
    {"visitor_type_name", Kind::text, F::visitorTypeName},
    {"water_volume_formatted", Kind::text, F::waterVolumeFormatted},
}};
static_assert(std::is_sorted(kColumns.begin(), kColumns.end(),
                             [](const Column &a, const Column &b) { return a.key < b.key; }));
static_assert(int(F::kIntegers) + int(F::kNumbers) + int(F::kTimes) + int(F::kTexts) == int(kColumns.size()));

/// A text of the list's own table; none is -1.
using TextRef = std::int32_t;
constexpr TextRef kNoText = -1;

/// A local time as the entry shows it: a time in seconds since 2020 (UTC) and the device zone's offset then.
struct LocalTime {
    bool set = false;
    qint64 seconds = 0;
    int offset = 0;
};

struct ListedReport {
    ListedReport() { texts.fill(kNoText); }
    std::array<std::optional<qint64>, F::kIntegers> integers{};
    std::array<std::optional<double>, F::kNumbers> numbers{};
    std::array<LocalTime, F::kTimes> times{};
    std::array<TextRef, F::kTexts> texts{};
};

} // namespace

struct RecentReports::Data {
    /// Every text the entries show, each once; a deque, so the views the builder looks them up by stay valid.
    std::deque<std::string> texts;
    std::vector<ListedReport> entries;
};

namespace {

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

/// ISO-8601 local date-time text, without a zone suffix: the wall clock's fields, so the text reads back as
/// local time.
json localTimeJson(const LocalTime &time)
{
    if (!time.set)
        return nullptr;
    if (std::optional<std::string> text = wallClockText(time.seconds + time.offset))
        return *std::move(text);
    const std::optional<QDateTime> at = db::dateFromSecondsSince2020(time.seconds);
    if (!at)
        return nullptr;
    return at->addSecs(time.offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

json entryJsonOf(const RecentReports::Data &data, const ListedReport &r)
{
    json::object_t object;
    for (const Column &c : kColumns) {
        json value;
        switch (c.kind) {
        case Kind::integer:
            if (const std::optional<qint64> &v = r.integers[c.field])
                value = *v;
            break;
        case Kind::number:
            if (const std::optional<double> &v = r.numbers[c.field])
                value = *v;
            break;
        case Kind::time:
            value = localTimeJson(r.times[c.field]);
            break;
        case Kind::text:
            if (const TextRef ref = r.texts[c.field]; ref != kNoText)
                value = data.texts[std::size_t(ref)];
            break;
        }
        object.emplace_hint(object.end(), std::string(c.key), std::move(value));
    }
    return json(std::move(object));
}

/// The list's texts as the job makes them: each distinct text stored once, and the texts entries repeat (type,
/// staff and scope names, quantities in the farm's units, report days) made once per job, as is the device
/// zone's offset per hour (a zone lookup per time would cost more than the rest of the entry).
class Texts {
public:
    Texts(RecentReports::Data &data, const db::Farm &farm, const std::vector<db::TypeRow> &types)
        : m_data(data), m_farm(farm), m_types(types), m_zone(QTimeZone::systemTimeZone())
    {
        for (const db::TypeRow &t : types)
            m_typeRows.insert(t.typeId, &t);
    }

    TextRef text(std::string_view text)
    {
        if (const auto it = m_index.find(text); it != m_index.end())
            return it->second;
        const TextRef ref = TextRef(m_data.texts.size());
        const std::string &kept = m_data.texts.emplace_back(text);
        m_index.emplace(std::string_view(kept), ref);
        return ref;
    }
    TextRef text(const std::optional<std::string_view> &value) { return value ? text(*value) : kNoText; }
    TextRef text(const std::string &value) { return text(std::string_view(value)); }
    TextRef text(const QString &value) { return text(value.toStdString()); }

    const db::TypeRow *typeRow(qint64 id) const { return m_typeRows.value(id, nullptr); }
    /// An inventory quantity (base units, or pieces) in the unit the report wizard took it in for the item's
    /// category: "5 kg" for a feed, "250 mL" for a medicine, "12" for counted items.
    TextRef inventoryQuantity(qint64 quantity, const std::optional<qint64> &itemTypeId,
                              const std::optional<std::string_view> &customItemType)
    {
        const QString custom = customItemType ? QString::fromUtf8(customItemType->data(), qsizetype(customItemType->size()))
                                              : QString();
        const QString category =
            farm::reportedItemCategory(itemTypeId ? typeRow(*itemTypeId) : nullptr, m_types, custom);
        const QString &unit = farm::inventoryCategoryRule(category).unitKind;
        if (unit == u"weight")
            return weight(quantity);
        if (unit == u"volume")
            return volume(quantity);
        return text(std::to_string(quantity));
    }
    TextRef typeName(const std::optional<qint64> &id)
    {
        if (!id)
            return kNoText;
        return cached(m_typeNames, *id, [&]() -> TextRef {
            const db::TypeRow *row = typeRow(*id);
            return row ? text(row->typeName) : kNoText;
        });
    }
    TextRef weight(qint64 grams)
    {
        return cached(m_weights, grams, [&] { return text(locale::formatWeightForDisplay(grams, m_farm, m_types)); });
    }
    TextRef volume(qint64 millilitres)
    {
        return cached(m_volumes, millilitres,
                      [&] { return text(locale::formatVolumeForDisplay(millilitres, m_farm, m_types)); });
    }
    TextRef reportDate(qint64 day)
    {
        return cached(m_days, day, [&] {
            const json iso = isoText(db::dateFromDayNumber(day));
            return iso.is_string() ? text(iso.get_ref<const std::string &>()) : kNoText;
        });
    }
    LocalTime local(const std::optional<qint64> &secondsSince2020)
    {
        if (!secondsSince2020)
            return {};
        const std::optional<QDateTime> at = db::dateFromSecondsSince2020(*secondsSince2020);
        if (!at)
            return {};
        const qint64 hour = *secondsSince2020 / 3600 - (*secondsSince2020 % 3600 < 0 ? 1 : 0);
        auto offset = m_offsets.find(hour);
        if (offset == m_offsets.end())
            offset = m_offsets.insert(hour, m_zone.offsetFromUtc(*at));
        return {true, *secondsSince2020, *offset};
    }

private:
    template<typename Make>
    static TextRef cached(QHash<qint64, TextRef> &cache, qint64 key, Make &&make)
    {
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.insert(key, make());
        return *it;
    }

    RecentReports::Data &m_data;
    const db::Farm &m_farm;
    const std::vector<db::TypeRow> &m_types;
    const QTimeZone m_zone;
    std::unordered_map<std::string_view, TextRef> m_index;
    QHash<qint64, const db::TypeRow *> m_typeRows;
    QHash<qint64, TextRef> m_typeNames, m_weights, m_volumes, m_days;
    QHash<qint64, int> m_offsets;
};

/// The scope kinds whose labels are the farm's names, read once every entry's scope is known.
enum class NamedScope : std::uint8_t { none, building, section, coop, flock };

NamedScope namedScopeOf(std::string_view type)
{
    if (type == "Building")
        return NamedScope::building;
    if (type == "Section")
        return NamedScope::section;
    if (type == "Coop")
        return NamedScope::coop;
    if (type == "Flock")
        return NamedScope::flock;
    return NamedScope::none;
}

/// The label of a scope that is not one of the farm's named places: "Entire Farm", else its type and id
/// ("Animal #12"), which the cards word.
std::string unnamedScopeLabel(std::string_view type, qint64 id)
{
    if (type == "Farm")
        return "Entire Farm";
    return std::string(type) + " #" + std::to_string(id);
}

/// What an entry still needs once every report is read: its staff member's and its scope's names.
struct Pending {
    std::optional<qint64> staffId;
    NamedScope scope = NamedScope::none;
    qint64 scopeId = 0;
    QString scopeType; ///< as the report names it ("Coop", "Animal", ...); empty when it names none
    /// The farm's places an inventory report moves from and to ("Coop:12"), named once every entry is read.
    std::array<std::pair<NamedScope, qint64>, 2> locations{};
};

/// An inventory location as the report wizard sends it: a place of the farm ("Coop:12"), an external
/// destination ("external|address|receiver|contact") or a name ("Farm", the report's place). A named place is
/// left in `named` for the names read later; every other one is its text.
TextRef locationText(Texts &texts, std::string_view location, std::pair<NamedScope, qint64> &named)
{
    const QString value = QString::fromUtf8(location.data(), qsizetype(location.size())).trimmed();
    if (farm::isExternalDestination(value)) {
        const farm::ExternalDestination external = farm::parseExternalDestination(value);
        QString label = external.address.trimmed().isEmpty() ? external.receiver.trimmed() : external.address.trimmed();
        if (!external.address.trimmed().isEmpty() && !external.receiver.trimmed().isEmpty())
            label += QStringLiteral(" (") + external.receiver.trimmed() + u')';
        return label.isEmpty() ? kNoText : texts.text(label);
    }
    const qsizetype colon = value.indexOf(u':');
    bool isId = false;
    const qint64 id = colon > 0 ? value.mid(colon + 1).toLongLong(&isId) : 0;
    if (isId) {
        const std::string kind = value.left(colon).toStdString();
        if (const NamedScope scope = namedScopeOf(kind); scope != NamedScope::none) {
            named = {scope, id};
            return kNoText;
        }
        if (kind == "Animal" || kind == "Farm")
            return texts.text(unnamedScopeLabel(kind, id));
    }
    return value.isEmpty() ? kNoText : texts.text(value);
}

std::optional<qint64> columnInteger(sqlite3_stmt *row, int column)
{
    return sqlite3_column_type(row, column) == SQLITE_INTEGER ? std::optional<qint64>(sqlite3_column_int64(row, column))
                                                              : std::nullopt;
}

std::string_view columnBytes(sqlite3_stmt *row, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(row, column))) : std::string_view();
}

/// A text column as every other read takes it: through QString, so a byte that is not UTF-8 reads U+FFFD.
std::optional<QString> columnText(sqlite3_stmt *row, int column)
{
    if (sqlite3_column_type(row, column) != SQLITE_TEXT)
        return std::nullopt;
    const std::string_view bytes = columnBytes(row, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

/// Reads the raw report into `values`. The bytes are parsed as they are stored; only a text that is no JSON
/// object as stored is read again as valid UTF-8 (a byte that is not UTF-8 then reads U+FFFD, as it does in a
/// text column) before it counts as broken.
void readRawReport(sqlite3_stmt *row, int column, ReportValues &values)
{
    if (sqlite3_column_type(row, column) != SQLITE_TEXT) {
        values.read({});
        return;
    }
    const std::string_view bytes = columnBytes(row, column);
    if (values.read(bytes))
        return;
    const std::string valid = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
    if (valid != bytes)
        values.read(valid);
}

/// The entry of one report but for its staff and scope names, which `pending` says how to find.
void fillEntry(ListedReport &e, Pending &pending, sqlite3_stmt *row, ReportValues &v, Texts &texts, qint64 nowSince2020,
               bool finance)
{
    const qint64 reportTypeId = columnInteger(row, 1).value_or(0);
    const std::optional<qint64> staffId = columnInteger(row, 2);
    readRawReport(row, 3, v);
    const std::optional<qint64> reportDate = columnInteger(row, 4);
    const std::optional<QString> deletionStatus = columnText(row, 6);
    const std::optional<QString> deletionError = columnText(row, 7);
    const std::optional<qint64> createdAt = columnInteger(row, 8);

    // Each value is read on its own: one of the wrong type is none and leaves the others as they are.
    auto &n = e.integers;
    n[F::reportId] = columnInteger(row, 0).value_or(0);
    n[F::reportTypeId] = reportTypeId;
    n[F::reportedByStaffId] = staffId;
    n[F::reportTime] = columnInteger(row, 5);
    n[F::feedTypeId] = v.integer(K::feedTypeId);
    n[F::productTypeId] = v.integer(K::productTypeId);
    n[F::scopeId] = v.integer(K::scopeId);
    n[F::visitorTypeId] = v.integer(K::visitorTypeId);
    n[F::mortalityCauseId] = v.integer(K::mortalityCauseId);
    n[F::illnessTypeId] = v.integer(K::illnessTypeId);
    n[F::medicationId] = v.integer(K::medicationId);
    n[F::itemTypeId] = v.integer(K::itemTypeId);
    n[F::avgWeight] = v.integer(K::avgWeight);
    n[F::dosage] = v.integer(K::dosage);
    n[F::quantity] = v.integer(K::quantity);
    n[F::saleId] = v.integer(K::saleId);
    std::optional<qint64> affected = v.listLength(K::affectedAnimalIds);
    if (!affected)
        affected = v.listLength(K::affectedAnimals);
    n[F::affectedAnimalCount] = affected;
    n[F::mortalityCount] = v.integer(K::mortalityCount);
    if (!n[F::mortalityCount])
        n[F::mortalityCount] = affected;
    n[F::illnessCount] = v.integer(K::illnessCount);
    if (!n[F::illnessCount])
        n[F::illnessCount] = v.listLength(K::affectedAnimalIds);

    if (finance) {
        e.numbers[F::paidAmount] = v.number(K::paidAmount);
        if (!e.numbers[F::paidAmount])
            e.numbers[F::paidAmount] = v.number(K::newPaidAmount);
        e.numbers[F::totalAmount] = v.number(K::totalAmount);
    }

    e.times[F::createdAt] = texts.local(createdAt);
    e.times[F::updatedAt] = texts.local(columnInteger(row, 9));

    auto &t = e.texts;
    t[F::buyerContact] = texts.text(v.text(K::buyerContact));
    t[F::buyerName] = texts.text(v.text(K::buyerName));
    // The wizard sends the places as "fromLocation" and "toLocation"; older reports may name them otherwise.
    const auto location = [&](ReportValues::Key sent, ReportValues::Key older, std::pair<NamedScope, qint64> &named) {
        if (const auto text = v.text(sent))
            return locationText(texts, *text, named);
        return texts.text(v.text(older));
    };
    t[F::fromScope] = location(K::fromLocation, K::fromScopeType, pending.locations[0]);
    t[F::toScope] = location(K::toLocation, K::toScopeType, pending.locations[1]);
    t[F::inventoryAction] = texts.text(v.text(K::action));
    t[F::paymentStatus] = texts.text(v.text(K::paymentStatus));
    t[F::purpose] = texts.text(v.text(K::purpose));
    t[F::reportTypeName] = texts.text(v.text(K::reportType));
    t[F::scopeType] = texts.text(v.text(K::scopeType));
    t[F::symptoms] = texts.text(v.text(K::symptoms));
    t[F::visitorName] = texts.text(v.text(K::visitorName));
    if (deletionStatus)
        t[F::deletionStatus] = texts.text(*deletionStatus);
    if (deletionError)
        t[F::deletionError] = texts.text(*deletionError);
    if (reportDate)
        t[F::reportDate] = texts.reportDate(*reportDate);
    t[F::feedTypeName] = texts.typeName(n[F::feedTypeId]);
    t[F::illnessTypeName] = texts.typeName(n[F::illnessTypeId]);
    t[F::itemTypeName] = texts.typeName(n[F::itemTypeId]);
    if (t[F::itemTypeName] == kNoText)
        t[F::itemTypeName] = texts.text(v.text(K::itemName)); // a custom item, or a type the farm no longer has
    t[F::medicationName] = texts.typeName(n[F::medicationId]);
    t[F::mortalityCauseName] = texts.typeName(n[F::mortalityCauseId]);
    t[F::productTypeName] = texts.typeName(n[F::productTypeId]);
    t[F::visitorTypeName] = texts.typeName(n[F::visitorTypeId]);
    t[F::reportType] = texts.typeName(reportTypeId);
    if (t[F::reportType] == kNoText)
        t[F::reportType] = texts.text(UnknownReportType.first);

    if (n[F::quantity] && *n[F::quantity] >= 1 && (v.text(K::action) || n[F::itemTypeId] || v.text(K::itemName)))
        t[F::quantityFormatted] = texts.inventoryQuantity(*n[F::quantity], n[F::itemTypeId], v.text(K::customItemType));
    if (const auto feed = v.integer(K::feedQuantity); feed && *feed >= 1)
        t[F::feedQuantityFormatted] = texts.weight(*feed);
    if (const auto water = v.integer(K::waterVolume); water && *water >= 1)
        t[F::waterVolumeFormatted] = texts.volume(*water);
    const auto produce = v.integer(K::produceQuantity);
    if (produce && *produce >= 1 && n[F::productTypeId]) {
        // A product type the farm does not have says nothing of the unit: no quantity text rather than a guess.
        if (const db::TypeRow *type = texts.typeRow(*n[F::productTypeId])) {
            const QString unit = type->detail.value_or(QString());
            if (unit == u"count_unit")
                // What is counted is named by the product that follows ("240 Eggs"), in no language's word for units.
                t[F::produceQuantityFormatted] = texts.text(locale::integerText(*produce));
            else if (unit == u"weight_unit")
                t[F::produceQuantityFormatted] = texts.weight(*produce);
            else if (unit == u"volume_unit")
                t[F::produceQuantityFormatted] = texts.volume(*produce);
        }
    }

    if (deletionStatus && *deletionStatus == u"pending_deletion" && createdAt) {
        const qint64 left = *createdAt + kWindowSeconds - nowSince2020;
        n[F::hoursRemaining] = left > 0 ? left / 3600 : 0;
        const json deadline = isoText(db::dateFromSecondsSince2020(*createdAt + kWindowSeconds));
        if (deadline.is_string())
            t[F::deletionDeadline] = texts.text(std::string_view(deadline.get_ref<const std::string &>()));
    }

    pending.staffId = staffId;
    const auto scopeType = v.text(K::scopeType);
    if (!scopeType || !n[F::scopeId])
        return;
    pending.scope = namedScopeOf(*scopeType);
    pending.scopeId = *n[F::scopeId];
    pending.scopeType = QString::fromUtf8(scopeType->data(), qsizetype(scopeType->size()));
    if (pending.scope == NamedScope::none)
        t[F::scopeName] = texts.text(std::string_view(unnamedScopeLabel(*scopeType, *n[F::scopeId])));
}

/// The farm's names of these ids, each made a text of the list once.
QHash<qint64, TextRef> namesOf(Texts &texts, const QHash<qint64, QString> &names)
{
    QHash<qint64, TextRef> refs;
    refs.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        refs.insert(it.key(), texts.text(*it));
    return refs;
}

} // namespace

RecentReports::RecentReports() : m_data(std::make_shared<const Data>()) {}

RecentReports::RecentReports(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

std::size_t RecentReports::size() const
{
    return m_data->entries.size();
}

nlohmann::json RecentReports::entryJson(std::size_t index) const
{
    return index < m_data->entries.size() ? entryJsonOf(*m_data, m_data->entries[index]) : json(nullptr);
}

nlohmann::json toJson(const RecentReports &reports)
{
    json out = json::array();
    json::array_t &entries = out.get_ref<json::array_t &>();
    entries.reserve(reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i)
        entries.push_back(reports.entryJson(i));
    return out;
}

RecentReports readRecentDataReports(db::FarmDatabase &database, const RecentReportsQuery &asked)
{
    RecentReportsQuery query = asked;
    query.limit = std::clamp<qint64>(query.limit, 1, kMaxListLimit);
    query.offset = std::max<qint64>(query.offset, 0);
    const qint64 now = db::secondsSince2020(query.now);

    const std::optional<db::Farm> farm = db::selectFarmById(database, query.farmId);
    if (!farm)
        return {};
    const std::vector<db::TypeRow> typeRows = readFarmTypes(database, query.farmId);

    auto data = std::make_shared<RecentReports::Data>();
    std::vector<ListedReport> &entries = data->entries;
    entries.reserve(std::size_t(query.limit));
    std::vector<Pending> pending;
    pending.reserve(std::size_t(query.limit));
    Texts texts(*data, *farm, typeRows);
    ReportValues values;
    // One pass reads each report straight from its row (its raw JSON as stored, no copy of it) and makes its
    // entry; the staff and scopes it names are labelled once all are known. Served by
    // local_data_reports_by_created: the window is a range of the index, read backwards.
    streamRows(database,
               QStringLiteral("SELECT report_id, report_type_id, reported_by_staff_id, raw_data_json, report_date, "
                              "report_time, deletion_status, deletion_error, created_at, updated_at FROM data_reports "
                              "WHERE farm_id = ? AND deleted_at IS NULL AND created_at >= ? "
                              "ORDER BY created_at DESC, report_id DESC LIMIT ? OFFSET ?"),
               // A limited member's reports are picked from the whole window, which holds three days' reports.
               {query.farmId, now - kWindowSeconds, query.scope ? kMaxListLimit : query.limit,
                query.scope ? 0 : query.offset},
               [&](sqlite3_stmt *row) {
                   fillEntry(entries.emplace_back(), pending.emplace_back(), row, values, texts, now, query.finance);
               });
    if (query.scope) {
        // The member's own places only, by the farm's one rule; a report of the whole farm is no one place's.
        const farm::ScopeAccess access(query.scope, readPathPlaces(database, query.farmId),
                                       readFlockPaths(database, query.farmId));
        std::size_t kept = 0;
        qint64 skipped = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!access.coversScope(pending[i].scopeType, pending[i].scopeId) || skipped++ < query.offset)
                continue;
            if (qint64(kept) == query.limit)
                break;
            if (kept != i) {
                entries[kept] = std::move(entries[i]);
                pending[kept] = std::move(pending[i]);
            }
            ++kept;
        }
        entries.resize(kept);
        pending.resize(kept);
    }

    QSet<qint64> staffIds;
    std::array<QSet<qint64>, 5> scopeIds;
    for (const Pending &p : pending) {
        if (p.staffId)
            staffIds.insert(*p.staffId);
        if (p.scope != NamedScope::none)
            scopeIds[std::size_t(p.scope)].insert(p.scopeId);
        for (const auto &[scope, id] : p.locations) {
            if (scope != NamedScope::none)
                scopeIds[std::size_t(scope)].insert(id);
        }
    }
    const QHash<qint64, TextRef> staffNames =
        namesOf(texts, readNamesById(database, "staffs", "staff_id", "name", query.farmId, staffIds));
    // Places are named as the pickers and tiles name them, so two "A wing" read apart here too.
    const auto places = [&](NamedScope scope, PlaceKind kind) {
        const QSet<qint64> &ids = scopeIds[std::size_t(scope)];
        QHash<qint64, QString> named;
        if (ids.isEmpty())
            return namesOf(texts, named);
        const QHash<qint64, QString> labels = readPlaceLabels(database, kind, query.farmId);
        for (const qint64 id : ids) {
            if (const auto it = labels.constFind(id); it != labels.cend())
                named.insert(id, *it);
        }
        return namesOf(texts, named);
    };
    // A flock without a name (or no longer there) reads as in every other list.
    const auto flocks = [&] {
        const QSet<qint64> &ids = scopeIds[std::size_t(NamedScope::flock)];
        QHash<qint64, QString> names = readNamesById(database, "flocks", "flock_id", "flock_name", query.farmId, ids);
        for (const qint64 id : ids) {
            const auto it = names.constFind(id);
            names.insert(id, farm::flockDisplayName(it == names.cend() ? std::nullopt : std::optional(*it), id));
        }
        return namesOf(texts, names);
    };
    const std::array<QHash<qint64, TextRef>, 5> scopeNames{
        QHash<qint64, TextRef>{}, places(NamedScope::building, PlaceKind::Building),
        places(NamedScope::section, PlaceKind::Section), places(NamedScope::coop, PlaceKind::Coop), flocks()};
    constexpr std::array<std::string_view, 5> kScopeWords{"", "Building", "Section", "Coop", "Flock"};
    // No name rather than an English word: the screens name an unknown staff member in the language shown.
    const TextRef unknownStaff = kNoText;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Pending &p = pending[i];
        auto &t = entries[i].texts;
        t[F::staffName] = p.staffId ? staffNames.value(*p.staffId, unknownStaff) : unknownStaff;
        const auto placeName = [&](NamedScope scope, qint64 id) {
            const QHash<qint64, TextRef> &names = scopeNames[std::size_t(scope)];
            const auto it = names.constFind(id);
            return it != names.cend() ? *it
                                      : texts.text(std::string_view(unnamedScopeLabel(kScopeWords[std::size_t(scope)], id)));
        };
        for (std::size_t end = 0; end < p.locations.size(); ++end) {
            if (const auto &[scope, id] = p.locations[end]; scope != NamedScope::none)
                t[end == 0 ? F::fromScope : F::toScope] = placeName(scope, id);
        }
        if (p.scope != NamedScope::none)
            t[F::scopeName] = placeName(p.scope, p.scopeId);
    }
    return RecentReports(std::move(data));
}

} // namespace tolvane::dashboard
