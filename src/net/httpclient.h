#pragma once

#include "engine/timings.h"
#include "net/reply.h"

#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::net {

struct HttpRequest {
    QByteArray method; ///< "GET", "POST", "PUT", "DELETE"
    QUrl url;
    Headers headers;
    std::optional<QByteArray> body;
    /// The attempt fails with a TransportFailure of kind Timeout when no reply has arrived by then.
    engine::Duration timeout{std::chrono::seconds(300)};

    /// POST, PATCH and PUT may change the server's state each time they arrive, so they are never resent
    /// automatically once they may have reached the server.
    bool isIdempotent() const;
};

/// The HTTP layer under the API senders: one request in, one reply (any status) out. A request that gets no
/// HTTP reply throws TransportFailure. Tests replace it with scripted replies.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<Reply> send(HttpRequest request) = 0;
};

} // namespace tolvane::net
