#pragma once

#include "overview/screens/overviewservices.h"

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

class QTimer;
class QVariantAnimation;

namespace tolvane::overview {

/// The colour of the options icon at `progress` (0 to 1) of its cycle: purple, blue, green, yellow, orange,
/// red and back to purple, six equal steps.
QColor optionsCycleColour(double progress);

/// The options button of the overview header: an icon that cycles its colour and tilts in when first
/// built, the label "flockOverview.options", and a glow that rises 5 s after the card starts and 5 s after
/// each glow ends. Its timers and animations end with it.
class OverviewOptionsButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewOptionsButton)
public:
    OverviewOptionsButton(QString label, OverviewTimings timings, QWidget *parent = nullptr);

    QColor iconColour() const;
    double pulse() const { return m_pulse; }
    double tilt() const { return m_tilt; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OverviewTimings m_timings;
    QVariantAnimation *m_cycle;
    QVariantAnimation *m_tiltAnimation;
    QVariantAnimation *m_pulseAnimation;
    QTimer *m_pulseGap;
    double m_pulse = 0;
    double m_tilt = -0.25;
};

} // namespace tolvane::overview
