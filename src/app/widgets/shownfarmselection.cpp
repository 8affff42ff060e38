/*
 * Answers questions about the current farm by finding the visible RoleApp under the attached root
 * and reading the store behind its session. The lookup runs again on each call and its result is
 * not kept. Before attach, or once the root is destroyed, the answers are the empty ones: no farm
 * id, no farms, not mounted.
 */
#include "app/widgets/shownfarmselection.h"

#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/farmswitching.h"
#include "app/widgets/roleapp.h"
#include "engine/widgets/navigator.h"

namespace tolvane::app {

namespace {

const farm::FarmDataLoadedState *loadedOf(RoleApp *app)
{
    if (!app)
        return nullptr;
    // The cast gives null for a source that is not backed by a store, which callers then treat
    // like data that is not loaded.
    auto *source = dynamic_cast<FarmDataStoreSource *>(&app->session().farmData());
    return source ? farm::loadedFarmData(source->store().state()) : nullptr;
}

} // namespace

void ShownFarmSelection::attach(QWidget *root, AppServices *services)
{
    m_root = root;
    m_services = services;
    // The root's services, and the sync sessions that ask this object, go before the root's children.
    setParent(root);
}

RoleApp *ShownFarmSelection::shownApp() const
{
    if (!m_root)
        return nullptr;
    // The search covers the whole subtree. A retired application can still be a child of the root,
    // hence the first test; isVisible() is also false while an ancestor is hidden.
    for (RoleApp *app : m_root->findChildren<RoleApp *>()) {
        if (!app->isRetired() && app->isVisible())
            return app;
    }
    return nullptr;
}

std::optional<qint64> ShownFarmSelection::loadedFarmId() const
{
    const farm::FarmDataLoadedState *loaded = loadedOf(shownApp());
    return loaded ? loaded->selectedFarmId : std::nullopt;
}

std::vector<qint64> ShownFarmSelection::accessibleFarmIds() const
{
    const farm::FarmDataLoadedState *loaded = loadedOf(shownApp());
    return loaded ? *loaded->ownedFarmIds : std::vector<qint64>{};
}

bool ShownFarmSelection::isMounted() const
{
    return shownApp() != nullptr;
}

QCoro::Task<> ShownFarmSelection::showSwitchFarmDialog()
{
    RoleApp *app = shownApp();
    if (!app || !m_services || !dynamic_cast<FarmDataStoreSource *>(&app->session().farmData()))
        co_return;
    co_await overview::showFarmSwitcher(&app->navigator(), farmSwitchServices(*m_services, app->session()));
}

} // namespace tolvane::app
