/*
 * Sorts error texts of the realtime session by searching them for known phrases; whatever matches
 * none counts as a lost connection.
 */
#include "net/connectionerror.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

const QStringList &authenticationFailureTexts()
{
    static const QStringList texts{
        u"authentication failed"_s, u"unauthorized"_s,     u"access denied"_s,
        u"invalid token"_s,         u"device has been logged out"_s, u"session has expired"_s,
        u"refresh token"_s,         u"device not authorized"_s,     u"another device"_s,
        u"new device login"_s,      u"app version"_s,       u"version no longer supported"_s,
        u"version expired"_s,       u"update required"_s,   u"version deactivated"_s,
    };
    return texts;
}

ConnectionErrorKind classifyConnectionError(const QString &text)
{
    const QString lower = text.toLower();
    for (const QString &needle : authenticationFailureTexts()) {
        // Only the incoming text is lowered, so each phrase in the list must be lower case or it
        // can't match.
        if (lower.contains(needle))
            return ConnectionErrorKind::AuthenticationFailure;
    }
    // Empty text ends here too.
    return ConnectionErrorKind::Disconnect;
}

} // namespace tolvane::net
