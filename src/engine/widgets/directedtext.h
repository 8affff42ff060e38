#pragma once

#include <QtCore/QString>
#include <QtGui/QGuiApplication>

namespace tolvane::engine::look {

/// The arrow that points the way text reads ("→", or "←" right to left). An arrow is not mirrored by the
/// text's direction, so a route "A → B" would point back at its origin in Arabic.
inline QString forwardArrow()
{
    return QString(QChar(QGuiApplication::layoutDirection() == Qt::RightToLeft ? 0x2190 : 0x2192));
}

} // namespace tolvane::engine::look
