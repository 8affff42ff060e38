// Id lists, bitmasks, key values and row-set comparison.
#include "database/idlists.h"
#include "database/keyvalues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::db;

TEST(IdLists, TextFormReadsWholeNumbersOnly)
{
    struct Case {
        std::optional<QString> text;
        QList<qint64> ids;
    };
    // A piece that is no whole number is skipped without spoiling the rest: "1,,x,2.5,4" loses the
    // empty piece, the letter and the fraction and keeps 1 and 4. Ids stay in the order of the
    // text, and null and empty text both give an empty list.
    const Case cases[] = {
        {std::nullopt, {}},
        {u""_s, {}},
        {u"7"_s, {7}},
        {u"3,1,2"_s, {3, 1, 2}},
        {u"1,,x,2.5,4"_s, {1, 4}},
        {u",5,"_s, {5}},
        {u"-2,9"_s, {-2, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"<null>"_s).toStdString());
        EXPECT_EQ(parseIdList(c.text), c.ids);
    }
    // Pieces read in place read as Qt reads a number: signs, blanks, leading zeros, the edges of 64 bits.
    const QString odd = u"+4, 5 ,007,999999999999999999,9223372036854775807,9223372036854775808,-9223372036854775808,"
                        "1e3,\u0663,"_s;
    // The expected list comes from Qt itself. 9223372036854775808 is one above the largest qint64,
    // so it fails the ok check and is left out, while the smallest qint64 stays.
    QList<qint64> asQtReads;
    for (const QString &piece : odd.split(u',')) {
        bool ok = false;
        if (const qint64 v = piece.toLongLong(&ok); ok)
            asQtReads.append(v);
    }
    EXPECT_EQ(parseIdList(odd), asQtReads);
    // Guards against a reference list so short that the equality above would prove little.
    EXPECT_GE(asQtReads.size(), 5);
    EXPECT_EQ(formatIdList({}), std::nullopt); // stored as null, never as empty text
    EXPECT_EQ(formatIdList({3, 1, 20}), u"3,1,20"_s);
    EXPECT_EQ(parseIdList(formatIdList({4, 5})), (QList<qint64>{4, 5}));
}

TEST(IdLists, BitmaskBitsCountFromTheLowestOfTheFirstByte)
{
    struct Case {
        QByteArray bytes;
        QList<qint64> ids;
    };
    // Bit n of byte b, both counted from 0, stands for id 8 * b + n + 1. In 0581 the byte 05 has
    // bits 0 and 2 set, giving 1 and 3; 81 has bits 0 and 7 set, giving 9 and 16.
    const Case cases[] = {
        {QByteArray(), {}},
        {QByteArray::fromHex("01"), {1}},
        {QByteArray::fromHex("80"), {8}},
        {QByteArray::fromHex("0001"), {9}},
        {QByteArray::fromHex("0581"), {1, 3, 9, 16}},
        {QByteArray::fromHex("000000"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(idsFromBitmask(c.bytes), c.ids);
        for (const qint64 id : c.ids)
            EXPECT_TRUE(bitmaskContains(c.bytes, id));
    }
    EXPECT_EQ(idsFromBitmask(std::nullopt), QList<qint64>{});
    // The order of the ids given does not matter, since each one just sets its bit.
    EXPECT_EQ(bitmaskFromIds({16, 1, 3, 9}), QByteArray::fromHex("0581"));
    // Ids start at 1, so 0 and negative ids have no bit; with none left the mask has no bytes at
    // all.
    EXPECT_EQ(bitmaskFromIds({0, -3}), QByteArray());
    EXPECT_FALSE(bitmaskContains(QByteArray::fromHex("ff"), 9)); // beyond the end
    EXPECT_FALSE(bitmaskContains(QByteArray::fromHex("ff"), 0));
    EXPECT_FALSE(bitmaskContains(std::nullopt, 1));
}

TEST(KeyValues, TextAndIntegerForms)
{
    struct Case {
        const char *what;
        QVariant value;
        QString text;
        qint64 integer;
    };
    // The integer form accepts a sign, outer blanks and a hex prefix (0x1F is 16 + 15 = 31) and
    // gives 0 for whatever it cannot read. A real or a boolean gives 0 too, not the 7 or 1 that
    // QVariant's own conversion would yield.
    const Case cases[] = {
        {"integer", QVariant(qint64(12)), u"12"_s, 12},
        {"int", QVariant(-4), u"-4"_s, -4},
        {"numeric text", QVariant(u"12"_s), u"12"_s, 12},
        {"text with spaces", QVariant(u" 12 "_s), u" 12 "_s, 12},
        {"signed text", QVariant(u"+8"_s), u"+8"_s, 8},
        {"hex text", QVariant(u"0x1F"_s), u"0x1F"_s, 31},
        {"negative hex", QVariant(u"-0x10"_s), u"-0x10"_s, -16},
        {"not a number", QVariant(u"abc"_s), u"abc"_s, 0},
        {"inner space", QVariant(u"1 2"_s), u"1 2"_s, 0},
        {"double sign", QVariant(u"--3"_s), u"--3"_s, 0},
        {"missing", QVariant(), u"null"_s, 0},
        {"real", QVariant(7.0), u"7.0"_s, 0},
        {"boolean", QVariant(true), u"true"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keyAsText(c.value), c.text);
        EXPECT_EQ(keyAsInt(c.value), c.integer);
    }
    EXPECT_TRUE(isPositiveKey(1));
    EXPECT_FALSE(isPositiveKey(0));
    EXPECT_FALSE(isPositiveKey(-1));
}

TEST(KeyValues, CanonicalTextAndRowSets)
{
    const QVariantMap direct{{u"report_date"_s, 1400}, {u"animal_id"_s, 7}};
    // QVariantMap keeps its keys sorted, so animal_id comes first although report_date was listed
    // first.
    EXPECT_EQ(canonicalRowString(direct), u"animal_id:7|report_date:1400"_s);
    EXPECT_EQ(canonicalRowString(QVariantMap{{u"a"_s, u"7"_s}}), canonicalRowString(QVariantMap{{u"a"_s, 7}}));
    // The real is written as 7.0, so it does not match the integer 7, whereas the text "7" does.
    EXPECT_NE(canonicalRowString(QVariantMap{{u"a"_s, 7.0}}), canonicalRowString(QVariantMap{{u"a"_s, 7}}));
    EXPECT_EQ(canonicalRowString(QVariantMap{}), u""_s);
    EXPECT_EQ(canonicalRowString(QVariantList{}), u""_s);
    EXPECT_EQ(canonicalRowString(QVariantList{1, u"x"_s, QVariant()}), u"1|x|null"_s);
    EXPECT_EQ(canonicalRowString(QVariant(u"k"_s)), u"k"_s);

    const QVariant x = QVariantMap{{u"id"_s, 1}};
    const QVariant y = QVariantMap{{u"id"_s, 2}};
    struct Case {
        const char *what;
        QVariantList a, b;
        bool same;
    };
    // Lengths must match, and beyond that repeats do not count: {x, x, y} and {x, y, y} both hold
    // three rows and the same two distinct ones, so they are the same.
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"same rows in another order", {x, y}, {y, x}, true},
        {"different lengths, same set", {x, y}, {x, y, y}, false},
        {"equal lengths compare as sets", {x, x, y}, {x, y, y}, true},
        {"different rows", {x}, {y}, false},
        {"text and integer keys alike", {7}, {u"7"_s}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sameRowSet(c.a, c.b), c.same);
        // The answer must not depend on which side is given first.
        EXPECT_EQ(sameRowSet(c.b, c.a), c.same);
    }
}
