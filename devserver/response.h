#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtHttpServer/QHttpServerResponder>

#include <nlohmann/json.hpp>

namespace google::protobuf {
class MessageLite;
}

namespace tolvane::devserver {

using Status = QHttpServerResponder::StatusCode;

/// What a route handler answers: a status, a typed body and extra headers.
class Response
{
public:
    /// A JSON body ("application/json; charset=UTF-8"). Text that is not valid UTF-8 is replaced, not thrown on.
    static Response json(const nlohmann::json &body, Status status = Status::Ok);
    static Response bytes(QByteArray body, QByteArray contentType = "application/octet-stream",
                          Status status = Status::Ok);
    /// A message in protobuf wire format ("application/x-protobuf").
    static Response protobuf(const google::protobuf::MessageLite &message, Status status = Status::Ok);
    /// The server's failure shape: {"success": false, "message": message}.
    static Response failure(Status status, const QString &message);

    Response &setHeader(QByteArray name, QByteArray value);

    Status status() const { return m_status; }
    QByteArray contentType() const { return m_contentType; }
    QByteArray body() const { return m_body; }
    QList<QPair<QByteArray, QByteArray>> headers() const { return m_headers; }

private:
    Response(Status status, QByteArray contentType, QByteArray body);

    Status m_status;
    QByteArray m_contentType;
    QByteArray m_body;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

} // namespace tolvane::devserver
