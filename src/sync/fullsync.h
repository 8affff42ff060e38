#pragma once

#include "database/farmdatabase.h"
#include "sync/entitysyncengine.h"
#include "sync/farmselection.h"
#include "sync/synclink.h"
#include "sync/synctimings.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::sync {

/// The table request that asks for every row of every server table.
TableRequest everyTableRequest();

/// Deletes a farm's local rows in one transaction, the farm row last, keeping its data reports, produce sales
/// and widget insights; then notifyChanged. Throws "farm deletion failed: ..." for the log (nothing deleted then).
void deleteLostFarmData(db::FarmDatabase &db, qint64 farmId);

/// Brings the local database in line with the server when a session is announced, and answers change
/// notifications: stores the announced farms, deletes the local data of the user's own farms the server no
/// longer lists, lets the user pick a farm when asked to, and requests the tables whose marks are newer on the
/// server (or reloads the farm data when none are). One run at a time; a run that outlives its watchdog no
/// longer holds off the next, and stops at its next step.
class FullSync final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FullSync)
public:
    /// The signed-in user's id while signed in (the owner whose farms may be removed); none otherwise.
    using SignedInUser = std::function<std::optional<QString>()>;
    /// The server's own list of the user's farms as the sign-in carries it (an empty list: the server says the
    /// user has none); none when it is not known.
    using ServerFarms = std::function<std::optional<std::vector<qint64>>()>;

    FullSync(SyncLink &link, EntitySyncEngine &engine, db::FarmDatabase &database, SignedInUser user,
             FarmSelectionView *selection, SyncTimings timings = {}, ServerFarms serverFarms = {},
             QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_active; }
    bool isBusy() const { return m_busy; }

    /// The run of an announced session: the user's farm ids ("allFarmIds"), the announcement, whether a farm
    /// must be chosen, and the selected farm. Farms are removed only when the announcement's "allFarmIds" is a
    /// list; an empty one removes nothing unless the server's own list of the user's farms (ServerFarms) is
    /// known, and then the farms that list names are kept.
    QCoro::Task<> run(std::vector<qint64> farmIds, nlohmann::json message, bool needsFarmSelection,
                      std::optional<qint64> selectedFarmId);
    /// Compares the farm's marks with `member` (an "entitySync" member) and requests the stale tables, or
    /// reloads the farm data when none are.
    QCoro::Task<> syncFarm(qint64 farmId, nlohmann::json message);
    /// A "data_change_notification": the stale tables of the selected farm are requested at once.
    QCoro::Task<> onChangeNotification(nlohmann::json member, std::optional<qint64> farmId);

    /// Table key -> the local mark to send, or none for all rows; empty when nothing is stale.
    TableRequest staleTables(qint64 farmId, const nlohmann::json &member);

private:
    QCoro::Task<> saveFarms(const nlohmann::json &message);
    QCoro::Task<bool> removeLostFarms(const std::vector<qint64> &farmIds);
    QCoro::Task<> openFarmSwitcher();
    bool isCurrent(quint64 run) const { return m_active && run == m_run; }
    void refreshFarmData();

    SyncLink &m_link;
    EntitySyncEngine &m_engine;
    db::FarmDatabase &m_database;
    SignedInUser m_user;
    ServerFarms m_serverFarms;
    FarmSelectionView *m_selection;
    SyncTimings m_timings;
    bool m_active = false;
    bool m_busy = false;
    quint64 m_run = 0;
    QTimer m_watchdog;
};

} // namespace tolvane::sync
