/*
 * Turns the name a server gives a table, plus a payload, into a typed list of partial rows.
 * entityKindForName maps the name to an EntityKind, whose integer value then picks the entry in
 * the tables of decoders, SQL names and empty lists; these share one order because they follow
 * TOLVANE_WIRE_ENTITIES. The rows come back in the variant alternative one past that value, so
 * entityKindOf can recover the kind from a list alone. The three decode functions differ in how a
 * failure comes out: thrown, replaced by an empty list, or returned beside the rows.
 */
#include "wire/entitydispatcher.h"

#include <QtCore/QHash>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::wire {

namespace {

using K = EntityKind;

struct NamedKind {
    // Views a string literal, which lives as long as the program; entityKindForName depends on
    // that, since its hash keys point at these characters.
    std::u16string_view name;
    EntityKind kind;
};

// The accepted names, all lower case. The singular forms of data reports and insights are not among them.
constexpr NamedKind kNames[] = {
    {u"animal", K::Animal}, {u"animals", K::Animal},
    {u"flock", K::Flock}, {u"flocks", K::Flock},
    {u"activitymaster", K::ActivityMaster}, {u"activity_master", K::ActivityMaster},
    {u"activity", K::ActivityMaster}, {u"activities_master", K::ActivityMaster},
    {u"activitymasters", K::ActivityMaster}, {u"activity_masters", K::ActivityMaster},
    {u"activities", K::ActivityMaster},
    {u"activitycompletion", K::ActivityCompletion}, {u"activity_completion", K::ActivityCompletion},
    {u"activitycompletions", K::ActivityCompletion}, {u"activity_completions", K::ActivityCompletion},
    {u"feedproduceweightreport", K::FeedProduceWeightReport},
    {u"feed_produce_weight_report", K::FeedProduceWeightReport},
    {u"feedandproducereport", K::FeedProduceWeightReport},
    {u"feed_and_produce_report", K::FeedProduceWeightReport},
    {u"feed_and_produce_weight_reports", K::FeedProduceWeightReport},
    {u"feedproduceweightreports", K::FeedProduceWeightReport},
    {u"feed_produce_weight_reports", K::FeedProduceWeightReport},
    {u"feedandproducereports", K::FeedProduceWeightReport},
    {u"feed_and_produce_reports", K::FeedProduceWeightReport},
    {u"animalfeedproduceweightdirect", K::AnimalFeedProduceWeightDirect},
    {u"animal_feed_produce_weight_direct", K::AnimalFeedProduceWeightDirect},
    {u"animalfeedandproducedirect", K::AnimalFeedProduceWeightDirect},
    {u"animal_feed_and_produce_direct", K::AnimalFeedProduceWeightDirect},
    {u"animal_feed_and_produce_weight_direct", K::AnimalFeedProduceWeightDirect},
    {u"animalfeedproduceweightdirects", K::AnimalFeedProduceWeightDirect},
    {u"animal_feed_produce_weight_directs", K::AnimalFeedProduceWeightDirect},
    {u"animalfeedandproducedirects", K::AnimalFeedProduceWeightDirect},
    {u"animal_feed_and_produce_directs", K::AnimalFeedProduceWeightDirect},
    {u"inventory", K::Inventory}, {u"inventories", K::Inventory},
    {u"type", K::Type}, {u"types", K::Type},
    {u"dailyhealthstatus", K::DailyHealthStatus}, {u"daily_health_status", K::DailyHealthStatus},
    {u"dailyhealthstatuses", K::DailyHealthStatus}, {u"daily_health_statuses", K::DailyHealthStatus},
    {u"medicationapplication", K::MedicationApplication}, {u"medication_application", K::MedicationApplication},
    {u"illnessreports", K::MedicationApplication}, {u"medicationapplications", K::MedicationApplication},
    {u"medication_applications", K::MedicationApplication},
    {u"dailysanitationstatus", K::DailySanitationStatus}, {u"daily_sanitation_status", K::DailySanitationStatus},
    {u"sanitationreport", K::DailySanitationStatus}, {u"sanitation_report", K::DailySanitationStatus},
    {u"dailysanitationstatuses", K::DailySanitationStatus},
    {u"daily_sanitation_statuses", K::DailySanitationStatus},
    {u"sanitationreports", K::DailySanitationStatus}, {u"sanitation_reports", K::DailySanitationStatus},
    {u"itemmovement", K::ItemMovement}, {u"item_movement", K::ItemMovement},
    {u"itemmovements", K::ItemMovement}, {u"item_movements", K::ItemMovement},
    {u"farmvisit", K::FarmVisit}, {u"farm_visit", K::FarmVisit},
    {u"farmvisits", K::FarmVisit}, {u"farm_visits", K::FarmVisit},
    {u"mortalityreport", K::MortalityReport}, {u"mortality_report", K::MortalityReport},
    {u"mortalityreports", K::MortalityReport}, {u"mortality_reports", K::MortalityReport},
    {u"producesale", K::ProduceSale}, {u"produce_sale", K::ProduceSale},
    {u"producesales", K::ProduceSale}, {u"produce_sales", K::ProduceSale},
    {u"path", K::Path}, {u"paths", K::Path},
    {u"building", K::Building}, {u"buildings", K::Building},
    {u"section", K::Section}, {u"sections", K::Section},
    {u"coop", K::Coop}, {u"coops", K::Coop},
    {u"account", K::Account}, {u"accounts", K::Account},
    {u"transaction", K::Transaction}, {u"transactions", K::Transaction},
    {u"staff", K::Staff}, {u"staffs", K::Staff},
    {u"farm", K::Farm}, {u"farms", K::Farm},
    {u"entitysync", K::EntitySync}, {u"entity_sync", K::EntitySync},
    {u"entitysyncs", K::EntitySync}, {u"entity_syncs", K::EntitySync},
    {u"datareports", K::DataReport}, {u"data_reports", K::DataReport},
    {u"farmwidgetinsights", K::FarmWidgetInsight}, {u"farm_widget_insights", K::FarmWidgetInsight},
};
// Adding or removing a spelling means changing this count too. It does not notice a repeated name:
// the hash insert would let the later entry replace the earlier one.
static_assert(std::size(kNames) == 94);

using ListDecoder = EntityList (*)(const Payload &);

// In-place construction by index: the converting constructor would weigh every alternative against every
// other, which costs the compiler minutes with 27 vector types.
template<auto Decode, EntityKind Kind>
EntityList wrap(const Payload &payload)
{
    // The shift by one leaves index 0 to std::monostate: the kind of value 0 goes to alternative
    // 1, the kind of value 25 to alternative 26. entityKindOf undoes the same shift, so the two
    // must change together.
    return EntityList(std::in_place_index<1 + static_cast<std::size_t>(Kind)>, Decode(payload));
}

// Indexed by EntityKind. Insight lists raise here; decodeEntityList hides their failures as their own list
// decoder does.
constexpr std::array<ListDecoder, kEntityKindCount> kStrictDecoders = {
#define TOLVANE_WIRE_STRICT(Name, Companion, ItemInput) &wrap<&decode##Name##List, EntityKind::Name>,
    TOLVANE_WIRE_ENTITIES(TOLVANE_WIRE_STRICT)
#undef TOLVANE_WIRE_STRICT
};

constexpr std::array<std::string_view, kEntityKindCount> kTableNames = {
#define TOLVANE_WIRE_TABLE(Name, Companion, ItemInput) db::Companion::Schema::table.sqlName,
    TOLVANE_WIRE_ENTITIES(TOLVANE_WIRE_TABLE)
#undef TOLVANE_WIRE_TABLE
};

ListDecoder strictDecoder(EntityKind kind)
{
    // The generated table entry for this kind wraps decodeFarmWidgetInsightList, which hides
    // failures. Without this branch tryDecodeEntityList would report a failed insight list as a
    // success without rows.
    if (kind == EntityKind::FarmWidgetInsight)
        return &wrap<&decodeFarmWidgetInsightListOrThrow, EntityKind::FarmWidgetInsight>;
    // The index is not checked, so the kind must be one of the enumerators, not an arbitrary
    // integer cast to the type.
    return kStrictDecoders[static_cast<std::size_t>(kind)];
}

/// The empty list of a kind: its alternative, without rows.
EntityList emptyList(std::optional<EntityKind> kind)
{
    // A default-made variant holds its first alternative, std::monostate, which is how an unknown
    // name shows in the result.
    if (!kind)
        return {};
    // Built once, on the first call with a known kind, then copied out for each caller; a caller
    // that fills its list does not change the shared one.
    static const std::array<EntityList, kEntityKindCount> empties =
        []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<EntityList, kEntityKindCount>{EntityList(std::in_place_index<I + 1>)...};
        }(std::make_index_sequence<kEntityKindCount>());
    return empties[static_cast<std::size_t>(*kind)];
}

DecodeError unknownType(const QString &type)
{
    return DecodeError(DecodeError::Kind::UnknownType, u"Unknown entity type: "_s + type);
}

} // namespace

std::optional<EntityKind> entityKindOf(const EntityList &list)
{
    if (list.index() == 0)
        return std::nullopt;
    return static_cast<EntityKind>(list.index() - 1);
}

std::size_t rowCount(const EntityList &list)
{
    return std::visit(
        [](const auto &rows) -> std::size_t {
            // std::monostate has no size(), so the choice must be made at compile time; an
            // ordinary if would not compile for that alternative.
            if constexpr (std::is_same_v<std::decay_t<decltype(rows)>, std::monostate>)
                return 0;
            else
                return rows.size();
        },
        list);
}

std::string_view tableName(EntityKind kind)
{
    return kTableNames[static_cast<std::size_t>(kind)];
}

std::optional<EntityKind> entityKindForName(const QString &type)
{
    static const QHash<QString, EntityKind> byName = [] {
        QHash<QString, EntityKind> hash;
        // The keys are made without copying the characters. They stay valid because kNames has
        // static storage and so outlives each use of the hash.
        for (const NamedKind &n : kNames)
            hash.insert(QString::fromRawData(reinterpret_cast<const QChar *>(n.name.data()),
                                             static_cast<qsizetype>(n.name.size())),
                        n.kind);
        return hash;
    }();
    // Only the case is evened out: "Farm_Visits" becomes "farm_visits" and finds FarmVisit, while
    // " farms" with its leading space finds nothing.
    const auto it = byName.constFind(type.toLower());
    if (it == byName.cend())
        return std::nullopt;
    return *it;
}

EntityList decodeEntityList(const QString &type, const Payload &payload)
{
    const QByteArray bytes = decodeBinaryPayload(payload);
    const std::optional<EntityKind> kind = entityKindForName(type);
    // Must come before the check for an unknown name: a payload without bytes is an empty list
    // under any name, not an error.
    if (bytes.isEmpty())
        return emptyList(kind);
    if (!kind)
        throw unknownType(type);
    // Insights leave here because strictDecoder would pick the decoder that raises, while this
    // function keeps the lenient behaviour for them.
    if (*kind == EntityKind::FarmWidgetInsight)
        return wrap<&decodeFarmWidgetInsightList, EntityKind::FarmWidgetInsight>(bytes);
    return strictDecoder(*kind)(bytes);
}

EntityList decodeEntityListOrEmpty(const QString &type, const Payload &payload)
{
    try {
        return decodeEntityList(type, payload);
    } catch (const DecodeError &) {
        // Rows decoded before the failure are lost with the exception. The name is looked up again
        // so that the empty list still carries its kind, and entityKindOf still answers for it.
        return emptyList(entityKindForName(type));
    }
}

EntityListResult tryDecodeEntityList(const QString &type, const Payload &payload)
{
    // Unlike an empty byte array, nullopt means that the payload's form cannot hold bytes; keeping
    // the two apart lets the first count as a list without rows and the second as an error.
    const std::optional<QByteArray> bytes = readPayloadBytes(payload);
    if (!bytes) {
        return {{},
                DecodeError(DecodeError::Kind::UnreadablePayload,
                            u"The payload for entity type "_s + type + u" holds no message bytes"_s)};
    }
    const std::optional<EntityKind> kind = entityKindForName(type);
    // Tested ahead of the name, as in decodeEntityList, so an unknown name without bytes is a
    // success holding std::monostate.
    if (bytes->isEmpty())
        return {emptyList(kind), std::nullopt};
    if (!kind)
        return {{}, unknownType(type)};
    try {
        return {strictDecoder(*kind)(*bytes), std::nullopt};
    } catch (const DecodeError &e) {
        // The rows are std::monostate here even for a known name, unlike the typed empty list of
        // decodeEntityListOrEmpty, so the kind cannot be read back from a failed result.
        return {{}, e};
    }
}

} // namespace tolvane::wire
