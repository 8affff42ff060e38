/*
 * Turns a payload in whichever form it arrived into plain message bytes. Raw bytes are returned at
 * once; a CBOR value is first unwrapped from its maps and then converted by its type. Forms that
 * cannot be read come out as nullopt, which decodeBinaryPayload flattens to zero bytes.
 */
#include "wire/payload.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>

using namespace Qt::StringLiterals;

namespace tolvane::wire {

namespace {

std::optional<QByteArray> listBytes(const QCborArray &list)
{
    // Left uninitialized because a full pass writes each byte, and an early return drops the
    // buffer.
    QByteArray out(list.size(), Qt::Uninitialized);
    char *p = out.data();
    for (const QCborValue &element : list) {
        if (!element.isInteger())
            return std::nullopt;
        // Only the low eight bits count: 300 is the byte 0x2C.
        *p++ = static_cast<char>(static_cast<quint64>(element.toInteger()) & 0xFFu);
    }
    return out;
}

std::optional<QByteArray> base64Bytes(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    // A character outside Latin-1 becomes '?', which no alphabet accepts.
    const QByteArray ascii = text.toLatin1();
    // The alphabets differ only in two characters, + and / against - and _. Each attempt covers
    // the whole text, so one mixing + with _ fails both.
    for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        auto decoded = QByteArray::fromBase64Encoding(ascii, options | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return std::move(decoded.decoded);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readPayloadBytes(const Payload &payload)
{
    if (const QByteArray *bytes = payload.bytes())
        return *bytes;
    const QCborValue *value = payload.value();
    if (!value)
        return QByteArray();
    // A map leads to the value under "data", else under "buffer"; a loop, so nesting costs no stack.
    QCborValue current = *value;
    while (current.isMap()) {
        const QCborMap map = current.toMap();
        if (map.contains(u"data"_s))
            current = map.value(u"data"_s);
        else if (map.contains(u"buffer"_s))
            current = map.value(u"buffer"_s);
        else
            return std::nullopt;
    }
    switch (current.type()) {
    // A null nested in a map, such as {"data": null}, also counts as no bytes.
    case QCborValue::Null:
        return QByteArray();
    case QCborValue::ByteArray:
        return current.toByteArray();
    case QCborValue::Array:
        return listBytes(current.toArray());
    case QCborValue::String:
        return base64Bytes(current.toString());
    default:
        return std::nullopt;
    }
}

QByteArray decodeBinaryPayload(const Payload &payload)
{
    return readPayloadBytes(payload).value_or(QByteArray());
}

} // namespace tolvane::wire
