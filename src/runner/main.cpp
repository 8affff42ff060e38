#include "app/tolvanemain.h"
#include "engine/widgets/engine.h"
#include "runner/mainwindow.h"
#include "runner/nativeservices.h"
#include "runner/webengineview.h"
#include "engine/startuptrace.h"

#include <QtWidgets/QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    tolvane::engine::startup::mark("main entered");
    // No Qt::AA_ShareOpenGLContexts here: the web view module makes the shared context when the first page opens.
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tolvane"_s);
    QApplication::setOrganizationName(u"Tolvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    tolvane::engine::startup::mark("Qt application up");

    QString error;
    const auto options = tolvane::engine::RunnerOptions::parse(QApplication::arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "Tolvanix: %s\nUsage: Tolvanix [--api-base https://host:port] [--ws-base wss://host:port] "
                             "[--ca-file ca.pem] [--outside-base https://host:port/path] [--startup-trace FILE|-]\n",
                     qPrintable(error));
        return 2;
    }
    tolvane::engine::startup::setTarget(options->startupTrace.isEmpty() ? qEnvironmentVariable("TOLVANE_STARTUP_TRACE")
                                                                         : options->startupTrace);
    if (!options->caFile.isEmpty() && !tolvane::engine::trustExtraCertificateAuthority(options->caFile, &error)) {
        std::fprintf(stderr, "Tolvanix: %s\n", qPrintable(error));
        return 2;
    }

    tolvane::engine::Engine engine(*options);
    engine.setWebViewFactory(tolvane::runner::webViewFactory());
    tolvane::runner::MainWindow window(engine);
    tolvane::runner::registerNativeServices(engine.plugins(), window);
    window.show();
    tolvane::engine::startup::mark("runner and engine up");
    if (const int rc = engine.run(&tolvaneMain); rc != 0)
        return rc;
    return QApplication::exec();
}
