#pragma once

#include "app/farmdatasource.h"
#include "farm/farmdatastore.h"
#include "realtime/farmdatalink.h"

#include <memory>

namespace tolvane::app {

class AppServices;

/// The session's farm data store, as the shell reads it (its phase, error and staff) and as the realtime
/// session drives it (initialise, refresh, full-refresh notices).
class FarmDataStoreSource final : public FarmDataSource, public realtime::FarmDataLink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmDataStoreSource)
public:
    explicit FarmDataStoreSource(AppServices &services, QObject *parent = nullptr);
    ~FarmDataStoreSource() override;

    farm::FarmDataStore &store() { return *m_store; }

    FarmDataPhase phase() const override;
    QString errorMessage() const override;
    std::vector<FinanceStaffRow> staff() const override;
    void initialize() override;
    void retry() override;
    std::optional<qint64> selectedFarmId() const override;
    void requestRefresh(const farm::FarmRefresh &request) override;

    void initializeFarmData() override { m_store->initializeFarmData(); }
    void refreshFarmData() override { m_store->refreshFarmData(); }
    QMetaObject::Connection onFullRefresh(QObject *receiver,
                                          std::function<void(const QString &source)> callback) override
    {
        return m_store->onFullRefresh(receiver, std::move(callback));
    }

private:
    /// Makes the local database the signed-in user's (see LocalDataOwner), then loads the farm data.
    QCoro::Task<> claimThenLoad();

    AppServices &m_services;
    std::unique_ptr<farm::FarmDataStore> m_store;
    bool m_claiming = false;
};

} // namespace tolvane::app
