#include "app/localdataowner.h"

#include "database/deletion.h"
#include "database/farmdatabase.h"
#include "settings/securestorage.h"

#include <QtCore/QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

Q_LOGGING_CATEGORY(lcLocalData, "tolvane.app.localdata")

} // namespace

LocalDataOwner::LocalDataOwner(settings::SecureStorage &secure, db::FarmDatabase &database)
    : m_secure(secure), m_database(database)
{
}

QCoro::Task<bool> LocalDataOwner::claim(QString userId, std::vector<qint64> farmIds)
{
    const std::weak_ptr<const int> alive = m_lifetime;
    const engine::AsyncMutex::Guard guard = co_await m_mutex.lock();
    if (m_claimed == userId)
        co_return true;
    const QString key = QString::fromUtf16(OwnerKey);
    std::optional<QString> owner;
    try {
        owner = co_await m_secure.read(key);
    } catch (const std::exception &e) {
        qCWarning(lcLocalData) << "reading the local data's owner failed; treating it as another user's:" << e.what();
    }
    if (alive.expired())
        co_return false;
    if (owner != userId) {
        try {
            // After another known user a farm both belong to goes too: its copy holds what that user's role and
            // scope let the server send them, which may be more than this user may see. The sync brings this
            // user's own afresh.
            db::deleteFarmsOtherThan(m_database, owner ? std::vector<qint64>{} : farmIds);
        } catch (const std::exception &e) {
            qCWarning(lcLocalData) << "removing another user's farms from the local database failed:" << e.what();
            co_return false;
        }
        qCInfo(lcLocalData) << "the local database holds no farm of another user for the signed-in user of"
                            << farmIds.size() << "farms";
        try {
            co_await m_secure.write(key, userId);
        } catch (const std::exception &e) {
            // The rows are gone already; the next claim removes nothing more of this user's.
            qCWarning(lcLocalData) << "recording the local data's owner failed:" << e.what();
        }
        if (alive.expired())
            co_return false;
    }
    m_claimed = userId;
    co_return true;
}

} // namespace tolvane::app
