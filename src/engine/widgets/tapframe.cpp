#include "engine/widgets/tapframe.h"

#include <QtGui/QMouseEvent>

namespace tolvane::engine {

TapFrame::TapFrame(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the press does not reach the page's background and dismiss the keyboard.
    event->accept();
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    event->accept();
}

} // namespace tolvane::engine
