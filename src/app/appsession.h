#pragma once

#include "activities/activityoperationscontroller.h"
#include "app/farmdatasource.h"
#include "dashboard/data/dashboarddatastore.h"
#include "settings/preferencescontroller.h"
#include "access/accesscontroller.h"
#include "access/accessdenial.h"
#include "farm/farmoperationscontroller.h"
#include "finance/financeoperationscontroller.h"
#include "realtime/accessmapreceiver.h"
#include "realtime/connectionstatuscontroller.h"
#include "reports/datareportoperationscontroller.h"
#include "reports/networkfailureanswers.h"
#include "sync/offlinereportqueue.h"

#include <QtCore/QObject>

#include <memory>
#include <vector>

namespace tolvane::realtime { class FarmDataLink; }
namespace tolvane::settings { class SettingsController; }
namespace tolvane::app {

class AppServices;

/// The state holders of one signed-in application, created at once in their fixed order, each from the ones
/// before it, and closed (last first) when the application goes, so nothing of one session reaches the next.
/// The root's auth and settings controllers are shared, not owned. Holders of later features join here, in
/// their place in the order:
///   farm data, access, [farm, activity, data-report and finance operations], preferences, connection status,
///   [offline report queue, assistant, dashboard data].
class AppSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSession)
public:
    /// `farmData` is the session's farm data (the farm data store); a stand-in with nothing to load when null.
    explicit AppSession(AppServices &services, std::unique_ptr<FarmDataSource> farmData = nullptr,
                        QObject *parent = nullptr);
    ~AppSession() override;

    AppServices &services() { return m_services; }
    net::AuthController &auth();
    settings::SettingsController &settings();
    FarmDataSource &farmData() { return *m_farmData; }
    /// What the realtime session asks of the farm data; null when the source does not offer it.
    realtime::FarmDataLink *farmDataLink() const;
    access::AccessController &access() { return *m_access; }
    farm::FarmOperationsController &farmOperations() { return *m_farmOperations; }
    activities::ActivityOperationsController &activityOperations() { return *m_activityOperations; }
    reports::DataReportOperationsController &dataReports() { return *m_dataReports; }
    finance::FinanceOperationsController &financeOperations() { return *m_financeOperations; }
    realtime::AccessMapReceiver &accessMaps() { return *m_accessMaps; }
    settings::PreferencesController &preferences() { return *m_preferences; }
    realtime::ConnectionStatusController &connectionStatus() { return *m_connectionStatus; }
    /// The reports kept while the network failed, replayed through the data-report controller.
    sync::OfflineReportQueue &offlineReports() { return *m_offlineReports; }
    /// The answers of the network-failure prompt, for the screens waiting on a report they sent.
    reports::NetworkFailureAnswers &networkFailureAnswers() { return *m_networkFailureAnswers; }
    /// Every dashboard figure of this session; null when the session's farm data is a stand-in.
    dashboard::DashboardDataStore *dashboardData() { return m_dashboardData.get(); }
    /// The operation controllers the global access-denied listeners watch, in their order (farm, data-report,
    /// activity, finance).
    std::vector<access::DenialSource> denialSources() const;

    /// Closes every owned holder, last first. Runs once; the destructor calls it.
    void close();
    bool isClosed() const { return m_closed; }

private:
    AppServices &m_services;
    std::unique_ptr<FarmDataSource> m_farmData;
    std::unique_ptr<access::AccessController> m_access;
    std::unique_ptr<realtime::AccessMapReceiver> m_accessMaps;
    std::unique_ptr<farm::FarmOperationsController> m_farmOperations;
    std::unique_ptr<activities::ActivityOperationsController> m_activityOperations;
    std::unique_ptr<reports::DataReportOperationsController> m_dataReports;
    std::unique_ptr<finance::FinanceOperationsController> m_financeOperations;
    std::unique_ptr<settings::PreferencesController> m_preferences;
    std::unique_ptr<realtime::ConnectionStatusController> m_connectionStatus;
    std::unique_ptr<sync::OfflineFarmDataWatch> m_farmDataWatch;
    std::unique_ptr<sync::OfflineReportQueue> m_offlineReports;
    std::unique_ptr<reports::NetworkFailureAnswers> m_networkFailureAnswers;
    std::unique_ptr<dashboard::DashboardDataStore> m_dashboardData;
    bool m_closed = false;
};

} // namespace tolvane::app
