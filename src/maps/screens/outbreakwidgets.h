#pragma once

#include "maps/outbreaks.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QLabel;

// The fixed pieces of the disease monitor: the marker badge, the detail dialog, the legend, the statistics
// panel and the demonstration banner. Each is built from its input alone.
namespace tolvane::maps {

QColor severityColour(OutbreakSeverity severity);
QColor statusColour(OutbreakStatus status);
/// The outbreak icon in white on a circle of the severity colour with a white border, `side` pixels across.
QPixmap outbreakBadge(OutbreakSeverity severity, int side, int iconSize, int border);
/// "25.0 km": the shortest decimal form with at least one digit after the point.
QString formatRadius(double km);

/// Every field of one outbreak; its close controls finish the sheet it is shown in.
class OutbreakDetailDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutbreakDetailDialog)
public:
    OutbreakDetailDialog(const DiseaseOutbreak &outbreak, const locale::Translations &t, QWidget *parent = nullptr);
};

/// The key to the severity colours and the status opacities.
class OutbreakMapLegend final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutbreakMapLegend)
public:
    explicit OutbreakMapLegend(const locale::Translations &t, QWidget *parent = nullptr);
};

/// "Active Outbreaks", "Total Displayed" and "Affected Animals" of the outbreaks shown.
class OutbreakStatisticsPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutbreakStatisticsPanel)
public:
    explicit OutbreakStatisticsPanel(std::shared_ptr<const locale::Translations> t, QWidget *parent = nullptr);
    void display(const std::vector<DiseaseOutbreak> &displayed);

private:
    std::shared_ptr<const locale::Translations> m_t;
    QLabel *m_active;
    QLabel *m_total;
    QLabel *m_animals;
};

/// The strip above the map saying the data is for demonstration.
class DemoDataBanner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoDataBanner)
public:
    explicit DemoDataBanner(const locale::Translations &t, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tolvane::maps
