/*
 * Loads the selected farm from the database and publishes it as a sequence of farm data states. An
 * initialise or load first shows the farm row and the owned farms, then starts two merges that add
 * the structure and the livestock as each arrives; a refresh reloads everything and lands it in
 * one state. Handlers overlap and suspend, so loads draw numbers from one counter as they start. A
 * late merge gives way when the selection was loaded again or a refresh has already shown newer
 * data.
 */
#include "farm/farmdatastore.h"

#include "database/rowqueries.h"
#include "farm/farmloaders.h"
#include "farm/logging.h"
#include "farm/staffscope.h"
#include "locale/translations.h"
#include "settings/securestorage.h"

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

const QString kFullRefresh = u"full_refresh"_s;
const QString kTimezoneKey = u"farmTimezone"_s;

QString errorText(const std::exception &e)
{
    if (const auto *load = dynamic_cast<const FarmLoadError *>(&e))
        return load->text();
    if (const auto *database = dynamic_cast<const db::sql::DatabaseError *>(&e))
        return database->message();
    return QString::fromUtf8(e.what());
}

/// The table key of the reason a load needs a signed-in user.
const QString kNotSignedInKey = u"farmData.notSignedIn"_s;

// A type of its own lets errorState recognise this cause and store its table key, so the reason
// can be shown in the reader's language.
class NotSignedInError final : public std::runtime_error {
public:
    NotSignedInError() : std::runtime_error(locale::Translations::translateOrEnglish(nullptr, kNotSignedInKey).toStdString()) {}
};

} // namespace

// What readSelection gathers before loadSelection turns it into a state; without a usable farm id
// it stays empty.
struct FarmDataStore::Selection {
    std::vector<FarmSummary> ownedFarms;
    std::optional<qint64> selectedFarmId;
    std::vector<qint64> ownedFarmIds;
    std::optional<db::Farm> farm;
};

FarmDataStore::FarmDataStore(const engine::StateHolder<net::AuthState> &auth, settings::SecureStorage &secure,
                             db::FarmDatabase &database, const engine::Clock &clock, FarmDataLoaders loaders,
                             QObject *parent)
    : StateHolder(FarmDataInitialState{}, parent), m_auth(auth), m_secure(secure), m_database(database),
      m_clock(clock), m_loaders(std::move(loaders))
{
    // The base class is built before m_clock is set, so the first state can get its time only
    // here.
    FarmDataInitialState initial;
    initial.lastUpdated = m_clock.now();
    setState(std::move(initial));
    using engine::Concurrency;
    // Overlapping lets a handler start while another waits; onRefresh relies on it to join a
    // running refresh, and the generation checks sort out loads that cross.
    on<FarmDataInitializeEvent>(&FarmDataStore::onInitialize, Concurrency::Overlapping);
    on<FarmDataLoadEvent>(&FarmDataStore::onLoad, Concurrency::Overlapping);
    on<RefreshData>(&FarmDataStore::onRefresh, Concurrency::Overlapping);
    on<RefreshDataSelective>(&FarmDataStore::onRefreshSelective, Concurrency::Overlapping);
}

FarmDataStore::~FarmDataStore()
{
    finishPendingRefreshes();
}

void FarmDataStore::close()
{
    // Set first, so change notices still in the event queue are not emitted once the store is
    // closed.
    m_changesClosed = true;
    finishPendingRefreshes();
    StateHolder::close();
}

void FarmDataStore::finishPendingRefreshes()
{
    // Refreshes waiting for a round that will not start are released here, or they would wait for
    // ever. The exchange empties the member, so the destructor after close finds nothing to do.
    if (auto round = std::exchange(m_nextRound, nullptr))
        round->done->finish();
}

void FarmDataStore::initializeFarmData()
{
    add(FarmDataInitializeEvent{});
}

void FarmDataStore::refreshFarmData()
{
    add(RefreshData{});
}

QMetaObject::Connection FarmDataStore::onFullRefresh(QObject *receiver, std::function<void(const QString &)> callback)
{
    return connect(this, &FarmDataStore::changes, receiver,
                   [callback = std::move(callback)](const QString &source) { callback(source); });
}

std::optional<db::Staff> FarmDataStore::findStaffRow(qint64 staffId)
{
    const FarmDataLoadedState *loaded = loadedFarmData(state());
    if (!loaded || !loaded->selectedFarmId)
        return std::nullopt;
    try {
        return selectStaffRow(m_database, *loaded->selectedFarmId, staffId);
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "reading a staff row failed:" << e.what();
        return std::nullopt;
    }
}

std::optional<db::Animal> FarmDataStore::findAnimalRow(qint64 animalId)
{
    const FarmDataLoadedState *loaded = loadedFarmData(state());
    if (!loaded || !loaded->selectedFarmId)
        return std::nullopt;
    try {
        return selectAnimalRow(m_database, *loaded->selectedFarmId, animalId);
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "reading an animal row failed:" << e.what();
        return std::nullopt;
    }
}

FarmDataErrorState FarmDataStore::errorState(const QString &failureKey, const std::exception &failure) const
{
    // A new state, so it carries no farm, lists or generation: once it is shown the store no
    // longer counts as loaded, and the next refresh becomes a load.
    FarmDataErrorState error;
    error.lastUpdated = m_clock.now();
    error.textKey = failureKey;
    error.detail = errorText(failure);
    if (dynamic_cast<const NotSignedInError *>(&failure))
        error.detailKey = kNotSignedInKey;
    // Comes last, since shownMessage builds the English text from the keys and detail set above.
    error.message = shownMessage(error, *locale::Translations::english());
    return error;
}

QCoro::Task<> FarmDataStore::onInitialize(const FarmDataInitializeEvent &, Emitter &emit)
{
    // Unlike a load, an initialise replaces a loaded state with the loading one, and it also
    // stores the farm's time zone.
    FarmDataLoadingState loading;
    loading.lastUpdated = m_clock.now();
    emit(std::move(loading));
    co_await loadSelection(emit, true, u"farmData.initializeFailed"_s);
}

QCoro::Task<> FarmDataStore::onLoad(const FarmDataLoadEvent &, Emitter &emit)
{
    // A loaded state stays on screen while the load runs.
    if (!isFarmDataLoaded(state())) {
        FarmDataLoadingState loading;
        loading.lastUpdated = m_clock.now();
        emit(std::move(loading));
    }
    co_await loadSelection(emit, false, u"farmData.loadFailed"_s);
}

QCoro::Task<> FarmDataStore::onRefresh(const RefreshData &event, Emitter &emit)
{
    const QString source = event.source.value_or(kFullRefresh);
    if (m_refreshing) {
        // Coalesced: one more refresh after the running one covers every source that arrived meanwhile.
        if (!m_nextRound)
            m_nextRound = std::make_shared<RefreshRound>();
        // With one refresh running, requests from a, b and a give a single extra round with
        // sources {a, b}.
        if (!m_nextRound->sources.contains(source))
            m_nextRound->sources.append(source);
        const std::shared_ptr<engine::Completion> done = m_nextRound->done;
        co_await engine::Completion::wait(done);
        co_return;
    }
    // Set before the first wait, so a refresh arriving during it joins the next round instead of
    // starting a second one.
    m_refreshing = true;
    auto round = std::make_shared<RefreshRound>();
    round->sources = {source};
    while (round) {
        co_await runFullRefresh(round->sources, emit);
        // Finished even when the refresh failed or was dropped, so the waiting events end; it may
        // come before the check because it touches the round, not the store.
        round->done->finish();
        if (!emit.isActive())
            co_return;
        // No wait lies between finding no next round and clearing m_refreshing, so a request
        // cannot slip in between and be left waiting.
        round = std::exchange(m_nextRound, nullptr);
    }
    m_refreshing = false;
}

QCoro::Task<> FarmDataStore::onRefreshSelective(const RefreshDataSelective &event, Emitter &)
{
    RefreshData refresh;
    refresh.source = event.source;
    co_await add(std::move(refresh));
}

FarmDataStore::Selection FarmDataStore::readSelection()
{
    const auto *signedIn = std::get_if<net::Authenticated>(&m_auth.state());
    if (!signedIn)
        throw NotSignedInError();
    Selection selection;
    // No farm chosen is a normal result, not a failure: loadSelection then shows a loaded state
    // without a farm and starts no merge. An id that is not a number is treated alike.
    if (!signedIn->selectedFarmId)
        return selection;
    bool isNumber = false;
    const qint64 farmId = signedIn->selectedFarmId->toLongLong(&isNumber);
    if (!isNumber)
        return selection;
    selection.selectedFarmId = farmId;
    selection.farm = db::selectFarmById(m_database, farmId);
    // A failed list read gives an empty list here, while an exception from the reads around it
    // ends the whole load with an error state.
    selection.ownedFarms = readOwnedFarms(signedIn->userId).value_or(std::vector<FarmSummary>{});
    selection.ownedFarmIds = db::farmIdsOfOwner(m_database, signedIn->userId);
    return selection;
}

// None means the read failed and an empty list means the owner has no farms; runFullRefresh needs
// the difference to decide whether to keep the old list.
std::optional<std::vector<FarmSummary>> FarmDataStore::readOwnedFarms(const QString &userId)
{
    std::vector<FarmSummary> owned;
    try {
        const auto &farms = m_database.farms();
        for (const db::Farm &farm : m_database.select(farms).where(db::farmsOfOwnerFilter(farms, userId)).get())
            owned.push_back({farm.farmId, farm.farmOwner, farm.farmName, farm.farmType, farm.location, farm.livestockCount});
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "reading the owned farms failed:" << e.what();
        return std::nullopt;
    }
    return owned;
}

QCoro::Task<> FarmDataStore::storeTimezone(settings::SecureStorage &secure, QString timezone)
{
    // Static: the key store outlives the store, which may be gone between the two writes.
    try {
        co_await secure.remove(kTimezoneKey);
        co_await secure.write(kTimezoneKey, timezone);
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "storing the farm's time zone failed:" << e.what();
    }
}

QCoro::Task<> FarmDataStore::loadSelection(Emitter emit, bool storeZone, QString failureKey)
{
    const qint64 generation = ++m_generation;
    // Advanced before anything is read, so merges begun earlier are dropped even if this load
    // fails.
    m_baseGeneration = generation;
    std::optional<FarmDataErrorState> failure;
    Selection selection;
    try {
        selection = readSelection();
    } catch (const std::exception &e) {
        failure = errorState(failureKey, e);
    }
    if (failure) {
        emit(std::move(*failure));
        co_return;
    }
    if (storeZone && selection.farm) {
        co_await storeTimezone(m_secure, selection.farm->timezone);
        if (!emit.isActive() || m_baseGeneration != generation)
            co_return; // a later initialise or load took over
    }
    FarmDataLoadedState loaded;
    loaded.ownedFarms = Immutable(std::move(selection.ownedFarms));
    loaded.selectedFarmId = selection.selectedFarmId;
    loaded.ownedFarmIds = Immutable(std::move(selection.ownedFarmIds));
    loaded.farm = std::move(selection.farm);
    loaded.lastUpdated = m_clock.now();
    loaded.generation = generation;
    // Both start at the load's own number: with load 4, the merges draw 5 and 6 and so count as
    // newer.
    m_structureGeneration = generation;
    m_livestockGeneration = generation;
    const bool farmSelected = loaded.selectedFarmId.has_value();
    emit(std::move(loaded));
    if (!farmSelected)
        co_return;
    // Not awaited: the load ends here while both merges run on. They come after the emit because
    // each takes the farm id from the state.
    mergeStructure(emit, generation);
    mergeLivestock(emit, generation);
}

QCoro::Task<> FarmDataStore::mergeStructure(Emitter emit, qint64 baseGeneration)
{
    const FarmDataLoadedState *loaded = loadedFarmData(state());
    if (!loaded || !loaded->selectedFarmId)
        co_return;
    const qint64 farmId = *loaded->selectedFarmId;
    const qint64 generation = ++m_generation;
    const qint64 today = todayDayNumber(m_clock);
    std::optional<StructureBundle> bundle;
    try {
        bundle = co_await m_loaders.structure(m_database.options(), farmId, today);
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "merging the structure failed:" << e.what();
    }
    // The emitter is asked before the members are read, since the store may be gone after the
    // wait. A merge with number 2 is dropped when a refresh with number 4 has already landed; a
    // load that threw leaves the state as it is.
    if (!bundle || !emit.isActive() || m_baseGeneration != baseGeneration || generation <= m_structureGeneration)
        co_return;
    // Read again: the state may have been replaced during the wait, and loaded would point into
    // the old one.
    const FarmDataLoadedState *current = loadedFarmData(state());
    if (!current)
        co_return;
    FarmDataUpdate update;
    update.structure = &*bundle;
    update.lastUpdated = m_clock.now();
    update.generation = generation;
    update.today = today;
    m_structureGeneration = generation;
    emit(copyWith(*current, std::holds_alternative<FarmDataDetailedState>(state()), update));
}

QCoro::Task<> FarmDataStore::mergeLivestock(Emitter emit, qint64 baseGeneration)
{
    const FarmDataLoadedState *loaded = loadedFarmData(state());
    if (!loaded || !loaded->selectedFarmId)
        co_return;
    const qint64 farmId = *loaded->selectedFarmId;
    const qint64 generation = ++m_generation;
    std::optional<AnimalsFlocksStaffBundle> bundle;
    try {
        bundle = co_await m_loaders.livestock(m_database.options(), farmId);
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "merging animals, flocks and staff failed:" << e.what();
    }
    if (!bundle || !emit.isActive() || m_baseGeneration != baseGeneration)
        co_return;
    const FarmDataLoadedState *current = loadedFarmData(state());
    if (!current)
        co_return;
    if (generation <= m_livestockGeneration) {
        // A refresh already showed newer animals, flocks and staff: keep them, but the state is now detailed.
        if (!std::holds_alternative<FarmDataDetailedState>(state())) {
            // Without this the state would stay merely loaded, as a refresh keeps the kind it
            // finds.
            FarmDataDetailedState detailed{*current};
            detailed.lastUpdated = m_clock.now();
            emit(std::move(detailed));
        }
        co_return;
    }
    FarmDataUpdate update;
    update.livestock = &*bundle;
    // Worked out from the staff of this bundle, as the state's own list may still be empty.
    // emplace gives the outer optional a value, so a scope of none replaces the old one too.
    update.staffScope.emplace(staffScopeFor(m_auth.state(), *bundle->staff));
    update.lastUpdated = m_clock.now();
    update.generation = generation;
    update.detailed = true;
    m_livestockGeneration = generation;
    emit(copyWith(*current, true, update));
}

QCoro::Task<> FarmDataStore::runFullRefresh(QStringList sources, Emitter emit)
{
    const FarmDataLoadedState *loaded = loadedFarmData(state());
    if (!loaded) {
        // Initial, loading or failed: a load takes the refresh's place, and posts no tag.
        const FarmDataLoadEvent load;
        co_await add(load);
        co_return;
    }
    if (!loaded->selectedFarmId)
        co_return;
    const qint64 farmId = *loaded->selectedFarmId;
    const qint64 generation = ++m_generation;
    // Only noted, not advanced: a refresh does not void running merges by starting; they lose to
    // it through the two generation numbers when it lands.
    const qint64 baseGeneration = m_baseGeneration;
    // Used for both the query and the merge, so a refresh that runs past midnight keeps to the day
    // it started on.
    const qint64 today = todayDayNumber(m_clock);
    const db::FarmDatabaseOptions options = m_database.options();
    std::optional<db::Farm> farm;
    std::optional<StructureBundle> structure;
    std::optional<AnimalsFlocksStaffBundle> livestock;
    std::optional<FarmDataErrorState> failure;
    // The store may be deleted (a farm switch, a deletion, a sign-out) while any of the loads runs: each next
    // load is read from the store only once the emitter says it still lives.
    try {
        farm = co_await m_loaders.farmRow(options, farmId);
        if (!emit.isActive())
            co_return;
        structure = co_await m_loaders.structure(options, farmId, today);
        if (!emit.isActive())
            co_return;
        livestock = co_await m_loaders.livestock(options, farmId);
    } catch (const std::exception &e) {
        failure = errorState(u"farmData.refreshFailed"_s, e);
    }
    if (!emit.isActive())
        co_return;
    if (failure) {
        emit(std::move(*failure));
        co_return;
    }
    const FarmDataLoadedState *current = loadedFarmData(state());
    if (!current || m_baseGeneration != baseGeneration)
        co_return; // the selection was loaded again meanwhile; that load shows newer data
    FarmDataUpdate update;
    update.structure = &*structure;
    update.livestock = &*livestock;
    update.farm = std::move(farm);
    // The farm rows a change notification rewrote (a livestock count, a name) reach the switch-farm cards too;
    // an unchanged list stays the same one, and a failed read keeps the old one.
    if (const auto *signedIn = std::get_if<net::Authenticated>(&m_auth.state())) {
        std::optional<std::vector<FarmSummary>> owned = readOwnedFarms(signedIn->userId);
        if (owned && *owned != *current->ownedFarms)
            update.ownedFarms = Immutable(std::move(*owned));
    }
    // The staff list may have changed, so the scope is worked out again from it.
    update.staffScope.emplace(staffScopeFor(m_auth.state(), *livestock->staff));
    update.changedTables = QSet<QString>{kFullRefresh};
    update.lastUpdated = m_clock.now();
    update.generation = generation;
    update.today = today;
    // A merge that started before this refresh now finds its number too low.
    m_structureGeneration = generation;
    m_livestockGeneration = generation;
    emit(copyWith(*current, std::holds_alternative<FarmDataDetailedState>(state()), update));
    // Reached only when the new data has been emitted, not after a failure or a dropped round.
    postSources(sources);
}

void FarmDataStore::postSources(const QStringList &sources)
{
    for (const QString &source : sources) {
        // Queued, so listeners run later from the event loop, and with this as context the call is
        // dropped when the store is destroyed. The flag is tested at delivery, as close may come
        // in between.
        QMetaObject::invokeMethod(
            this,
            [this, source] {
                if (!m_changesClosed)
                    Q_EMIT changes(source);
            },
            Qt::QueuedConnection);
    }
}

} // namespace tolvane::farm
