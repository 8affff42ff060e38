#pragma once

#include "devserver/accountsservice.h"
#include "devserver/devserver.h"

#include <QtCore/QString>

#include <chrono>
#include <optional>

// Tokens the local farm server accepts, for tests that need a signed-in session without going through the
// sign-in requests: the server signs them and keeps their refresh records, as after a real sign-in.
namespace tolvane::test {

/// The server's user whose tokens carry `publicId` as their "_id"; made on first use.
devserver::accounts::User serverUser(devserver::DevServer &server, const QString &publicId);

/// A new session of `publicId` (on `deviceId`) and the first pair of tokens the server issued for it. With
/// `issuedAgo` the pair was issued that long ago: far enough back, its refresh token has expired.
devserver::accounts::AccountsService::TokenPair serverTokens(devserver::DevServer &server, const QString &publicId,
                                                             std::optional<qint64> farmId = std::nullopt,
                                                             std::chrono::seconds issuedAgo = std::chrono::seconds(0),
                                                             const QString &deviceId = QStringLiteral("device-1"));

} // namespace tolvane::test
