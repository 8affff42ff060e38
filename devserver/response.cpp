/*
 * Builds the answers that route handlers and the router return; the factories fix status, content
 * type and body together through the private constructor, and setHeader adds to the result.
 */
#include "devserver/response.h"

#include <google/protobuf/message_lite.h>

namespace tolvane::devserver {

Response::Response(Status status, QByteArray contentType, QByteArray body)
    : m_status(status), m_contentType(std::move(contentType)), m_body(std::move(body))
{
}

Response Response::json(const nlohmann::json &body, Status status)
{
    // Compact output with non-ASCII text left as UTF-8; the replace handler puts U+FFFD where dump
    // would otherwise throw on invalid bytes.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return {status, "application/json; charset=UTF-8", QByteArray::fromStdString(text)};
}

Response Response::bytes(QByteArray body, QByteArray contentType, Status status)
{
    return {status, std::move(contentType), std::move(body)};
}

Response Response::protobuf(const google::protobuf::MessageLite &message, Status status)
{
    return {status, "application/x-protobuf", QByteArray::fromStdString(message.SerializeAsString())};
}

Response Response::failure(Status status, const QString &message)
{
    return json({{"success", false}, {"message", message.toStdString()}}, status);
}

Response &Response::setHeader(QByteArray name, QByteArray value)
{
    // A name already present in any case keeps its place and spelling and only changes value, so
    // no header is listed twice.
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = std::move(value);
            return *this;
        }
    }
    m_headers.append({std::move(name), std::move(value)});
    return *this;
}

} // namespace tolvane::devserver
