#pragma once

#include "engine/asyncmutex.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tolvane::db { class FarmDatabase; }
namespace tolvane::settings { class SecureStorage; }
namespace tolvane::app {

/// Whose farms the local database holds. One file serves every user of the device, and a sign-out leaves the
/// copy in place, so the next user of the device must not find the previous user's farms in it: when a user
/// other than the one the database was last claimed for signs in, the rows of every farm go before the session
/// reads the database, also of the farms both belong to (the server sends each member only what their role and
/// scope may see, so the previous user's copy may hold more); the sync brings the user's own farms afresh. A
/// database of nobody known keeps the farms the user belongs to. The same user signing in again keeps the copy.
class LocalDataOwner {
public:
    /// The key-store entry naming the user the database was last claimed for. It has no user prefix: it
    /// outlives sign-out and a user's clear-cache.
    static constexpr char16_t OwnerKey[] = u"local_data_user_id";

    LocalDataOwner(settings::SecureStorage &secure, db::FarmDatabase &database);

    /// Makes the database `userId`'s, who belongs to `farmIds`. A database of nobody known (a first start, a
    /// key store that forgot) loses the farms other than `farmIds`. Claims run one at a time. False when the rows could
    /// not be removed: the database is then not recorded as the user's, and the next claim tries again.
    QCoro::Task<bool> claim(QString userId, std::vector<qint64> farmIds);

private:
    settings::SecureStorage &m_secure;
    db::FarmDatabase &m_database;
    engine::AsyncMutex m_mutex;
    /// The user claimed for in this run, so a claim of the same user again needs no key-store read.
    std::optional<QString> m_claimed;
    /// Expires with the owner (it goes with the window): a claim resumed after that returns at once.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace tolvane::app
