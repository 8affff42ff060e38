// Feed and produce weight reports per scope, and the direct records of single animals.
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::AnimalFeedProduceWeightDirectsCompanion;
using db::FeedProduceWeightReportsCompanion;

// Both maps are always set: to their JSON text, or to null when they have no entries. `report_date` is NOT NULL:
// it is set also for day 0 and before.
constexpr auto kFeedProduceWeightReport = message<FeedProduceWeightReportsCompanion>(
    u"FeedProduceWeightReport", Discipline::ByNumber,
    integer<&FeedProduceWeightReportsCompanion::reportId>(1, P::Always),
    integer<&FeedProduceWeightReportsCompanion::reportDate>(2, P::Always),
    integer<&FeedProduceWeightReportsCompanion::scopeTypeId>(3, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::scopeId>(4, P::Always),
    quantityMap<&FeedProduceWeightReportsCompanion::feedQuantities>(5, P::Always, 0),
    integer<&FeedProduceWeightReportsCompanion::feedAnimalCount>(6, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::waterVolume>(7, P::AtLeastOne),
    quantityMap<&FeedProduceWeightReportsCompanion::produceQuantities>(8, P::Always, 1),
    integer<&FeedProduceWeightReportsCompanion::animalCount>(9, P::AtLeastOne),
    integerAsReal<&FeedProduceWeightReportsCompanion::avgWeight>(10, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::reportTime>(11, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::reportedBy>(12, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::farmId>(13, P::Always),
    integer<&FeedProduceWeightReportsCompanion::createdAt>(14, P::AtLeastOne),
    integer<&FeedProduceWeightReportsCompanion::updatedAt>(15, P::AtLeastOne));

// `report_date` is a key column of its table and NOT NULL: it is set also for day 0.
constexpr auto kAnimalFeedProduceWeightDirect = message<AnimalFeedProduceWeightDirectsCompanion>(
    u"AnimalFeedProduceWeightDirect", Discipline::ByNumber,
    integer<&AnimalFeedProduceWeightDirectsCompanion::animalId>(1, P::Always),
    integer<&AnimalFeedProduceWeightDirectsCompanion::reportDate>(2, P::Always),
    quantityMap<&AnimalFeedProduceWeightDirectsCompanion::feedQuantities>(3, P::Any, 0),
    real<&AnimalFeedProduceWeightDirectsCompanion::weight>(4, P::Positive),
    quantityMap<&AnimalFeedProduceWeightDirectsCompanion::produceQuantities>(5, P::Any, 1),
    integerAsReal<&AnimalFeedProduceWeightDirectsCompanion::waterVolume>(6, P::AtLeastOne),
    integer<&AnimalFeedProduceWeightDirectsCompanion::farmId>(7, P::Always),
    integer<&AnimalFeedProduceWeightDirectsCompanion::createdAt>(8, P::AtLeastOne),
    integer<&AnimalFeedProduceWeightDirectsCompanion::updatedAt>(9, P::AtLeastOne));

} // namespace

TOLVANE_WIRE_DEFINE_DECODERS(FeedProduceWeightReport, FeedProduceWeightReportsCompanion, kFeedProduceWeightReport)
TOLVANE_WIRE_DEFINE_DECODERS(AnimalFeedProduceWeightDirect, AnimalFeedProduceWeightDirectsCompanion,
                             kAnimalFeedProduceWeightDirect)

} // namespace tolvane::wire
