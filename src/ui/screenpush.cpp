#include "ui/screenpush.h"

#include <QtWidgets/QWidget>

namespace tolvane::ui {

QString screenRouteName(const QWidget *screen)
{
    const QString name = QString::fromLatin1(screen->metaObject()->className());
    return name.section(u':', -1);
}

std::shared_ptr<engine::Completion> pushScreenPage(QWidget *context, QWidget *screen)
{
    engine::Navigator *navigator = engine::Navigator::of(context);
    if (!navigator) {
        delete screen;
        auto done = std::make_shared<engine::Completion>();
        done->finish();
        return done;
    }
    return navigator->pushPage(screen, screenRouteName(screen));
}

QCoro::Task<std::any> pushScreenDynamic(QWidget *context, QWidget *screen)
{
    co_return co_await engine::Completion::wait(pushScreenPage(context, screen));
}

} // namespace tolvane::ui
