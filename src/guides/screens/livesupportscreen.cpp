/*
 * Shows an outside chat page inside the app, with a bar on top and one of three bodies below it:
 * loading, error or chat. Each start goes through initWebView, which waits for the address, makes
 * a new web view and connects its signals; the constructor runs it once and reload runs it again.
 * Whatever happens is recorded in m_loading, m_error and m_view, and redraw picks the body from
 * those three, so a change to them has to be followed by redraw. A generation counter and
 * comparisons with m_view keep a superseded start or view from changing the screen.
 */
#include "guides/screens/livesupportscreen.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/webview.h"
#include "guides/livechat.h"
#include "guides/screens/guidewidgets.h"
#include "locale/translations.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


QWidget *progressView(const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *bar = new QProgressBar(view);
    // A range from 0 to 0 puts the bar in Qt's busy mode: it moves without showing a share done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    column->addWidget(bar, 0, Qt::AlignCenter);
    auto *label = look::textLabel(text, guidePixelFont(14), look::Muted, view);
    label->setObjectName(u"liveSupportLoading"_s);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return view;
}

} // namespace

// Adds a style sheet instead of hiding the elements found, so matching elements the page inserts
// later are covered too. The !important marks let the rules win over ordinary inline styles. The
// style belongs to one document, so it has to be added again after each load.
QString LiveSupportScreen::brandingScript()
{
    return uR"js((function () {
  var style = document.createElement('style');
  var hide = '{ display: none !important; visibility: hidden !important; opacity: 0 !important;'
           + ' height: 0 !important; width: 0 !important; }';
  style.textContent = [
    '[class*="branding"]', '[class*="poweredby"]', '[class*="powered-by"]',
    'a[href*="tawk.to"]', 'div[style*="tawk"]',
    '.tawk-branding', '#tawk-branding', '[data-tawk-branding]'
  ].join(', ') + ' ' + hide;
  document.head.appendChild(style);
})();)js"_s;
}

// All bodies are built before the first initWebView call, because that coroutine runs at once up
// to its first real wait and may already reach fail or the new web view, which need m_errorText,
// m_chatPage and m_overlay.
LiveSupportScreen::LiveSupportScreen(LiveSupportServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"LiveSupportScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#LiveSupportScreen { background:%1; }"_s.arg(look::Background.name()));
    const locale::Translations &t = *m_services.translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"liveSupportBar"_s);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    QPushButton *back = guideIconButton({u"arrow_back"_s, true}, u"liveSupportBack"_s, 44, bar);
    connect(back, &QPushButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    row->addWidget(back);
    row->addWidget(guideIconLabel({u"support_agent"_s}, 22, look::OnSurface, bar));
    auto *title = look::textLabel(t.translate(u"live_support.title"_s), guidePixelFont(18, QFont::Bold), look::OnSurface, bar);
    title->setWordWrap(false);
    row->addWidget(title, 1);
    QPushButton *refresh = guideIconButton({u"refresh"_s}, u"liveSupportRefresh"_s, 44, bar);
    connect(refresh, &QPushButton::clicked, this, &LiveSupportScreen::reload);
    row->addWidget(refresh);
    column->addWidget(bar);

    auto *bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_loadingView = progressView(t.translate(u"live_support.loading"_s), bodyHost);
    m_body->addWidget(m_loadingView);

    m_errorView = new QWidget(bodyHost);
    m_errorView->setObjectName(u"liveSupportError"_s);
    auto *errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    errorColumn->addWidget(guideIconLabel({u"error_outline"_s}, 64, look::Red, m_errorView), 0, Qt::AlignCenter);
    auto *errorTitle = look::textLabel(t.translate(u"live_support.error"_s), guidePixelFont(18, QFont::Bold), look::OnSurface, m_errorView);
    errorTitle->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorTitle);
    m_errorText = look::textLabel(QString(), guidePixelFont(14), look::Muted, m_errorView);
    m_errorText->setObjectName(u"liveSupportErrorText"_s);
    // The reason can come from a page; plain format keeps the label from detecting and rendering
    // it as rich text.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = guideButton({u"refresh"_s}, t.translate(u"live_support.retry"_s), look::Blue, m_errorView);
    retry->setObjectName(u"liveSupportRetry"_s);
    connect(retry, &QPushButton::clicked, this, &LiveSupportScreen::reload);
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    auto *goBack = new QPushButton(t.translate(u"live_support.go_back"_s), m_errorView);
    goBack->setObjectName(u"liveSupportGoBack"_s);
    goBack->setStyleSheet(look::textButtonStyle(look::Blue));
    // Goes through the bar's back button, so both ways out share one handler.
    connect(goBack, &QPushButton::clicked, back, &QPushButton::click);
    errorColumn->addWidget(goBack, 0, Qt::AlignCenter);
    errorColumn->addStretch(1);
    m_body->addWidget(m_errorView);

    // The chat page: the web view with the loading view over it while a page loads.
    m_chatPage = new QWidget(bodyHost);
    auto *stack = new QStackedLayout(m_chatPage);
    // StackAll keeps the web view and the overlay visible together; the default mode would show
    // just one of them.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_overlay = progressView(t.translate(u"live_support.loading"_s), m_chatPage);
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setStyleSheet(u"background: rgba(18,18,18,200);"_s);
    stack->addWidget(m_overlay);
    m_body->addWidget(m_chatPage);
    column->addWidget(bodyHost, 1);

    redraw();
    // The coroutine goes on after this handle is gone, possibly longer than the screen lives,
    // hence the QPointer inside initWebView.
    QCoro::Task<> starting = initWebView();
    Q_UNUSED(starting);
}

// m_view is left in place, so while a new address is being built redraw keeps the old page up
// under the overlay; without an old view the loading view shows.
void LiveSupportScreen::reload()
{
    m_loading = true;
    m_error.reset();
    redraw();
    QCoro::Task<> starting = initWebView();
    Q_UNUSED(starting);
}

// Markup is parsed only when a complete tag is found, so a message with a lone "<" stays as
// written. Blanks are folded after the conversion because it puts line breaks between blocks:
// "<h1>502</h1><p>Bad gateway</p>" ends as "502 Bad gateway".
QString plainErrorText(const QString &message)
{
    // A failure may come with the markup of the page that failed: the user reads its text, not its tags.
    static const QRegularExpression markup(u"<[^>]*>"_s);
    QString text = message;
    if (text.contains(markup))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text = text.simplified();
    // The ellipsis counts towards the limit: 199 characters plus one make 200.
    if (text.size() > 200)
        text = text.left(199) + u'…';
    return text;
}

// Takes a new generation, waits for the address, then swaps the web view. Nothing of the old view
// is touched until the new one exists, and each failure on the way ends in fail.
QCoro::Task<> LiveSupportScreen::initWebView()
{
    const int generation = ++m_generation;
    QPointer<LiveSupportScreen> self(this);
    const std::optional<QUrl> url = co_await m_services.chat.buildChatUrl();
    // During the wait the screen may have been destroyed or reloaded. The pointer is tested first,
    // since m_generation can be read only while the screen exists.
    if (!self || generation != m_generation)
        co_return;
    if (!url) {
        fail(m_services.translations->translate(u"live_support.noChat"_s));
        co_return;
    }
    engine::WebViewRules rules;
    // Drops path, query and fragment, so the rules carry the origin and not the user details in
    // the address.
    rules.allowedOrigin = url->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    engine::WebView *view = m_services.webViews ? m_services.webViews(rules, m_chatPage) : nullptr;
    if (!view) {
        fail(m_services.translations->translate(u"live_support.noWebView"_s));
        co_return;
    }
    // The old view is deleted later, from the event loop, and may still emit until then; the
    // handlers below ignore it because it no longer equals m_view.
    if (m_view)
        m_view->deleteLater();
    m_view = view;
    view->setObjectName(u"liveSupportWebView"_s);
    auto *stack = static_cast<QStackedLayout *>(m_chatPage->layout());
    stack->addWidget(view);
    // The overlay was added to the stack before this view, so it is raised explicitly to lie over
    // the new page.
    m_overlay->raise();
    connect(view, &engine::WebView::loadStarted, this, [this, view] {
        if (view != m_view)
            return;
        m_loading = true;
        redraw();
    });
    connect(view, &engine::WebView::loadFinished, this, [this, view] {
        if (view != m_view)
            return;
        m_loading = false;
        redraw();
        view->runScript(brandingScript());
    });
    connect(view, &engine::WebView::loadFailed, this, [this, view](const QString &description) {
        if (view == m_view)
            fail(m_services.translations->translate(u"live_support.loadFailed"_s, {{u"reason"_s, description}}));
    });
    // The address holds the user's name and e-mail: it is handed to the view and never logged.
    view->load(*url);
    // With m_view set, this moves from the loading view to the chat page, unless load has already
    // failed and left an error.
    redraw();
}

void LiveSupportScreen::fail(const QString &message)
{
    m_error = plainErrorText(message);
    m_loading = false;
    redraw();
}

// The order of the tests is the priority: an error hides even an existing web view, and the chat
// page needs a view to show.
void LiveSupportScreen::redraw()
{
    if (m_error) {
        // A message that held nothing but tags or blanks is empty by now, so a general text stands
        // in for it.
        m_errorText->setText(m_error->isEmpty() ? m_services.translations->translate(u"live_support.tryLater"_s) : *m_error);
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    if (!m_view) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    m_body->setCurrentWidget(m_chatPage);
    m_overlay->setVisible(m_loading);
    if (m_loading)
        m_overlay->raise();
}

} // namespace tolvane::guides
