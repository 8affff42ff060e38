#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tolvane::net {

/// What an error of the realtime session means for it.
enum class ConnectionErrorKind {
    AuthenticationFailure, ///< the server refused the session: sign out
    Disconnect,            ///< the session was lost: reconnect under the usual conditions
};

/// The texts that name a refused session, matched case-insensitively as substrings, in this order.
const QStringList &authenticationFailureTexts();

/// Classifies an error text from the socket, a server notice or a failed session announcement.
ConnectionErrorKind classifyConnectionError(const QString &text);

} // namespace tolvane::net
