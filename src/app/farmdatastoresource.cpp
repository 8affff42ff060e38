/*
 * Presents the farm data store to the shell as a phase, an error text and staff rows, all read
 * from the store's current state on each call. Loading goes through claimThenLoad(), which first
 * has the local database claimed for the signed-in user and only then queues the load event. Store
 * changes are passed on as changed().
 */
#include "app/farmdatastoresource.h"

#include "app/appservices.h"
#include "app/farmentry.h"
#include "database/farmdatabase.h"
#include "engine/startuptrace.h"
#include "net/authcontroller.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tolvane::app {

FarmDataStoreSource::FarmDataStoreSource(AppServices &services, QObject *parent)
    : FarmDataSource(parent),
      m_services(services),
      m_store(std::make_unique<farm::FarmDataStore>(services.auth(), services.secureStorage(),
                                                    db::FarmDatabase::shared(), services.clock()))
{
    connect(m_store.get(), &farm::FarmDataStore::stateChanged, this, [this] {
        if (farm::isFarmDataLoaded(m_store->state()))
            engine::startup::mark("farm data loaded from the local database");
    });
    connect(m_store.get(), &farm::FarmDataStore::stateChanged, this, &FarmDataSource::changed);
}

FarmDataStoreSource::~FarmDataStoreSource()
{
    m_store->close();
}

FarmDataPhase FarmDataStoreSource::phase() const
{
    const farm::FarmDataState &state = m_store->state();
    if (farm::isFarmDataLoaded(state))
        return FarmDataPhase::Loaded;
    if (std::holds_alternative<farm::FarmDataErrorState>(state))
        return FarmDataPhase::Error;
    if (std::holds_alternative<farm::FarmDataLoadingState>(state))
        return FarmDataPhase::Loading;
    return FarmDataPhase::Initial;
}

QString FarmDataStoreSource::errorMessage() const
{
    if (const auto *error = std::get_if<farm::FarmDataErrorState>(&m_store->state()))
        return farm::shownMessage(*error, *m_services.translations());
    return {};
}

std::vector<FinanceStaffRow> FarmDataStoreSource::staff() const
{
    std::vector<FinanceStaffRow> rows;
    if (const farm::FarmDataFields *data = farm::loadedFarmData(m_store->state())) {
        for (const farm::StaffSummary &member : *data->staff)
            rows.push_back({member.staffId, member.userId, member.hasFinanceAccess, member.role, member.isActive});
    }
    return rows;
}

void FarmDataStoreSource::initialize()
{
    // The store stays in its initial phase while the claim is awaited, so the phase alone would
    // let a second call start another claim; m_claiming closes that gap.
    if (phase() == FarmDataPhase::Initial && !m_claiming)
        claimThenLoad();
}

std::optional<qint64> FarmDataStoreSource::selectedFarmId() const
{
    return farm::farmData(m_store->state()).selectedFarmId;
}

void FarmDataStoreSource::requestRefresh(const farm::FarmRefresh &request)
{
    std::visit([this](const auto &event) { m_store->add(event); }, request);
}

void FarmDataStoreSource::retry()
{
    // Unlike initialize() this does not look at the phase, so it can load again after an error.
    if (!m_claiming)
        claimThenLoad();
}

QCoro::Task<> FarmDataStoreSource::claimThenLoad()
{
    m_claiming = true;
    // The source may be destroyed while the claim is awaited; the guard is checked before any
    // member is touched again.
    const QPointer<FarmDataStoreSource> self(this);
    // Nothing reads the database before it holds only this user's farms.
    if (const auto *signedIn = std::get_if<net::Authenticated>(&m_services.auth().state())) {
        std::vector<qint64> farmIds;
        for (const nlohmann::json &farm : signedIn->userFarms) {
            if (const std::optional<qint64> id = farmEntryFrom(farm).farmId)
                farmIds.push_back(*id);
        }
        bool selected = false;
        // A missing or non-numeric selection fails the conversion and adds no id.
        if (const qint64 id = signedIn->selectedFarmId.value_or(QString()).toLongLong(&selected); selected)
            farmIds.push_back(id);
        // std::unique drops only neighbouring duplicates, so the ids are sorted first: farms 7 and
        // 3 with 7 selected give 7, 3, 7, then 3, 7, 7, then 3, 7.
        std::sort(farmIds.begin(), farmIds.end());
        farmIds.erase(std::unique(farmIds.begin(), farmIds.end()), farmIds.end());
        co_await m_services.localData().claim(signedIn->userId, std::move(farmIds));
    }
    if (!self)
        co_return;
    m_claiming = false;
    m_store->add(farm::FarmDataLoadEvent{});
}

} // namespace tolvane::app
