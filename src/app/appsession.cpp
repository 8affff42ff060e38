#include "app/appsession.h"

#include "app/appservices.h"
#include "app/standinfarmdata.h"
#include "database/farmdatabase.h"
#include "net/httptransport.h"

namespace tolvane::app {

namespace {

/// Hands the access maps the server pushes to the session's access controller.
class AccessMapStore final : public realtime::AccessMapReceiver {
public:
    explicit AccessMapStore(access::AccessController &access) : m_access(&access) {}
    QCoro::Task<> receiveAccessMaps(access::AccessMapsReceived maps) override
    {
        if (m_access && !m_access->isClosed())
            co_await m_access->saveMaps(std::move(maps.roleMap), std::move(maps.version));
    }

private:
    QPointer<access::AccessController> m_access;
};

} // namespace

AppSession::AppSession(AppServices &services, std::unique_ptr<FarmDataSource> farmData, QObject *parent)
    : QObject(parent), m_services(services), m_farmData(std::move(farmData))
{
    if (!m_farmData)
        m_farmData = std::make_unique<StandInFarmData>();
    m_access = std::make_unique<access::AccessController>(services.auth(), services.secureStorage(), services.clock());
    m_accessMaps = std::make_unique<AccessMapStore>(*m_access);
    QPointer<FarmDataSource> farmDataGuard(m_farmData.get());
    const std::function<void(farm::FarmRefresh)> refreshFarmData = [farmDataGuard](farm::FarmRefresh request) {
        if (farmDataGuard)
            farmDataGuard->requestRefresh(request);
    };
    m_farmOperations = std::make_unique<farm::FarmOperationsController>(farm::FarmOperationsServices{
        services.auth(), *m_access, services.secureStorage(), services.transport(), db::FarmDatabase::shared().options(),
        refreshFarmData,
        {}});
    m_financeOperations = std::make_unique<finance::FinanceOperationsController>(finance::FinanceOperationsServices{
        services.auth(), *m_access, services.transport(), db::FarmDatabase::shared().options(),
        refreshFarmData,
        [farmDataGuard]() -> std::optional<qint64> {
            return farmDataGuard ? farmDataGuard->selectedFarmId() : std::nullopt;
        }});
    m_preferences = std::make_unique<settings::PreferencesController>(services.secureStorage());
    m_connectionStatus = std::make_unique<realtime::ConnectionStatusController>(services.connectivity());
}

AppSession::~AppSession()
{
    close();
}

void AppSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_connectionStatus->close();
    m_preferences->close();
    m_financeOperations->close();
    m_farmOperations->close();
    m_access->close();
    m_farmData->blockSignals(true);
}

std::vector<access::DenialSource> AppSession::denialSources() const
{
    return {access::denialSource<farm::OperationAccessDenied>(*m_farmOperations),
            access::denialSource<finance::FinanceAccessDenied>(*m_financeOperations)};
}

net::AuthController &AppSession::auth()
{
    return m_services.auth();
}

settings::SettingsController &AppSession::settings()
{
    return m_services.settings();
}

realtime::FarmDataLink *AppSession::farmDataLink() const
{
    return dynamic_cast<realtime::FarmDataLink *>(m_farmData.get());
}

} // namespace tolvane::app
