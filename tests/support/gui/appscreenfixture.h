#pragma once

#include "settings/biometricauth.h"
#include "settings/preferencesstore.h"
#include "settings/settingscontroller.h"
#include "settings/settingsstore.h"
#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "settings/securestorage.h"

#include "support/core/nettestkit.h"
#include "support/core/coro.h"
#include "support/gui/widgetfixture.h"

#include <QtWidgets/QLabel>

namespace tolvane::test {

/// A window with a navigator, the in-memory services, a settings controller and an auth controller that
/// can be signed in, for the settings and profile screens.
class AppScreenFixture : public WidgetFixture {
protected:
    void SetUp() override;

    /// Signs `userId` in with extra token claims and waits for Authenticated.
    void signIn(const QString &userId, const nlohmann::json &claims = nlohmann::json::object());
    void loadSettings();
    /// The settings screens' hook for the signed-in user, read from the fixture's auth controller.
    std::function<std::optional<QString>()> signedInUser()
    {
        return [this] { return auth.userId(); };
    }

    /// Pushes `page` on the navigator and lets it lay out.
    template<typename Page>
    Page *push(Page *page)
    {
        navigator->pushPage(page);
        QCoreApplication::processEvents();
        return page;
    }
    /// The content of the sheet on top, as `T`, or nullptr.
    template<typename T>
    T *topSheet() const
    {
        return qobject_cast<T *>(navigator->topSheetContent());
    }
    QString tr(const QString &key) const { return t->translate(key); }

    NetStack stack;
    settings::PreferencesStore preferences{stack.channels};
    ::tolvane::settings::SecureStorage secure{stack.channels};
    settings::SettingsStore store{preferences, secure};
    settings::SettingsController settings{store, [] { return QStringLiteral("en_US"); }};
    ::tolvane::net::AuthController auth{stack.transport, stack.session};
    settings::BiometricAuth biometrics{stack.channels};
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    engine::Navigator *navigator = nullptr;
};

} // namespace tolvane::test
