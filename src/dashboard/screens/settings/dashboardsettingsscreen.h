#pragma once

#include "dashboard/cards/cardlists.h"
#include "dashboard/cards/cardsettings.h"
#include "engine/timings.h"
#include "ui/cards/dashboardcontext.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::dashboard {

struct DashboardSettingsTimings {
    engine::Duration saved{std::chrono::seconds(1)};
    engine::Duration failed{std::chrono::seconds(4)};
};

/// The card settings of one list dashboard: a switch per card, the visible cards in a list to drag (or move
/// with Alt+Up and Alt+Down), and a reset to the defaults after a confirmation. Every change writes the whole
/// list for the signed-in user and then tells the dashboards, which reload at once; one write runs at a time
/// and the latest list follows it, so the last change is the one stored. A failed write puts back the list
/// last stored and says so.
class DashboardSettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardSettingsScreen)
public:
    DashboardSettingsScreen(ui::DashboardContextPtr context, CardListKind kind, QWidget *parent = nullptr,
                            DashboardSettingsTimings timings = {});

    bool isLoading() const { return m_loading; }
    const std::vector<CardEntry> &entries() const;
    /// The visibility switch of each entry, in list sequence.
    QList<QCheckBox *> switches() const { return m_switches; }
    QListWidget *orderList() const { return m_order; }
    QPushButton *resetButton() const { return m_reset; }

    /// A drop in the order list: positions count the visible cards, `to` with the dragged one still in place.
    void moveCard(int from, int to);
    /// Asks, then puts the defaults back and writes them; completes when that write ended.
    QCoro::Task<> resetToDefaults();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Edit;

    QCoro::Task<> load();
    QCoro::Task<> save(bool showMessage);
    void redraw();
    void onRowsMoved();
    void setCardShown(std::size_t index, bool visible);
    QString text(const QString &name) const;
    QString text(const QString &group, const QString &name) const;
    void snack(const QString &text, bool failed);

    ui::DashboardContextPtr m_context;
    const CardSettingsSpec &m_spec;
    DashboardSettingsTimings m_timings;
    /// What the screen edits, shared with a write still running after the screen closed.
    std::shared_ptr<Edit> m_edit;
    bool m_loading = true;
    bool m_rebuilding = false;
    QStackedWidget *m_stack;
    QVBoxLayout *m_visibilityRows = nullptr;
    QListWidget *m_order = nullptr;
    QPushButton *m_reset = nullptr;
    QList<QCheckBox *> m_switches;
};

} // namespace tolvane::dashboard
