#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QCheckBox>

namespace tolvane::ui {

/// An on/off choice drawn as a switch (a track with a knob that sits at the end when on), with the check box's
/// whole behaviour: `toggled`, the keyboard's space, focus and disabling. Where a row says "on" or "off" for a
/// whole setting, a switch reads as one; a check box reads as a pick from a list.
class SwitchToggle final : public QCheckBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchToggle)
public:
    explicit SwitchToggle(QWidget *parent = nullptr, QColor onColour = QColor(0x21, 0x96, 0xf3));

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QColor m_on;
};

} // namespace tolvane::ui
