// Payloads a buggy or hostile server could send: values without a finite form, and lists long enough to show
// what a decoder does per element.
#include "wirebytes.h"

#include "devserver/proto/account.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"

#include "wire/entitydecoders.h"

#include <QtCore/QElapsedTimer>

#include <cmath>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::WireBytes;
namespace pb = tolvane::devserver;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

template<typename Fn>
void expectNotFinite(Fn &&decode)
{
    try {
        decode();
        ADD_FAILURE() << "decoded without an error";
    } catch (const DecodeError &e) {
        EXPECT_EQ(e.kind(), DecodeError::Kind::NotFinite) << e.what();
    }
}

TEST(NonFiniteReals, AreRefusedWhereTheRowWouldStoreThem)
{
    for (const double value : {NaN, Infinity, -Infinity}) {
        SCOPED_TRACE(value);
        pb::Transaction t;
        t.set_transaction_id(1);
        t.set_amount(value);
        expectNotFinite([&] { decodeTransaction(encode(t)); });
        expectNotFinite([&] { decodeTransactionList(test::listOf({encode(t)})); });

        pb::Account a;
        a.set_account_id(1);
        a.set_balance(value);
        expectNotFinite([&] { decodeAccount(encode(a)); });

        pb::Type type;
        type.set_type_id(1);
        type.set_secondary_detail(value);
        expectNotFinite([&] { decodeType(encode(type)); });

        pb::Farm f;
        f.set_farm_id(1);
        f.set_feed_market_price(value);
        expectNotFinite([&] { decodeFarm(encode(f)); });
    }

    // A rule that keeps only amounts above 0 leaves NaN and -infinity without a value (none, as the record holds
    // no amount); +infinity would be kept and is refused.
    pb::ItemMovement m;
    m.set_movement_id(1);
    for (const double unset : {NaN, -Infinity}) {
        m.set_quantity(unset);
        EXPECT_TRUE(decodeItemMovement(encode(m)).quantity.isNull());
    }
    m.set_quantity(Infinity);
    expectNotFinite([&] { decodeItemMovement(encode(m)); });
}

TEST(NonFiniteReals, OnlyTheValueTheRowKeepsCounts)
{
    // A later occurrence of a field replaces an earlier one: a NaN that a finite value replaces is never kept,
    // and a finite value that a NaN replaces does not save the row.
    const QByteArray transaction = WireBytes().varint(1, 7).build();
    const QByteArray account = WireBytes().varint(1, 3).build();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        {"NaN, then 2.5", WireBytes(transaction).real(5, NaN).real(5, 2.5).build(), false},
        {"infinity, then -1", WireBytes(transaction).real(5, Infinity).real(5, -1).build(), false},
        {"2.5, then NaN", WireBytes(transaction).real(5, 2.5).real(5, NaN).build(), true},
        {"NaN, 3, then -infinity", WireBytes(transaction).real(5, NaN).real(5, 3).real(5, -Infinity).build(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            expectNotFinite([&] { decodeTransaction(c.bytes); });
            continue;
        }
        const db::TransactionsCompanion row = decodeTransaction(c.bytes);
        EXPECT_TRUE(std::isfinite(row.amount.valueOr(NaN)));
        // The same in a list, and the note of the first item does not spill into the next.
        const auto rows = decodeTransactionList(test::listOf({c.bytes, transaction}));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].amount, row.amount);
    }
    // Two fields: the one left without a stored form is named.
    try {
        decodeAccount(WireBytes(account).real(5, NaN).real(14, Infinity).real(5, 1).build());
        ADD_FAILURE() << "decoded without an error";
    } catch (const DecodeError &e) {
        EXPECT_TRUE(e.message().contains(u"Field 14"_s)) << e.what();
    }
    // A skipped item's note is not carried to the item after it.
    SkippedRecords skipped;
    const QByteArray bad = WireBytes(transaction).real(5, NaN).build();
    const QByteArray good = WireBytes().varint(1, 8).real(5, 1.5).build();
    EXPECT_EQ(decodeTransactionListSkipping(test::listOf({bad, good}), skipped).size(), 1u);
    EXPECT_EQ(skipped.size(), 1u);
}

/// A mortality report of `count` single ids (wire type 0), 100000 upwards.
QByteArray singleIds(int count)
{
    WireBytes bytes;
    bytes.varint(1, 5).varint(8, 12);
    for (int i = 0; i < count; ++i)
        bytes.varint(4, 100000 + i);
    return bytes.build();
}

TEST(LongLists, SingleIdsAndFramedTextsAreAppendedInPlace)
{
    constexpr int Count = 150000;
    QElapsedTimer timer;
    timer.start();
    const db::MortalityReportsCompanion report = decodeMortalityReport(singleIds(Count));
    const QString ids = report.affectedAnimalsIds.value().value_or(QString());
    EXPECT_EQ(ids.count(u','), Count - 1);
    EXPECT_TRUE(ids.startsWith(u"100000,100001,"_s));
    EXPECT_TRUE(ids.endsWith(u",249999"_s));

    WireBytes farm;
    farm.varint(1, 7);
    for (int i = 0; i < Count; ++i)
        farm.bytes(5, QByteArray("\x04" "Barn", 5));
    const db::FarmsCompanion decoded = decodeFarm(farm.build());
    const QString systems = decoded.structuralSystem.value().value_or(QString());
    EXPECT_EQ(systems.size(), Count * 5 - 1);
    EXPECT_TRUE(systems.startsWith(u"Barn,Barn,"_s));
    // Copying the whole text for every element takes half a minute here; appending takes milliseconds.
    EXPECT_LT(timer.elapsed(), 2000);
}

template<typename Fn>
void expectTooLarge(Fn &&decode)
{
    try {
        decode();
        ADD_FAILURE() << "decoded without an error";
    } catch (const DecodeError &e) {
        EXPECT_EQ(e.kind(), DecodeError::Kind::TooLarge) << e.what();
    }
}

TEST(PayloadLimits, ARowOrIdPastTheLimitFailsThePayload)
{
    // Records of three bytes (an id of 1) each make a row of several hundred bytes.
    const auto tinyRecords = [](std::size_t count) {
        QByteArray list;
        list.reserve(static_cast<qsizetype>(count * 3));
        for (std::size_t i = 0; i < count; ++i)
            list.append("\x0a\x01\x08", 3);
        return list;
    };
    EXPECT_EQ(decodeCoopList(tinyRecords(PayloadLimits::rows)).size(), PayloadLimits::rows);
    expectTooLarge([&] { decodeCoopList(tinyRecords(PayloadLimits::rows + 1)); });
    // Empty insight records make rows as well, and count.
    expectTooLarge([&] {
        QByteArray empties;
        for (std::size_t i = 0; i <= PayloadLimits::rows; ++i)
            empties.append("\x0a\x00", 2);
        decodeFarmWidgetInsightListOrThrow(empties);
    });

    // Ids over all rows of one payload: packed runs, single ids and framed texts alike.
    const auto packedRun = [](std::size_t count) {
        WireBytes run;
        for (std::size_t i = 0; i < count; ++i)
            run.rawVarint(1);
        return run.build();
    };
    const QByteArray half = WireBytes().varint(1, 4).bytes(8, packedRun(PayloadLimits::ids / 2)).build();
    EXPECT_EQ(decodeStaffList(test::listOf({half, half})).size(), 2u);
    const QByteArray over = WireBytes().varint(1, 5).bytes(8, packedRun(1)).build();
    expectTooLarge([&] { decodeStaffList(test::listOf({half, half, over})); });
    expectTooLarge([&] { decodeMortalityReport(singleIds(static_cast<int>(PayloadLimits::ids) + 1)); });
}

TEST(SkippingListDecoders, LeaveOutOnlyTheItemsWithoutAFiniteReal)
{
    pb::Transaction good;
    good.set_transaction_id(1);
    good.set_amount(2.5);
    pb::Transaction bad = good;
    bad.set_transaction_id(2);
    bad.set_amount(NaN);
    pb::Transaction last = good;
    last.set_transaction_id(3);

    SkippedRecords skipped;
    const auto rows = decodeTransactionListSkipping(test::listOf({encode(good), encode(bad), encode(last)}), skipped);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].transactionId, 1);
    EXPECT_EQ(rows[1].transactionId, 3);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].index, 1u);
    EXPECT_TRUE(skipped[0].reason.contains(u"NaN"_s)) << skipped[0].reason.toStdString();
    // Without the skipping the whole list fails, as every other fault still does.
    expectNotFinite([&] { decodeTransactionList(test::listOf({encode(good), encode(bad)})); });
    SkippedRecords none;
    const QByteArray cutShort = WireBytes().varint(1, 4).raw(QByteArray("\x29\x00\x00", 3)).build();
    EXPECT_THROW(decodeTransactionListSkipping(test::listOf({encode(good), cutShort}), none), DecodeError);
}

} // namespace
