#pragma once

#include "net/authcontroller.h"
#include "realtime/connectionstatuscontroller.h"

#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tolvane::realtime { class AccessMapReceiver; }
namespace tolvane::realtime {

class FarmDataLink;
class SessionPrompt;

/// What the signed-in application lends to its realtime session: its state holders and its screens. `owner`
/// is the application object that owns the borrowed pieces; once it is gone, none of them is used again.
struct SessionContext {
    QPointer<QObject> owner;
    QPointer<net::AuthController> auth;
    QPointer<ConnectionStatusController> status;
    FarmDataLink *farmData = nullptr;
    realtime::AccessMapReceiver *accessMaps = nullptr;
    SessionPrompt *prompt = nullptr;
    /// Renews the stored tokens, whose claims (the farm role, the user's farms) the application is built from;
    /// the session asks for it when the server says the user's access changed. Throws when it fails.
    std::function<QCoro::Task<>()> renewTokens;

    bool isAlive() const { return !owner.isNull(); }
    /// The screens are still shown.
    bool isMounted() const;
    FarmDataLink *farmDataLink() const { return isAlive() ? farmData : nullptr; }
    realtime::AccessMapReceiver *accessMapReceiver() const { return isAlive() ? accessMaps : nullptr; }
    SessionPrompt *sessionPrompt() const { return isAlive() ? prompt : nullptr; }
};

} // namespace tolvane::realtime
