#pragma once

#include "engine/widgets/webview.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::guides {

class LiveChatConfigService;

struct LiveSupportServices {
    LiveChatConfigService &chat;
    engine::WebViewFactory webViews;
    std::shared_ptr<const locale::Translations> translations;
};

/// An error as the live-support screen shows it: plain text, the tags of a page's markup taken out, blanks
/// folded, at most 200 characters.
QString plainErrorText(const QString &message);

/// The live-support chat: the outside chat service's page for the signed-in user in an embedded web view, with a
/// refresh, a loading view and an error view with Retry. The address is built afresh at every (re)load, so it
/// always names whoever is signed in now.
class LiveSupportScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveSupportScreen)
public:
    explicit LiveSupportScreen(LiveSupportServices services, QWidget *parent = nullptr);

    /// What the refresh and Retry buttons do: clears the error and sets the chat page up again.
    void reload();
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    engine::WebView *webView() const { return m_view; }
    /// The script that hides the chat service's branding in the loaded page.
    static QString brandingScript();

private:
    QCoro::Task<> initWebView();
    void fail(const QString &message);
    void redraw();

    LiveSupportServices m_services;
    QStackedLayout *m_body;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QLabel *m_errorText;
    QWidget *m_chatPage;
    QWidget *m_overlay;
    QPointer<engine::WebView> m_view;
    bool m_loading = true;
    std::optional<QString> m_error;
    /// Which set-up is current; a slower earlier one that ends later changes nothing.
    int m_generation = 0;
};

} // namespace tolvane::guides
