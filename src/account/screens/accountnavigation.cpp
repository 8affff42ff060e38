#include "account/screens/accountnavigation.h"

#include "engine/widgets/navigator.h"

#include <QtWidgets/QWidget>

namespace tolvane::account {

QString screenRouteName(const QWidget *screen)
{
    const QString name = QString::fromLatin1(screen->metaObject()->className());
    return name.section(u':', -1);
}

std::shared_ptr<engine::Completion> pushScreen(QWidget *from, QWidget *screen)
{
    engine::Navigator *navigator = engine::Navigator::of(from);
    if (!navigator) {
        delete screen;
        auto done = std::make_shared<engine::Completion>();
        done->finish();
        return done;
    }
    return navigator->pushPage(screen, screenRouteName(screen));
}

void resetToScreen(QWidget *from, QWidget *screen)
{
    engine::Navigator *navigator = engine::Navigator::of(from);
    if (!navigator) {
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
    if (focused && (focused == from || from->isAncestorOf(focused)))
        focused->clearFocus();
}

} // namespace tolvane::account
