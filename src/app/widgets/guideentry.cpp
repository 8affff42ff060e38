#include "app/widgets/guideentry.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/widgets/farmtab.h"
#include "guides/screens/guidescreen.h"
#include "ui/screenpush.h"

namespace tolvane::app {

void openGuide(AppServices &services, AppSession &session, QWidget *context)
{
    auto guideServices = std::make_shared<const guides::GuideServices>(guides::GuideServices{
        session.access(), services.translations(), services.preferences(), session.auth().userId().value_or(QString()),
        [&services, &session](QWidget *over) { showCreateFarm(services, session, over); }});
    auto *screen = new guides::GuideScreen(std::move(guideServices));
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, screen);
    Q_UNUSED(pushed);
}

} // namespace tolvane::app
