/*
 * Decides which place the overview panel shows and whether a requested move is allowed. The model
 * keeps the scope, the worker's assignment and the date range; its changing methods return true
 * only when something changed, so a caller can skip needless rebuilding. New farm data reaches it
 * through initialiseFrom, pickUpAssignedScope and refreshName, while moves come through
 * navigateToScope and showOverviewScope. Moves are checked against the assignment picked up last,
 * so pickUpAssignedScope has to see new data before a move that relies on it.
 */
#include "overview/overviewscope.h"

#include "net/authstates.h"
#include "overview/visualgroups.h"
#include "qr/scopeentityname.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

template<typename List>
bool holdsId(const List &items, qint64 id)
{
    return std::any_of(items.begin(), items.end(), [id](const auto &item) { return item.id == id; });
}

} // namespace

// navigateToScope applies this before its checks, so "Room" 5 and "Section" 5 become the same
// scope and compare equal.
QString canonicalScopeType(const QString &type)
{
    if (type == u"Room"_s)
        return u"Section"_s;
    if (type == u"Enclosure"_s)
        return u"Coop"_s;
    return type;
}

bool scopeEntityLoaded(const farm::FarmDataLoadedState &data, const QString &type, qint64 id)
{
    if (type == u"Building"_s)
        return holdsId(*data.buildings, id);
    if (type == u"Section"_s)
        return holdsId(*data.sections, id);
    if (type == u"Coop"_s)
        return holdsId(*data.coops, id);
    if (type == u"Flock"_s)
        return holdsId(*data.flocks, id);
    if (type == u"Animal"_s)
        return holdsId(*data.animals, id);
    // Farm and AllAssigned need no lookup. An unknown type ends here as false, so a move to it
    // with an id is refused once data is loaded.
    return type == u"Farm"_s || type == u"AllAssigned"_s;
}

OverviewPanelModel::OverviewPanelModel(const QDateTime &now) : m_rangeStart(now.addDays(-7)), m_rangeEnd(now) {}

bool OverviewPanelModel::navigateToScope(const farm::FarmDataState &state, const QString &givenType,
                                         std::optional<qint64> id, const std::optional<QString> &name,
                                         const QString &allAssignedName)
{
    if (givenType.isEmpty())
        return false;
    const QString type = canonicalScopeType(givenType);
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    OverviewScope next{type, id, name};
    // An empty name counts as none, so both get the fallback of their branch.
    const bool noName = !name || name->isEmpty();
    if (type == u"AllAssigned"_s) {
        if (!loaded)
            return false;
        // Replaces whatever id was given, so that all "AllAssigned" scopes compare equal and share
        // one card key per farm.
        next.id = -1;
        if (noName)
            next.name = allAssignedName;
    } else if (type == u"Farm"_s) {
        if (!loaded || !loaded->selectedFarmId)
            return false;
        next.id = loaded->selectedFarmId;
        // A farm without a name stays nameless here; the panel words it in the language.
        if (noName) {
            const bool named = loaded->farm && !loaded->farm->farmName.isEmpty();
            next.name = named ? std::optional<QString>(loaded->farm->farmName) : std::nullopt;
        }
    } else {
        if (!id)
            return false;
        // The id can only be looked up in loaded data; before that the lookup is skipped and the
        // assignment check below still runs.
        if (loaded && !scopeEntityLoaded(*loaded, type, *id))
            return false;
        // A limited worker's card never shows a place outside the assignment, whatever asked for it.
        if (!assignmentCovers(loaded, m_assigned, type, *id))
            return false;
    }
    // Compares type, id and name, so the same place under another name counts as a change.
    if (next == m_scope)
        return false;
    m_scope = std::move(next);
    return true;
}

bool OverviewPanelModel::showOverviewScope(const farm::FarmDataState &state, const QString &type,
                                           std::optional<qint64> id)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    // Without an id there is nothing to look up, and both checks are skipped.
    if (id && ((loaded && !scopeEntityLoaded(*loaded, type, *id)) || !assignmentCovers(loaded, m_assigned, type, *id)))
        return false;
    // Stays none while no data is loaded; refreshName can fill it in later if the scope has an id.
    std::optional<QString> name;
    if (loaded)
        name = qr::scopeEntityName(*loaded, type, id);
    OverviewScope next{type, id, name};
    if (next == m_scope)
        return false;
    m_scope = std::move(next);
    return true;
}

bool OverviewPanelModel::initialiseFrom(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    // Works once per model: after the first success the flag stays set, and later data or another
    // selected farm no longer resets the scope here.
    if (m_initialised || !loaded || !loaded->selectedFarmId)
        return false;
    m_scope.id = loaded->selectedFarmId;
    m_scope.name = loaded->farm ? std::optional<QString>(loaded->farm->farmName) : std::nullopt;
    m_initialised = true;
    return true;
}

bool OverviewPanelModel::pickUpAssignedScope(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    // Followed, not only taken once: after a farm switch the assignment of the old farm must not limit the new.
    if (!loaded || m_assigned == loaded->staffScope)
        return false;
    // Limits the moves that follow; the scope on screen is left as it is.
    m_assigned = loaded->staffScope;
    return true;
}

bool OverviewPanelModel::refreshName(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !m_scope.id || m_scope.type == u"AllAssigned"_s)
        return false;
    std::optional<QString> name = qr::scopeEntityName(*loaded, m_scope.type, m_scope.id);
    // When no name is found, the last known one stays instead of being blanked.
    if (!name || name == m_scope.name)
        return false;
    m_scope.name = std::move(name);
    return true;
}

bool OverviewPanelModel::setDateRange(const QDateTime &start, const QDateTime &end)
{
    if (start == m_rangeStart && end == m_rangeEnd)
        return false;
    m_rangeStart = start;
    m_rangeEnd = end;
    return true;
}

// Coop 12 on farm 3 gives "overview_card_Coop_12_3", and a scope without an id has "null" in that
// place. Name and date range are left out, so changing them keeps the card.
QString OverviewPanelModel::cardKey(qint64 farmId) const
{
    const QString id = m_scope.id ? QString::number(*m_scope.id) : u"null"_s;
    return u"overview_card_"_s + m_scope.type + u"_"_s + id + u"_"_s + QString::number(farmId);
}

} // namespace tolvane::overview

namespace tolvane::overview {

QString viewerRole(const net::Authenticated *auth)
{
    if (!auth)
        return u"guest"_s;
    // An empty role is treated like a missing one: an empty farm role with the user role "manager"
    // gives "manager".
    if (auth->farmRole && !auth->farmRole->isEmpty())
        return *auth->farmRole;
    if (auth->role && !auth->role->isEmpty())
        return *auth->role;
    return u"guest"_s;
}

} // namespace tolvane::overview
