#pragma once

#include "database/farmdatabase.h"
#include "engine/clock.h"
#include "engine/completion.h"
#include "engine/stateholder.h"
#include "farm/farmdataevents.h"
#include "farm/farmdatastates.h"
#include "farm/farmloaders.h"
#include "net/authstates.h"
#include "realtime/farmdatalink.h"

#include <memory>
#include <optional>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::farm {

/// The selected farm's data for every screen of the signed-in session, read from the local database.
///
/// Handlers overlap: each event's handler starts as the event arrives. Initialise and load publish the farm
/// list and the farm row at once and then merge structure and livestock as their background loads finish.
/// Every load is stamped with a generation when it starts; a result older than the data already shown, or one
/// built for a selection that a later initialise or load replaced, is dropped. Full refreshes run one at a
/// time: refreshes that arrive meanwhile are coalesced into one more refresh, after which each of their
/// sources is posted on `changes`.
///
/// Its only write is the key-store entry "farmTimezone".
class FarmDataStore final : public engine::StateHolder<FarmDataState>, public realtime::FarmDataLink {
    Q_OBJECT
public:
    /// `auth` is read, not followed. `database` is the UI thread's database object; the background loads open
    /// their own objects on the same file.
    FarmDataStore(const engine::StateHolder<net::AuthState> &auth, settings::SecureStorage &secure,
                  db::FarmDatabase &database, const engine::Clock &clock = engine::systemClock(),
                  FarmDataLoaders loaders = {}, QObject *parent = nullptr);
    ~FarmDataStore() override;

    /// The staffs row of the selected farm with this staff id; none when not loaded, without a selected farm
    /// or when the read fails.
    std::optional<db::Staff> findStaffRow(qint64 staffId);

    /// The full animals row of the selected farm with this id (a lookup by key); none without a selected
    /// farm, when there is no such animal or when the read fails.
    std::optional<db::Animal> findAnimalRow(qint64 animalId);

    /// Closes the change stream, then the store.
    void close() override;

    void initializeFarmData() override;
    void refreshFarmData() override;
    QMetaObject::Connection onFullRefresh(QObject *receiver,
                                          std::function<void(const QString &source)> callback) override;

Q_SIGNALS:
    /// The change stream: the source tag of each successful full refresh, delivered from the event loop
    /// after the new state.
    void changes(const QString &source);

private:
    struct Selection;
    struct RefreshRound {
        QStringList sources;
        std::shared_ptr<engine::Completion> done = std::make_shared<engine::Completion>();
    };

    QCoro::Task<> onInitialize(const FarmDataInitializeEvent &, Emitter &emit);
    QCoro::Task<> onLoad(const FarmDataLoadEvent &, Emitter &emit);
    QCoro::Task<> onRefresh(const RefreshData &event, Emitter &emit);
    QCoro::Task<> onRefreshSelective(const RefreshDataSelective &event, Emitter &emit);

    QCoro::Task<> loadSelection(Emitter emit, bool storeTimezone, QString failureKey);
    Selection readSelection();
    /// The farms `userId` owns, as the switch-farm cards show them; none (and a warning) when the read fails.
    std::optional<std::vector<FarmSummary>> readOwnedFarms(const QString &userId);
    static QCoro::Task<> storeTimezone(settings::SecureStorage &secure, QString timezone);
    QCoro::Task<> mergeStructure(Emitter emit, qint64 baseGeneration);
    QCoro::Task<> mergeLivestock(Emitter emit, qint64 baseGeneration);
    QCoro::Task<> runFullRefresh(QStringList sources, Emitter emit);
    void postSources(const QStringList &sources);
    void finishPendingRefreshes();
    /// The error state of the failure worded by `failureKey` with `error`'s words as its "{error}".
    FarmDataErrorState errorState(const QString &failureKey, const std::exception &error) const;

    const engine::StateHolder<net::AuthState> &m_auth;
    settings::SecureStorage &m_secure;
    db::FarmDatabase &m_database;
    const engine::Clock &m_clock;
    FarmDataLoaders m_loaders;
    bool m_changesClosed = false;

    // Generations (D19): every load takes the next number when it starts.
    qint64 m_generation = 0;
    qint64 m_baseGeneration = 0;      ///< of the initialise or load whose selection is shown
    qint64 m_structureGeneration = 0; ///< of the structure shown
    qint64 m_livestockGeneration = 0; ///< of the animals, flocks and staff shown

    bool m_refreshing = false;
    std::shared_ptr<RefreshRound> m_nextRound;
};

} // namespace tolvane::farm
