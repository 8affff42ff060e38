#pragma once

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtCore/QString>

namespace tolvane::ui {

/// An icon of the icon font drawn at twice the density. A `mirrored` icon (one that points a way without being
/// an arrow: a "failed" mark, a cancel cross, a guide's icon so marked) is flipped in a right-to-left layout;
/// arrows and chevrons come turned by name instead, and flipping them too would point them back.
QPixmap directedIconPixmap(const QString &name, int pixelSize, const QColor &colour, bool mirrored);

} // namespace tolvane::ui
