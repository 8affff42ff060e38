#include "access/screens/updaterequiredscreen.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "engine/completion.h"
#include "engine/widgets/look.h"
#include "net/sessionservice.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::access {

namespace {

const QColor CheckedGreen(0x38, 0x8e, 0x3c);
const QColor ErrorRed(0xd3, 0x2f, 0x2f);
const QColor Accent(0xe5, 0x39, 0x35);

/// The round red badge at the top, with the update icon.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent) { setFixedSize(112, 112); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0xc6, 0x28, 0x28));
        gradient.setColorAt(1, QColor(0x7f, 0x00, 0x00));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
        painter.setFont(engine::look::iconFont(56));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, engine::look::iconGlyph(engine::look::iconNameForCodePoint(0xe637)));
    }
};

/// A busy arc for a button's icon, drawn at `angle` degrees.
QIcon spinnerIcon(int angle, const QColor &colour)
{
    constexpr int size = 18;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(2, 2, size - 4, size - 4), -angle * 16, 270 * 16);
    painter.end();
    return QIcon(pixmap);
}

QFrame *box(const QString &name, const QString &style, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(u"#%1 { %2 }"_s.arg(name, style));
    return frame;
}

} // namespace

UpdateRequiredScreen::UpdateRequiredScreen(QString clientVersion, net::AuthController &auth, net::SessionService &session,
                                           std::function<QCoro::Task<>()> openDownloadPage,
                                           std::shared_ptr<const locale::Translations> translations,
                                           UpdateRequiredTimings timings, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_session(session), m_openDownloadPage(std::move(openDownloadPage)),
      m_t(translations ? std::move(translations) : locale::Translations::identity()), m_timings(timings),
      m_spinner(new QTimer(this))
{
    setObjectName(u"UpdateRequiredScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#UpdateRequiredScreen { background:%1; }"_s.arg(engine::look::Background.name()));
    setFocusPolicy(Qt::StrongFocus);
    const locale::Translations &t = *m_t;

    QWidget *content = engine::look::scrollContent(this);
    auto *centring = new QVBoxLayout(content);
    centring->setContentsMargins(24, 32, 24, 32);
    centring->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(18);
    centring->addLayout(column);
    centring->addStretch(1);

    column->addWidget(new Badge(content), 0, Qt::AlignHCenter);
    auto *headline = engine::look::textLabel(t.translate(u"version.versionExpiredTitle"_s), engine::look::font(22, QFont::Bold),
                                     engine::look::OnSurface, content);
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    auto *message = engine::look::textLabel(t.translate(u"version.versionExpiredMessage"_s), engine::look::font(14), engine::look::Muted, content);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);

    // The version the server named.
    QFrame *versionBox = box(u"VersionBox"_s, u"background:rgba(229,57,53,0.14); border-radius:10px;"_s, content);
    auto *versionRow = new QHBoxLayout(versionBox);
    versionRow->setContentsMargins(14, 10, 14, 10);
    versionRow->addWidget(engine::look::iconLabel(engine::look::iconNameForCodePoint(0xe33d), 20, Accent, versionBox));
    auto *versionLine = engine::look::textLabel(t.translate(u"version.currentVersion"_s) + u": "_s
                                                    + (clientVersion.isEmpty() ? t.translate(u"common.unknown"_s)
                                                                               : clientVersion),
                                        engine::look::font(14, QFont::Medium), engine::look::OnSurface, versionBox);
    versionLine->setObjectName(u"CurrentVersion"_s);
    versionRow->addWidget(versionLine, 1);
    column->addWidget(versionBox);

    // Why.
    QFrame *reasons = box(u"ReasonsCard"_s, u"background:%1; border:1px solid %2; border-radius:12px;"_s.arg(
                                                engine::look::Card.name(), engine::look::Outline.name()),
                          content);
    auto *reasonsLayout = new QVBoxLayout(reasons);
    reasonsLayout->setContentsMargins(16, 14, 16, 14);
    reasonsLayout->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(engine::look::iconLabel(engine::look::iconNameForCodePoint(0xe37c), 22, QColor(0xff, 0xb3, 0x00), reasons));
    heading->addWidget(engine::look::textLabel(t.translate(u"version.whyUpdateRequired"_s), engine::look::font(15, QFont::Bold),
                                       engine::look::OnSurface, reasons),
                       1);
    reasonsLayout->addLayout(heading);
    for (const QString &key : {u"version.updateReason1"_s, u"version.updateReason2"_s, u"version.updateReason3"_s,
                               u"version.updateReason4"_s}) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *dot = engine::look::textLabel(u"\u2022"_s, engine::look::font(14, QFont::Bold), Accent, reasons);
        dot->setWordWrap(false);
        line->addWidget(dot, 0, Qt::AlignTop);
        line->addWidget(engine::look::textLabel(t.translate(key), engine::look::font(13), engine::look::Muted, reasons), 1);
        reasonsLayout->addLayout(line);
    }
    column->addWidget(reasons);

    m_websiteButton = new QPushButton(content);
    m_websiteButton->setObjectName(u"VisitWebsite"_s);
    m_websiteButton->setStyleSheet(engine::look::filledButtonStyle(Accent));
    m_websiteButton->setMinimumHeight(44);
    column->addWidget(m_websiteButton);
    connect(m_websiteButton, &QPushButton::clicked, this, [this] { onVisitWebsite(); });

    auto *separator = new QHBoxLayout;
    auto line = [content] {
        auto *rule = new QFrame(content);
        rule->setFixedHeight(1);
        rule->setStyleSheet(u"background:%1;"_s.arg(engine::look::Outline.name()));
        return rule;
    };
    separator->addWidget(line(), 1);
    separator->addWidget(engine::look::textLabel(t.translate(u"version.or"_s), engine::look::font(12), engine::look::Muted, content));
    separator->addWidget(line(), 1);
    column->addLayout(separator);

    QFrame *checkBox = box(u"CheckBox"_s, u"background:%1; border-radius:12px;"_s.arg(engine::look::Surface.name()), content);
    auto *checkLayout = new QVBoxLayout(checkBox);
    checkLayout->setContentsMargins(16, 14, 16, 14);
    checkLayout->setSpacing(12);
    auto *already = engine::look::textLabel(t.translate(u"version.alreadyUpdated"_s), engine::look::font(14), engine::look::OnSurface, checkBox);
    already->setAlignment(Qt::AlignCenter);
    checkLayout->addWidget(already);
    m_checkButton = new QPushButton(checkBox);
    m_checkButton->setObjectName(u"CheckAgain"_s);
    m_checkButton->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::OnSurface));
    m_checkButton->setMinimumHeight(44);
    checkLayout->addWidget(m_checkButton);
    connect(m_checkButton, &QPushButton::clicked, this, [this] { checkVersionAgain(true); });
    column->addWidget(checkBox);

    auto *thanks = engine::look::textLabel(t.translate(u"version.thankYou"_s), engine::look::font(13, QFont::Normal, true),
                                   QColor(255, 255, 255, 130), content);
    thanks->setAlignment(Qt::AlignCenter);
    column->addWidget(thanks);

    m_spinner->setInterval(engine::toTimerMs(m_timings.spinnerFrame));
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        render();
    });
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_appState = QGuiApplication::applicationState();
        m_seenActive = m_appState == Qt::ApplicationActive;
        connect(application, &QGuiApplication::applicationStateChanged, this, &UpdateRequiredScreen::onApplicationStateChanged);
    }
    render();
}

UpdateRequiredScreen::~UpdateRequiredScreen() = default;

void UpdateRequiredScreen::render()
{
    const locale::Translations &t = *m_t;
    m_websiteButton->setEnabled(!m_downloading);
    m_websiteButton->setText(t.translate(m_downloading ? u"version.downloading"_s : u"version.visitWebsite"_s));
    m_websiteButton->setIcon(m_downloading ? spinnerIcon(m_spinnerAngle, Qt::white)
                                           : engine::look::icon(engine::look::iconNameForCodePoint(0xe366), 20, Qt::white));
    m_checkButton->setEnabled(!m_checking);
    m_checkButton->setText(t.translate(m_checking ? u"version.checking"_s : u"version.checkAgain"_s));
    m_checkButton->setIcon(m_checking ? spinnerIcon(m_spinnerAngle, engine::look::OnSurface)
                                      : engine::look::icon(engine::look::iconNameForCodePoint(0xf00e9), 20, engine::look::OnSurface));
    const bool busy = m_downloading || m_checking;
    if (busy && !m_spinner->isActive())
        m_spinner->start();
    else if (!busy)
        m_spinner->stop();
}

void UpdateRequiredScreen::showSnackBar(const QString &key, engine::Duration duration, const QColor &colour)
{
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(m_t->translate(key), duration, colour);
}

QCoro::Task<> UpdateRequiredScreen::onVisitWebsite()
{
    m_downloading = true;
    render();
    const QPointer<UpdateRequiredScreen> self(this);
    const std::function<QCoro::Task<>()> open = m_openDownloadPage;
    const engine::Duration hold = m_timings.downloadingHold;
    bool failed = false;
    try {
        if (open)
            co_await open();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed && self)
        showSnackBar(u"version.downloadError"_s, m_timings.errorSnackBar, ErrorRed);
    co_await QCoro::sleepFor(hold);
    if (!self)
        co_return;
    m_downloading = false;
    render();
}

QCoro::Task<> UpdateRequiredScreen::checkVersionAgain(bool report)
{
    if (m_checking)
        co_return;
    m_checking = true;
    render();
    // The session and the controller outlive this screen, which the sign-out below replaces.
    const QPointer<UpdateRequiredScreen> self(this);
    net::SessionService &session = m_session;
    net::AuthController &auth = m_auth;
    const UpdateRequiredTimings timings = m_timings;
    bool failed = false;
    try {
        co_await session.clearSession();
        if (report && self)
            showSnackBar(u"version.versionCheckComplete"_s, timings.checkCompleteSnackBar, CheckedGreen);
        co_await QCoro::sleepFor(timings.signOutDelay);
        net::SignOutRequested signOut;
        co_await auth.add(signOut);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && report)
        showSnackBar(u"version.checkError"_s, timings.errorSnackBar, ErrorRed);
    m_checking = false;
    render();
}

QCoro::Task<> UpdateRequiredScreen::runAfterDelay()
{
    if (m_autoCheckStarted || m_checking)
        co_return;
    m_autoCheckStarted = true;
    const QPointer<UpdateRequiredScreen> self(this);
    // The delay's timer belongs to the screen: a screen closed before it runs out ends the wait with it, where a
    // free-standing sleep would keep this call (and what it holds) waiting until the program ends.
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->start(std::chrono::duration_cast<std::chrono::milliseconds>(m_timings.autoCheckDelay));
    const bool elapsed = co_await engine::Completion::signalOrDestroyed(delay, &QTimer::timeout);
    if (!elapsed || !self)
        co_return;
    delay->deleteLater();
    if (!self->m_checking)
        co_await self->checkVersionAgain(false);
}

void UpdateRequiredScreen::runIfMounted()
{
    if (!m_checking)
        checkVersionAgain(false);
}

void UpdateRequiredScreen::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool resumed = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive && m_seenActive;
    m_appState = state;
    m_seenActive = m_seenActive || state == Qt::ApplicationActive;
    if (resumed && !m_checking)
        runIfMounted();
}

void UpdateRequiredScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { runAfterDelay(); });
}

void UpdateRequiredScreen::keyPressEvent(QKeyEvent *event)
{
    // Going back is refused: only a change of the authentication state leaves this screen.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolvane::access
