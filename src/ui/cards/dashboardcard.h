#pragma once

#include "dashboard/data/cardrefreshprotocol.h"
#include "dashboard/data/cardrequests.h"
#include "ui/cards/dashboardcontext.h"

#include <QtWidgets/QFrame>

namespace tolvane::dashboard { class CardDataWatch; }
namespace tolvane::ui {

/// The base of every dashboard card: a widget that lives as long as its dashboard and runs the refresh
/// protocol. It starts on a zero-timer after construction (a page of a stacked widget that is not shown gets no
/// show event), follows the farm data and the screen shown, asks through `requestData` and redraws in place
/// (`render`) whenever a watched key, the farm data, the access or the preferences change.
class DashboardCard : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardCard)
public:
    DashboardCard(DashboardContextPtr context, QString requestName, int dashboardScreenId, QWidget *parent = nullptr);
    ~DashboardCard() override;

    const dashboard::CardRefreshProtocol &protocol() const { return m_protocol; }
    dashboard::CardRefreshProtocol &protocol() { return m_protocol; }
    const DashboardContext &context() const { return *m_context; }
    const DashboardContextPtr &contextPtr() const { return m_context; }

protected:
    /// Sends the card's standard request.
    virtual void requestData() = 0;
    /// Redraws from the farm data and dashboard state as they are now.
    virtual void render() = 0;
    virtual void onBecameVisible() {}
    /// The data keys the card watches; called again after every farm data change.
    virtual QStringList watchedKeys() const = 0;

    /// What a request builder reads now.
    dashboard::CardRequestContext requestContext() const;
    /// Watches `watchedKeys()` again (a card whose keys follow its own choices calls it after a change).
    void refreshWatchedKeys();
    /// Hands each request to the dashboard data store.
    void send(const std::vector<dashboard::DashboardRequest> &requests);
    /// Follows `watchedKeys()` again now (a card whose keys change with what it shows).
    void rewatch();

private:
    void start();
    void onFarmData();

    DashboardContextPtr m_context;
    dashboard::CardRefreshProtocol m_protocol;
    dashboard::CardDataWatch *m_watch = nullptr;
    std::optional<qint64> m_farmShown;
};

} // namespace tolvane::ui
