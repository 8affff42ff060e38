#pragma once

#include <QtGui/QColor>
#include <QtCore/QString>

// The colour and icon of a produce type by its lower-cased name; icons are Material Icons names.
namespace tolvane::flocks {

QColor produceColour(const QString &produceName);
QString produceIcon(const QString &produceName);

} // namespace tolvane::flocks
