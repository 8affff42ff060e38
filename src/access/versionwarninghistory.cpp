/*
 * Remembers in secure storage when each warning level was last shown and answers whether it may
 * appear again. Both operations read the whole stored JSON object afresh, so no copy is cached
 * between calls. They treat damage differently: the check answers yes, so a warning is not lost,
 * while the recording gives up before writing.
 */
#include "access/versionwarninghistory.h"

#include "net/localtimestamp.h"
#include "net/failurekind.h"
#include "access/logging.h"
#include "settings/securestorage.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::access {

VersionWarningHistory::VersionWarningHistory(settings::SecureStorage &storage, const engine::Clock &clock)
    : m_storage(storage), m_clock(clock)
{
}

QCoro::Task<bool> VersionWarningHistory::shouldShow(VersionWarningLevel level)
{
    try {
        const std::optional<QString> stored = co_await m_storage.read(QString::fromUtf16(StorageKey));
        if (!stored)
            co_return true;
        const nlohmann::json history = nlohmann::json::parse(stored->toStdString());
        // On JSON that is not an object, find returns end(), so an array or a number counts as
        // never shown.
        const auto it = history.find(versionWarningLevelName(level).toStdString());
        if (it == history.end())
            co_return true;
        if (!it->is_string())
            co_return true;
        const std::optional<QDateTime> shown = net::parseIsoTimestamp(QString::fromStdString(it->get<std::string>()));
        if (!shown)
            co_return true;
        // Measured from the stored time to now, so a stored time later than the clock gives a
        // negative span and the level is not due.
        co_return versionWarningDue(level, shown->msecsTo(m_clock.now()));
    } catch (const std::exception &e) {
        qCDebug(lcAccess) << "version warning history unreadable:" << net::failureKind(e);
        co_return true;
    }
}

QCoro::Task<> VersionWarningHistory::recordShown(VersionWarningLevel level)
{
    try {
        const std::optional<QString> stored = co_await m_storage.read(QString::fromUtf16(StorageKey));
        // The other levels' entries are read in and written back with this one. The read and the
        // write are separate suspension points, so overlapping calls could drop an entry;
        // VersionWarnings makes its calls under a lock.
        nlohmann::json history = stored ? nlohmann::json::parse(stored->toStdString()) : nlohmann::json::object();
        // Without this test a stored JSON null would quietly become an object at the assignment
        // below.
        if (!history.is_object())
            throw std::runtime_error("version warning history is not an object");
        history[versionWarningLevelName(level).toStdString()] = net::localIsoTimestamp(m_clock.now()).toStdString();
        co_await m_storage.write(QString::fromUtf16(StorageKey), QString::fromStdString(history.dump()));
    } catch (const std::exception &e) {
        qCDebug(lcAccess) << "version warning not recorded:" << net::failureKind(e);
    }
}

} // namespace tolvane::access
