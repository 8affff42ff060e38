#include "support/gui/wheelturns.h"

#include "ui/wheelguard.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QSpontaneKeyEvent>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

QString valueOf(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return QString::number(box->currentIndex());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return QString::number(slider->value());
    return {};
}

} // namespace

void turnWheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Only a spontaneous wheel event travels up to the parents, as one from the mouse does; sendEvent would
    // clear the mark, so the event goes to notify as Qt Test's own mouse events do.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
    QApplication::processEvents();
}

QStringList controlsTheWheelChanges(QWidget *root)
{
    QStringList changed;
    for (QWidget *control : root->findChildren<QWidget *>()) {
        if (!ui::wheelChangesValueOf(control) || !control->isVisible() || !control->isEnabled() || control->hasFocus())
            continue;
        const QString before = valueOf(control);
        // Both ways: at its last item a drop-down does not move down.
        turnWheel(control, -1);
        bool moved = valueOf(control) != before;
        if (!moved) {
            turnWheel(control, 1);
            moved = valueOf(control) != before;
        }
        if (moved)
            changed << QString::fromLatin1(control->metaObject()->className()) + u' ' + control->objectName();
    }
    return changed;
}

} // namespace tolvane::test
