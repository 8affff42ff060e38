#pragma once

// Test helpers: messages encoded by libprotobuf, a raw-bytes builder for what libprotobuf cannot produce
// (truncation, wrong wire types, over-long varints, negative and huge lengths, groups), and the comparison
// of partial rows column by column.

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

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

/// Two partial rows hold the same columns, each set or unset alike and with equal values.
template<typename Row>
::testing::AssertionResult sameColumns(const Row &actual, const Row &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual:   " << actual.toString().toStdString()
                                         << "\n  expected: " << expected.toString().toStdString();
}

} // namespace tolvane::test
