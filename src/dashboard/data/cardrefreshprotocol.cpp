/*
 * Decides when a card calls its `requestData` hook. The start step, farm data changes and page
 * changes all lead to `refresh`, which applies the feature, visibility and generation checks.
 * `m_pending` and `m_stale` carry an ask missed while hidden until the page is shown. Visibility
 * starts false, so `loadInitial` or a page change has to come before a refresh can ask.
 */
#include "dashboard/data/cardrefreshprotocol.h"

#include "dashboard/data/cardtables.h"

namespace tolvane::dashboard {

CardRefreshProtocol::CardRefreshProtocol(QString requestName, int dashboardScreenId, CardProtocolHooks hooks)
    : m_requestName(std::move(requestName)), m_screenId(dashboardScreenId), m_hooks(std::move(hooks))
{
}

void CardRefreshProtocol::attach()
{
    if (m_attached || m_disposed)
        return;
    m_attached = true;
}

void CardRefreshProtocol::loadInitial()
{
    if (m_disposed)
        return;
    const std::optional<int> current = m_hooks.currentScreen ? m_hooks.currentScreen() : std::nullopt;
    m_visible = !current || *current == m_screenId;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_hooks.farmData());
    if (!loaded)
        return;
    m_farmGeneration = loaded->generation;
    if (m_visible) {
        refresh(true);
    } else {
        m_stale = true;
        m_pending = true;
    }
}

void CardRefreshProtocol::refresh(bool force)
{
    if (m_disposed)
        return;
    if (const std::optional<qint64> code = requestFeatureCode(m_requestName); code && !m_hooks.hasFeature(*code))
        return;
    if (!m_visible) {
        m_pending = true;
        return;
    }
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_hooks.farmData());
    if (!loaded)
        return;
    // With generation 7 seen and 7 requested an unforced call stops here; once 8 is seen, 7 >= 8
    // fails and the card asks.
    if (!force && m_farmGeneration && m_requestedGeneration && *m_requestedGeneration >= *m_farmGeneration)
        return; // it already asked at the newest farm data
    m_hooks.requestData();
    // The store may be ahead of the last change handled: with 8 seen and 9 loaded this records 9,
    // so an unforced refresh for 9 does not ask again.
    m_requestedGeneration = std::max(loaded->generation, m_farmGeneration.value_or(loaded->generation));
    m_stale = false;
}

void CardRefreshProtocol::onFarmDataChanged(const farm::FarmDataState &state)
{
    if (m_disposed)
        return;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return;
    if (m_farmGeneration && loaded->generation <= *m_farmGeneration)
        return;
    m_farmGeneration = loaded->generation;
    m_stale = true;
    const bool affected = isAffectedBy(m_requestName, loaded->changedTables);
    if (m_visible)
        refresh(affected);
    else
        m_pending = true;
}

void CardRefreshProtocol::onPageChanged(int screenId)
{
    if (m_disposed)
        return;
    const bool was = m_visible;
    m_visible = screenId == m_screenId;
    // Only the step from hidden to shown goes on; a repeated report of the same screen does
    // nothing.
    if (was || !m_visible)
        return;
    if (m_pending || m_stale) {
        refresh(true);
        // `refresh` clears only `m_stale`, so the pending mark is dropped here.
        m_pending = false;
    }
    if (m_hooks.onBecameVisible)
        m_hooks.onBecameVisible();
}

void CardRefreshProtocol::dispose()
{
    m_disposed = true;
}

} // namespace tolvane::dashboard
