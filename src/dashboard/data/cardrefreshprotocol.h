#pragma once

// When a dashboard card asks for its figures: only while its dashboard is the screen shown, the farm data is
// loaded and the role allows the card's feature; again when a farm data change concerns it; a card that would
// have asked while hidden asks once when its dashboard is shown.

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tolvane::dashboard {

/// The screen ids of the dashboards, as the home shell publishes them.
enum DashboardScreen : int { FinanceScreen = 0, AnalyticsScreen = 1, FarmHomeScreen = 2, ActivityScreen = 3,
                             ProfileScreen = 5 };

/// What the protocol reads and calls; each card's widget fills it.
struct CardProtocolHooks {
    /// The screen shown now; none before the home shell published one.
    std::function<std::optional<int>()> currentScreen;
    /// The farm data store's current state.
    std::function<const farm::FarmDataState &()> farmData;
    /// The role gate by feature code.
    std::function<bool(qint64)> hasFeature;
    /// Sends the card's request events.
    std::function<void()> requestData;
    /// Runs each time the card's dashboard becomes the screen shown, after the refresh that may cause.
    std::function<void()> onBecameVisible{};
};

/// The refresh protocol of one card. Farm data changes are ordered by the farm data's generation (it only
/// grows), not by the states' time stamps: a wall clock set back would otherwise freeze every card.
class CardRefreshProtocol {
public:
    CardRefreshProtocol(QString requestName, int dashboardScreenId, CardProtocolHooks hooks);

    const QString &requestName() const { return m_requestName; }
    int dashboardScreenId() const { return m_screenId; }

    /// Marks the card attached (its widget follows the farm data and the screen from now on). Once only.
    void attach();
    /// The start step: visibility from the screen shown (none counts as visible), then a forced ask when the
    /// farm data is loaded and the card visible, else the pending marks.
    void loadInitial();
    /// Asks unless the feature is denied, the card is hidden (then it remembers), the farm data is not loaded,
    /// or (without `force`) it already asked at the newest farm data generation.
    void refresh(bool force);
    /// A new farm data state: loaded states of a newer generation make the card ask (forced when the change
    /// concerns its fields) or, while hidden, remember.
    void onFarmDataChanged(const farm::FarmDataState &state);
    /// The screen shown changed: becoming visible with a pending or stale mark asks once, forced.
    void onPageChanged(int screenId);
    /// No handler runs afterwards.
    void dispose();

    bool isVisible() const { return m_visible; }
    bool isStale() const { return m_stale; }
    bool hasPendingRefresh() const { return m_pending; }
    bool isAttached() const { return m_attached; }
    bool isDisposed() const { return m_disposed; }
    std::optional<qint64> farmDataGeneration() const { return m_farmGeneration; }
    std::optional<qint64> lastRequestedGeneration() const { return m_requestedGeneration; }

private:
    QString m_requestName;
    int m_screenId;
    CardProtocolHooks m_hooks;
    bool m_visible = false;
    bool m_stale = false;
    bool m_pending = false;
    bool m_attached = false;
    bool m_disposed = false;
    /// The newest loaded farm data generation seen, and the one in force when the card last asked.
    std::optional<qint64> m_farmGeneration;
    std::optional<qint64> m_requestedGeneration;
};

} // namespace tolvane::dashboard
