// Data reports, produce sales, mortality reports, entity-sync marks and dashboard insights.
#include "wire/decoderdefinition.h"
#include "wire/listrecords.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::DataReportsCompanion;
using db::EntitySyncsCompanion;
using db::FarmWidgetInsightsCompanion;
using db::MortalityReportsCompanion;
using db::ProduceSalesCompanion;

// The three JSON columns receive the texts as they come.
constexpr auto kDataReport = message<DataReportsCompanion>(
    u"data report", Discipline::ByNumber,
    integer<&DataReportsCompanion::reportId>(1, P::Always),
    integer<&DataReportsCompanion::reportTypeId>(2, P::Always),
    integer<&DataReportsCompanion::reportedByStaffId>(3, P::AtLeastOne),
    text<&DataReportsCompanion::rawDataJson>(4, P::NonEmpty),
    text<&DataReportsCompanion::affectedRowsJson>(5, P::NonEmpty),
    text<&DataReportsCompanion::activityCompletionsJson>(6, P::NonEmpty),
    integer<&DataReportsCompanion::reportDate>(7, P::AtLeastOne),
    integer<&DataReportsCompanion::reportTime>(8, P::AtLeastOne),
    text<&DataReportsCompanion::deletionStatus>(9, P::NonEmpty),
    text<&DataReportsCompanion::deletionError>(10, P::NonEmpty),
    integer<&DataReportsCompanion::farmId>(11, P::Always),
    integer<&DataReportsCompanion::createdAt>(12, P::AtLeastOne),
    integer<&DataReportsCompanion::updatedAt>(13, P::AtLeastOne),
    integer<&DataReportsCompanion::deletedAt>(14, P::AtLeastOne));

// `sale_date` is NOT NULL: it is set also for day 0 and before.
constexpr auto kProduceSale = message<ProduceSalesCompanion>(
    u"ProduceSale", Discipline::ByNumberAndWireType,
    integer<&ProduceSalesCompanion::saleId>(1, P::Always),
    integer<&ProduceSalesCompanion::saleDate>(2, P::Always),
    integer<&ProduceSalesCompanion::saleTime>(3, P::AtLeastOne),
    integer<&ProduceSalesCompanion::produceTypeId>(4, P::AtLeastOne),
    real<&ProduceSalesCompanion::saleQuantity>(5, P::Positive),
    integer<&ProduceSalesCompanion::sellerStaffId>(6, P::AtLeastOne),
    integer<&ProduceSalesCompanion::paymentStatusId>(7, P::AtLeastOne),
    real<&ProduceSalesCompanion::paidAmount>(8, P::Positive),
    real<&ProduceSalesCompanion::totalAmount>(9, P::Always), // a free sale's total of 0 is never sent
    text<&ProduceSalesCompanion::buyerName>(10, P::NonEmpty),
    text<&ProduceSalesCompanion::buyerContact>(11, P::NonEmpty),
    idList<&ProduceSalesCompanion::transactionIds>(12),
    text<&ProduceSalesCompanion::notes>(13, P::NonEmpty),
    integer<&ProduceSalesCompanion::farmId>(14, P::Always),
    integer<&ProduceSalesCompanion::createdAt>(15, P::AtLeastOne),
    integer<&ProduceSalesCompanion::updatedAt>(16, P::AtLeastOne));

// `mortality_date` is a key column of its table and NOT NULL: it is set also for day 0. The two cause
// columns are not carried by the message.
constexpr auto kMortalityReport = message<MortalityReportsCompanion>(
    u"MortalityReport", Discipline::ByNumberAndWireType,
    integer<&MortalityReportsCompanion::mortalityDate>(1, P::Always),
    integer<&MortalityReportsCompanion::totalMortalityCount>(2, P::Always),
    text<&MortalityReportsCompanion::mortalityCauseCountsJson>(3, P::Always, u"{}"),
    idListOrSingle<&MortalityReportsCompanion::affectedAnimalsIds>(4),
    bytes<&MortalityReportsCompanion::affectedAnimalsBitmask>(5, P::NonEmpty),
    text<&MortalityReportsCompanion::notes>(6, P::NonEmpty),
    integer<&MortalityReportsCompanion::reportedBy>(7, P::AtLeastOne),
    integer<&MortalityReportsCompanion::farmId>(8, P::Always),
    integer<&MortalityReportsCompanion::createdAt>(9, P::AtLeastOne),
    integer<&MortalityReportsCompanion::updatedAt>(10, P::AtLeastOne));

// A modification mark of 0 is written as 0, unlike the creation times in the tables above, where 0
// leaves the column unset.
constexpr auto kEntitySync = message<EntitySyncsCompanion>(
    u"EntitySync", Discipline::ByNumber,
    text<&EntitySyncsCompanion::entityTable>(1, P::Always),
    integer<&EntitySyncsCompanion::lastModified>(2, P::Always),
    flag<&EntitySyncsCompanion::isHighVolume>(3),
    integer<&EntitySyncsCompanion::farmId>(4, P::Always));

// Field 5 (a text) is read and not stored.
constexpr auto kFarmWidgetInsight = message<FarmWidgetInsightsCompanion>(
    u"FarmWidgetInsight", Discipline::ByNumber,
    text<&FarmWidgetInsightsCompanion::insightId>(1, P::Always),
    text<&FarmWidgetInsightsCompanion::sessionId>(2, P::NonEmpty),
    integer<&FarmWidgetInsightsCompanion::farmId>(3, P::Always),
    text<&FarmWidgetInsightsCompanion::widgetKey>(4, P::Always),
    ignoredText<FarmWidgetInsightsCompanion>(5),
    text<&FarmWidgetInsightsCompanion::computedData>(6, P::NonEmpty),
    text<&FarmWidgetInsightsCompanion::shortInsight>(7, P::Always),
    text<&FarmWidgetInsightsCompanion::longInsight>(8, P::Always),
    integer<&FarmWidgetInsightsCompanion::createdAt>(9, P::AtLeastOne))
    .acceptingEmptyInput();

} // namespace

// Four of the five tables get their decoders from the macro; the insight decoders are written out
// below, and a change to how the macro's decoders behave has to be carried over to them by hand.
TOLVANE_WIRE_DEFINE_DECODERS(DataReport, DataReportsCompanion, kDataReport)
TOLVANE_WIRE_DEFINE_DECODERS(ProduceSale, ProduceSalesCompanion, kProduceSale)
TOLVANE_WIRE_DEFINE_DECODERS(MortalityReport, MortalityReportsCompanion, kMortalityReport)
TOLVANE_WIRE_DEFINE_DECODERS(EntitySync, EntitySyncsCompanion, kEntitySync)

std::vector<db::FarmWidgetInsightsCompanion> decodeFarmWidgetInsightListOrThrow(const Payload &payload)
{
    // An unreadable payload has already become zero bytes at this point, so a list holding a text
    // reaches the decoder just as a null payload does. A caller that must tell the two apart has
    // to ask readPayloadBytes first.
    return detail::decodeList<kFarmWidgetInsight>(decodeBinaryPayload(payload));
}

// The caller owns the record of what was skipped and passes it in, so it can look at it after the
// rows are returned.
std::vector<db::FarmWidgetInsightsCompanion> decodeFarmWidgetInsightListSkipping(const Payload &payload,
                                                                                 SkippedRecords &skipped)
{
    // Handing over the address is the only difference from the throwing variant: with it,
    // decodeList has somewhere to note records it passes over.
    return detail::decodeList<kFarmWidgetInsight>(decodeBinaryPayload(payload), &skipped);
}

// All or nothing: an error at the third record also loses the two rows before it. An empty result
// can therefore mean a list without records or one that failed to decode; use one of the two
// variants above where that matters.
std::vector<db::FarmWidgetInsightsCompanion> decodeFarmWidgetInsightList(const Payload &payload)
{
    try {
        return decodeFarmWidgetInsightListOrThrow(payload);
    } catch (const DecodeError &) {
        // Only decoding errors end here. Others, such as std::bad_alloc, still reach the caller.
        return {};
    }
}

// Takes the bytes of one record, not a payload, so any unwrapping is up to the caller. Nothing is
// caught here: a DecodeError raised while reading passes through. The view does not own its bytes,
// which must stay alive for the whole call.
db::FarmWidgetInsightsCompanion decodeFarmWidgetInsight(QByteArrayView bytes)
{
    // Local to the call, so separate calls share no working state.
    detail::Scratch scratch;
    // Uses the same table as the list decoders, so a single insight follows the same field rules
    // as one inside a list.
    return detail::decodeItem<kFarmWidgetInsight>(bytes, scratch);
}

// Works on message bytes; a caller holding a Payload has to run it through decodeBinaryPayload
// first.
std::size_t countListRecords(QByteArrayView bytes)
{
    // The qualifier is needed because this function has the same name as the one in detail that
    // does the counting. The cast makes the conversion to the unsigned public type explicit.
    return static_cast<std::size_t>(detail::countListRecords(bytes));
}

} // namespace tolvane::wire
