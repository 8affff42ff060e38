#pragma once

#include "engine/timings.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QPushButton;
class QTimer;

namespace tolvane::locale { class Translations; }
namespace tolvane::net { class AuthController; }
namespace tolvane::net { class SessionService; }
namespace tolvane::access {


struct UpdateRequiredTimings {
    /// The automatic check runs this long after the screen first shows.
    engine::Duration autoCheckDelay{std::chrono::milliseconds(1500)};
    /// Between clearing the session and signing out.
    engine::Duration signOutDelay{std::chrono::milliseconds(500)};
    /// The website button stays busy this long after opening the page.
    engine::Duration downloadingHold{std::chrono::seconds(3)};
    engine::Duration checkCompleteSnackBar{std::chrono::seconds(2)};
    engine::Duration errorSnackBar{std::chrono::seconds(4)};
    engine::Duration spinnerFrame{std::chrono::milliseconds(60)};
};

/// Shown instead of any application while the server no longer accepts this client version. It offers the
/// download page and a check: the check clears the stored session and signs out, so the next sign-in asks
/// the server afresh. It runs that check by itself shortly after it appears and whenever the program comes
/// back to the foreground. It cannot be left by going back.
class UpdateRequiredScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateRequiredScreen)
public:
    /// `clientVersion` is the version the server named ("Unknown" when it named none). `openDownloadPage`
    /// opens the download page in the browser.
    UpdateRequiredScreen(QString clientVersion, net::AuthController &auth, net::SessionService &session,
                         std::function<QCoro::Task<>()> openDownloadPage,
                         std::shared_ptr<const locale::Translations> translations, UpdateRequiredTimings timings = {},
                         QWidget *parent = nullptr);
    ~UpdateRequiredScreen() override;

    bool isDownloading() const { return m_downloading; }
    bool isChecking() const { return m_checking; }
    bool autoCheckStarted() const { return m_autoCheckStarted; }

    /// The website button's action.
    QCoro::Task<> onVisitWebsite();
    /// Clears the session and signs out; `report` shows the outcome (true when the user pressed the button).
    /// Does nothing while a check runs.
    QCoro::Task<> checkVersionAgain(bool report);
    /// The automatic check after the first frame, once per screen.
    QCoro::Task<> runAfterDelay();
    /// The automatic check on a return to the foreground.
    void runIfMounted();
    /// Reacts to the application's lifecycle: a return to the foreground checks again (the program's first
    /// activation is no return).
    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    void showSnackBar(const QString &key, engine::Duration duration, const QColor &colour);

    net::AuthController &m_auth;
    net::SessionService &m_session;
    std::function<QCoro::Task<>()> m_openDownloadPage;
    std::shared_ptr<const locale::Translations> m_t;
    UpdateRequiredTimings m_timings;
    bool m_downloading = false;
    bool m_checking = false;
    bool m_autoCheckStarted = false;
    bool m_shownOnce = false;
    bool m_seenActive = false;
    Qt::ApplicationState m_appState = Qt::ApplicationInactive;
    QPushButton *m_websiteButton;
    QPushButton *m_checkButton;
    QTimer *m_spinner;
    int m_spinnerAngle = 0;
};

} // namespace tolvane::access
