// Staff members, accounts and transactions.
#include "wirebytes.h"

#include "devserver/proto/account.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"

#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::WireBytes;
using test::with;
namespace pb = tolvane::devserver;

namespace {

// The row expected when a message carries just the two ids: the name is empty and not null, the
// access flags are off, but the member is active. Columns not set here keep the companion's
// initial state.
db::StaffsCompanion staffDefaults(qint64 staffId, qint64 farmId)
{
    db::StaffsCompanion r;
    r.staffId = staffId;
    r.name = u""_s;
    r.isWholeFarmAssigned = false;
    r.hasFinanceAccess = false;
    r.isActive = true;
    r.farmId = farmId;
    return r;
}

// Two defaults are not zero or empty: an account is active and its rate multiplier is 1.0, so a
// missing rate leaves amounts unchanged when multiplied.
db::AccountsCompanion accountDefaults(qint64 accountId)
{
    return {.accountId = accountId, .accountName = u""_s, .currency = u""_s, .balance = 0.0, .accountTypeId = 0,
            .excludeFromStats = false, .isActive = true, .isDefault = false, .rateMultiplier = 1.0, .color = u""_s,
            .farmId = 0};
}

// The default date is 0, which is also a real day, so the row alone cannot tell a missing date
// from day 0.
db::TransactionsCompanion transactionDefaults(qint64 id)
{
    return {.transactionId = id, .accountId = 0, .recordType = u""_s, .amount = 0.0, .date = 0, .farmId = 0};
}

} // namespace

TEST(StaffDecoder, FollowsItsFieldTable)
{
    using R = db::StaffsCompanion;
    // Nearly all values differ from each other and from the defaults, so two fields swapped in the
    // decoder would show up in the row.
    pb::Staff s;
    s.set_staff_id(4);
    s.set_user_id("u-9");
    s.set_name("Bea");
    s.set_role("manager");
    s.set_contact("bea@example.org");
    s.set_skills("milking");
    s.set_is_whole_farm_assigned(true);
    // Repeated ids end up as one text column joined by commas without spaces, here "3,7,12".
    for (int id : {3, 7, 12})
        s.add_assigned_building_ids(id);
    s.add_assigned_section_ids(1);
    s.add_assigned_coop_ids(2);
    s.add_assigned_flock_ids(300);
    // 2^40 is 1099511627776, which does not fit 32 bits, so a decoder that narrows ids would fail
    // here.
    s.add_assigned_animal_ids(1LL << 40);
    s.set_has_finance_access(true);
    s.set_is_active(false);
    s.set_farm_id(12);
    s.set_created_at(10);
    s.set_updated_at(11);
    pb::Staff bare;
    bare.set_staff_id(4);
    bare.set_farm_id(12);
    // Starts from the bare record and sets two texts to empty and a time to zero. The result must
    // equal the bare row, with nothing stored for them.
    pb::Staff empties = bare;
    empties.set_user_id("");
    empties.set_role("");
    empties.set_created_at(0);

    // Each case holds a name, the bytes and the expected row, and both the single and the list
    // decoder are passed in. For repeated packed fields the last record replaces the earlier one:
    // {1, 2} followed by {8} gives "8", not "1,2,8". Field 18 is the first number past the table.
    test::expectRows<R>(
        {
            {"every field", encode(s),
             {.staffId = 4, .userId = u"u-9"_s, .name = u"Bea"_s, .role = u"manager"_s,
              .contact = u"bea@example.org"_s, .skills = u"milking"_s, .isWholeFarmAssigned = true,
              .assignedBuildingIds = u"3,7,12"_s, .assignedSectionIds = u"1"_s, .assignedCoopIds = u"2"_s,
              .assignedFlockIds = u"300"_s, .assignedAnimalIds = u"1099511627776"_s, .hasFinanceAccess = true,
              .isActive = false, .farmId = 12, .createdAt = 10, .updatedAt = 11}},
            {"fields 1 and 15 only", encode(bare), staffDefaults(4, 12)},
            {"empty texts and a zero time are unset", encode(empties), staffDefaults(4, 12)},
            {"a single id with varint wire type is skipped", WireBytes(encode(bare)).varint(8, 3).build(),
             staffDefaults(4, 12)},
            {"the last packed record counts", WireBytes(encode(bare)).packed(9, {1, 2}).packed(9, {8}).build(),
             with(staffDefaults(4, 12), [](R &r) { r.assignedSectionIds = u"8"_s; })},
            {"field numbers 0 and above 17 are skipped",
             WireBytes(encode(bare)).varint(0, 1).text(18, "x").varint(200, 1).build(), staffDefaults(4, 12)},
        },
        [](const QByteArray &b) { return decodeStaff(b); }, [](const QByteArray &b) { return decodeStaffList(b); });
}

TEST(AccountDecoder, ReadsAFieldOnlyWithItsOwnWireType)
{
    using R = db::AccountsCompanion;
    // The negative balance and the false active flag both differ from the defaults, so the row
    // shows that they were read and not filled in.
    pb::Account a;
    a.set_account_id(2);
    a.set_account_name("Cash");
    a.set_currency("EUR");
    a.set_currency_id(978);
    a.set_balance(-12.5);
    a.set_account_type_id(3);
    a.set_exclude_from_stats(true);
    a.set_is_active(false);
    a.set_is_default(true);
    a.set_farm_id(12);
    a.set_color("#ff0000");
    a.set_created_at(1);
    a.set_updated_at(2);
    a.set_rate_multiplier(0.92);
    pb::Account bare;
    bare.set_account_id(2);
    // The two zeros are treated differently: account type 0 is stored as a value, while currency
    // id 0 counts as no currency and stays unset.
    bare.set_account_type_id(0);
    bare.set_currency_id(0);

    // In the last four cases a known field number arrives with the wrong wire type. The value is
    // neither converted nor an error: the field is skipped and its default stays, so the rows
    // equal accountDefaults(2).
    test::expectRows<R>(
        {
            {"every field", encode(a),
             {.accountId = 2, .accountName = u"Cash"_s, .currency = u"EUR"_s, .currencyId = 978, .balance = -12.5,
              .accountTypeId = 3, .excludeFromStats = true, .isActive = false, .isDefault = true,
              .rateMultiplier = 0.92, .color = u"#ff0000"_s, .farmId = 12, .createdAt = 1, .updatedAt = 2}},
            {"missing fields take their defaults, type 0 is set", encode(bare), accountDefaults(2)},
            {"a name sent as a varint is skipped", WireBytes().varint(1, 2).varint(2, 5).build(), accountDefaults(2)},
            {"a balance sent as a varint is skipped", WireBytes().varint(1, 2).varint(5, 7).build(),
             accountDefaults(2)},
            {"an id sent as eight bytes is skipped", WireBytes().varint(1, 2).real(10, 1.0).build(),
             accountDefaults(2)},
            {"a flag sent length-delimited is skipped", WireBytes().varint(1, 2).text(8, "\x00").build(),
             accountDefaults(2)},
        },
        [](const QByteArray &b) { return decodeAccount(b); }, [](const QByteArray &b) { return decodeAccountList(b); });
}

TEST(TransactionDecoder, FollowsItsFieldTable)
{
    using R = db::TransactionsCompanion;
    // The ids are distinct small numbers, so a value that lands in the wrong column is easy to
    // recognise.
    pb::Transaction t;
    t.set_transaction_id(9);
    t.set_account_id(2);
    t.set_to_account_id(3);
    t.set_record_type("T");
    t.set_amount(12.5);
    t.set_subcategory(4);
    t.set_date(2000);
    t.set_farm_id(12);
    t.set_label_id(5);
    t.set_payment_method_id(6);
    t.set_order_id(7);
    t.set_created_at(8);
    t.set_updated_at(9);
    t.set_description("Feed");
    t.add_produce_sales_ids(31);
    t.add_produce_sales_ids(32);
    t.set_created_by(10);
    // Zero and empty do not mean the same in each column: target account 0 and an empty
    // description are unset, while a date is taken as it comes, even below zero.
    pb::Transaction zeros;
    zeros.set_transaction_id(9);
    zeros.set_date(-3);
    zeros.set_to_account_id(0);
    zeros.set_description("");

    // The message gives no deletion time, so the full row has none either. In the last two cases
    // fields 15 and 5 arrive as varints, where a packed list and a real are expected, and are
    // skipped.
    test::expectRows<R>(
        {
            {"every field; deleted_at never set", encode(t),
             {.transactionId = 9, .accountId = 2, .toAccountId = 3, .recordType = u"T"_s, .amount = 12.5,
              .subcategory = 4, .date = 2000, .description = u"Feed"_s, .labelId = 5, .paymentMethodId = 6,
              .orderId = 7, .produceSalesIds = u"31,32"_s, .createdBy = 10, .farmId = 12, .createdAt = 8,
              .updatedAt = 9}},
            // The date is NOT NULL: day 0 (the default) and the days before it are dates like any other.
            {"a date before day 0 is kept; no target account is unset", encode(zeros),
             with(transactionDefaults(9), [](R &r) { r.date = -3; })},
            {"produce sale ids need wire type 2", WireBytes().varint(1, 9).varint(15, 31).build(),
             transactionDefaults(9)},
            {"an amount sent as a varint is skipped", WireBytes().varint(1, 9).varint(5, 12).build(),
             transactionDefaults(9)},
        },
        [](const QByteArray &b) { return decodeTransaction(b); },
        [](const QByteArray &b) { return decodeTransactionList(b); });
}

TEST(WholeRecords, AValueTheServerLeavesOutIsNoValueHere)
{
    // The server's messages cannot say "no value": a label, note or destination it cleared is left out of the
    // record. Read as "unchanged", a cleared value never reached another device. A nullable column its record
    // leaves out (or holds a value its rule refuses, such as id 0) is present with null; a column the record
    // carries is kept.
    pb::Transaction bare;
    bare.set_transaction_id(4);
    bare.set_account_id(1);
    bare.set_farm_id(12);
    // Sends the refused values explicitly, so that leaving a field out and sending 0 or an empty
    // text can be shown to end alike.
    pb::Transaction zeroes = bare;
    zeroes.set_label_id(0);
    zeroes.set_to_account_id(0);
    zeroes.set_description("");
    pb::Transaction labelled = bare;
    labelled.set_label_id(69);
    labelled.set_description("diesel");
    struct Case {
        const char *name;
        QByteArray bytes;
        // An empty optional stands for a column that is present and holds null, not for one that
        // is absent.
        std::optional<qint64> label;
    };
    const Case cases[] = {
        {"left out", encode(bare), std::nullopt},
        {"refused values", encode(zeroes), std::nullopt},
        {"carried", encode(labelled), 69},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The single decoder and the list decoder each give a row from the same bytes, and both
        // must follow the rule.
        for (const db::TransactionsCompanion &row : {decodeTransaction(c.bytes), decodeTransactionList(test::listOf({c.bytes})).front()}) {
            // Present and null are checked apart: a present null clears the stored value, while an
            // absent column would leave the old label in place.
            EXPECT_TRUE(row.labelId.isPresent());
            EXPECT_EQ(row.labelId.value(), c.label);
            // Checks presence alone, because the "carried" case holds "diesel" here while the
            // other two hold null.
            EXPECT_TRUE(row.description.isPresent());
            // None of the three messages carries a usable target account, payment method or list
            // of sale ids, so these must be null in each case.
            EXPECT_TRUE(row.toAccountId.isNull());
            EXPECT_TRUE(row.paymentMethodId.isNull());
            EXPECT_TRUE(row.produceSalesIds.isNull());
            // A column the message does not carry stays as it was.
            EXPECT_TRUE(row.deletedAt.isAbsent());
        }
    }
}

