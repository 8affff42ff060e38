#include "runner/webengineview.h"

#include "engine/widgets/webview.h"

#ifdef TOLVANE_WEBENGINE
#include <QtCore/QPointer>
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
#endif

using namespace Qt::StringLiterals;

namespace tolvane::runner {

bool isAllowedNavigation(const QUrl &url, const engine::WebViewRules &rules)
{
    if (url == QUrl(u"about:blank"_s))
        return true;
    const QUrl &allowed = rules.allowedOrigin;
    return url.isValid() && !allowed.isEmpty() && url.scheme() == allowed.scheme()
           && url.host().compare(allowed.host(), Qt::CaseInsensitive) == 0
           && url.port(443) == allowed.port(443);
}

#ifdef TOLVANE_WEBENGINE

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

engine::WebViewFactory webViewFactory()
{
    return [](const engine::WebViewRules &rules, QWidget *parent) -> engine::WebView * {
        return new WebEngineView(rules, parent);
    };
}

#else

engine::WebViewFactory webViewFactory()
{
    return {};
}

#endif

} // namespace tolvane::runner
