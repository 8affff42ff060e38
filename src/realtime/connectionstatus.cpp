/*
 * Maps each connection status to a fixed text.
 */
#include "realtime/connectionstatus.h"

using namespace Qt::StringLiterals;

namespace tolvane::realtime {

QString toString(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::initial:
        return u"ConnectionStatus.initial"_s;
    case ConnectionStatus::connecting:
        return u"ConnectionStatus.connecting"_s;
    case ConnectionStatus::connected:
        return u"ConnectionStatus.connected"_s;
    case ConnectionStatus::reconnecting:
        return u"ConnectionStatus.reconnecting"_s;
    }
    // Reached only by a value outside the enumerators, which gives a null string; without a
    // default label, compilers can warn about an unhandled enumerator.
    return {};
}

} // namespace tolvane::realtime
