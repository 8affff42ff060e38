/*
 * Changes pages through the navigator above a widget and clears the keyboard focus inside it.
 */
#include "account/screens/accountnavigation.h"

#include "engine/widgets/navigator.h"
#include "ui/screenpush.h"

#include <QtWidgets/QWidget>

namespace tolvane::account {

QString screenRouteName(const QWidget *screen)
{
    return ui::screenRouteName(screen);
}

std::shared_ptr<engine::Completion> pushScreen(QWidget *from, QWidget *screen)
{
    return ui::pushScreenPage(from, screen);
}

void resetToScreen(QWidget *from, QWidget *screen)
{
    engine::Navigator *navigator = engine::Navigator::of(from);
    if (!navigator) {
        // No navigator will take the screen over, so it is freed here; callers must not use it
        // afterwards.
        delete screen;
        return;
    }
    navigator->setRoot(screen, screenRouteName(screen));
}

void dismissKeyboard(QWidget *from)
{
    if (!from)
        return;
    QWidget *focused = from->window()->focusWidget();
    // isAncestorOf does not count the widget itself, hence the separate comparison.
    if (focused && (focused == from || from->isAncestorOf(focused)))
        focused->clearFocus();
}

} // namespace tolvane::account
