#pragma once

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tolvane::wire {

/// A failure of a wire decoder. The decoders neither log nor retry: they raise this to the caller.
class DecodeError : public std::runtime_error {
public:
    enum class Kind : std::uint8_t {
        EmptyInput,        ///< an item decoder got zero bytes ("Empty binary data for ...")
        OutOfRange,        ///< a value or record runs past the end of its message, or has a negative length
        NotFinite,         ///< an amount without a JSON form (NaN, infinity)
        UnknownType,       ///< the dispatcher does not know the entity type name
        UnreadablePayload, ///< the payload is in no form that holds message bytes
        TooLarge,          ///< a payload holds more rows or ids than PayloadLimits allow
    };

    DecodeError(Kind kind, const QString &message) : std::runtime_error(message.toStdString()), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

/// A record that a lenient list decoder left out: its position among the list's records and why.
struct SkippedRecord {
    std::size_t index = 0;
    QString reason;
};
using SkippedRecords = std::vector<SkippedRecord>;

/// What one payload may hold, far above any real farm: past these a payload fails to decode instead of taking
/// the memory and time it asks for (a record of three bytes becomes a row of several hundred).
struct PayloadLimits {
    static constexpr std::size_t rows = 500'000;
    /// Elements of id lists and text lists, over all rows.
    static constexpr std::size_t ids = 1'000'000;
};

} // namespace tolvane::wire
