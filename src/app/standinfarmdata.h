#pragma once

#include "app/farmdatasource.h"
#include "realtime/farmdatalink.h"

namespace tolvane::app {

/// The farm data of a session until the farm data store is wired in: it has nothing to load, so a start or a
/// refresh passes through loading to loaded (no staff) on the next turn of the event loop, and a refresh is
/// announced as a full refresh like the store does.
class StandInFarmData final : public FarmDataSource, public realtime::FarmDataLink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInFarmData)
public:
    explicit StandInFarmData(QObject *parent = nullptr) : FarmDataSource(parent) {}

    FarmDataPhase phase() const override { return m_phase; }
    QString errorMessage() const override { return {}; }
    std::vector<FinanceStaffRow> staff() const override { return {}; }
    void initialize() override;
    void retry() override { load(QStringLiteral("retry")); }

    void initializeFarmData() override { initialize(); }
    void refreshFarmData() override { load(QStringLiteral("full_refresh")); }
    QMetaObject::Connection onFullRefresh(QObject *receiver,
                                          std::function<void(const QString &source)> callback) override;

Q_SIGNALS:
    void fullRefreshed(const QString &source);

private:
    void load(const QString &source);
    void setPhase(FarmDataPhase phase);

    FarmDataPhase m_phase = FarmDataPhase::Initial;
};

} // namespace tolvane::app
