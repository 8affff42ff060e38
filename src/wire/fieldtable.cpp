#include "wire/fieldtable.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace tolvane::wire::detail {

namespace {

/// Widens ASCII bytes into `out` (room for bytes.size() units); false when a byte is not ASCII (what was
/// written then is of no use). Never writes past out[bytes.size() - 1].
bool widenAscii(QByteArrayView bytes, char16_t *out)
{
    const qsizetype n = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        __m128i seen = zero;
        const auto widen = [&](qsizetype at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
            seen = _mm_or_si128(seen, v);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + 8), _mm_unpackhi_epi8(v, zero));
        };
        for (; i + 16 <= n; i += 16)
            widen(i);
        if (i < n)
            widen(n - 16); // the last sixteen bytes again, overlapping what is written
        return _mm_movemask_epi8(seen) == 0;
    }
#endif
    unsigned char seen = 0;
    for (; i < n; ++i) {
        seen |= in[i];
        out[i] = in[i];
    }
    return (seen & 0x80u) == 0;
}

} // namespace

void TextBlock::renew(qsizetype atLeast, qsizetype wireLeft)
{
    // A text of n bytes takes at least n + 1 bytes of the list (its length before it), and n + 1 units here:
    // a block as large as the list bytes left holds every further text of the list (id lists, whose decimals
    // are longer than their varints, may ask for another block).
    const qsizetype units = std::max(atLeast, std::min(wireLeft, kBlockUnits));
    m_block = QString(units, Qt::Uninitialized);
    m_next = reinterpret_cast<char16_t *>(m_block.data());
    m_left = units;
}

QString textFromUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return QString::fromUtf8(bytes); // keeps the null or empty string it makes
    QString text(n, Qt::Uninitialized);
    if (!widenAscii(bytes, reinterpret_cast<char16_t *>(text.data())))
        return QString::fromUtf8(bytes);
    return text;
}

QString textFromUtf8(QByteArrayView bytes, Scratch &scratch, const std::uint8_t *itemEnd)
{
    const qsizetype n = bytes.size();
    if (n == 0 || n > TextBlock::kLongestShared)
        return textFromUtf8(bytes);
    const auto *from = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::uint8_t *end = scratch.listEnd ? scratch.listEnd : itemEnd;
    QString text = scratch.texts.make(n, end - from, [&](char16_t *out) { return widenAscii(bytes, out); });
    if (text.isNull())
        return QString::fromUtf8(bytes);
    return text;
}

QString asciiText(const std::string &s, Scratch &scratch, const Cursor &c)
{
    const auto n = static_cast<qsizetype>(s.size());
    if (n == 0 || n > TextBlock::kLongestShared)
        return latin1(s);
    const std::uint8_t *end = scratch.listEnd ? scratch.listEnd : c.end();
    return scratch.texts.make(n, end - c.position(), [&](char16_t *out) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        return true;
    });
}

QString quantityMapJson(const std::vector<std::pair<qint64, double>> &map, std::string &buffer)
{
    buffer.assign(1, '{');
    char number[32];
    for (const auto &[key, amount] : map) {
        if (!std::isfinite(amount))
            throw DecodeError(DecodeError::Kind::NotFinite,
                              u"The amount of key %1 is not a finite number"_s.arg(key));
        if (buffer.size() > 1)
            buffer.push_back(',');
        buffer.push_back('"');
        appendDecimal(buffer, key);
        buffer.append("\":");
        // The shortest form that reads back to the same double ("2.5", "4", "1e+300").
        const auto r = std::to_chars(number, number + sizeof number, amount);
        buffer.append(number, r.ptr);
    }
    buffer.push_back('}');
    return latin1(buffer);
}

void countListElements(Scratch &scratch, std::size_t n)
{
    scratch.listElements += n;
    if (scratch.listElements > PayloadLimits::ids)
        throw DecodeError(DecodeError::Kind::TooLarge,
                          u"The payload holds more than %1 list elements"_s.arg(PayloadLimits::ids));
}

DecodeError notFiniteError(int field, double value)
{
    return DecodeError(DecodeError::Kind::NotFinite,
                       u"Field %1 holds %2, which cannot be stored"_s.arg(field).arg(
                           std::isnan(value) ? u"NaN"_s : (value > 0 ? u"Infinity"_s : u"-Infinity"_s)));
}

DecodeError tooManyRowsError()
{
    return DecodeError(DecodeError::Kind::TooLarge,
                       u"The payload holds more than %1 records"_s.arg(PayloadLimits::rows));
}

std::size_t checkedListRoom(QByteArrayView bytes, std::size_t rowSize)
{
    // Every row at once while the rows take at most this many times the payload's size (usual records are a
    // few dozen bytes); a list of tinier records grows as its rows are read, so a payload of tiny records does
    // not claim hundreds of times its size before its first row fails. 16 384 rows are always reserved.
    constexpr std::size_t sizeFactor = 32;
    constexpr std::size_t reserveAlways = 16'384;
    const auto count = static_cast<std::size_t>(countListRecords(bytes));
    if (count > PayloadLimits::rows)
        throw tooManyRowsError();
    const std::size_t bounded = static_cast<std::size_t>(bytes.size()) * sizeFactor / std::max<std::size_t>(rowSize, 1);
    return std::min(count, std::max(bounded, reserveAlways));
}

DecodeError emptyInputError(std::u16string_view name)
{
    return DecodeError(DecodeError::Kind::EmptyInput,
                       u"Empty binary data for "_s
                           + QStringView(name.data(), static_cast<qsizetype>(name.size())));
}

qsizetype countListRecords(QByteArrayView bytes)
{
    Cursor c(bytes);
    qsizetype count = 0;
    while (!c.atEnd()) {
        const quint64 tag = c.varint();
        if (tag != ((1u << 3) | WireType::LengthDelimited)) {
            c.skip(static_cast<int>(tag & 7u));
            continue;
        }
        const quint64 length = c.varint();
        // An empty or overlong record fails the list (an empty one gives a small row only for insights):
        // counting stops there, so a payload of empty records reserves nothing.
        if (length == 0 || length > c.remaining())
            break;
        c.advance(length);
        // Each step reads one record's header, whose place the step before gave: the memory ahead is asked
        // for early, as a plain forward read would have it.
        __builtin_prefetch(c.position() + 1024);
        ++count;
    }
    return count;
}

} // namespace tolvane::wire::detail
