#pragma once

#include "assistant/assistantactions.h"
#include "assistant/assistantcontroller.h"
#include "engine/clock.h"
#include "engine/stateholder.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tolvane::net {
class AuthController;
}
namespace tolvane::locale {
class Translations;
}

namespace tolvane::assistant {

/// The openers of the screens an assistant message may lead to, filled by the shell. An unset opener makes
/// its route do nothing.
struct AssistantRoutes {
    using Open = std::function<void(QWidget *context)>;
    using OpenTyped = std::function<void(QWidget *context, const QString &type)>;
    Open createFarm;
    Open addFlock;
    /// Brings the Farm tab of the home shell forward.
    Open farm;
    Open recordTransaction;
    Open createAccount;
    /// With a known activity type.
    OpenTyped scheduleActivity;
    /// With a known report type (a reporting hub kind without "Report").
    OpenTyped reportData;
};

/// Opens what `target` names over `context`.
void openAssistantRoute(const AssistantRoutes &routes, QWidget *context, const AssistantRouteTarget &target);

/// Who is signed in, as the panel shows the user's own messages.
struct AssistantPanelUser {
    /// Empty while unknown: the greeting then says "there" and the user's label "You".
    QString alias;
    /// An image resource (SVG); empty for the first built-in avatar.
    QString avatarResource;
};

struct AssistantPanelTimings {
    engine::Duration loadedScroll{std::chrono::milliseconds(100)};
    engine::Duration sendScroll{std::chrono::milliseconds(200)};
    engine::Duration scrollAnimation{std::chrono::milliseconds(300)};
    /// How long a text typed before the chat has loaded waits for it.
    engine::Duration waitForChat{std::chrono::seconds(10)};
};

struct AssistantPanelServices {
    AssistantController &controller;
    const net::AuthController &auth;
    /// The open farm: the analysis card follows it.
    const engine::StateHolder<farm::FarmDataState> &farmData;
    std::function<QCoro::Task<AssistantPanelUser>()> signedInUser;
    AssistantRoutes routes;
    const engine::Clock &clock = engine::systemClock();
    AssistantPanelTimings timings = {};
};
using AssistantPanelServicesPtr = std::shared_ptr<const AssistantPanelServices>;

/// The persona's picture.
inline constexpr char16_t BraskAvatarResource[] = u":/assets/images/avatars/avatar3.svg";

/// The card above the input that starts today's deep analysis of the open farm, or says it is under way. It
/// follows the farm record; its button is disabled while an analysis start is awaited.
class FarmAnalysisCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmAnalysisCard)
public:
    explicit FarmAnalysisCard(AssistantPanelServicesPtr services, QWidget *parent = nullptr);

    AnalysisCardKind kind() const { return m_kind; }
    QPushButton *analyzeButton() const { return m_button; }
    /// What a press of the button does.
    void analyze();

private:
    void refresh();

    AssistantPanelServicesPtr m_services;
    AnalysisCardKind m_kind = AnalysisCardKind::Hidden;
    bool m_pending = false;
    QStackedWidget *m_views = nullptr;
    QPushButton *m_button = nullptr;
};

/// The assistant's sheet: the chat with the controller's messages, the analysis card and the input, and the
/// Updates tab with its unread badge.
class AssistantPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssistantPanel)
public:
    enum Tab { ChatTab = 0, UpdatesTab = 1 };

    explicit AssistantPanel(AssistantPanelServicesPtr services, QWidget *parent = nullptr);
    ~AssistantPanel() override;

    int currentTab() const;
    void selectTab(int tab);
    int unreadCount() const { return m_unread; }
    const std::vector<AssistantUpdate> &updates() const { return m_updates; }
    /// A tap on an update: it counts as read.
    void tapUpdate(int index);
    QString userAlias() const { return m_user.alias; }

    QLineEdit *input() const { return m_input; }
    /// Sends the input (the send button, the keyboard's send).
    void send();
    /// What a chip under an assistant message does.
    void runAction(const AssistantAction &action);
    FarmAnalysisCard *analysisCard() const { return m_card; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const locale::Translations &texts() const { return *m_texts; }
    QWidget *buildHeader();
    QWidget *buildChat();
    QWidget *buildUpdates();
    void showChatState();
    void showMessages(const AssistantLoadedState &loaded);
    QWidget *bubble(const AssistantMessage &message);
    void rebuildUpdates();
    void updateBadge();
    void scrollToEnd(engine::Duration after);
    QCoro::Task<> loadUser();

    AssistantPanelServicesPtr m_services;
    /// The language in force when the panel opened: it is rebuilt on each opening.
    std::shared_ptr<const locale::Translations> m_texts;
    AssistantPanelUser m_user;
    std::vector<AssistantUpdate> m_updates;
    int m_unread = 0;
    std::vector<AssistantMessage> m_shownMessages;
    std::optional<QPoint> m_pressedAt;

    QPushButton *m_chatTab = nullptr;
    QPushButton *m_updatesTab = nullptr;
    QLabel *m_badge = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_chatStates = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_greeting = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_messages = nullptr;
    FarmAnalysisCard *m_card = nullptr;
    QLineEdit *m_input = nullptr;
    QVBoxLayout *m_updateRows = nullptr;
};

/// Opens the panel in the shared dialog frame over `context` (40 below the top, corner radius 20, closed by a
/// tap outside) and completes when it closes.
QCoro::Task<> showAssistantSheet(QWidget *context, AssistantPanelServicesPtr services);

} // namespace tolvane::assistant
