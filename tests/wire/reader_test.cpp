// Payload framing, varints and skipping.
#include "wirebytes.h"

#include "wire/payload.h"
#include "wire/wirereader.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::wire;
using tolvane::test::WireBytes;

namespace {

// Taking int lets the cases write bytes such as 0x96 or 0xFF directly, which a braced list of
// signed char would reject as narrowing.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Empty bytes and nullopt are different results here: null is readable and empty, a number is
// unreadable.
struct PayloadCase {
    const char *name;
    Payload payload;
    std::optional<QByteArray> bytes; // nullopt: unreadable
};

} // namespace

// readPayloadBytes keeps unreadable apart from empty, while decodeBinaryPayload turns both into
// empty bytes. Each case checks both.
TEST(PayloadFraming, TurnsEveryFormIntoBytes)
{
    // List elements must be integers: even 1.0 makes the whole list unreadable. An integer out of
    // byte range is cut, not refused: 300 is 0x12C and leaves 0x2C. Maps are unwrapped by the same
    // rules, with "data" taking precedence over "buffer".
    const PayloadCase cases[] = {
        {"null", Payload(), QByteArray()},
        {"cbor null", QCborValue(nullptr), QByteArray()},
        {"raw bytes", bytesOf({8, 0x96, 1}), bytesOf({8, 0x96, 1})},
        {"cbor byte string", QCborValue(bytesOf({1, 2})), bytesOf({1, 2})},
        {"list of byte values", QCborArray{8, 150, 1}, bytesOf({8, 0x96, 1})},
        {"element keeps its low 8 bits", QCborArray{300, -1}, bytesOf({0x2C, 0xFF})},
        {"empty list", QCborArray{}, QByteArray()},
        {"list with a real", QCborArray{1, 1.5}, std::nullopt},
        {"list with 1.0", QCborArray{1.0}, std::nullopt},
        {"list with a text", QCborArray{1, u"2"_s}, std::nullopt},
        {"buffer object", QCborMap{{u"type"_s, u"Buffer"_s}, {u"data"_s, QCborArray{5, 6}}}, bytesOf({5, 6})},
        {"buffer key, rules applied again", QCborMap{{u"buffer"_s, QCborMap{{u"data"_s, QCborArray{1, 2}}}}},
         bytesOf({1, 2})},
        {"data wins over buffer", QCborMap{{u"buffer"_s, QCborArray{9}}, {u"data"_s, QCborArray{7}}},
         bytesOf({7})},
        {"map with other keys", QCborMap{{u"bytes"_s, QCborArray{1}}}, std::nullopt},
        {"data holding null", QCborMap{{u"data"_s, QCborValue(nullptr)}}, QByteArray()},
        {"base64", u"CJYB"_s, bytesOf({8, 0x96, 1})},
        {"base64 unpadded", u"AQI"_s, bytesOf({1, 2})},
        {"base64 url alphabet", u"-_8"_s, bytesOf({0xFB, 0xFF})},
        {"not base64", u"not base64!"_s, std::nullopt},
        {"text outside latin-1", u"CJ\u20ACB"_s, std::nullopt},
        {"empty text", u""_s, QByteArray()},
        {"number", QCborValue(42), std::nullopt},
        {"boolean", QCborValue(true), std::nullopt},
    };
    for (const PayloadCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPayloadBytes(c.payload), c.bytes);
        EXPECT_EQ(decodeBinaryPayload(c.payload), c.bytes.value_or(QByteArray()));
    }
}

TEST(PayloadFraming, DeeplyNestedMapsNeedNoStack)
{
    // The nesting has to be far deeper than a call stack could follow, so a reader that called
    // itself once per layer would fail here.
    QCborValue value(QCborArray{3});
    for (int i = 0; i < 100000; ++i)
        value = QCborMap{{u"data"_s, value}};
    EXPECT_EQ(decodeBinaryPayload(value), bytesOf({3}));
}

// The result pairs the value with the position after it. For 0x96 0x01 that is 22 + (1 << 7) = 150
// and position 2.
TEST(ReadVarint, ReadsGroupsUntilTheHighBitIsClear)
{
    // Ten groups already fill 64 bits. The eleventh byte changes nothing in the value but is still
    // consumed, so the position is 11.
    const QByteArray tenFfOne = QByteArray(10, '\xFF') + bytesOf({1});
    struct Case {
        const char *name;
        QByteArray bytes;
        // A start beyond the end is returned unchanged with the value 0, so the position never
        // moves back.
        qint64 pos;
        DecodedField expected;
    } cases[] = {
        {"two bytes", bytesOf({0x96, 1}), 0, {150, 2}},
        {"from a position", bytesOf({0, 0x05}), 1, {5, 2}},
        {"eleven bytes: groups past the tenth add nothing", tenFfOne, 0, {-1, 11}},
        {"ten bytes with bit 63 set is negative", QByteArray(9, '\xFF') + bytesOf({1}), 0, {-1, 10}},
        {"at the end", bytesOf({1}), 1, {0, 1}},
        {"past the end", bytesOf({1}), 5, {0, 5}},
        {"cut short by the end", bytesOf({0x80}), 0, {0, 1}},
        {"cut short keeps the bits read", bytesOf({0x81, 0x81}), 0, {1 | (1 << 7), 2}},
        {"empty", QByteArray(), 0, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readVarint(c.bytes, c.pos), c.expected);
    }
}

// The result is a position, not a count, and it may lie past the end of the bytes: a length of 50
// after its one-byte prefix gives 51 with only four bytes present. A caller has to compare it with
// the size before reading on.
TEST(SkipField, SkipsByWireType)
{
    // A length of -5 ends here instead of moving the position back, which could make a reading
    // loop run over the same bytes again.
    constexpr qint64 farPastTheEnd = std::numeric_limits<qint64>::max();
    const QByteArray message = bytesOf({0x96, 0x01, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        const char *name;
        QByteArray bytes;
        int wireType;
        // For wire types 3, 4, 6 and 7 the position stays at 0. The length 1 << 62 takes nine
        // bytes as a varint, hence the 9 added to it.
        qint64 expected;
    } cases[] = {
        {"varint", message, 0, 2},
        {"eight bytes", message, 1, 8},
        {"four bytes", message, 5, 4},
        {"length and bytes", WireBytes().rawVarint(3).raw("abc"), 2, 4},
        {"length larger than what is left", WireBytes().rawVarint(50).raw("abc"), 2, 51},
        {"huge length saturates", WireBytes().rawVarint(quint64(1) << 62), 2, (qint64(1) << 62) + 9},
        {"negative length never moves back", WireBytes().rawVarint(quint64(-5)), 2, farPastTheEnd},
        {"group start carries nothing", message, 3, 0},
        {"group end carries nothing", message, 4, 0},
        {"type 6", message, 6, 0},
        {"type 7", message, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(skipField(c.bytes, 0, c.wireType), c.expected);
    }
}
