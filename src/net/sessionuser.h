#pragma once

namespace tolvane::net {

/// A preference: the user of the last stored session. A restore signs nobody in whose tokens name another user,
/// such as tokens that a clear in a locked keyring left behind before someone else signed in.
inline constexpr char16_t SessionUserKey[] = u"session_user";

} // namespace tolvane::net
