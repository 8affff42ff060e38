/*
 * Checks the desktop shell from the outside in: the main window's size and title around a hosted
 * view, the app's start and quit, the order of the registered services, and the finished
 * executable's handling of its options. The window tests share one pattern: an Engine is built
 * first, a MainWindow takes it by reference, and content reaches the window through the engine.
 * The last test uses no engine and judges a child process by its exit code, its error output and
 * whether it keeps running.
 */
#include "app/tolvanemain.h"
#include "engine/servicechannels.h"
#include "engine/widgets/engine.h"
#include "runner/mainwindow.h"
#include "runner/nativeservices.h"
#include "support/gui/wheelturns.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::engine::Engine;
using tolvane::runner::MainWindow;

namespace {

// A hosted view that would like a far bigger window than the runner's frame.
class GreedyView final : public QWidget {
public:
    QSize sizeHint() const override { return {1600, 1400}; }
};

} // namespace

TEST(MainWindow, KeepsItsPortraitFrameWhateverTheHostedViewPrefers)
{
    Engine engine;
    MainWindow window(engine);
    engine.setContent(new GreedyView);
    window.show();
    // Showing a window leaves layout events queued; handling them first lets a resize to the
    // view's 1600 by 1400 hint show up in the size check.
    QApplication::processEvents();
    EXPECT_EQ(window.size(), MainWindow::DefaultSize);
    EXPECT_EQ(window.windowTitle(), u"Tolvane"_s);
    EXPECT_EQ(window.centralWidget(), engine.view());
}

TEST(MainWindow, RunsTheEntryPointAndClosingTheWindowQuits)
{
    Engine engine;
    auto window = std::make_unique<MainWindow>(engine);
    tolvane::runner::registerNativeServices(engine.plugins(), *window);
    window->show();
    // run() returns once the start is done; the event loop is entered separately by exec() below.
    ASSERT_EQ(engine.run(&tolvaneMain), 0);
    ASSERT_TRUE(engine.content());
    EXPECT_EQ(engine.content()->objectName(), u"AppRoot"_s);
    // The app's start lays down the wheel rule for every screen: the first screen and a drop-down made later.
    QApplication::processEvents();
    EXPECT_EQ(tolvane::test::controlsTheWheelChanges(window.get()), QStringList());
    QComboBox later(window.get());
    // Polishes the box without showing it, so the policy can be read at once; a QComboBox starts
    // with WheelFocus, which StrongFocus narrows to Tab and click.
    later.ensurePolished();
    EXPECT_EQ(later.focusPolicy(), Qt::StrongFocus) << "a turn of the wheel does not choose a drop-down";

    QApplication::setQuitOnLastWindowClosed(true);
    bool timedOut = false;
    // A zero timer fires only inside exec(), so the close happens in the very loop it has to end.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    // Ends the loop after 5 seconds, turning a missed quit into a failed check instead of a hung
    // test.
    QObject::connect(&guard, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QApplication::quit();
    });
    guard.start(5000);
    QApplication::exec(); // returns only when something quits the application
    EXPECT_FALSE(timedOut) << "closing the main window did not quit";
}

TEST(NativeServices, AreRegisteredInTheirFixedOrder)
{
    Engine engine;
    QWidget window;
    tolvane::runner::registerNativeServices(engine.plugins(), window);
    const QStringList expectedOrder{
        u"ConnectivityPlugin"_s, u"DeviceInfoPlugin"_s,   u"FileSelectorPlugin"_s,  u"SecureStoragePlugin"_s,
        u"GeolocationPlugin"_s,  u"LocalAuthPlugin"_s,    u"PackageInfoPlugin"_s,   u"PathProviderPlugin"_s,
        u"ScreenRetrieverPlugin"_s, u"SharePlugin"_s,     u"PreferencesPlugin"_s,   u"SqlitePlugin"_s,
        u"tolvane/sqlite_native"_s, u"UrlLauncherPlugin"_s, u"WebViewPlugin"_s,     u"WindowManagerPlugin"_s,
    };
    EXPECT_EQ(engine.plugins().requestedPlugins(), expectedOrder);
    namespace ch = tolvane::engine::services;
    // The native SQLite library's registrar registers nothing, so one channel fewer than services.
    const QStringList expectedChannels{
        ch::connectivity::Channel, ch::deviceInfo::Channel, ch::fileSelector::Channel, ch::secureStorage::Channel,
        ch::geolocation::Channel,  ch::localAuth::Channel,  ch::packageInfo::Channel,  ch::paths::Channel,
        ch::screen::Channel,       ch::share::Channel,      ch::preferences::Channel,  ch::sqlite::Channel,
        ch::urlLauncher::Channel,  ch::webView::Channel,    ch::windowManager::Channel,
    };
    // Both lists compare by position: 16 services, 15 channels.
    EXPECT_EQ(engine.channels().channelNames(), expectedChannels);
}

TEST(Tolvanix, StartsOffscreenAndRejectsBadOptions)
{
    QProcess bad;
    bad.start(QStringLiteral(TOLVANIX_PATH), {u"-platform"_s, u"offscreen"_s, u"--api-base"_s, u"http://x:1"_s});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("https://host:port"));

    QProcess good;
    good.start(QStringLiteral(TOLVANIX_PATH), {u"-platform"_s, u"offscreen"_s, u"--api-base"_s, u"https://127.0.0.1:1"_s});
    ASSERT_TRUE(good.waitForStarted(10000));
    EXPECT_FALSE(good.waitForFinished(1500)) << good.readAllStandardError().toStdString();
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // what proves it still runs.
    EXPECT_EQ(good.state(), QProcess::Running);
    good.kill();
    good.waitForFinished(5000);
}
