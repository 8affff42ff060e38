#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QCborValue>

#include <concepts>
#include <optional>
#include <variant>

namespace tolvane::wire {

/// An entity payload as it arrives inside a decoded JSON reply or websocket message: raw bytes, a list of
/// byte values, a map whose "data" or "buffer" entry holds one of these, or base64 text.
///
/// Raw bytes are held as they are (shared, not copied), which is the fast road for callers that already have
/// the message bytes. Every other form is a QCborValue, which keeps integers and reals apart as JSON does
/// (a JSON value of another library converts through its CBOR form: `QCborValue::fromCbor(toCbor(json))`).
class Payload {
public:
    /// Null: no bytes.
    Payload() = default;
    Payload(const QByteArray &bytes) : m_value(bytes) {}
    Payload(QByteArray &&bytes) : m_value(std::move(bytes)) {}
    Payload(const QCborValue &value) : m_value(value) {}
    /// Any other value a QCborValue is made from: QCborArray, QCborMap, QString, numbers, ...
    template<typename T>
        requires(std::constructible_from<QCborValue, T> && !std::same_as<std::remove_cvref_t<T>, QByteArray> &&
                 !std::same_as<std::remove_cvref_t<T>, QCborValue> && !std::same_as<std::remove_cvref_t<T>, Payload>)
    Payload(T &&value) : m_value(QCborValue(std::forward<T>(value)))
    {
    }

    const QByteArray *bytes() const { return std::get_if<QByteArray>(&m_value); }
    const QCborValue *value() const { return std::get_if<QCborValue>(&m_value); }

private:
    std::variant<std::monostate, QByteArray, QCborValue> m_value;
};

/// The message bytes of a payload. Never fails: a form it cannot read yields zero bytes.
QByteArray decodeBinaryPayload(const Payload &payload);

/// Like decodeBinaryPayload, but tells an unreadable form (nullopt) from one that holds no bytes (null, an
/// empty list, an empty text). Unreadable: a list with an element that is not an integer, text that is not
/// base64, a map without "data" or "buffer", any other kind of value.
std::optional<QByteArray> readPayloadBytes(const Payload &payload);

} // namespace tolvane::wire
