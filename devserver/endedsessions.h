#pragma once

namespace tolvane::devserver {

class DevServer;

/// Closes every open session socket whose server session was ended since it was accepted (a password reset, a
/// replayed refresh token): it is told "connection_established" with code 401 and closed. Returns how many.
/// The session endpoint already leaves such sockets out of its sessions and refuses their syncs.
int closeEndedSessions(DevServer &server);

} // namespace tolvane::devserver
