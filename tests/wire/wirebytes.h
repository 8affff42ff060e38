#pragma once

// Test helpers: messages encoded by libprotobuf, a raw-bytes builder for what libprotobuf cannot produce
// (truncation, wrong wire types, over-long varints, negative and huge lengths, groups), and the comparison
// of partial rows column by column.

#include "wholerecords.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tolvane::test {

/// The wire bytes of a message, as libprotobuf encodes them.
template<typename Message>
QByteArray encode(const Message &message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// A message written byte by byte.
class WireBytes {
public:
    WireBytes() = default;
    /// Starts from bytes already written (a message libprotobuf encoded, say).
    explicit WireBytes(const QByteArray &start) : m_bytes(start) {}

    WireBytes &raw(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    WireBytes &rawVarint(quint64 v)
    {
        do {
            const auto byte = static_cast<char>((v & 0x7Fu) | (v > 0x7F ? 0x80u : 0u));
            m_bytes += byte;
            v >>= 7;
        } while (v);
        return *this;
    }
    WireBytes &tag(int field, int wireType)
    {
        return rawVarint((static_cast<quint64>(field) << 3) | static_cast<quint64>(wireType));
    }
    WireBytes &varint(int field, qint64 v) { return tag(field, 0).rawVarint(static_cast<quint64>(v)); }
    WireBytes &real(int field, double v)
    {
        tag(field, 1);
        const auto bits = std::bit_cast<quint64>(v);
        for (int i = 0; i < 8; ++i)
            m_bytes += static_cast<char>((bits >> (8 * i)) & 0xFFu);
        return *this;
    }
    WireBytes &bytes(int field, const QByteArray &value)
    {
        return tag(field, 2).rawVarint(static_cast<quint64>(value.size())).raw(value);
    }
    WireBytes &text(int field, const char *utf8) { return bytes(field, QByteArray(utf8)); }
    WireBytes &packed(int field, std::initializer_list<qint64> ids)
    {
        WireBytes run;
        for (qint64 id : ids)
            run.rawVarint(static_cast<quint64>(id));
        return bytes(field, run.build());
    }
    /// A record of a list message: field 1, wire type 2.
    WireBytes &item(const QByteArray &message) { return bytes(1, message); }

    QByteArray build() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

/// A list message of the given item messages.
inline QByteArray listOf(std::initializer_list<QByteArray> items)
{
    WireBytes list;
    for (const QByteArray &item : items)
        list.item(item);
    return list;
}

/// Two partial rows hold the same columns, each set or unset alike and with equal values. `expected` lists the
/// columns its case sets; the nullable columns a whole record leaves out are none (`asWholeRecord`).
template<typename Row>
::testing::AssertionResult sameColumns(const Row &actual, const Row &given)
{
    const Row expected = asWholeRecord(given);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual:   " << actual.toString().toStdString()
                                         << "\n  expected: " << expected.toString().toStdString();
}

} // namespace tolvane::test

namespace tolvane::test {

/// `row` after `edit`: expected rows are written as a base row plus the columns a case changes.
template<typename Row, typename Edit>
Row with(Row row, Edit &&edit)
{
    edit(row);
    return row;
}

/// A case of a decoder table: the message bytes and the partial row they must give.
template<typename Row>
struct RowCase {
    const char *name;
    QByteArray bytes;
    Row expected;
};

/// Runs every case through the item decoder and, as a one-record list, through the list decoder.
template<typename Row, typename ItemDecoder, typename ListDecoder>
void expectRows(const std::vector<RowCase<Row>> &cases, ItemDecoder item, ListDecoder list)
{
    for (const RowCase<Row> &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameColumns(item(c.bytes), c.expected));
        const auto rows = list(WireBytes().item(c.bytes).build());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(sameColumns(rows[0], c.expected));
    }
}

/// The eight little-endian bytes of a double.
inline QByteArray realBytes(double v)
{
    QByteArray out;
    const auto bits = std::bit_cast<quint64>(v);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFFu);
    return out;
}

} // namespace tolvane::test
