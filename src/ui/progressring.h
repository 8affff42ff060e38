#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QTimer;

namespace tolvane::ui {

/// A small indeterminate progress circle: an arc of `colour` turning while the ring is shown. It stands where
/// a lookup or a save is running (beside a field, inside a button) instead of a text or a glyph.
class ProgressRing final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressRing)
public:
    ProgressRing(int diameter, const QColor &colour, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    /// Whether the arc is turning now (only while shown, so a hidden ring costs nothing).
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_colour;
    int m_angle = 0;
    QTimer *m_timer;
};

/// Shows `button` busy: disabled, its text and icon given up for a turning ring in its middle, at its width;
/// not busy, it shows `text` again and takes taps. The ring is made on first use and kept. With a `busyText` the
/// ring stands before that text instead of alone.
void showButtonBusy(QAbstractButton *button, bool busy, const QString &text, const QColor &ringColour = Qt::white,
                    const QString &busyText = {});

} // namespace tolvane::ui
