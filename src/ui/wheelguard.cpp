#include "ui/wheelguard.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

const auto GuardName = u"tolvaneWheelGuard"_s;

class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QObject *parent) : QObject(parent) { setObjectName(GuardName); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !wheelChangesValueOf(widget))
            return false;
        if (type == QEvent::Polish) {
            // Qt hands focus to a wheel-focus widget before any filter sees the wheel event, so such a control
            // would count as chosen by the very turn that passes over it: a click or Tab chooses it instead.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Ignored and taken: the application hands the wheel on to the parents, up to the page's scroll area.
        event->ignore();
        return true;
    }
};

} // namespace

bool wheelChangesValueOf(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

void installWheelGuard(QCoreApplication *app)
{
    if (!app || app->findChild<WheelGuard *>(GuardName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WheelGuard(app));
}

} // namespace tolvane::ui
