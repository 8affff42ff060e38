#include "wire/fieldtable.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace tolvane::wire::detail {

QString textFromUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return QString::fromUtf8(bytes); // keeps the null or empty string it makes
    QString text(n, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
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
        if (_mm_movemask_epi8(seen) != 0)
            return QString::fromUtf8(bytes);
        return text;
    }
#endif
    unsigned char seen = 0;
    for (; i < n; ++i) {
        seen |= in[i];
        out[i] = in[i];
    }
    if (seen & 0x80u)
        return QString::fromUtf8(bytes);
    return text;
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
