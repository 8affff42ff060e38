// Farm visits, item movements, sanitation, medication, daily health and inventory rows.
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::DailyHealthStatusesCompanion;
using db::DailySanitationStatusesCompanion;
using db::FarmVisitsCompanion;
using db::InventoriesCompanion;
using db::ItemMovementsCompanion;
using db::MedicationApplicationsCompanion;

// Field 8 is read as a packed run whatever its wire type: a single id with wire type 0 is not an id. The dates
// of visits, movements and medications are NOT NULL: they are set also for day 0 and before.
constexpr auto kFarmVisit = message<FarmVisitsCompanion>(
    u"farmvisit", Discipline::ByNumber,
    integer<&FarmVisitsCompanion::visitId>(1, P::Always),
    integer<&FarmVisitsCompanion::visitDate>(2, P::Always),
    integer<&FarmVisitsCompanion::visitorTypeId>(3, P::AtLeastOne),
    text<&FarmVisitsCompanion::visitorName>(4, P::Always),
    text<&FarmVisitsCompanion::visitorContact>(5, P::NonEmpty),
    text<&FarmVisitsCompanion::purpose>(6, P::NonEmpty),
    integer<&FarmVisitsCompanion::scopeTypeId>(7, P::AtLeastOne),
    idList<&FarmVisitsCompanion::scopeIds>(8),
    integer<&FarmVisitsCompanion::arrivalTime>(9, P::AtLeastOne),
    integer<&FarmVisitsCompanion::departureTime>(10, P::AtLeastOne),
    integer<&FarmVisitsCompanion::authorizedBy>(11, P::AtLeastOne),
    integer<&FarmVisitsCompanion::farmId>(12, P::Always),
    integer<&FarmVisitsCompanion::createdAt>(13, P::AtLeastOne),
    integer<&FarmVisitsCompanion::updatedAt>(14, P::AtLeastOne));

// `current_location` is not carried; `created_by` comes last, in field 19.
constexpr auto kItemMovement = message<ItemMovementsCompanion>(
    u"itemMovement", Discipline::ByNumber,
    integer<&ItemMovementsCompanion::movementId>(1, P::Always),
    integer<&ItemMovementsCompanion::movementDate>(2, P::Always),
    integer<&ItemMovementsCompanion::itemTypeId>(3, P::AtLeastOne),
    real<&ItemMovementsCompanion::quantity>(4, P::Positive),
    integer<&ItemMovementsCompanion::fromScopeTypeId>(5, P::AtLeastOne),
    integer<&ItemMovementsCompanion::fromScopeId>(6, P::AtLeastOne),
    integer<&ItemMovementsCompanion::toScopeTypeId>(7, P::AtLeastOne),
    integer<&ItemMovementsCompanion::toScopeId>(8, P::AtLeastOne),
    text<&ItemMovementsCompanion::externalDestinationName>(9, P::NonEmpty),
    text<&ItemMovementsCompanion::externalReceiverName>(10, P::NonEmpty),
    text<&ItemMovementsCompanion::externalReceiverContact>(11, P::NonEmpty),
    integer<&ItemMovementsCompanion::deliveryVerificationCode>(12, P::AtLeastOne),
    integer<&ItemMovementsCompanion::statusId>(13, P::AtLeastOne),
    integer<&ItemMovementsCompanion::movedBy>(14, P::AtLeastOne),
    text<&ItemMovementsCompanion::notes>(15, P::NonEmpty),
    integer<&ItemMovementsCompanion::farmId>(16, P::Always),
    integer<&ItemMovementsCompanion::createdAt>(17, P::AtLeastOne),
    integer<&ItemMovementsCompanion::updatedAt>(18, P::AtLeastOne),
    integer<&ItemMovementsCompanion::createdBy>(19, P::AtLeastOne));

// `sanitation_date` is a key column of its table and NOT NULL: it is set also for day 0.
constexpr auto kDailySanitationStatus = message<DailySanitationStatusesCompanion>(
    u"Sanitation", Discipline::ByNumber,
    integer<&DailySanitationStatusesCompanion::sanitationDate>(1, P::Always),
    integer<&DailySanitationStatusesCompanion::scopeTypeId>(2, P::AtLeastOne),
    idList<&DailySanitationStatusesCompanion::cleanedBuildingsIds>(3).requiresWireType(),
    bytes<&DailySanitationStatusesCompanion::cleanedBuildingsBitmask>(4, P::NonEmpty),
    idList<&DailySanitationStatusesCompanion::cleanedSectionsIds>(5).requiresWireType(),
    bytes<&DailySanitationStatusesCompanion::cleanedSectionsBitmask>(6, P::NonEmpty),
    idList<&DailySanitationStatusesCompanion::cleanedCoopsIds>(7).requiresWireType(),
    bytes<&DailySanitationStatusesCompanion::cleanedCoopsBitmask>(8, P::NonEmpty),
    idList<&DailySanitationStatusesCompanion::cleanedAnimalsIds>(9).requiresWireType(),
    bytes<&DailySanitationStatusesCompanion::cleanedAnimalsBitmask>(10, P::NonEmpty),
    integer<&DailySanitationStatusesCompanion::cleanedBy>(11, P::AtLeastOne),
    integer<&DailySanitationStatusesCompanion::farmId>(12, P::Always),
    integer<&DailySanitationStatusesCompanion::createdAt>(13, P::AtLeastOne),
    integer<&DailySanitationStatusesCompanion::updatedAt>(14, P::AtLeastOne));

// Animal ids and their bitmask sit in fields 5 and 6, while the lists for buildings, sections and
// coops are in 11 to 13 and their bitmasks in 14 to 16, behind the timestamps. The numbers belong
// to the wire format, so an entry keeps its number wherever it stands in this list: giving
// `sectionIds` the number 7 would make it read what a sender wrote as `administeredBy`. All four
// id lists carry `requiresWireType()`, which `scopeIds` of kFarmVisit does not. Each list has a
// bitmask column of its own beside it; the two are decoded independently and nothing here
// reconciles them.
constexpr auto kMedicationApplication = message<MedicationApplicationsCompanion>(
    u"medication", Discipline::ByNumber,
    integer<&MedicationApplicationsCompanion::applicationId>(1, P::Always),
    integer<&MedicationApplicationsCompanion::applicationDate>(2, P::Always),
    integer<&MedicationApplicationsCompanion::medicationId>(3, P::AtLeastOne),
    integer<&MedicationApplicationsCompanion::dosage>(4, P::AtLeastOne),
    idList<&MedicationApplicationsCompanion::treatedAnimalsIds>(5).requiresWireType(),
    bytes<&MedicationApplicationsCompanion::treatedAnimalsBitmask>(6, P::NonEmpty),
    integer<&MedicationApplicationsCompanion::administeredBy>(7, P::AtLeastOne),
    integer<&MedicationApplicationsCompanion::farmId>(8, P::Always),
    integer<&MedicationApplicationsCompanion::createdAt>(9, P::AtLeastOne),
    integer<&MedicationApplicationsCompanion::updatedAt>(10, P::AtLeastOne),
    idList<&MedicationApplicationsCompanion::buildingIds>(11).requiresWireType(),
    idList<&MedicationApplicationsCompanion::sectionIds>(12).requiresWireType(),
    idList<&MedicationApplicationsCompanion::coopIds>(13).requiresWireType(),
    bytes<&MedicationApplicationsCompanion::buildingBitmask>(14, P::NonEmpty),
    bytes<&MedicationApplicationsCompanion::sectionBitmask>(15, P::NonEmpty),
    bytes<&MedicationApplicationsCompanion::coopBitmask>(16, P::NonEmpty));

// Every column but the id list is set, also when its field is missing.
constexpr auto kDailyHealthStatus = message<DailyHealthStatusesCompanion>(
    u"DailyHealthStatus", Discipline::ByNumber,
    integer<&DailyHealthStatusesCompanion::reportDate>(1, P::Always),
    integer<&DailyHealthStatusesCompanion::illAnimalCount>(2, P::Always),
    idList<&DailyHealthStatusesCompanion::affectedAnimalsIds>(3).requiresWireType(),
    bytes<&DailyHealthStatusesCompanion::affectedAnimalsBitmask>(4, P::Always),
    text<&DailyHealthStatusesCompanion::illnessTypeCountsJson>(5, P::Always, u"{}"),
    text<&DailyHealthStatusesCompanion::symptomsNotesJson>(6, P::Always, u"{}"),
    text<&DailyHealthStatusesCompanion::treatmentStatusJson>(7, P::Always, u"{}"),
    integer<&DailyHealthStatusesCompanion::farmId>(8, P::Always),
    integer<&DailyHealthStatusesCompanion::createdAt>(9, P::Always),
    integer<&DailyHealthStatusesCompanion::updatedAt>(10, P::Always));

// `quantity` uses P::Always, so a stock of 0 is written like any other count instead of being
// taken for a missing field; in kItemMovement the field of the same name is a real number under
// P::Positive, because the two columns differ in type and rule. `expiryDate` is held to
// AtLeastOne, unlike the NOT NULL dates of visits and movements: an item may have no expiry date,
// and day 0 does not count as one. `unitCost` follows the same idea with P::Positive. The id, the
// name, the quantity and the farm are the four columns set for every message.
constexpr auto kInventory = message<InventoriesCompanion>(
    u"inventory", Discipline::ByNumber,
    integer<&InventoriesCompanion::inventoryId>(1, P::Always),
    integer<&InventoriesCompanion::itemTypeId>(2, P::AtLeastOne),
    text<&InventoriesCompanion::itemName>(3, P::Always),
    integer<&InventoriesCompanion::quantity>(4, P::Always),
    text<&InventoriesCompanion::location>(5, P::NonEmpty),
    integer<&InventoriesCompanion::expiryDate>(6, P::AtLeastOne),
    real<&InventoriesCompanion::unitCost>(7, P::Positive),
    text<&InventoriesCompanion::notes>(8, P::NonEmpty),
    integer<&InventoriesCompanion::farmId>(9, P::Always),
    integer<&InventoriesCompanion::createdAt>(10, P::AtLeastOne),
    integer<&InventoriesCompanion::updatedAt>(11, P::AtLeastOne));

} // namespace

// Each line joins a message name, the companion it fills and the table above that says how. The
// tables live in the unnamed namespace and can be reached from this source alone, so the lines
// must stand below them and outside that namespace, in tolvane::wire. The companion given here has
// to be the one its table was built with, since the table's entries are pointers to members of
// that type. A new message needs both a table and a line here. The text inside a table, such as
// `Sanitation` for DailySanitationStatus, is separate from the name given here and need not match
// it.
TOLVANE_WIRE_DEFINE_DECODERS(FarmVisit, FarmVisitsCompanion, kFarmVisit)
TOLVANE_WIRE_DEFINE_DECODERS(ItemMovement, ItemMovementsCompanion, kItemMovement)
TOLVANE_WIRE_DEFINE_DECODERS(DailySanitationStatus, DailySanitationStatusesCompanion, kDailySanitationStatus)
TOLVANE_WIRE_DEFINE_DECODERS(MedicationApplication, MedicationApplicationsCompanion, kMedicationApplication)
TOLVANE_WIRE_DEFINE_DECODERS(DailyHealthStatus, DailyHealthStatusesCompanion, kDailyHealthStatus)
TOLVANE_WIRE_DEFINE_DECODERS(Inventory, InventoriesCompanion, kInventory)

} // namespace tolvane::wire
