/*
 * Reads and skips protobuf wire values in two styles. The Cursor members move a position that
 * stops at the end of the message, while readVarint and skipField keep no state and return the
 * next position to their caller. readVarint borrows a temporary Cursor for the decoding, and
 * skipField builds on readVarint. A position from skipField may lie past the end, so callers
 * compare it with the size before reading on.
 */
#include "wire/wirereader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::wire {

namespace detail {

quint64 Cursor::varintSlow()
{
    quint64 value = 0;
    int shift = 0;
    while (m_pos < m_end) {
        const std::uint8_t byte = *m_pos++;
        // The tenth byte is shifted by 63 and the eleventh would be by 70; shifting a 64-bit value
        // by 64 or more is undefined, so later bytes are only consumed.
        if (shift < 64)
            value |= static_cast<quint64>(byte & 0x7Fu) << shift;
        shift += 7;
        if (!(byte & 0x80u))
            break;
    }
    return value;
}

void Cursor::skip(int wireType)
{
    switch (wireType) {
    case WireType::Varint:
        varint();
        return;
    case WireType::Fixed64:
        m_pos = remaining() < 8 ? m_end : m_pos + 8;
        return;
    case WireType::LengthDelimited: {
        const quint64 length = varint();
        m_pos = length > remaining() ? m_end : m_pos + length;
        return;
    }
    case WireType::Fixed32:
        m_pos = remaining() < 4 ? m_end : m_pos + 4;
        return;
    default:
        // Group start and end, and the unused types 6 and 7, carry nothing: a group's content is read as
        // further fields of the enclosing message.
        return;
    }
}

DecodeError Cursor::outOfRange() const
{
    return DecodeError(DecodeError::Kind::OutOfRange,
                       u"Value at offset %1 runs past the end of the message (%2 bytes)"_s.arg(offset()).arg(
                           m_end - m_begin));
}

} // namespace detail

DecodedField readVarint(QByteArrayView bytes, qint64 pos)
{
    if (pos < 0 || pos >= bytes.size())
        return {0, pos};
    detail::Cursor cursor(bytes.sliced(pos));
    const quint64 value = cursor.varint();
    // The cursor counts from the slice, so `pos` is added back.
    return {static_cast<qint64>(value), pos + cursor.offset()};
}

qint64 skipField(QByteArrayView bytes, qint64 pos, int wireType)
{
    constexpr qint64 farPastTheEnd = std::numeric_limits<qint64>::max();
    // Compares before adding, because `from + by` could overflow: 8 bytes from three below the
    // maximum give the maximum, not a negative position.
    const auto advance = [&](quint64 by, qint64 from) -> qint64 {
        return by > static_cast<quint64>(farPastTheEnd - from) ? farPastTheEnd : from + static_cast<qint64>(by);
    };
    switch (wireType) {
    case WireType::Varint:
        return readVarint(bytes, pos).next;
    case WireType::Fixed64:
        return advance(8, pos);
    case WireType::LengthDelimited: {
        const DecodedField length = readVarint(bytes, pos);
        // A negative length would move backwards and loop: it runs past the end instead.
        return length.value < 0 ? farPastTheEnd : advance(static_cast<quint64>(length.value), length.next);
    }
    case WireType::Fixed32:
        return advance(4, pos);
    default:
        return pos;
    }
}

} // namespace tolvane::wire
