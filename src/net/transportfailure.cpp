/*
 * Gives a failed request the form of an exception and sorts Qt's error codes into coarser kinds.
 */
#include "net/transportfailure.h"

namespace tolvane::net {

// m_what is encoded from m_detail because the parameter has already been moved from; this relies
// on m_detail being declared before m_what.
TransportFailure::TransportFailure(Kind kind, bool requestSent, bool idempotent, QString detail,
                                   QNetworkReply::NetworkError error)
    : m_kind(kind), m_requestSent(requestSent), m_idempotent(idempotent), m_detail(std::move(detail)), m_error(error), m_what(m_detail.toUtf8())
{
}

// Deadline is never returned, so code enforcing its own limit must pass that kind to the
// constructor itself.
TransportFailure::Kind TransportFailure::classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return Kind::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::Tls;
    case QNetworkReply::ContentReSendError: // dropped, and the body could not (must not) be sent again
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::Connection;
    // For example, ProtocolFailure ends up here.
    default:
        return Kind::Other;
    }
}

} // namespace tolvane::net
