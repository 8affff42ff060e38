#pragma once

#include <QtCore/QString>

class QWidget;

namespace tolvane::reports {

/// A wizard page's frame: its title (bold, centred) and the line under it, in a column the caller adds to
/// (the widget's layout is a QVBoxLayout). An empty line is left out.
QWidget *stepPage(const QString &title, const QString &line);

} // namespace tolvane::reports
