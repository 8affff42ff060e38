#include "app/widgets/featurehooks.h"
#include "app/widgets/farmtab.h"

#include "app/appservices.h"
#include "app/farmdatastoresource.h"
#include "settings/screens/languagechooserdialog.h"
#include "profile/screens/profilescreen.h"

namespace tolvane::app {

ShellHooks featureHooks(AppServices &services)
{
    ShellHooks hooks;
    hooks.farmData = [](AppServices &owner) -> std::unique_ptr<FarmDataSource> {
        return std::make_unique<FarmDataStoreSource>(owner);
    };
    hooks.showLanguageChooser = [&services](QWidget *shell, const QString &languageCode) {
        // The chooser adds the chosen language (or the dismissal) to the settings controller itself.
        QCoro::Task<std::optional<QString>> choosing = settings::showLanguageChooser(shell, services.settings(), languageCode);
        Q_UNUSED(choosing);
    };
    hooks.tabScreen = [&services](HomeTab tab, AppSession &session) -> QWidget * {
        if (tab == HomeTab::Farm)
            return makeFarmTab(services, session);
        if (tab != HomeTab::Discover)
            return nullptr;
        return new profile::ProfileScreen(profile::ProfileServices{services.auth(), services.secureStorage(), services.translations(), {}});
    };
    return hooks;
}

} // namespace tolvane::app
