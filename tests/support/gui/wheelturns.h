#pragma once

#include <QtCore/QStringList>

class QWidget;

namespace tolvane::test {

/// Turns the mouse wheel over the middle of `widget` as a mouse would: a spontaneous event, which the
/// application hands on to the parents while a widget leaves it. Negative notches scroll down the page.
void turnWheel(QWidget *widget, int notches = -1);

/// Turns the wheel once over every visible drop-down, spin box and slider under `root` that does not have focus
/// and names those whose value changed ("QComboBox FrequencyBox"): empty when the wheel only scrolls.
QStringList controlsTheWheelChanges(QWidget *root);

} // namespace tolvane::test
