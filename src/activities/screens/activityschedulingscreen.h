#pragma once

#include "activities/screens/schedulingservices.h"

#include <QtCore/QDateTime>
#include <QtGui/QRgb>

#include <array>
#include <QtWidgets/QWidget>

#include <optional>

namespace tolvane::activities {

/// One tile of the scheduling hub.
struct ScheduleTile {
    const char16_t *activityType;
    const char16_t *labelKey;
    const char16_t *subtitleKey;
    QRgb colour;
    const char16_t *icon;
    qint64 featureCode;
};
/// The eight tiles in their order, two rows of four.
const std::array<ScheduleTile, 8> &scheduleTiles();

/// The scheduling hub: a tile per activity type that leads through the location selector to the wizard, each
/// dimmed with a lock when the user may not schedule it (its tap then explains why), a banner and the entry to
/// the existing schedules. Without a loaded farm it says to select one first. Three quick taps on its background
/// close it.
class ActivitySchedulingScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivitySchedulingScreen)
public:
    explicit ActivitySchedulingScreen(SchedulingServicesPtr services, QWidget *parent = nullptr);

    /// The farm the hub works on, set when it was made; none shows the no-farm view.
    std::optional<qint64> hubFarmId() const { return m_farmId; }
    /// What a tap on a tile does (by activity type), and on the edit tile.
    void tapTile(const QString &activityType);
    void tapEditTile();
    /// A tap on the background.
    void backgroundTap();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void close();
    QWidget *tile(const ScheduleTile &tile, bool allowed);
    QWidget *editTile(bool allowed);

    SchedulingServicesPtr m_services;
    std::optional<qint64> m_farmId;
    QString m_farmName;
    int m_tapCount = 0;
    std::optional<QDateTime> m_lastTapAt;
};

/// Opens the hub in the shared dialog frame over `context` on its gradient (160 below the top, dismissible,
/// corner radius 16) and returns without waiting.
void showHelpSheet(QWidget *context, SchedulingServicesPtr services);

} // namespace tolvane::activities
