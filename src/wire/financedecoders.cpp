// Staff members, accounts and the transactions booked on them.
#include "wire/decoderdefinition.h"

namespace tolvane::wire {

namespace {

using namespace detail;
using P = Presence;
using db::AccountsCompanion;
using db::StaffsCompanion;
using db::TransactionsCompanion;

// Fields are matched by their number alone, except the five id lists at 8 to 12, which also insist
// on their wire type. Staff id, name and farm are always written, while an empty role or contact,
// or a time of 0, leaves its column unset instead of storing a blank. The active flag at 14 names
// true as its fallback, so a message that omits it gives an active member; the flags at 7 and 13
// name no such value.
constexpr auto kStaff = message<StaffsCompanion>(
    u"staff", Discipline::ByNumber,
    integer<&StaffsCompanion::staffId>(1, P::Always),
    text<&StaffsCompanion::userId>(2, P::NonEmpty),
    text<&StaffsCompanion::name>(3, P::Always),
    text<&StaffsCompanion::role>(4, P::NonEmpty),
    text<&StaffsCompanion::contact>(5, P::NonEmpty),
    text<&StaffsCompanion::skills>(6, P::NonEmpty),
    flag<&StaffsCompanion::isWholeFarmAssigned>(7),
    idList<&StaffsCompanion::assignedBuildingIds>(8).requiresWireType(),
    idList<&StaffsCompanion::assignedSectionIds>(9).requiresWireType(),
    idList<&StaffsCompanion::assignedCoopIds>(10).requiresWireType(),
    idList<&StaffsCompanion::assignedFlockIds>(11).requiresWireType(),
    idList<&StaffsCompanion::assignedAnimalIds>(12).requiresWireType(),
    flag<&StaffsCompanion::hasFinanceAccess>(13),
    flag<&StaffsCompanion::isActive>(14, true),
    integer<&StaffsCompanion::farmId>(15, P::Always),
    integer<&StaffsCompanion::createdAt>(16, P::AtLeastOne),
    integer<&StaffsCompanion::updatedAt>(17, P::AtLeastOne));

// Here a field must match in number and in wire type. The two ids next to each other follow
// different rules: a currency id of 0 leaves its column unset, but an account type id of 0 is
// written as 0. The multiplier at 14 falls back to 1.0, which leaves a product unchanged, so an
// account sent without a rate does not get 0.
constexpr auto kAccount = message<AccountsCompanion>(
    u"Account", Discipline::ByNumberAndWireType,
    integer<&AccountsCompanion::accountId>(1, P::Always),
    text<&AccountsCompanion::accountName>(2, P::Always),
    text<&AccountsCompanion::currency>(3, P::Always),
    integer<&AccountsCompanion::currencyId>(4, P::AtLeastOne),
    real<&AccountsCompanion::balance>(5, P::Always),
    integer<&AccountsCompanion::accountTypeId>(6, P::Always),
    flag<&AccountsCompanion::excludeFromStats>(7),
    flag<&AccountsCompanion::isActive>(8, true),
    flag<&AccountsCompanion::isDefault>(9),
    integer<&AccountsCompanion::farmId>(10, P::Always),
    text<&AccountsCompanion::color>(11, P::Always),
    integer<&AccountsCompanion::createdAt>(12, P::AtLeastOne),
    integer<&AccountsCompanion::updatedAt>(13, P::AtLeastOne),
    real<&AccountsCompanion::rateMultiplier>(14, P::Always, 1.0));

// The message carries no deletion time: `deleted_at` stays unset. `date` is NOT NULL: day 0 and the days before
// it are dates like any other, so it is always set.
constexpr auto kTransaction = message<TransactionsCompanion>(
    u"Transaction", Discipline::ByNumberAndWireType,
    integer<&TransactionsCompanion::transactionId>(1, P::Always),
    integer<&TransactionsCompanion::accountId>(2, P::Always),
    integer<&TransactionsCompanion::toAccountId>(3, P::AtLeastOne),
    text<&TransactionsCompanion::recordType>(4, P::Always),
    real<&TransactionsCompanion::amount>(5, P::Always),
    integer<&TransactionsCompanion::subcategory>(6, P::AtLeastOne),
    integer<&TransactionsCompanion::date>(7, P::Always),
    integer<&TransactionsCompanion::farmId>(8, P::Always),
    integer<&TransactionsCompanion::labelId>(9, P::AtLeastOne),
    integer<&TransactionsCompanion::paymentMethodId>(10, P::AtLeastOne),
    integer<&TransactionsCompanion::orderId>(11, P::AtLeastOne),
    integer<&TransactionsCompanion::createdAt>(12, P::AtLeastOne),
    integer<&TransactionsCompanion::updatedAt>(13, P::AtLeastOne),
    text<&TransactionsCompanion::description>(14, P::NonEmpty),
    idList<&TransactionsCompanion::produceSalesIds>(15),
    integer<&TransactionsCompanion::createdBy>(16, P::AtLeastOne));

} // namespace

// The tables above have internal linkage, so no other source file can name them; each is tied here
// to its decoders, outside the unnamed namespace. The row type in the second argument has to be
// the one its table was built with. A new message needs both a table and a line here.
TOLVANE_WIRE_DEFINE_DECODERS(Staff, StaffsCompanion, kStaff)
TOLVANE_WIRE_DEFINE_DECODERS(Account, AccountsCompanion, kAccount)
TOLVANE_WIRE_DEFINE_DECODERS(Transaction, TransactionsCompanion, kTransaction)

} // namespace tolvane::wire
