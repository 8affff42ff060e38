#include "ui/screenpush.h"

#include "engine/widgets/dialoghost.h"

#include <QtWidgets/QWidget>

namespace tolvane::ui {

QString screenRouteName(const QWidget *screen)
{
    const QString name = QString::fromLatin1(screen->metaObject()->className());
    return name.section(u':', -1);
}

std::shared_ptr<engine::Completion> pushScreenPage(QWidget *context, QWidget *screen)
{
    // The context may be the navigator itself, as the links of its sheets are given once the sheets have closed.
    engine::Navigator *navigator = engine::navigatorFor(context);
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
