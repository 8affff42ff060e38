#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <stdexcept>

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
    };

    DecodeError(Kind kind, const QString &message) : std::runtime_error(message.toStdString()), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace tolvane::wire
