/*
 * Connects a card to its shared context after construction and sends later changes down two paths.
 * Watched keys, access and preferences lead straight to render(), while farm data goes through
 * onFarmData(), which renews the keys, redraws on a farm switch and then informs the refresh
 * protocol. The protocol calls back through the hooks given to it in the constructor, which end in
 * the subclass's requestData() and onBecameVisible().
 */
#include "ui/cards/dashboardcard.h"

#include "dashboard/data/carddatawatch.h"

#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

namespace tolvane::ui {

DashboardCard::DashboardCard(DashboardContextPtr context, QString requestName, int dashboardScreenId, QWidget *parent)
    : QFrame(parent), m_context(std::move(context)),
      m_protocol(std::move(requestName), dashboardScreenId,
                 dashboard::CardProtocolHooks{
                     [this] { return m_context->currentScreen ? m_context->currentScreen() : std::nullopt; },
                     [this]() -> const farm::FarmDataState & { return m_context->farmData.state(); },
                     [this](qint64 code) { return !m_context->hasFeature || m_context->hasFeature(code); },
                     [this] { requestData(); },
                     [this] { onBecameVisible(); },
                 })
{
    m_farmShown = farm::farmData(m_context->farmData.state()).selectedFarmId;
    // start() calls render() and watchedKeys(), which are pure virtual here, so it must wait until
    // the subclass constructor has finished. With `this` as the timer's context, a card deleted
    // before then is never started.
    QTimer::singleShot(0, this, &DashboardCard::start);
}

DashboardCard::~DashboardCard()
{
    m_protocol.dispose();
}

void DashboardCard::start()
{
    // A second start would double every connection below, and with them each redraw.
    if (m_protocol.isAttached())
        return;
    m_protocol.attach();
    m_watch = new dashboard::CardDataWatch(m_context->dashboard, watchedKeys(), this);
    connect(m_watch, &dashboard::CardDataWatch::changed, this, [this] { render(); });
    // Connected only after m_watch exists, because onFarmData() uses it without a null check.
    connect(&m_context->farmData, &engine::StateHolderBase::stateChanged, this, &DashboardCard::onFarmData);
    if (m_context->followScreen)
        m_context->followScreen(this, [this](int screenId) { m_protocol.onPageChanged(screenId); });
    for (const engine::StateHolderBase *trigger : {m_context->accessChanges, m_context->preferenceChanges}) {
        if (trigger)
            connect(trigger, &engine::StateHolderBase::stateChanged, this, [this] { render(); });
    }
    // A card its role may not use asks for nothing; once the access map (read from the key store after the
    // session is restored, then the server's) grants it, it asks at once instead of at the next farm data change.
    if (m_context->accessChanges)
        connect(m_context->accessChanges, &engine::StateHolderBase::stateChanged, this, [this] { m_protocol.refresh(false); });
    render();
    m_protocol.loadInitial();
}

void DashboardCard::rewatch()
{
    if (m_watch)
        m_watch->setKeys(watchedKeys());
}

void DashboardCard::onFarmData()
{
    const std::optional<qint64> farmId = farm::farmData(m_context->farmData.state()).selectedFarmId;
    m_watch->setKeys(watchedKeys());
    // Going from farm 7 to farm 9 redraws here, as does going from no farm to one; another change
    // within farm 9 skips this redraw.
    if (farmId != m_farmShown) {
        // Another farm: redraw now, before anything paints, so the previous farm's figures never show.
        m_farmShown = farmId;
        render();
    }
    m_protocol.onFarmDataChanged(m_context->farmData.state());
}

void DashboardCard::refreshWatchedKeys()
{
    if (m_watch)
        m_watch->setKeys(watchedKeys());
}

dashboard::CardRequestContext DashboardCard::requestContext() const
{
    return {m_context->farmData.state(), m_context->hasFeature, m_context->clock.now(),
            m_context->dashboard.requestContext().financeRight};
}

void DashboardCard::send(const std::vector<dashboard::DashboardRequest> &requests)
{
    // The empty continuation drops the result; the card learns of new figures through its watch
    // instead.
    for (const dashboard::DashboardRequest &request : requests)
        QCoro::connect(m_context->dashboard.request(request), this, [] {});
}

} // namespace tolvane::ui
