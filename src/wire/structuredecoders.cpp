// The farm and its structure: farms, buildings, sections, coops and paths.
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::BuildingsCompanion;
using db::CoopsCompanion;
using db::FarmsCompanion;
using db::PathsCompanion;
using db::SectionsCompanion;

// The third argument is the value used when a field is missing: manager and primary produce fall
// back to id 1, the time zone to UTC, and the two market prices to 0.5 and 0.3, so a farm sent
// without prices does not end up with 0. The time zone alone pairs its fallback with NonEmpty
// instead of Always. Numbers jump from 23 to 29, and 24 to 28 have no entry here; the later fields
// must keep 29 to 32 all the same.
constexpr auto kFarm = message<FarmsCompanion>(
    u"farm", Discipline::ByNumber,
    integer<&FarmsCompanion::farmId>(1, P::Always),
    text<&FarmsCompanion::farmOwner>(2, P::NonEmpty),
    text<&FarmsCompanion::farmName>(3, P::NonEmpty),
    text<&FarmsCompanion::farmType>(4, P::NonEmpty),
    framedTextList<&FarmsCompanion::structuralSystem>(5),
    text<&FarmsCompanion::location>(6, P::NonEmpty),
    text<&FarmsCompanion::ventilationDetails>(7, P::NonEmpty),
    integer<&FarmsCompanion::livestockCount>(8, P::AtLeastOne),
    flag<&FarmsCompanion::organicCertification>(9),
    integer<&FarmsCompanion::createdAt>(10, P::AtLeastOne),
    integer<&FarmsCompanion::updatedAt>(11, P::AtLeastOne),
    integer<&FarmsCompanion::farmManager>(12, P::Always, 1),
    text<&FarmsCompanion::timezone>(13, P::NonEmpty, u"UTC"),
    integer<&FarmsCompanion::primaryProduceId>(14, P::Always, 1),
    idList<&FarmsCompanion::secondaryProduceIds>(15).requiresWireType(),
    integer<&FarmsCompanion::weightUnit>(16, P::AtLeastOne),
    integer<&FarmsCompanion::volumeUnit>(17, P::AtLeastOne),
    integer<&FarmsCompanion::temperatureUnit>(18, P::AtLeastOne),
    integer<&FarmsCompanion::areaUnit>(19, P::AtLeastOne),
    integer<&FarmsCompanion::lengthUnit>(20, P::AtLeastOne),
    integer<&FarmsCompanion::currencyId>(21, P::AtLeastOne),
    real<&FarmsCompanion::produceMarketPrice>(22, P::Always, 0.5),
    real<&FarmsCompanion::feedMarketPrice>(23, P::Always, 0.3),
    integer<&FarmsCompanion::deletedAt>(29, P::AtLeastOne),
    integer<&FarmsCompanion::lastAiAnalysisDate>(30, P::AtLeastOne),
    text<&FarmsCompanion::lastAiAnalysisStatus>(31, P::NonEmpty),
    text<&FarmsCompanion::aiAnalysisSessionId>(32, P::NonEmpty));

// A missing `primaryCaretaker` becomes id 1, as `farmManager` does in kFarm. `pathId` may stay
// unset, so a building can be decoded before it has a path.
constexpr auto kBuilding = message<BuildingsCompanion>(
    u"building", Discipline::ByNumber,
    integer<&BuildingsCompanion::buildingId>(1, P::Always),
    text<&BuildingsCompanion::buildingName>(2, P::Always),
    integer<&BuildingsCompanion::pathId>(3, P::AtLeastOne),
    integer<&BuildingsCompanion::farmId>(4, P::Always),
    integer<&BuildingsCompanion::createdAt>(5, P::AtLeastOne),
    integer<&BuildingsCompanion::updatedAt>(6, P::AtLeastOne),
    integer<&BuildingsCompanion::primaryCaretaker>(7, P::Always, 1),
    integer<&BuildingsCompanion::overallCapacity>(8, P::AtLeastOne));

// Fields 1 to 6 have the same numbers and kinds as in kBuilding and kCoop. The bytes of a section
// would therefore decode as a coop without an error: only the choice of decoder tells them apart.
constexpr auto kSection = message<SectionsCompanion>(
    u"section", Discipline::ByNumber,
    integer<&SectionsCompanion::sectionId>(1, P::Always),
    text<&SectionsCompanion::sectionName>(2, P::Always),
    integer<&SectionsCompanion::pathId>(3, P::AtLeastOne),
    integer<&SectionsCompanion::farmId>(4, P::Always),
    integer<&SectionsCompanion::createdAt>(5, P::AtLeastOne),
    integer<&SectionsCompanion::updatedAt>(6, P::AtLeastOne));

// The name text is plural here and singular in the other four tables. It is plain data handed to
// message(), not derived from the type.
constexpr auto kCoop = message<CoopsCompanion>(
    u"coops", Discipline::ByNumber,
    integer<&CoopsCompanion::coopId>(1, P::Always),
    text<&CoopsCompanion::coopName>(2, P::Always),
    integer<&CoopsCompanion::pathId>(3, P::AtLeastOne),
    integer<&CoopsCompanion::farmId>(4, P::Always),
    integer<&CoopsCompanion::createdAt>(5, P::AtLeastOne),
    integer<&CoopsCompanion::updatedAt>(6, P::AtLeastOne));

// A path names up to three levels, each optional: with building 4, section 2 and coop 0, `coopId`
// stays unset and the path ends at the section. Buildings, sections and coops refer back through
// their own `pathId`.
constexpr auto kPath = message<PathsCompanion>(
    u"path", Discipline::ByNumber,
    integer<&PathsCompanion::pathId>(1, P::Always),
    integer<&PathsCompanion::buildingId>(2, P::AtLeastOne),
    integer<&PathsCompanion::sectionId>(3, P::AtLeastOne),
    integer<&PathsCompanion::coopId>(4, P::AtLeastOne),
    integer<&PathsCompanion::farmId>(5, P::Always),
    integer<&PathsCompanion::createdAt>(6, P::AtLeastOne),
    integer<&PathsCompanion::updatedAt>(7, P::AtLeastOne));

} // namespace

// These lines must follow the tables, which are visible in this source alone, and name the same
// companion that the table's member pointers belong to.
TOLVANE_WIRE_DEFINE_DECODERS(Farm, FarmsCompanion, kFarm)
TOLVANE_WIRE_DEFINE_DECODERS(Building, BuildingsCompanion, kBuilding)
TOLVANE_WIRE_DEFINE_DECODERS(Section, SectionsCompanion, kSection)
TOLVANE_WIRE_DEFINE_DECODERS(Coop, CoopsCompanion, kCoop)
TOLVANE_WIRE_DEFINE_DECODERS(Path, PathsCompanion, kPath)

} // namespace tolvane::wire
