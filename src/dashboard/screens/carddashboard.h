#pragma once

#include "dashboard/cards/cardlists.h"
#include "ui/cards/dashboardcontext.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QStackedWidget;

namespace tolvane::ui {
class DashboardHeader;
class PullToRefreshArea;
} // namespace tolvane::ui

namespace tolvane::dashboard {

/// The activity, analytics and finance dashboards: a header (not on finance), then a pull-to-refresh list of a
/// fixed first item and one card per visible entry of the user's card list, in its order. The list loads when
/// the dashboard is made and again whenever the card settings change; card widgets are kept by id across
/// reloads while they stay visible, so what a card shows and holds survives. A card switched off is destroyed
/// (and built afresh when switched on again): it asks for nothing meanwhile.
class CardDashboard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardDashboard)
public:
    /// What the body shows.
    enum class Body { message, progress, list };

    CardDashboard(ui::DashboardContextPtr context, CardListKind kind, QWidget *parent = nullptr);

    CardListKind kind() const { return m_kind; }
    Body body() const { return m_body; }
    /// The text shown instead of the list (a farm data error, the finance tab's loading and empty texts).
    QString message() const;
    ui::DashboardHeader *header() const { return m_header; }
    ui::PullToRefreshArea *list() const { return m_list; }
    const std::vector<CardEntry> &cardList() const { return m_cardList; }
    bool isLoadingList() const { return m_loadingList; }
    /// The cards shown, in order.
    QList<QWidget *> shownCards() const;
    QWidget *firstItem() const { return m_firstItem; }

    /// Reads the card list again (the settings notifier does this).
    void reloadCardList();

Q_SIGNALS:
    void cardListLoaded();

private:
    QCoro::Task<> loadCardList();
    void applyCardList();
    void updateBody();

    ui::DashboardContextPtr m_context;
    CardListKind m_kind;
    Body m_body = Body::progress;
    ui::DashboardHeader *m_header = nullptr;
    QStackedWidget *m_stack;
    QLabel *m_message;
    ui::PullToRefreshArea *m_list;
    QWidget *m_firstItem = nullptr;
    std::vector<CardEntry> m_cardList;
    QHash<QString, QWidget *> m_cards;
    QList<QWidget *> m_shown;
    bool m_loadingList = true;
    /// Loads are numbered; only the latest started one applies.
    quint64 m_loads = 0;
};

/// The dashboards by their tab.
CardDashboard *makeActivityDashboard(ui::DashboardContextPtr context, QWidget *parent = nullptr);
CardDashboard *makeAnalyticsDashboard(ui::DashboardContextPtr context, QWidget *parent = nullptr);
CardDashboard *makeFinanceDashboard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

} // namespace tolvane::dashboard
