#pragma once

#include "dashboard/cards/overviewrows.h"
#include "ui/cards/dashboardcard.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tolvane::dashboard {

struct OverviewQuadrantTimings {
    /// The swipe hint stays this long, then fades in `hintFadeMs`.
    int hintMs = 3000;
    int hintFadeMs = 500;
};

/// The overview card of the Farm tab for one scope: four panels in a two-by-two grid, Visual and Statistics
/// above, Details and Info below. The Visual panel holds the overview's visual page (handed in by the overview
/// panel, which also turns swipes into moves); the other three list the scope's figures row by row, each row
/// redrawing only when its own value arrives or changes. A move to another scope builds a new quadrant.
class OverviewQuadrant final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewQuadrant)
public:
    OverviewQuadrant(ui::DashboardContextPtr context, QString scopeType, qint64 scopeId, QDateTime rangeStart,
                     QDateTime rangeEnd, QWidget *visualPage, QWidget *parent = nullptr,
                     OverviewQuadrantTimings timings = {});

    const QString &scopeType() const { return m_type; }
    qint64 scopeId() const { return m_id; }
    /// The label and value texts of a panel's rows, in order; a label-only row has an empty value.
    QList<std::pair<QString, QString>> shownRows(OverviewPanel panel) const;
    /// Whether the loading state covers the panels (no figure of the scope has arrived yet).
    bool loadingShown() const;
    /// Whether the "Swipe to navigate" hint is still on the card.
    bool hintShown() const;

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    struct Row {
        const OverviewRow *def;
        QLabel *label;
        QLabel *value; // null for a label-only row
        ShownValue shown;
        QString labelKey;
    };
    struct Panel {
        OverviewPanel kind;
        QScrollArea *scroll = nullptr;
        QWidget *rows = nullptr;
        QVBoxLayout *layout = nullptr;
        std::vector<Row> built;
        QList<RowAccess> access;
    };

    QWidget *makePanel(const QString &titleKey, QWidget *content);
    Panel *makeRowsPanel(OverviewPanel kind);
    void buildRows(Panel &panel, const QList<RowAccess> &access);
    void layoutRows(Panel &panel);
    ShownValue valueOf(const OverviewRow &row) const;
    const nlohmann::json *ownValue(const QString &key) const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void placeHint();
    /// Whether a figure of this scope has arrived (or failed): until then the card shows its loading state, not
    /// zeros and empty places.
    bool firstResultIn() const;

    QString m_type;
    qint64 m_id = 0;
    QDateTime m_start, m_end;
    OverviewQuadrantTimings m_timings;
    QWidget *m_grid = nullptr;
    QLabel *m_loading = nullptr;
    QPointer<QLabel> m_hint;
    bool m_resultIn = false;
    std::vector<std::unique_ptr<Panel>> m_panels;
    std::vector<QWidget *> m_boxes;
};

} // namespace tolvane::dashboard
