#include "access/accesscontroller.h"

#include "locale/translations.h"

#include "engine/startuptrace.h"
#include "net/authcontroller.h"
#include "net/localtimestamp.h"
#include "net/failurekind.h"
#include "access/logging.h"
#include "access/roles.h"
#include "settings/securestorage.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

#include <array>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::access {

namespace {

/// The failure state worded by `key`, its message the English table's words.
AccessMapsFailed failedWith(const QString &key)
{
    return AccessMapsFailed{locale::Translations::translateOrEnglish(nullptr, key), key};
}

/// The server's map as our role map. Throws when it is not an object of integer arrays.
RoleMap decodeRoleMap(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::runtime_error("access map is not an object");
    RoleMap map;
    for (const auto &[role, codes] : json.items()) {
        if (!codes.is_array())
            throw std::runtime_error("access map role is not a list");
        QList<qint64> list;
        list.reserve(static_cast<qsizetype>(codes.size()));
        for (const nlohmann::json &code : codes) {
            if (!code.is_number_integer())
                throw std::runtime_error("access map code is not an integer");
            list.append(code.get<qint64>());
        }
        map.insert(QString::fromStdString(role), list);
    }
    return map;
}

nlohmann::json encodeRoleMap(const RoleMap &map)
{
    nlohmann::json json = nlohmann::json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        json[it.key().toStdString()] = std::vector<qint64>(it.value().cbegin(), it.value().cend());
    return json;
}

} // namespace

AccessController::AccessController(net::AuthController &auth, settings::SecureStorage &storage, const engine::Clock &clock,
                                   QObject *parent)
    : StateHolder(AccessInitial{}, parent), m_auth(auth), m_storage(storage), m_clock(clock)
{
    on<LoadAccessMaps>(&AccessController::onLoad);
    on<EnsureLoaded>(&AccessController::onEnsureLoaded);
    on<AccessMapsReceived>(&AccessController::onReceived);
    m_authListener = connect(&m_auth, &engine::StateHolderBase::stateChanged, this, &AccessController::onAuthStateChanged);
    if (std::holds_alternative<net::Authenticated>(m_auth.state()))
        requestLoad();
}

QString AccessController::normaliseRole(const QString &role)
{
    return readRole(role).accessGroup;
}

const QStringList &AccessController::roleRanking()
{
    static const QStringList ranking{u"guest"_s, u"visitor"_s, u"staff"_s, u"manager"_s, u"farmowner"_s};
    return ranking;
}

bool AccessController::isAllowedWithoutMap(qint64 featureCode)
{
    // 100 and 101 open the farm creation flow, which a new account needs before any map has arrived.
    return featureCode == 0 || featureCode == 100 || featureCode == 101 || featureCode == 1404;
}

std::optional<QString> AccessController::signedInRole() const
{
    const auto *authenticated = std::get_if<net::Authenticated>(&m_auth.state());
    if (!authenticated)
        return std::nullopt;
    if (authenticated->farmRole)
        return *authenticated->farmRole;
    return authenticated->role.value_or(QString());
}

bool AccessController::hasFeatureAccess(qint64 featureCode)
{
    const RoleMap *map = roleMap();
    if (!map) {
        requestLoad();
        return isAllowedWithoutMap(featureCode);
    }
    const std::optional<QString> role = signedInRole();
    if (!role)
        return false;
    return map->value(normaliseRole(*role)).contains(featureCode);
}

bool AccessController::isFarmOwner() const
{
    const std::optional<QString> role = signedInRole();
    return role && normaliseRole(*role) == u"farmowner"_s;
}

bool AccessController::isManager() const
{
    const std::optional<QString> role = signedInRole();
    return role && normaliseRole(*role) == u"manager"_s;
}

bool AccessController::canManageFarm()
{
    if (isFarmOwner())
        return true;
    return isManager() && hasFeatureAccess(500);
}

bool AccessController::mayChangeFarm(qint64 featureCode)
{
    if (!isFarmOwner() && !isManager())
        return false;
    return !roleMap() || hasFeatureAccess(featureCode);
}

bool AccessController::mayChangeRecords() const
{
    return isFarmOwner() || isManager();
}

const RoleMap *AccessController::roleMap() const
{
    const auto *loaded = std::get_if<AccessMapsLoaded>(&state());
    return loaded ? &loaded->roleMap : nullptr;
}

QCoro::Task<> AccessController::loadMaps()
{
    LoadAccessMaps event;
    co_await add(event);
}

QCoro::Task<> AccessController::saveMaps(nlohmann::json roleMap, QString version)
{
    AccessMapsReceived event{std::move(roleMap), std::move(version)};
    co_await add(std::move(event));
}

void AccessController::close()
{
    disconnect(m_authListener);
    StateHolder::close();
}

void AccessController::onAuthStateChanged()
{
    if (std::holds_alternative<net::Authenticated>(m_auth.state()) && !roleMap())
        requestLoad();
}

void AccessController::requestLoad()
{
    if (m_loadRequested || isClosed())
        return;
    m_loadRequested = true;
    // Started from the event loop, not from inside the check that asked: a check may run while a screen is
    // being built, and a load that finishes at once would change the state under it.
    QTimer::singleShot(0, this, [this] { add(EnsureLoaded{}); });
}

QCoro::Task<> AccessController::onLoad(const LoadAccessMaps &, Emitter &emit)
{
    co_await readStoredMaps(emit);
}

QCoro::Task<> AccessController::onEnsureLoaded(const EnsureLoaded &, Emitter &emit)
{
    // A save queued before this load may have delivered a map already.
    if (!roleMap())
        co_await readStoredMaps(emit);
    if (emit.isActive())
        m_loadRequested = false;
}

// The controller dies with its session (sign-out, farm switch) while a key-store call is under way: after
// every wait the emitter says whether it is still there, and nothing of it is touched when it is not.
QCoro::Task<> AccessController::readStoredMaps(Emitter &emit)
{
    emit(AccessMapsLoading{});
    try {
        // The three reads are asked for together, so they stand side by side in the key store's queue: read one
        // after the other, each waited behind whatever the starting screens queued meanwhile (their card lists,
        // the profile, the tokens), and every card of the first screen waits for the map.
        std::array<QCoro::Task<std::optional<QString>>, 3> reads{m_storage.read(QString::fromUtf16(RoleMapKey)),
                                                                 m_storage.read(QString::fromUtf16(VersionKey)),
                                                                 m_storage.read(QString::fromUtf16(LastUpdatedKey))};
        // Each is waited for even after one failed: none is left running once the load ends.
        std::array<std::optional<QString>, 3> values;
        std::exception_ptr failure;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            try {
                values[i] = co_await std::move(reads[i]);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (!emit.isActive())
            co_return;
        if (failure)
            std::rethrow_exception(failure);
        const std::optional<QString> &mapText = values[0];
        const std::optional<QString> &version = values[1];
        const std::optional<QString> &lastUpdated = values[2];
        if (!mapText || !version)
            co_return; // nothing complete is stored: the state stays loading until a map arrives
        RoleMap map = decodeRoleMap(nlohmann::json::parse(mapText->toStdString()));
        QDateTime updated = m_clock.now().toLocalTime();
        if (lastUpdated) {
            const std::optional<QDateTime> parsed = net::parseIsoTimestamp(*lastUpdated);
            if (!parsed)
                throw std::runtime_error("unreadable last-updated time");
            updated = *parsed;
        }
        emit(AccessMapsLoaded{std::move(map), *version, updated});
        engine::startup::mark("access map read from the key store");
    } catch (const std::exception &e) {
        if (!emit.isActive())
            co_return;
        qCWarning(lcAccess) << "access map load failed:" << net::failureKind(e);
        emit(failedWith(u"privy.mapsLoadFailed"_s));
    }
}

QCoro::Task<> AccessController::onReceived(const AccessMapsReceived &event, Emitter &emit)
{
    engine::startup::mark("access map received from the server");
    try {
        RoleMap map = decodeRoleMap(event.roleMap);
        const QDateTime now = m_clock.now().toLocalTime();
        const QString encoded = QString::fromStdString(encodeRoleMap(map).dump());
        const QString version = event.version;
        // The server's map holds from the moment it arrived: a new device's cards wait for nothing else, and
        // storing it takes a dozen key-store round trips. Events run one at a time, so no load reads the store
        // before the save below has ended, and a failed save still ends in the failure state.
        emit(AccessMapsLoaded{std::move(map), version, now});
        // A save cut short leaves no version behind, so the next session asks the server for the whole map.
        co_await m_storage.remove(QString::fromUtf16(RoleMapKey));
        if (!emit.isActive())
            co_return;
        co_await m_storage.remove(QString::fromUtf16(VersionKey));
        if (!emit.isActive())
            co_return;
        co_await m_storage.remove(QString::fromUtf16(LastUpdatedKey));
        if (!emit.isActive())
            co_return;
        co_await m_storage.write(QString::fromUtf16(RoleMapKey), encoded);
        if (!emit.isActive())
            co_return;
        co_await m_storage.write(QString::fromUtf16(VersionKey), version);
        if (!emit.isActive())
            co_return;
        co_await m_storage.write(QString::fromUtf16(LastUpdatedKey), net::localIsoTimestamp(now));
    } catch (const std::exception &e) {
        if (!emit.isActive())
            co_return;
        qCWarning(lcAccess) << "access map save failed:" << net::failureKind(e);
        emit(failedWith(u"privy.mapsSaveFailed"_s));
    }
}

} // namespace tolvane::access
