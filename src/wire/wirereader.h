#pragma once

// The ground floor of the protobuf wire format: varints, tags and skipping. Positions are byte offsets from 0;
// nothing here ever reads outside the given bytes, whatever lengths the bytes claim.

#include "wire/decodeerror.h"

#include <QtCore/QByteArrayView>

#include <bit>
#include <cstring>
#include <cstdint>
#include <limits>

namespace tolvane::wire {

/// The result of reading one varint.
struct DecodedField {
    qint64 value = 0;
    qint64 next = 0; ///< the position just after the last byte read

    friend bool operator==(const DecodedField &, const DecodedField &) = default;
};

/// Wire types of a tag's low three bits.
enum WireType : int { Varint = 0, Fixed64 = 1, LengthDelimited = 2, GroupStart = 3, GroupEnd = 4, Fixed32 = 5 };

/// Reads a varint at `pos`: groups after the tenth byte are consumed and add nothing; at or past the end the
/// value is 0 and the position unchanged; a varint cut short by the end yields the bits read so far.
DecodedField readVarint(QByteArrayView bytes, qint64 pos);

/// Skips the value of a field whose tag ended just before `pos`. The result may lie past the end (a length
/// larger than what is left); it never lies before `pos` (a negative length counts as running past the end).
qint64 skipField(QByteArrayView bytes, qint64 pos, int wireType);

namespace detail {

/// A bounded cursor over message bytes. Every read checks the end; a read that cannot be satisfied either
/// stops at the end (varints) or raises DecodeError::OutOfRange (lengths and fixed-size values).
class Cursor {
public:
    Cursor(const std::uint8_t *begin, const std::uint8_t *end) : m_begin(begin), m_pos(begin), m_end(end), m_readable(end)
    {
    }
    explicit Cursor(QByteArrayView bytes)
        : Cursor(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                 reinterpret_cast<const std::uint8_t *>(bytes.data()) + bytes.size())
    {
    }
    /// A cursor over `bytes`, which lie inside a larger buffer that goes on up to `readableEnd`: a varint near
    /// the end of `bytes` may then be read ahead without a check per byte, and read again with checks when it
    /// turns out to run past them. Nothing past `bytes` ever becomes part of a value.
    Cursor(QByteArrayView bytes, const std::uint8_t *readableEnd) : Cursor(bytes)
    {
        if (readableEnd != nullptr && readableEnd > m_readable)
            m_readable = readableEnd;
    }

    bool atEnd() const { return m_pos >= m_end; }
    const std::uint8_t *position() const { return m_pos; }
    const std::uint8_t *end() const { return m_end; }
    qint64 offset() const { return m_pos - m_begin; }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_pos); }

    [[gnu::always_inline]] quint64 varint()
    {
        // One byte is by far the most common case: tags, small ids and flags.
        if (m_pos < m_end && *m_pos < 0x80)
            return *m_pos++;
        // With ten readable bytes left no byte of a varint's value can lie past them: no check per byte. One that
        // ended past this message's own end is read again, stopping at that end.
        if (m_readable - m_pos >= 10) {
            const std::uint8_t *start = m_pos;
            const quint64 value = varintUnchecked();
            if (m_pos <= m_end)
                return value;
            m_pos = start;
        }
        return varintNearEnd();
    }

    /// A varint length followed by that many bytes, which must lie inside the message.
    [[gnu::always_inline]] QByteArrayView lengthDelimited()
    {
        const quint64 length = varint();
        if (length > remaining())
            throw outOfRange();
        const auto *start = m_pos;
        m_pos += length;
        return {reinterpret_cast<const char *>(start), static_cast<qsizetype>(length)};
    }

    /// The next eight bytes as a little-endian double.
    double fixed64Real()
    {
        if (remaining() < 8)
            throw outOfRange();
        quint64 bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, m_pos, sizeof bits);
        } else {
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | m_pos[i];
        }
        m_pos += 8;
        return std::bit_cast<double>(bits);
    }

    /// Skips by wire type; a length past the end (or negative) ends the message.
    void skip(int wireType);

    /// Moves `n` bytes on; `n` is at most what remains.
    void advance(std::size_t n) { m_pos += n; }
    DecodeError outOfRange() const;

private:
    quint64 varintSlow();

    /// A varint with fewer than ten bytes left (the last fields of a record): it ends at the latest with them,
    /// so no group can pass the 64 bits of the value.
    [[gnu::always_inline]] quint64 varintNearEnd()
    {
        quint64 value = 0;
        int shift = 0;
        while (m_pos < m_end) {
            const std::uint8_t byte = *m_pos++;
            value |= static_cast<quint64>(byte & 0x7Fu) << shift;
            shift += 7;
            if (byte < 0x80)
                break;
        }
        return value;
    }

    /// A varint of at least two bytes with ten bytes or more left. The value's groups end with the tenth byte;
    /// a varint longer than that goes on in varintSlow, whose later groups add nothing.
    [[gnu::always_inline]] quint64 varintUnchecked()
    {
        const std::uint8_t *p = m_pos;
        quint64 value = p[0] & 0x7Fu;
        // Unrolled, each byte position has a branch of its own, which a field of steady width predicts well.
#pragma GCC unroll 10
        for (int i = 1; i < 10; ++i) {
            const quint64 byte = p[i];
            value |= (byte & 0x7Fu) << (7 * i);
            if (byte < 0x80) {
                m_pos = p + i + 1;
                return value;
            }
        }
        m_pos = p + 10;
        varintSlow(); // consumes the rest of an overlong varint
        return value;
    }

    const std::uint8_t *m_begin;
    const std::uint8_t *m_pos;
    const std::uint8_t *m_end;
    const std::uint8_t *m_readable; ///< at or past m_end: where the bytes that may be read ahead end
};

} // namespace detail
} // namespace tolvane::wire
