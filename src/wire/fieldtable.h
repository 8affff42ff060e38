#pragma once

// The declarative engine behind every entity decoder. A decoder is a constexpr table of fields (number, kind,
// column, presence rule, default); one generic loop reads any message by its table:
//
//     inline constexpr auto kCoop = message<db::CoopsCompanion>(u"coops", Discipline::ByNumber,
//         integer<&db::CoopsCompanion::coopId>(1, Presence::Always),
//         text<&db::CoopsCompanion::coopName>(2, Presence::Always),
//         ...);
//
// The partial row itself is the accumulator: it starts as a prototype holding the defaults of the columns
// that have one (and null in the nullable columns of the others: see `unset`), and each occurrence of a field
// applies its presence rule to the value read. Since a later occurrence replaces an earlier one, the row ends
// with the rule applied to the last value, as if evaluated once at the end. Only the quantity maps need a last
// step (their JSON text is written after all entries).

#include "wire/decodeerror.h"
#include "wire/wirereader.h"

#include "database/sql/columnspec.h"
#include "database/sql/columnvalue.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvane::wire::detail {

/// When a column is set (the presence column of a field table).
enum class Presence : std::uint8_t {
    Always,     ///< to the value read, or to the default when the field is missing
    AtLeastOne, ///< an integer >= 1
    Positive,   ///< a real > 0 (not NaN)
    NonEmpty,   ///< a text or byte array that is not empty
    Any,        ///< a list with at least one element
};

/// How a decoder treats a tag's wire type.
enum class Discipline : std::uint8_t {
    ByNumber,              ///< a field is read by its kind whatever the tag says (unless its row needs a type)
    ByNumberAndWireType,   ///< a field is read only with its kind's own wire type, else skipped
};

/// What a value that runs past the end of its message does.
enum class Truncation : std::uint8_t {
    FailsItem, ///< raises DecodeError::OutOfRange
    EndsItem,  ///< ends the reading: the row keeps the fields read before
};

/// Room for the texts of many rows in one allocation. Each text made from it is a QString of its own over its
/// part of the block, holding one reference to the block; the block is freed with its last text. A change to
/// such a text copies it first, as to any shared text, so texts never see each other. One allocation serves a
/// run of rows instead of one per text, and freeing the rows only counts the references down.
class TextBlock {
public:
    /// A text of `n` UTF-16 units written by `fill` into the block (which gets n + 1 units: the terminator);
    /// `fill` returns false when the text cannot be made so, and the text is then null. `wireLeft` sizes a new
    /// block: the list bytes left, so a short list does not take a whole block.
    template<typename Fill>
    QString make(qsizetype n, qsizetype wireLeft, Fill &&fill)
    {
        if (m_left < n + 1)
            renew(n + 1, wireLeft);
        char16_t *out = m_next;
        if (!fill(out))
            return QString();
        out[n] = u'\0';
        m_next += n + 1;
        m_left -= n + 1;
        auto *header = m_block.data_ptr().d_ptr();
        header->ref();
        return QString(QString::DataPointer(header, out, n));
    }

    /// Texts longer than this get an allocation of their own, so a kept text never holds much of a block.
    static constexpr qsizetype kLongestShared = 2048;
    static constexpr qsizetype kBlockUnits = 16384;

private:
    void renew(qsizetype atLeast, qsizetype wireLeft);

    QString m_block;             ///< the block's own reference
    char16_t *m_next = nullptr;  ///< where the next text goes
    qsizetype m_left = 0;        ///< units left in the block
};

/// Per-list state that does not fit in a column, reused across the items of one list.
struct Scratch {
    TextBlock texts;                  ///< room for the texts of the rows
    const std::uint8_t *listEnd = nullptr; ///< where the list's bytes end (null: at the item's own end)
    std::vector<std::pair<qint64, double>> maps[2]; ///< quantity maps, in order of first key
    std::string text;                               ///< id lists and JSON texts being joined
    std::size_t listElements = 0;                   ///< id and text list elements read so far, all rows
    /// The real fields of the current item whose last occurrence held a value without a stored form (bit =
    /// field number), and those values: only the value the row keeps is refused, once the item is read.
    std::uint64_t notFinite = 0;
    double notFiniteValues[64]{};
};

/// Counts `n` more list elements; past PayloadLimits::ids the payload fails.
void countListElements(Scratch &scratch, std::size_t n);
/// A real that has no stored form (NaN, an infinity) where the row would keep it.
DecodeError notFiniteError(int field, double value);

template<typename Row>
struct FieldSpec;

template<typename Row>
using ReadFn = void (*)(Row &row, Cursor &cursor, int wireType, const FieldSpec<Row> &field, Scratch &scratch);
template<typename Row>
using SetupFn = void (*)(Row &row, const FieldSpec<Row> &field);
template<typename Row>
using FinishFn = void (*)(Row &row, const FieldSpec<Row> &field, Scratch &scratch);

template<typename Row>
struct FieldSpec {
    using RowType = Row;

    int number = 0;
    std::int8_t ownWireType = -1; ///< the kind's own wire type; -1: the reader checks the type itself
    bool needsWireType = false;   ///< skip the field when its tag carries another wire type
    Presence presence = Presence::Always;
    ReadFn<Row> read = nullptr;
    SetupFn<Row> setup = nullptr;   ///< puts the default into the prototype row; null: no default set
    FinishFn<Row> finish = nullptr; ///< runs after the last field of each item
    qint64 intDefault = 0;
    double realDefault = 0;
    std::u16string_view textDefault{};
    int slot = 0; ///< which scratch map a quantity map uses

    /// This row's field is skipped when its tag carries another wire type than the kind's own.
    constexpr FieldSpec requiresWireType() const
    {
        FieldSpec copy = *this;
        copy.needsWireType = true;
        return copy;
    }
};

template<typename Row, std::size_t N>
struct MessageSpec {
    std::u16string_view name; ///< the name in "Empty binary data for "
    Truncation truncation = Truncation::FailsItem;
    bool acceptsEmptyInput = false;
    bool hasFinish = false;
    std::array<FieldSpec<Row>, N> fields{};
    std::array<std::int8_t, 64> byNumber{}; ///< field number to index in `fields`, -1 when not listed

    constexpr const FieldSpec<Row> *find(qint64 number) const
    {
        if (number <= 0 || number >= static_cast<qint64>(byNumber.size()))
            return nullptr;
        const int i = byNumber[static_cast<std::size_t>(number)];
        return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
    }

    constexpr MessageSpec withTruncation(Truncation t) const
    {
        MessageSpec copy = *this;
        copy.truncation = t;
        return copy;
    }
    constexpr MessageSpec acceptingEmptyInput() const
    {
        MessageSpec copy = *this;
        copy.acceptsEmptyInput = true;
        return copy;
    }
};

template<typename Row, typename... Fields>
constexpr MessageSpec<Row, sizeof...(Fields)> message(std::u16string_view name, Discipline discipline,
                                                      Fields... fields)
{
    MessageSpec<Row, sizeof...(Fields)> spec{.name = name, .fields = {fields...}};
    spec.byNumber.fill(-1);
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        FieldSpec<Row> &f = spec.fields[i];
        if (discipline == Discipline::ByNumberAndWireType)
            f.needsWireType = true;
        if (f.ownWireType < 0)
            f.needsWireType = false;
        if (f.number <= 0 || f.number >= static_cast<int>(spec.byNumber.size()) || spec.byNumber[f.number] >= 0)
            throw "field numbers are unique and between 1 and 63"; // not a constant expression: fails the build
        spec.byNumber[static_cast<std::size_t>(f.number)] = static_cast<std::int8_t>(i);
        spec.hasFinish = spec.hasFinish || f.finish != nullptr;
    }
    return spec;
}

// --- members -------------------------------------------------------------------------------------------------

template<typename M>
struct MemberOf;
template<typename C, typename V>
struct MemberOf<db::sql::ColumnValue<V> C::*> {
    using Row = C;
    using Value = V;
};
template<auto Member>
using RowOf = typename MemberOf<decltype(Member)>::Row;

/// Whether the member's column may hold NULL, from its table's declaration.
template<auto Member>
constexpr bool nullableColumn()
{
    using Row = RowOf<Member>;
    std::size_t index = 0;
    bool nullable = false;
    Row::visitMembers([&](auto member) {
        if constexpr (std::is_same_v<decltype(member), decltype(Member)>) {
            if (member == Member) {
                nullable = Row::Schema::columns[index].nullability == db::sql::Nullability::Nullable;
                return false;
            }
        }
        ++index;
        return true;
    });
    return nullable;
}

/// The server sends every entity as its whole record, and its messages cannot say "no value": a value cleared
/// on the server is simply left out. So a nullable column whose field the record leaves out (or holds a value
/// its presence rule refuses) is present with null, and a value cleared on one device reaches every other one.
/// A NOT NULL column stays absent then (the write leaves the stored value); columns the message does not carry
/// are not in the table and stay absent too.
template<auto Member>
inline void unset(RowOf<Member> &row)
{
    if constexpr (nullableColumn<Member>())
        row.*Member = db::sql::null;
    else
        row.*Member = {};
}

template<auto Member>
void setupUnset(RowOf<Member> &row, const FieldSpec<RowOf<Member>> &)
{
    unset<Member>(row);
}

/// The prototype's setup of a field without a default: null for a nullable column, nothing otherwise.
template<auto Member>
constexpr SetupFn<RowOf<Member>> unsetSetup()
{
    return nullableColumn<Member>() ? &setupUnset<Member> : nullptr;
}

template<auto Member, typename T>
inline void store(RowOf<Member> &row, bool present, T &&value)
{
    if (present)
        row.*Member = std::forward<T>(value);
    else
        unset<Member>(row);
}

/// A text from UTF-8 bytes, as QString::fromUtf8 makes it (malformed sequences become U+FFFD); ASCII, by far
/// the most common text on the wire, is widened in one pass straight into the string.
QString textFromUtf8(QByteArrayView bytes);
/// The same text; ASCII of at most TextBlock::kLongestShared bytes is widened into the scratch's text block.
/// `itemEnd` is where the item the bytes lie in ends.
QString textFromUtf8(QByteArrayView bytes, Scratch &scratch, const std::uint8_t *itemEnd);

inline QString latin1(const std::string &s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
/// ASCII text (decimals) of the scratch's own buffer, from its text block; `c` is just past the bytes it
/// stands for.
QString asciiText(const std::string &s, Scratch &scratch, const Cursor &c);

inline void appendDecimal(std::string &out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

/// A packed run of varints as decimals joined by ","; returns the number of elements. A varint cut short by
/// the end of the run yields the bits read so far, as at the end of a message.
inline int joinPackedRun(QByteArrayView run, std::string &out)
{
    out.clear();
    Cursor c(run);
    int count = 0;
    while (!c.atEnd()) {
        if (count++)
            out.push_back(',');
        appendDecimal(out, static_cast<qint64>(c.varint()));
    }
    return count;
}

// --- readers by kind -----------------------------------------------------------------------------------------

template<auto M>
void setupInteger(RowOf<M> &row, const FieldSpec<RowOf<M>> &f)
{
    row.*M = f.intDefault;
}
template<auto M>
[[gnu::always_inline]] inline void readInteger(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &)
{
    const auto v = static_cast<qint64>(c.varint());
    store<M>(row, f.presence != Presence::AtLeastOne || v >= 1, v);
}

template<auto M>
void setupFlag(RowOf<M> &row, const FieldSpec<RowOf<M>> &f)
{
    row.*M = f.intDefault != 0;
}
template<auto M>
[[gnu::always_inline]] inline void readFlag(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &, Scratch &)
{
    row.*M = c.varint() != 0;
}

template<auto M>
void setupReal(RowOf<M> &row, const FieldSpec<RowOf<M>> &f)
{
    row.*M = f.realDefault;
}
/// A value the row would keep must be finite: SQLite stores a NaN as NULL, and neither has a JSON form. NaN
/// and -infinity under Positive are simply not above 0, and leave the column unset. A later occurrence of the
/// field replaces an earlier one, so a value without a stored form is only noted here and refused when the
/// item ends with it (checkFiniteReals).
template<auto M>
[[gnu::always_inline]] inline void readReal(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &s)
{
    const double v = c.fixed64Real();
    const bool present = f.presence != Presence::Positive || v > 0;
    const std::uint64_t bit = std::uint64_t(1) << f.number;
    if (present && !std::isfinite(v)) [[unlikely]] {
        s.notFinite |= bit;
        s.notFiniteValues[f.number] = v;
    } else {
        s.notFinite &= ~bit;
    }
    store<M>(row, present, v);
}

/// Refuses the item when a real it keeps has no stored form (the lowest such field is named).
inline void checkFiniteReals(Scratch &s)
{
    if (s.notFinite == 0) [[likely]]
        return;
    const int number = std::countr_zero(s.notFinite);
    s.notFinite = 0;
    throw notFiniteError(number, s.notFiniteValues[number]);
}

template<auto M>
[[gnu::always_inline]] inline void readIntegerAsReal(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &)
{
    const auto v = static_cast<qint64>(c.varint());
    store<M>(row, f.presence != Presence::AtLeastOne || v >= 1, static_cast<double>(v));
}

template<auto M>
void setupText(RowOf<M> &row, const FieldSpec<RowOf<M>> &f)
{
    row.*M = QString::fromRawData(reinterpret_cast<const QChar *>(f.textDefault.data()),
                                  static_cast<qsizetype>(f.textDefault.size()));
}
template<auto M>
void readText(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &s)
{
    // Malformed UTF-8 never fails a text: each bad sequence becomes U+FFFD.
    const QByteArrayView bytes = c.lengthDelimited();
    const bool present = f.presence != Presence::NonEmpty || !bytes.isEmpty();
    store<M>(row, present, present ? textFromUtf8(bytes, s, c.end()) : QString());
}

template<auto M>
void setupBytes(RowOf<M> &row, const FieldSpec<RowOf<M>> &)
{
    row.*M = QByteArray();
}
template<auto M>
void readBytes(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &)
{
    const QByteArrayView bytes = c.lengthDelimited();
    store<M>(row, f.presence != Presence::NonEmpty || !bytes.isEmpty(), bytes.toByteArray());
}

/// A packed record replaces the list read so far.
template<auto M>
void readIdList(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &, Scratch &s)
{
    const int count = joinPackedRun(c.lengthDelimited(), s.text);
    countListElements(s, static_cast<std::size_t>(count));
    store<M>(row, count > 0, count > 0 ? asciiText(s.text, s, c) : QString());
}

/// Appends ",<element>" to the list in place (or starts it): a copy of the whole list per element would make
/// a long list quadratic.
template<auto M, typename Element>
void appendListElement(RowOf<M> &row, const Element &element)
{
    if (QString *current = (row.*M).mutableValue()) {
        current->append(QLatin1Char(','));
        current->append(element);
    } else {
        row.*M = QString(element);
    }
}

/// A packed record (wire type 2) replaces the list; a single element (wire type 0) is appended to it.
template<auto M>
void readIdListOrSingle(RowOf<M> &row, Cursor &c, int wireType, const FieldSpec<RowOf<M>> &f, Scratch &s)
{
    if (wireType == WireType::LengthDelimited) {
        readIdList<M>(row, c, wireType, f, s);
    } else if (wireType == WireType::Varint) {
        countListElements(s, 1);
        s.text.clear();
        appendDecimal(s.text, static_cast<qint64>(c.varint()));
        appendListElement<M>(row, QLatin1StringView(s.text.data(), static_cast<qsizetype>(s.text.size())));
    } else {
        c.skip(wireType);
    }
}

/// Each record: a varint that is not used, then one text (its own length and bytes), appended to the list.
template<auto M>
void readFramedTextList(RowOf<M> &row, Cursor &c, int, const FieldSpec<RowOf<M>> &, Scratch &s)
{
    countListElements(s, 1);
    c.varint();
    appendListElement<M>(row, textFromUtf8(c.lengthDelimited(), s, c.end()));
}

/// One entry of a quantity map: a nested message of key (field 1, varint) and amount (field 2, eight bytes).
template<auto M>
void readQuantityEntry(RowOf<M> &, Cursor &c, int, const FieldSpec<RowOf<M>> &f, Scratch &s)
{
    Cursor entry(c.lengthDelimited());
    qint64 key = 0;
    double amount = 0.0;
    while (!entry.atEnd()) {
        const quint64 tag = entry.varint();
        const qint64 number = static_cast<qint64>(tag) >> 3;
        if (number == 1)
            key = static_cast<qint64>(entry.varint());
        else if (number == 2)
            amount = entry.fixed64Real();
        else
            entry.skip(static_cast<int>(tag & 7u));
    }
    auto &map = s.maps[f.slot];
    for (auto &member : map) {
        if (member.first == key) {
            member.second = amount; // keeps its first place
            return;
        }
    }
    map.emplace_back(key, amount);
}

QString quantityMapJson(const std::vector<std::pair<qint64, double>> &map, std::string &buffer);

/// Writes the map's JSON text; an empty map leaves the column unset (Any) or sets it to null (Always).
template<auto M>
void finishQuantityMap(RowOf<M> &row, const FieldSpec<RowOf<M>> &f, Scratch &s)
{
    auto &map = s.maps[f.slot];
    if (!map.empty())
        row.*M = quantityMapJson(map, s.text);
    else if (f.presence == Presence::Always)
        row.*M = db::sql::null;
    else
        unset<M>(row);
    map.clear();
}

template<typename Row>
void readIgnoredText(Row &, Cursor &c, int, const FieldSpec<Row> &, Scratch &)
{
    c.lengthDelimited();
}

// --- field constructors --------------------------------------------------------------------------------------

template<auto M>
constexpr FieldSpec<RowOf<M>> integer(int number, Presence presence, qint64 def = 0)
{
    return {.number = number, .ownWireType = WireType::Varint, .presence = presence, .read = &readInteger<M>,
            .setup = presence == Presence::Always ? &setupInteger<M> : unsetSetup<M>(), .intDefault = def};
}

template<auto M>
constexpr FieldSpec<RowOf<M>> flag(int number, bool def = false)
{
    return {.number = number, .ownWireType = WireType::Varint, .presence = Presence::Always, .read = &readFlag<M>,
            .setup = &setupFlag<M>, .intDefault = def ? 1 : 0};
}

template<auto M>
constexpr FieldSpec<RowOf<M>> real(int number, Presence presence, double def = 0.0)
{
    return {.number = number, .ownWireType = WireType::Fixed64, .presence = presence, .read = &readReal<M>,
            .setup = presence == Presence::Always ? &setupReal<M> : unsetSetup<M>(), .realDefault = def};
}

/// A whole number on the wire, stored as the equal real.
template<auto M>
constexpr FieldSpec<RowOf<M>> integerAsReal(int number, Presence presence)
{
    return {.number = number, .ownWireType = WireType::Varint, .presence = presence, .read = &readIntegerAsReal<M>,
            .setup = unsetSetup<M>()};
}

/// A text; a non-empty default is set also for NonEmpty (and unset again by an empty text).
template<auto M>
constexpr FieldSpec<RowOf<M>> text(int number, Presence presence, std::u16string_view def = {})
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .presence = presence,
            .read = &readText<M>,
            .setup = presence == Presence::Always || !def.empty() ? &setupText<M> : unsetSetup<M>(),
            .textDefault = def};
}

template<auto M>
constexpr FieldSpec<RowOf<M>> bytes(int number, Presence presence)
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .presence = presence,
            .read = &readBytes<M>, .setup = presence == Presence::Always ? &setupBytes<M> : unsetSetup<M>()};
}

/// A packed list of ids, read as a packed run whatever the wire type (unless `requiresWireType()`).
template<auto M>
constexpr FieldSpec<RowOf<M>> idList(int number)
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .presence = Presence::Any,
            .read = &readIdList<M>, .setup = unsetSetup<M>()};
}

/// A packed run (wire type 2) or a single id (wire type 0); any other wire type is skipped.
template<auto M>
constexpr FieldSpec<RowOf<M>> idListOrSingle(int number)
{
    return {.number = number, .ownWireType = -1, .presence = Presence::Any, .read = &readIdListOrSingle<M>,
            .setup = unsetSetup<M>()};
}

template<auto M>
constexpr FieldSpec<RowOf<M>> framedTextList(int number)
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .needsWireType = true,
            .presence = Presence::Any, .read = &readFramedTextList<M>, .setup = unsetSetup<M>()};
}

/// Repeated entries of key and amount, gathered into one JSON object; needs wire type 2. `slot` picks one of
/// the two scratch maps (a message has at most two such fields).
template<auto M>
constexpr FieldSpec<RowOf<M>> quantityMap(int number, Presence presence, int slot)
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .needsWireType = true,
            .presence = presence, .read = &readQuantityEntry<M>, .setup = unsetSetup<M>(),
            .finish = &finishQuantityMap<M>, .slot = slot};
}

template<typename Row>
constexpr FieldSpec<Row> ignoredText(int number)
{
    return {.number = number, .ownWireType = WireType::LengthDelimited, .read = &readIgnoredText<Row>};
}

/// A field read by a message's own reader (and, with `setup`, with its own defaults).
template<typename Row>
constexpr FieldSpec<Row> custom(int number, int ownWireType, ReadFn<Row> read, SetupFn<Row> setup)
{
    return {.number = number, .ownWireType = static_cast<std::int8_t>(ownWireType), .read = read, .setup = setup};
}

// --- the loop ------------------------------------------------------------------------------------------------

template<const auto &Spec>
const auto &prototypeOf()
{
    using Row = typename std::remove_cvref_t<decltype(Spec.fields[0])>::RowType;
    static const Row prototype = [] {
        Row row{};
        for (const auto &f : Spec.fields) {
            if (f.setup)
                f.setup(row, f);
        }
        return row;
    }();
    return prototype;
}

DecodeError emptyInputError(std::u16string_view name);

/// Reads the field at position I of the table. Everything about the field is a constant here, so its reader
/// is called directly (and inlined) instead of through the table's pointer.
template<const auto &Spec, std::size_t I, typename Row>
[[gnu::always_inline]] inline void readFieldAt(Row &row, Cursor &c, int wireType, Scratch &scratch)
{
    constexpr const auto &field = Spec.fields[I];
    if constexpr (field.needsWireType) {
        if (wireType != field.ownWireType) {
            c.skip(wireType);
            return;
        }
    }
    constexpr auto read = field.read;
    read(row, c, wireType, field, scratch);
}

/// Reads the field with this number, or skips a field the table does not list.
template<const auto &Spec, typename Row, std::size_t... I>
inline void readField(Row &row, Cursor &c, qint64 number, int wireType, Scratch &scratch, std::index_sequence<I...>)
{
    const bool listed =
        ((number == Spec.fields[I].number ? (readFieldAt<Spec, I>(row, c, wireType, scratch), true) : false) || ...);
    if (!listed)
        c.skip(wireType);
}

/// The one-byte tag a field is expected under, or -1 when it has none (a number past 15, or a reader that
/// takes more than one wire type).
template<typename Field>
constexpr int expectedTag(const Field &field)
{
    return field.ownWireType >= 0 && field.number < 16 ? (field.number << 3) | field.ownWireType : -1;
}

/// Encoders write fields in the order of their numbers, as the tables list them: the fields are first read in
/// that order, each by testing whether the next byte is its tag. That is what the loop would do with the same
/// tags (only the next tag is ever read), without looking the number up; the first tag out of order hands the
/// rest of the item to the loop.
template<const auto &Spec, typename Row, std::size_t... I>
[[gnu::always_inline]] inline void readFieldsInOrder(Row &row, Cursor &c, Scratch &scratch, std::index_sequence<I...>)
{
    (
        [&] {
            constexpr int tag = expectedTag(Spec.fields[I]);
            if constexpr (tag >= 0) {
                if (!c.atEnd() && *c.position() == tag) {
                    c.advance(1);
                    readFieldAt<Spec, I>(row, c, tag & 7, scratch);
                }
            }
        }(),
        ...);
}

/// Reads one item message into `row`, which holds the prototype's defaults.
template<const auto &Spec, typename Row>
void readItem(QByteArrayView bytes, Scratch &scratch, Row &row, const std::uint8_t *readableEnd = nullptr)
{
    if (bytes.isEmpty() && !Spec.acceptsEmptyInput)
        throw emptyInputError(Spec.name);
    Cursor c(bytes, readableEnd);
    const auto readFields = [&] {
        readFieldsInOrder<Spec>(row, c, scratch, std::make_index_sequence<Spec.fields.size()>());
        while (!c.atEnd()) {
            const quint64 tag = c.varint();
            readField<Spec>(row, c, static_cast<qint64>(tag) >> 3, static_cast<int>(tag & 7u), scratch,
                            std::make_index_sequence<Spec.fields.size()>());
        }
    };
    if constexpr (Spec.truncation == Truncation::EndsItem) {
        try {
            readFields();
        } catch (const DecodeError &e) {
            if (e.kind() != DecodeError::Kind::OutOfRange)
                throw;
        }
    } else {
        readFields();
    }
    checkFiniteReals(scratch);
    if constexpr (Spec.hasFinish) {
        for (const auto &f : Spec.fields) {
            if (f.finish)
                f.finish(row, f, scratch);
        }
    }
}

template<const auto &Spec>
auto decodeItem(QByteArrayView bytes, Scratch &scratch)
{
    auto row = prototypeOf<Spec>();
    readItem<Spec>(bytes, scratch, row);
    return row;
}

/// Appends a row of the prototype's defaults, each set directly on a new row.
template<const auto &Spec, typename Row>
Row &emplaceDefaults(std::vector<Row> &rows)
{
    Row &row = rows.emplace_back();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr auto setup = Spec.fields[I].setup;
                if constexpr (setup != nullptr)
                    setup(row, Spec.fields[I]);
            }(),
            ...);
    }(std::make_index_sequence<Spec.fields.size()>());
    return row;
}

/// Appends a row equal to the prototype. A row of plain values is a copy of the prototype: a few wide moves
/// from memory in cache, where making it in place clears the whole row first and then sets each default. Any
/// other row is made in place with each default set directly, which is cheaper than copying a whole row of
/// absent columns (each text's copy would touch its shared data).
template<const auto &Spec, typename Row>
[[gnu::always_inline]] inline Row &emplacePrototype(std::vector<Row> &rows, const Row &prototype)
{
    if constexpr (std::is_trivially_copyable_v<Row>) {
        return rows.emplace_back(prototype);
    } else {
        return emplaceDefaults<Spec>(rows);
    }
}


/// The number of well-formed field-1 records before the first one that would fail the list: the room the
/// rows need, and no more than the payload can fill.
qsizetype countListRecords(QByteArrayView bytes);

/// Fails a payload of more records than PayloadLimits::rows; otherwise the room to reserve up front for rows
/// of `rowSize` bytes: every well-formed record, as long as the rows take at most a few times the payload's own
/// size (rows past that are only made as their records are read).
std::size_t checkedListRoom(QByteArrayView bytes, std::size_t rowSize);
DecodeError tooManyRowsError();

/// Reads a list message. With `skipped`, an item whose only fault is a real without a stored form (NaN, an
/// infinity) is left out and recorded there, and the list goes on; every other failure fails the whole list.
template<const auto &Spec>
auto decodeList(QByteArrayView bytes, SkippedRecords *skipped = nullptr)
{
    using Row = std::remove_cvref_t<decltype(prototypeOf<Spec>())>;
    std::vector<Row> rows;
    if (bytes.isEmpty())
        return rows;
    rows.reserve(checkedListRoom(bytes, sizeof(Row)));
    Scratch scratch;
    Cursor c(bytes);
    scratch.listEnd = c.end();
    const Row &prototype = prototypeOf<Spec>();
    std::size_t index = 0;
    while (!c.atEnd()) {
        const quint64 tag = c.varint();
        const int wireType = static_cast<int>(tag & 7u);
        if (tag == ((1u << 3) | WireType::LengthDelimited)) {
            const QByteArrayView item = c.lengthDelimited();
            if (rows.size() >= PayloadLimits::rows)
                throw tooManyRowsError(); // empty records, which the count does not see, may still make rows
            if (!skipped) {
                readItem<Spec>(item, scratch, emplacePrototype<Spec>(rows, prototype), c.end());
            } else {
                try {
                    readItem<Spec>(item, scratch, emplacePrototype<Spec>(rows, prototype), c.end());
                } catch (const DecodeError &e) {
                    if (e.kind() != DecodeError::Kind::NotFinite)
                        throw;
                    rows.pop_back();
                    scratch.notFinite = 0;
                    for (auto &map : scratch.maps)
                        map.clear(); // the item ended before its maps were written out
                    skipped->push_back({index, e.message()});
                }
            }
            ++index;
        } else {
            c.skip(wireType);
        }
    }
    return rows;
}

} // namespace tolvane::wire::detail
