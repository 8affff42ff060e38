/*
 * Builds the controllers of one signed-in application from the process-wide services, and takes
 * them down in a fixed order. The constructor passes each holder references to the ones made
 * before it, while callbacks reach the farm data and the assistant's event bus through QPointer
 * guards, so a late call finds null instead of a deleted object. Farm data changes pass through
 * FarmDataWatch, which reduces them to the phases the offline queue knows. close() must run while
 * every holder still exists, so the destructor calls it before any member is destroyed. The
 * services are held by reference and must outlive the session.
 */
#include "app/appsession.h"

#include "app/appservices.h"
#include "app/farmdatastoresource.h"
#include "app/sessionassistant.h"
#include "assistant/assistantcontroller.h"
#include "assistant/assistanteventbus.h"
#include "app/standinfarmdata.h"
#include "database/farmdatabase.h"
#include "net/httptransport.h"
#include "settings/settingscontroller.h"

namespace tolvane::app {

namespace {

/// Hands the access maps the server pushes to the session's access controller.
class AccessMapStore final : public realtime::AccessMapReceiver {
public:
    explicit AccessMapStore(access::AccessController &access) : m_access(&access) {}
    QCoro::Task<> receiveAccessMaps(access::AccessMapsReceived maps) override
    {
        // Handed over, not waited for: the controller makes the map the state as it takes it up and then
        // writes it to the key store, a dozen round trips the session's first sync need not wait behind.
        if (m_access && !m_access->isClosed()) {
            // A QCoro task starts running when it is called and goes on after its Task object is
            // dropped, so letting `saving` go out of scope does not cancel the write.
            QCoro::Task<> saving = m_access->saveMaps(std::move(maps.roleMap), std::move(maps.version));
            Q_UNUSED(saving);
        }
        co_return;
    }

private:
    QPointer<access::AccessController> m_access;
};

/// The farm data source as the offline queue watches it.
class FarmDataWatch final : public sync::OfflineFarmDataWatch {
public:
    // Turns the source's broad changed() signal, which also fires for data changes, into
    // phaseChanged() only when the mapped phase differs from the last one. Loading to Loaded is
    // announced; a reload that stays Loaded is not.
    explicit FarmDataWatch(FarmDataSource &source) : m_source(&source)
    {
        QObject::connect(&source, &FarmDataSource::changed, this, [this] {
            const sync::FarmDataPhase now = phase();
            if (now != m_last) {
                m_last = now;
                Q_EMIT phaseChanged(now);
            }
        });
        // Seeds the comparison with the current phase, so the first changed() is not reported as a
        // change if the source was already loaded when the watch was made.
        m_last = phase();
    }
    sync::FarmDataPhase phase() const override
    {
        if (!m_source)
            return sync::FarmDataPhase::notLoaded;
        switch (m_source->phase()) {
        case FarmDataPhase::Loading:
            return sync::FarmDataPhase::loading;
        case FarmDataPhase::Loaded:
            return sync::FarmDataPhase::loaded;
        // Initial and Error both count as not loaded, so a step straight from one to the other
        // emits nothing, while Loading to Error is announced as notLoaded.
        case FarmDataPhase::Initial:
        case FarmDataPhase::Error:
            break;
        }
        return sync::FarmDataPhase::notLoaded;
    }

private:
    QPointer<FarmDataSource> m_source;
    sync::FarmDataPhase m_last = sync::FarmDataPhase::notLoaded;
};

} // namespace

AppSession::AppSession(AppServices &services, std::unique_ptr<FarmDataSource> farmData, QObject *parent)
    : QObject(parent), m_services(services), m_farmData(std::move(farmData))
{
    if (!m_farmData)
        m_farmData = std::make_unique<StandInFarmData>();
    // Children of the session (the holder list of the header stays as it is): the bus first, so the operation
    // controllers' hooks can post on it, the assistant last.
    auto *assistantBus = new assistant::AssistantEventBus(this);
    QPointer<assistant::AssistantEventBus> bus(assistantBus);
    m_access = std::make_unique<access::AccessController>(services.auth(), services.secureStorage(), services.clock());
    m_accessMaps = std::make_unique<AccessMapStore>(*m_access);
    QPointer<FarmDataSource> farmDataGuard(m_farmData.get());
    // Shared by the four operation controllers as their way to ask for a reload after a write; it
    // does nothing once the farm data is gone.
    const std::function<void(farm::FarmRefresh)> refreshFarmData = [farmDataGuard](farm::FarmRefresh request) {
        if (farmDataGuard)
            farmDataGuard->requestRefresh(request);
    };
    m_farmOperations = std::make_unique<farm::FarmOperationsController>(farm::FarmOperationsServices{
        services.auth(), *m_access, services.secureStorage(), services.transport(), db::FarmDatabase::shared().options(),
        refreshFarmData,
        [bus](const QString &event, const QString &name) {
            if (bus)
                bus->announce(event, name);
        }});
    m_activityOperations = std::make_unique<activities::ActivityOperationsController>(
        activities::ActivityOperationsServices{services.auth(), *m_access, services.transport(),
                                               db::FarmDatabase::shared().options(), refreshFarmData});
    m_dataReports = std::make_unique<reports::DataReportOperationsController>(reports::DataReportServices{
        services.auth(), *m_access, services.transport(), db::FarmDatabase::shared().options(),
        refreshFarmData,
        [bus] {
            if (bus)
                bus->post(assistant::DataReportedEvent{});
        },
        {}});
    m_financeOperations = std::make_unique<finance::FinanceOperationsController>(finance::FinanceOperationsServices{
        services.auth(), *m_access, services.transport(), db::FarmDatabase::shared().options(),
        refreshFarmData,
        [farmDataGuard]() -> std::optional<qint64> {
            // Asked at each call rather than captured once, so a change of farm during the session
            // is seen. No source and no selected farm both give nullopt.
            return farmDataGuard ? farmDataGuard->selectedFarmId() : std::nullopt;
        }});
    m_preferences = std::make_unique<settings::PreferencesController>(services.secureStorage());
    m_connectionStatus = std::make_unique<realtime::ConnectionStatusController>(services.connectivity());
    m_farmDataWatch = std::make_unique<FarmDataWatch>(*m_farmData);
    m_offlineReports = std::make_unique<sync::OfflineReportQueue>(
        services.secureStorage(), *m_connectionStatus, *m_farmDataWatch, *m_dataReports,
        sync::offlineSessionOf(services.auth()), services.clock());
    // Starts loading the stored reports without holding up the constructor. The callback is empty
    // because nothing here needs the result.
    QCoro::connect(m_offlineReports->add(sync::LoadQueuedReports{}), m_offlineReports.get(), [] {});
    m_networkFailureAnswers = std::make_unique<reports::NetworkFailureAnswers>();
    if (auto *source = dynamic_cast<FarmDataStoreSource *>(m_farmData.get())) {
        QPointer<access::AccessController> access(m_access.get());
        // A closed or deleted access controller answers no, so feature checks during teardown deny
        // rather than read old rights.
        m_dashboardData = std::make_unique<dashboard::DashboardDataStore>(dashboard::DashboardDataServices{
            source->store(),
            [access](qint64 code) { return access && !access->isClosed() && access->hasFeatureAccess(code); },
            db::FarmDatabase::shared().options(), services.clock(), {}, &services.auth(),
            [access] { return access && !access->isClosed() && access->canManageFarm(); }});
    }
    settings::SettingsController &settingsController = services.settings();
    auto *assistantController = new assistant::AssistantController(assistant::AssistantServices{
        services.auth(), services.secureStorage(), services.transport(),
        [farmDataGuard]() -> std::optional<qint64> {
            return farmDataGuard ? farmDataGuard->selectedFarmId() : std::nullopt;
        },
        [&settingsController] {
            // Until the settings are loaded the language code is empty.
            const auto *loaded = std::get_if<settings::SettingsLoaded>(&settingsController.state());
            return loaded ? loaded->languageCode : QString();
        },
        assistantBus, services.clock(), {}, [&services] { return services.translations(); }});
    // The header has no member for the assistant: being a direct child is what lets
    // sessionAssistant() find it. Children are deleted by the QObject base destructor, after the
    // unique_ptr members, so the assistant is still there when close() looks it up.
    assistantController->setParent(this);
}

AppSession::~AppSession()
{
    close();
}

void AppSession::close()
{
    if (m_closed)
        return;
    // Set before the holders are closed, so a call to close() that comes back from one of them
    // returns at once.
    m_closed = true;
    if (m_dashboardData)
        m_dashboardData->close();
    sessionAssistant(*this).close();
    m_networkFailureAnswers->close();
    m_offlineReports->close();
    m_connectionStatus->close();
    m_preferences->close();
    m_financeOperations->close();
    m_dataReports->close();
    m_activityOperations->close();
    m_farmOperations->close();
    m_access->close();
    // The farm data goes last and is only silenced here: its changed() no longer reaches listeners
    // such as FarmDataWatch, while the object itself lives until the members are destroyed.
    m_farmData->blockSignals(true);
}

std::vector<access::DenialSource> AppSession::denialSources() const
{
    return {access::denialSource<farm::OperationAccessDenied>(*m_farmOperations),
            access::denialSource<reports::DataReportAccessDenied>(*m_dataReports),
            access::denialSource<activities::ActivityAccessDenied>(*m_activityOperations),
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
    // A cross-cast: FarmDataSource and FarmDataLink are unrelated bases, so this succeeds only
    // when the concrete source derives from both, as FarmDataStoreSource does.
    return dynamic_cast<realtime::FarmDataLink *>(m_farmData.get());
}

// The empty name matches any object name, and the direct-children option keeps the search out of
// nested objects. The result is dereferenced unchecked, so call this only between the end of the
// session's constructor and the deletion of its children.
assistant::AssistantController &sessionAssistant(AppSession &session)
{
    return *session.findChild<assistant::AssistantController *>(QString(), Qt::FindDirectChildrenOnly);
}

assistant::AssistantEventBus &sessionAssistantBus(AppSession &session)
{
    return *session.findChild<assistant::AssistantEventBus *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace tolvane::app
