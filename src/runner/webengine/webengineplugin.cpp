// The live-support web view on Qt WebEngine, in a module of its own that the runner loads the first time a
// page is opened: the browser engine is the largest library of the program (its relocations alone cost a loaded
// machine tens of milliseconds), and a start that never opens the chat should not pay for it.
#include "runner/webengineview.h"

#include "engine/widgets/webview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QOpenGLContext>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslError>
#include <QtWebEngineCore/QWebEngineCertificateError>
#include <QtWebEngineCore/QWebEngineDownloadRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

// Qt's process-wide share context (exported by Qt Gui, declared only in its private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();

namespace tolvane::runner {

namespace {

/// A page that stays on its origin, opens nothing and is granted nothing.
class GuardedPage final : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile *profile, engine::WebViewRules rules, QObject *parent)
        : QWebEnginePage(profile, parent), m_rules(std::move(rules))
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
        connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &) {
            // Left unanswered: no window opens.
        });
        // Accepted only when the chain verifies against the authorities this process trusts (the system's and
        // --ca-file's), which is what a verified connection would have done itself.
        connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
            QWebEngineCertificateError answer = error;
            const QList<QSslError> problems = QSslCertificate::verify(error.certificateChain(), error.url().host());
            if (problems.isEmpty() && !error.certificateChain().isEmpty())
                answer.acceptCertificate();
            else
                answer.rejectCertificate();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return isAllowedNavigation(url, m_rules); }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    engine::WebViewRules m_rules;
};

class WebEngineView final : public engine::WebView {
public:
    WebEngineView(const engine::WebViewRules &rules, QWidget *parent) : engine::WebView(parent)
    {
        // No storage name: an off-the-record profile, gone with the view (no cookies or cache on disk).
        m_profile = new QWebEngineProfile(this);
        connect(m_profile, &QWebEngineProfile::downloadRequested, this, [](QWebEngineDownloadRequest *download) {
            download->cancel();
        });
        QWebEngineSettings *settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        m_view = new QWebEngineView(this);
        m_page = new GuardedPage(m_profile, rules, m_view);
        m_page->setBackgroundColor(Qt::transparent);
        m_view->setPage(m_page);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus: Q_EMIT loadStarted(); break;
            case QWebEngineLoadingInfo::LoadSucceededStatus: Q_EMIT loadFinished(); break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                Q_EMIT loadFailed(info.errorString().isEmpty() ? u"the page could not be loaded"_s : info.errorString());
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus: break;
            }
        });
    }
    ~WebEngineView() override
    {
        // The page must go before its profile.
        delete m_view;
    }

    void load(const QUrl &url) override { m_page->load(url); }
    void runScript(const QString &script) override { m_page->runJavaScript(script); }

private:
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    GuardedPage *m_page = nullptr;
};

} // namespace

} // namespace tolvane::runner

extern "C" Q_DECL_EXPORT tolvane::engine::WebView *tolvaneMakeWebView(const tolvane::engine::WebViewRules &rules,
                                                                     QWidget *parent)
{
    // The browser engine draws through a context shared with Qt's. Asked for before the application existed
    // (Qt::AA_ShareOpenGLContexts), Qt would make that context at every start, which costs an X server without
    // a GPU 300-500 ms of OpenGL set-up; made here, only a start that opens a page pays for it. Qt warns once
    // that the attribute came late; the pages draw all the same.
    if (!qt_gl_global_share_context()) {
        auto *context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        qt_gl_set_global_share_context(context);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    return new tolvane::runner::WebEngineView(rules, parent);
}
