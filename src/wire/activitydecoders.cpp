// Scheduled activities and their completions.
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::ActivityCompletionsCompanion;
using db::ActivityMastersCompanion;

// Field 6 is read as a packed run whatever its wire type; `repeat_frequency` keeps its bytes as they come.
// The last four field numbers do not follow the column order.
constexpr auto kActivityMaster = message<ActivityMastersCompanion>(
    u"ActivityMaster", Discipline::ByNumber,
    integer<&ActivityMastersCompanion::activityId>(1, P::Always),
    integer<&ActivityMastersCompanion::activityTypeId>(2, P::Always),
    integer<&ActivityMastersCompanion::scopeTypeId>(3, P::Always),
    integer<&ActivityMastersCompanion::scopeId>(4, P::Always),
    integer<&ActivityMastersCompanion::pathId>(5, P::AtLeastOne),
    idList<&ActivityMastersCompanion::staffIds>(6),
    integer<&ActivityMastersCompanion::expectedExecutionDate>(7, P::AtLeastOne),
    integer<&ActivityMastersCompanion::expectedExecutionTime>(8, P::AtLeastOne),
    integer<&ActivityMastersCompanion::expectedCompletionTime>(9, P::AtLeastOne),
    integer<&ActivityMastersCompanion::priorityId>(10, P::Always),
    real<&ActivityMastersCompanion::reportedValue>(11, P::Positive),
    integer<&ActivityMastersCompanion::secondaryValue>(12, P::AtLeastOne),
    integer<&ActivityMastersCompanion::valueType>(13, P::AtLeastOne),
    bytes<&ActivityMastersCompanion::repeatFrequency>(14, P::NonEmpty),
    integer<&ActivityMastersCompanion::repeatEndDate>(15, P::AtLeastOne),
    text<&ActivityMastersCompanion::notes>(16, P::NonEmpty),
    integer<&ActivityMastersCompanion::createdBy>(17, P::AtLeastOne),
    integer<&ActivityMastersCompanion::createdAt>(18, P::AtLeastOne),
    integer<&ActivityMastersCompanion::updatedAt>(19, P::AtLeastOne),
    integer<&ActivityMastersCompanion::farmId>(20, P::Always));

// Here `secondary_value` is a real, unlike the master's integer.
constexpr auto kActivityCompletion = message<ActivityCompletionsCompanion>(
    u"ActivityCompletion", Discipline::ByNumber,
    integer<&ActivityCompletionsCompanion::completionId>(1, P::Always),
    integer<&ActivityCompletionsCompanion::parentActivityId>(2, P::Always),
    integer<&ActivityCompletionsCompanion::completionDate>(3, P::AtLeastOne),
    integer<&ActivityCompletionsCompanion::completionTime>(4, P::AtLeastOne),
    real<&ActivityCompletionsCompanion::reportedValue>(5, P::Positive),
    real<&ActivityCompletionsCompanion::secondaryValue>(6, P::Positive),
    integer<&ActivityCompletionsCompanion::valueType>(7, P::AtLeastOne),
    integer<&ActivityCompletionsCompanion::reportedBy>(8, P::AtLeastOne),
    integer<&ActivityCompletionsCompanion::completionPercentage>(9, P::Always),
    integer<&ActivityCompletionsCompanion::farmId>(10, P::Always),
    integer<&ActivityCompletionsCompanion::createdAt>(11, P::AtLeastOne),
    integer<&ActivityCompletionsCompanion::updatedAt>(12, P::AtLeastOne));

} // namespace

// Stands outside the unnamed namespace so that the generated functions match the declarations in
// entitydecoders.h, while the tables stay private to this file. The first argument must be spelt
// as in TOLVANE_WIRE_ENTITIES, or the functions declared there are left without a definition. A
// new column needs only an entry in its table, not a change here. Entries cannot be copied between
// the two tables unchecked, since the same column has different field numbers: farmId is 20 in the
// master but 10 in the completion, and createdAt is 18 against 11.
TOLVANE_WIRE_DEFINE_DECODERS(ActivityMaster, ActivityMastersCompanion, kActivityMaster)
TOLVANE_WIRE_DEFINE_DECODERS(ActivityCompletion, ActivityCompletionsCompanion, kActivityCompletion)

} // namespace tolvane::wire
