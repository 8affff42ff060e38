// Flocks, single animals and the rows of the type catalogue.
#include "wire/animalstatus.h"
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::AnimalsCompanion;
using db::FlocksCompanion;
using db::TypesCompanion;

// The two counts differ on zero: an initial count of 0 is stored, while a current count of 0
// leaves its column unset, as does a death rate of 0 or below.
constexpr auto kFlock = message<FlocksCompanion>(
    u"Flock", Discipline::ByNumber,
    integer<&FlocksCompanion::flockId>(1, P::Always),
    text<&FlocksCompanion::flockName>(2, P::NonEmpty),
    integer<&FlocksCompanion::flockTypeId>(3, P::Always),
    integer<&FlocksCompanion::initialAnimalCount>(4, P::Always),
    integer<&FlocksCompanion::currentAnimalCount>(5, P::AtLeastOne),
    real<&FlocksCompanion::deathRate>(6, P::Positive),
    integer<&FlocksCompanion::farmId>(7, P::Always),
    integer<&FlocksCompanion::createdAt>(8, P::AtLeastOne),
    integer<&FlocksCompanion::updatedAt>(9, P::AtLeastOne));

/// The eight flag columns from one status number; the last status read wins.
void setStatusFlags(AnimalsCompanion &row, qint64 status)
{
    // The number is unfolded once, and four of the eight columns are copied from the result.
    const AnimalStatus s = unfoldAnimalStatus(status);
    row.isAlive = s.alive;
    row.isHealthy = s.healthy;
    row.isQuarantined = s.quarantined;
    // These four are not taken from the unfolded status. They are still written as false, so that
    // no flag column stays unset and a second status in the same message replaces the whole set.
    row.needsAttention = false;
    row.isPregnant = false;
    row.isLactating = false;
    row.isReproductiveAge = false;
    row.isVaccinated = s.vaccinated;
}

// Reader for the custom status field: only the cursor and the row matter, so the other parameters
// stay unnamed to fit the expected signature.
void readStatus(AnimalsCompanion &row, Cursor &c, int, const FieldSpec<AnimalsCompanion> &, Scratch &)
{
    // The cast gives a negative status its sign back: a varint of 2^64 - 1 becomes -1.
    setStatusFlags(row, static_cast<qint64>(c.varint()));
}

// A missing status counts as 0: all eight flags false, and set.
void setupStatus(AnimalsCompanion &row, const FieldSpec<AnimalsCompanion> &)
{
    // Going through the same function as a status that was read keeps both cases writing the same
    // eight columns.
    setStatusFlags(row, 0);
}

// One wire field, number 6, fills eight columns, which a plain flag entry cannot do; hence the
// custom pair of reader and setup function. A birth date of 0 leaves its column unset.
constexpr auto kAnimal = message<AnimalsCompanion>(
    u"Animal", Discipline::ByNumber,
    integer<&AnimalsCompanion::animalId>(1, P::Always),
    integer<&AnimalsCompanion::pathId>(2, P::Always),
    integer<&AnimalsCompanion::flockId>(3, P::Always),
    integer<&AnimalsCompanion::animalTypeId>(4, P::Always),
    integer<&AnimalsCompanion::birthDate>(5, P::AtLeastOne),
    custom<AnimalsCompanion>(6, WireType::Varint, &readStatus, &setupStatus),
    integer<&AnimalsCompanion::farmId>(7, P::Always),
    integer<&AnimalsCompanion::createdAt>(8, P::AtLeastOne),
    integer<&AnimalsCompanion::updatedAt>(9, P::AtLeastOne));

// A value that runs past the end ends the message: the row keeps the fields read before it.
constexpr auto kType = message<TypesCompanion>(
    u"type", Discipline::ByNumber,
    integer<&TypesCompanion::typeId>(1, P::Always),
    text<&TypesCompanion::typeName>(2, P::Always),
    text<&TypesCompanion::typeType>(3, P::Always),
    text<&TypesCompanion::detail>(4, P::NonEmpty),
    real<&TypesCompanion::secondaryDetail>(5, P::Always),
    flag<&TypesCompanion::isSystem>(6),
    integer<&TypesCompanion::farmId>(7, P::Always),
    integer<&TypesCompanion::createdAt>(8, P::Always),
    integer<&TypesCompanion::updatedAt>(9, P::Always))
    .withTruncation(Truncation::EndsItem);

} // namespace

// The truncation rule of the type rows is part of their table, so it needs no mention here.
TOLVANE_WIRE_DEFINE_DECODERS(Flock, FlocksCompanion, kFlock)
TOLVANE_WIRE_DEFINE_DECODERS(Animal, AnimalsCompanion, kAnimal)
TOLVANE_WIRE_DEFINE_DECODERS(Type, TypesCompanion, kType)

} // namespace tolvane::wire
