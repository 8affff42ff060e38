// Data reports, produce sales, mortality reports, entity-sync marks and dashboard insights.
#include "wirebytes.h"

#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/producesale.pb.h"

#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::listOf;
using test::WireBytes;
using test::with;
namespace pb = tolvane::devserver;

// Runs a full and a sparse message through the single and the list decoder. The expected rows use
// designated initializers, so a column left out of the braces is expected to be unset, not zero. A
// new field of the message needs both a setter here and its column in the first row.
TEST(DataReportDecoder, FollowsItsFieldTable)
{
    pb::DataReport d;
    d.set_report_id(1);
    d.set_report_type_id(2);
    d.set_reported_by_staff_id(3);
    d.set_raw_data_json(R"({"eggs":12})");
    d.set_affected_rows_json("[]");
    // This text is not valid JSON and is still expected back unchanged: the decoder must copy such
    // texts without parsing them, and a broken one must not cost the row.
    d.set_activity_completions_json("{not json");
    d.set_report_date(2100);
    d.set_report_time(3600);
    d.set_deletion_status("pending");
    d.set_deletion_error("none");
    d.set_farm_id(12);
    d.set_created_at(4);
    d.set_updated_at(5);
    d.set_deleted_at(6);
    // Type id 0, date 0 and an empty text are all set here, yet the expected row holds just the
    // type id, as 0. The date and the text must come out unset.
    pb::DataReport bare;
    bare.set_report_id(1);
    bare.set_report_type_id(0);
    bare.set_farm_id(12);
    bare.set_report_date(0);
    bare.set_raw_data_json("");

    test::expectRows<db::DataReportsCompanion>(
        {
            {"every field; the JSON texts as they come", encode(d),
             {.reportId = 1, .reportTypeId = 2, .reportedByStaffId = 3, .rawDataJson = uR"({"eggs":12})"_s,
              .affectedRowsJson = u"[]"_s, .activityCompletionsJson = u"{not json"_s, .reportDate = 2100,
              .reportTime = 3600, .deletionStatus = u"pending"_s, .deletionError = u"none"_s, .farmId = 12,
              .createdAt = 4, .updatedAt = 5, .deletedAt = 6}},
            {"fields 1, 2 and 11 only", encode(bare), {.reportId = 1, .reportTypeId = 0, .farmId = 12}},
        },
        [](const QByteArray &b) { return decodeDataReport(b); },
        [](const QByteArray &b) { return decodeDataReportList(b); });
}

TEST(DataReportDecoder, TextsReadAsQtReadsUtf8)
{
    // Plain ASCII is widened in blocks of sixteen bytes, the last block overlapping the one before; every
    // other text goes the general way. Lengths around the block size, with the odd byte at each edge.
    const auto variants = [](int n) {
        // The variants of one n are all n bytes long, since each edit drops as many ASCII bytes as
        // it puts in. For n = 7 the bad byte in the middle gives 3 + 1 + 3 bytes.
        const QByteArray ascii(n, 'a');
        std::vector<std::pair<const char *, QByteArray>> out{{"ascii", ascii}};
        // The letter takes two bytes, so a text of one byte gets just the one-byte edits.
        if (n >= 2) {
            out.push_back({"e-acute first", QByteArray("\xC3\xA9") + ascii.left(n - 2)});
            out.push_back({"e-acute last", ascii.left(n - 2) + QByteArray("\xC3\xA9")});
        }
        // 0xFF occurs in no valid UTF-8 text, so everything before it is plain ASCII and the last
        // byte alone needs a replacement character.
        out.push_back({"bad byte last", ascii.left(n - 1) + '\xFF'});
        out.push_back({"bad byte in the middle", ascii.left(n / 2) + '\x80' + ascii.left(n - n / 2 - 1)});
        // 0xE2 opens a sequence of three bytes, and the text ends right after it. The decoder must
        // not take the missing two from whatever follows the field.
        out.push_back({"cut-short sequence last", ascii.left(n - 1) + '\xE2'});
        return out;
    };
    // 47 is 2 * 16 + 15, so its last block overlaps the one before by a single byte; 257 is 16 *
    // 16 + 1, so there the overlap is fifteen. Length 0 is left out because an empty text leaves
    // the column null.
    for (const int n : {1, 2, 7, 15, 16, 17, 31, 32, 33, 47, 100, 257}) {
        for (const auto &[name, utf8] : variants(n)) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(n) + " bytes");
            // The same text goes into fields 4 and 5, so it is read once with more of the message
            // behind it and once at the very end of the buffer, where a block read too far would
            // leave the input.
            const db::DataReportsCompanion row =
                decodeDataReport(WireBytes().varint(1, 1).bytes(4, utf8).bytes(5, utf8).build());
            // Qt's own conversion supplies the expected text, so replacement characters have to
            // agree in number and place as well.
            EXPECT_EQ(row.rawDataJson.value(), QString::fromUtf8(utf8));
            EXPECT_EQ(row.affectedRowsJson.value(), QString::fromUtf8(utf8));
        }
    }
}

TEST(DataReportDecoder, TextsOfAListStayTheirOwn)
{
    // The texts of a long list are made in shared blocks: each must read as its own bytes (and end in its
    // terminator), past the blocks' edges, beside long texts and texts outside ASCII, and stay so when another
    // text of its block is changed or every other row is gone.
    const auto textOf = [](int i) {
        // 37 shares no factor with 300, so the lengths run through 0 to 299 in mixed order. Text 1
        // has 37 bytes, text 97 has 289 + 5000 = 5289, text 0 has 0 + 5000 + 1 = 5001, and text
        // 300 is empty.
        const int length = (i * 37) % 300 + (i % 97 == 0 ? 5000 : 0) + (i % 13 == 0 ? 1 : 0);
        QByteArray text(length, static_cast<char>('a' + i % 26));
        // The letter replaces two bytes by two, so the byte length stays while the decoded text
        // gets shorter: text 11 has 107 bytes but 106 UTF-16 units. A size taken from the bytes
        // would be one too large.
        if (i % 11 == 0 && length > 2)
            text.replace(length / 2, 2, "\xC3\xA9");
        return text;
    };
    constexpr int kRows = 3000;
    WireBytes list;
    // Field 5 of row i holds the same text as field 4 of row i + 1, so equal texts follow each
    // other on the wire. The neighbour checks further down depend on this order.
    for (int i = 0; i < kRows; ++i)
        list.item(WireBytes().varint(1, i + 1).bytes(4, textOf(i)).bytes(5, textOf(i + 1)).varint(11, 12));
    std::vector<db::DataReportsCompanion> rows = decodeDataReportList(list.build());
    // A wrong count has to end the test here, because the loop and the checks after it index the
    // rows directly.
    ASSERT_EQ(rows.size(), std::size_t(kRows));
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        const QString raw = QString::fromUtf8(textOf(i));
        // Text 300 is the first to get here: an empty text must leave the column null, not set to
        // an empty string.
        if (raw.isEmpty()) {
            EXPECT_TRUE(rows[std::size_t(i)].rawDataJson.isNull());
            continue;
        }
        // An unset column becomes an empty QString, which cannot equal raw, as empty texts have
        // already been dealt with above.
        const QString held = rows[std::size_t(i)].rawDataJson.value().value_or(QString());
        ASSERT_EQ(held, raw);
        // Index size() is one past the last character. If texts were packed without a gap, the
        // first letter of the next one would stand here.
        EXPECT_EQ(held.utf16()[held.size()], u'\0');
    }
    // A change to one text leaves its neighbours, which lie in the same block, as they were.
    QString *changed = rows[1].rawDataJson.mutableValue();
    // The pointer is used right below, so a null one has to stop the test.
    ASSERT_NE(changed, nullptr);
    changed->append(u"-changed"_s);
    // Growing at both ends reaches for the space where the neighbours' characters lie; doing so in
    // place would overwrite them.
    changed->prepend(u"changed-"_s);
    (*rows[2].affectedRowsJson.mutableValue())[0] = u'Z';
    // The changed texts are field 4 of row 1 and field 5 of row 2. On the wire they touch field 5
    // of rows 0 and 1 and field 4 of rows 2 and 3, which are the four texts checked here.
    EXPECT_EQ(rows[2].rawDataJson.value(), QString::fromUtf8(textOf(2)));
    EXPECT_EQ(rows[0].affectedRowsJson.value(), QString::fromUtf8(textOf(1)));
    EXPECT_EQ(rows[1].affectedRowsJson.value(), QString::fromUtf8(textOf(2)));
    EXPECT_EQ(rows[3].rawDataJson.value(), QString::fromUtf8(textOf(3)));
    // A text kept alone keeps its block, and grows in place in the room its former neighbours had.
    QString alone = rows[5].rawDataJson.value().value_or(QString());
    const QString far = rows[kRows - 1].rawDataJson.value().value_or(QString()); // in another block
    // Destroys the strings the rows held, so alone and far must now keep their own characters
    // alive. Memory released too early would show in the two comparisons below.
    rows.clear();
    alone.append(QString(64, u'x'));
    alone.prepend(QString(8, u'y'));
    // Text 5 has 185 characters, so the result has 8 + 185 + 64 = 257.
    EXPECT_EQ(alone, QString(8, u'y') + QString::fromUtf8(textOf(5)) + QString(64, u'x'));
    EXPECT_EQ(far, QString::fromUtf8(textOf(kRows - 1)));
}

TEST(DataReportDecoder, FieldsOutOfOrderGiveTheSameRow)
{
    // Fields are first read in the order of their numbers; any other order, a repeat or an unknown field in
    // between must come to what the plain loop makes of the same bytes.
    const QByteArray inOrder = WireBytes().varint(1, 7).varint(2, 3).text(4, "{}").text(5, "[]").varint(7, 1900)
                                   .varint(11, 12).varint(12, 5).varint(13, 6).build();
    const QByteArray reversed = WireBytes().varint(13, 6).varint(12, 5).varint(11, 12).varint(7, 1900)
                                    .text(5, "[]").text(4, "{}").varint(2, 3).varint(1, 7).build();
    // Fields 1 and 4 come twice, first with 99 and "x"; the later 7 and "{}" must win. The second
    // field 4 also stands after field 5, which breaks the rising order.
    const QByteArray repeatedAndUnknown = WireBytes().varint(1, 99).varint(2, 3).varint(30, 1).text(4, "x")
                                              .varint(1, 7).text(5, "[]").text(4, "{}").varint(7, 1900)
                                              .varint(11, 12).varint(12, 5).varint(13, 6).build();
    // The expected row comes from the decoder itself, so comparing rows would also pass if all
    // three were wrong alike. The literals below pin down an early, a middle and the last field.
    const db::DataReportsCompanion expected = decodeDataReport(inOrder);
    EXPECT_EQ(expected.reportId.value(), 7);
    EXPECT_EQ(expected.rawDataJson.value(), u"{}"_s);
    EXPECT_EQ(expected.updatedAt.value(), 6);
    EXPECT_TRUE(test::sameColumns(decodeDataReport(reversed), expected));
    EXPECT_TRUE(test::sameColumns(decodeDataReport(repeatedAndUnknown), expected));
}

TEST(ProduceSaleDecoder, FollowsItsFieldTable)
{
    using R = db::ProduceSalesCompanion;
    pb::ProduceSale s;
    s.set_sale_id(5);
    s.set_sale_date(2000);
    s.set_sale_time(43200);
    s.set_produce_type_id(6);
    s.set_sale_quantity(30.5);
    s.set_seller_staff_id(7);
    s.set_payment_status_id(2);
    s.set_paid_amount(10.0);
    s.set_total_amount(45.25);
    s.set_buyer_name("Market");
    s.set_buyer_contact("0123");
    s.add_transaction_ids(8);
    s.add_transaction_ids(9);
    s.set_notes("weekly");
    s.set_farm_id(12);
    s.set_created_at(1);
    s.set_updated_at(2);
    pb::ProduceSale zeros;
    zeros.set_sale_id(5);
    zeros.set_sale_quantity(0.0);
    // A negative amount is no default value, so it does reach the wire; leaving its column unset
    // is the decoder's doing.
    zeros.set_paid_amount(-3.0);
    zeros.set_total_amount(0.0);
    // The total is NOT NULL: a free sale's 0, which the wire leaves out, is 0.
    const R bare{.saleId = 5, .saleDate = 0, .totalAmount = 0.0, .farmId = 0};

    // Three cases share one expected row. A field with the wrong wire type must be passed over
    // without failing the message: the varint 30 does not become a quantity, nor the varint 8 a
    // transaction id.
    test::expectRows<R>(
        {
            {"every field; deleted_at never set", encode(s),
             {.saleId = 5, .saleDate = 2000, .saleTime = 43200, .produceTypeId = 6, .saleQuantity = 30.5,
              .sellerStaffId = 7, .paymentStatusId = 2, .paidAmount = 10.0, .totalAmount = 45.25,
              .buyerName = u"Market"_s, .buyerContact = u"0123"_s, .transactionIds = u"8,9"_s, .notes = u"weekly"_s,
              .farmId = 12, .createdAt = 1, .updatedAt = 2}},
            {"a zero or negative paid amount is unset, a zero total is 0", encode(zeros), bare},
            {"a quantity sent as a varint is skipped", WireBytes().varint(1, 5).varint(5, 30).build(), bare},
            {"transaction ids need wire type 2", WireBytes().varint(1, 5).varint(12, 8).build(), bare},
        },
        [](const QByteArray &b) { return decodeProduceSale(b); },
        [](const QByteArray &b) { return decodeProduceSaleList(b); });
}

TEST(MortalityReportDecoder, FollowsItsFieldTable)
{
    using R = db::MortalityReportsCompanion;
    pb::MortalityReport m;
    m.set_mortality_date(2050);
    m.set_total_mortality_count(3);
    m.set_mortality_cause_counts_json(R"({"4":3})");
    m.add_affected_animals_ids(1);
    m.add_affected_animals_ids(2);
    // The length is given because the second byte is zero: built from the literal alone, the
    // string would end after the first byte.
    m.set_affected_animals_bitmask(std::string("\x03\x00", 2));
    m.set_notes("heat");
    m.set_reported_by(7);
    m.set_farm_id(12);
    m.set_created_at(1);
    m.set_updated_at(2);
    pb::MortalityReport dayZero;
    dayZero.set_mortality_date(0);
    dayZero.set_farm_id(12);
    // The count and the cause counts are set although neither was sent, while ids, bitmask and
    // notes stay unset.
    const R dayZeroRow{.mortalityDate = 0, .totalMortalityCount = 0, .mortalityCauseCountsJson = u"{}"_s,
                       .farmId = 12};

    // For field 4 a packed record starts the list anew, while a single id is added to what is
    // there. So {1, 2} then 3 gives "1,2,3", but 3 then {1, 2} gives "1,2".
    test::expectRows<R>(
        {
            {"every field; the cause columns never set", encode(m),
             {.mortalityDate = 2050, .totalMortalityCount = 3, .mortalityCauseCountsJson = uR"({"4":3})"_s,
              .affectedAnimalsIds = u"1,2"_s, .affectedAnimalsBitmask = QByteArray("\x03\x00", 2),
              .notes = u"heat"_s, .reportedBy = 7, .farmId = 12, .createdAt = 1, .updatedAt = 2}},
            // The date is a key of its table and NOT NULL: day 0 is a date like any other.
            {"day 0 is kept; cause counts default to {}", encode(dayZero), dayZeroRow},
            {"a packed record then a single id appends",
             WireBytes(encode(dayZero)).packed(4, {1, 2}).varint(4, 3).build(),
             with(dayZeroRow, [](R &r) { r.affectedAnimalsIds = u"1,2,3"_s; })},
            {"a single id then a packed record replaces",
             WireBytes(encode(dayZero)).varint(4, 3).packed(4, {1, 2}).build(),
             with(dayZeroRow, [](R &r) { r.affectedAnimalsIds = u"1,2"_s; })},
            {"ids with another wire type are skipped", WireBytes(encode(dayZero)).real(4, 1.0).build(), dayZeroRow},
            {"an empty bitmask is unset", WireBytes(encode(dayZero)).bytes(5, {}).build(), dayZeroRow},
        },
        [](const QByteArray &b) { return decodeMortalityReport(b); },
        [](const QByteArray &b) { return decodeMortalityReportList(b); });
}

TEST(EntitySyncDecoder, SetsEveryColumn)
{
    pb::EntitySync e;
    e.set_entity_table("flocks");
    pb::EntitySync full = e;
    // This time does not fit in 32 bits, so a narrowing read would yield another number.
    full.set_last_modified(1700000000123);
    full.set_is_high_volume(true);
    full.set_farm_id(12);
    // All four columns are set even when the table name is the sole field sent. The flag counts as
    // true for any nonzero varint tried here, 1 as well as 2.
    test::expectRows<db::EntitySyncsCompanion>(
        {
            {"only the table", encode(e),
             {.entityTable = u"flocks"_s, .lastModified = 0, .isHighVolume = false, .farmId = 0}},
            {"every field", encode(full),
             {.entityTable = u"flocks"_s, .lastModified = 1700000000123, .isHighVolume = true, .farmId = 12}},
            {"a flag of 2 is true", WireBytes(encode(e)).varint(3, 2).build(),
             {.entityTable = u"flocks"_s, .lastModified = 0, .isHighVolume = true, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeEntitySync(b); },
        [](const QByteArray &b) { return decodeEntitySyncList(b); });
}

TEST(FarmWidgetInsightDecoder, FollowsItsFieldTableAndNeverFailsAList)
{
    using R = db::FarmWidgetInsightsCompanion;
    pb::FarmWidgetInsight i;
    i.set_insight_id("in-1");
    i.set_session_id("s-2");
    i.set_farm_id(12);
    i.set_widget_key("eggs");
    // The title has no column in the expected row. The decoder still has to read past it to reach
    // the fields behind it.
    i.set_widget_title("Not stored");
    i.set_computed_data("{}");
    i.set_short_insight("Up");
    i.set_long_insight("Up by 3%");
    i.set_created_at(99);
    // Five columns get defaults from an empty message; session, computed data and creation time
    // stay unset.
    const R defaults{.insightId = u""_s, .farmId = 0, .widgetKey = u""_s, .shortInsight = u""_s,
                     .longInsight = u""_s};

    test::expectRows<R>(
        {
            {"every field; field 5 is read and not stored", encode(i),
             {.insightId = u"in-1"_s, .farmId = 12, .sessionId = u"s-2"_s, .widgetKey = u"eggs"_s,
              .shortInsight = u"Up"_s, .longInsight = u"Up by 3%"_s, .computedData = u"{}"_s, .createdAt = 99}},
            {"zero bytes: a row of defaults", QByteArray(), defaults},
        },
        [](const QByteArray &b) { return decodeFarmWidgetInsight(b); },
        [](const QByteArray &b) { return decodeFarmWidgetInsightList(b); });

    // The length promises ten bytes and three follow, so the first field runs past the end of its
    // message.
    const QByteArray truncated = WireBytes().tag(1, 2).rawVarint(10).raw("abc");
    // One bad message empties the whole list: the good row in front of it is dropped too, and the
    // caller sees no exception.
    EXPECT_TRUE(decodeFarmWidgetInsightList(listOf({encode(i), truncated})).empty());
    // Here the framing of the list itself is broken, with 99 bytes announced and none present; the
    // outcome is the same empty list.
    EXPECT_TRUE(decodeFarmWidgetInsightList(WireBytes().tag(1, 2).rawVarint(99)).empty());
    // The same bytes make the throwing variant report the error, as does the decoder for a single
    // message. A caller that must tell a broken list from an empty one needs this variant.
    EXPECT_THROW(decodeFarmWidgetInsightListOrThrow(listOf({encode(i), truncated})), DecodeError);
    EXPECT_THROW(decodeFarmWidgetInsight(truncated), DecodeError);
}
