// Renders every screen and dialog of the server-access subsystem to PNG files, for looking at them. Runs only
// when TOLVANE_SCREENSHOT_DIR names a folder.
#include "access/screens/accessdeniedlisteners.h"
#include "access/screens/apierrordialog.h"
#include "access/screens/noaccesspanel.h"
#include "access/screens/updaterequiredscreen.h"
#include "access/screens/versionwarningdialog.h"

#include "support/core/accesstestkit.h"
#include "access/accesscontroller.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;

namespace {

// SetUp calls the base only after the folder is known, since home exists for styling once the base
// has run. The members are declared in the order they depend on each other: auth takes references
// into stack, and access takes auth.
class LookTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // GTEST_SKIP returns from SetUp here, so neither the folder nor the page is prepared, and
        // the test body does not run.
        if (folder.isEmpty())
            GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the screens";
        QDir().mkpath(folder);
        test::ScreenFixture::SetUp();
        home->setStyleSheet(u"background:#121212; color:#ffffff;"_s);
        home->setAlignment(Qt::AlignCenter);
    }
    void save(const QString &name)
    {
        // The event loop needs time to lay out and paint what was just opened, or the grab would
        // catch an unfinished frame.
        test::spin(80ms);
        EXPECT_TRUE(grab(folder + u"/"_s + name + u".png"_s));
    }

    QString folder;
    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    AccessController access{auth, stack.session.secureStorage(), stack.clock};
};

} // namespace

TEST_F(LookTest, ErrorDialogs)
{
    showApiErrorDialog(home, std::make_exception_ptr(ApiError(401, ApiErrorCode::TOKEN_EXPIRED, {})), t, [] {});
    save(u"error_login"_s);
    // Each dialog is dismissed before the next opens, so that a picture shows one dialog and not a
    // stack.
    navigator->requestDismissTopSheet();
    showApiErrorDialog(home, std::make_exception_ptr(ApiError(502, ApiErrorCode::FLOCK_CREATION_FAILED, u"Upstream down"_s)), t);
    save(u"error_retry"_s);
    navigator->requestDismissTopSheet();
    showApiErrorDialog(home, std::make_exception_ptr(std::runtime_error("socket closed")), t);
    save(u"error_connection"_s);
}

TEST_F(LookTest, AccessDeniedAndPanel)
{
    test::publishSignedIn(stack.session, u"Worker"_s);
    ASSERT_TRUE(test::runTask(access.saveMaps(nlohmann::json{{"manager", {1300}}, {"farmowner", {1300}}}, u"v"_s)));
    AccessDeniedListeners listeners;
    listeners.showAccessDeniedDialog(home, access, t, AccessDenial{1300, u"Farm Creation"_s, u"manager"_s});
    save(u"access_denied"_s);
    navigator->setRoot(new NoAccessPanel(access, t, 1300, u"Feeding Schedules"_s,
                                         u"Plan feeding times and amounts for every flock."_s));
    save(u"no_access_panel"_s);
}

TEST_F(LookTest, VersionWarnings)
{
    // The level is passed by hand, so the days must suit it: 2 falls in the urgent range, 6
    // further down in the soon range.
    const VersionStatus urgent{QString::fromUtf16(VersionStatus::ScheduledDeactivation), true, 2, std::nullopt};
    showVersionWarningDialog(home, urgent, VersionWarningLevel::urgent, *t, [] {});
    save(u"version_urgent"_s);
    // An urgent dialog refuses a dismiss request, so a new root is set instead. The next dialog
    // takes currentPage(), because home is no longer the page shown.
    navigator->setRoot(new QLabel(u"home"_s));
    const VersionStatus soon{QString::fromUtf16(VersionStatus::ScheduledDeactivation), true, 6, std::nullopt};
    showVersionWarningDialog(navigator->currentPage(), soon, VersionWarningLevel::soon, *t, [] {});
    save(u"version_soon"_s);
}

TEST_F(LookTest, UpdateRequired)
{
    UpdateRequiredTimings timings;
    // An hour keeps the automatic check out of the first picture, which must show the idle screen.
    timings.autoCheckDelay = 1h;
    auto *screen = new UpdateRequiredScreen(u"0.9.4"_s, auth, stack.session, []() -> QCoro::Task<> { co_return; }, t, timings);
    // Cuts the application's signals to the screen, so that a real window activation cannot start
    // a check.
    QObject::disconnect(qGuiApp, nullptr, screen, nullptr);
    navigator->setRoot(screen);
    save(u"update_required"_s);
    screen->checkVersionAgain(true);
    save(u"update_required_checking"_s);
}
