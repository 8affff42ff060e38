#include "app/widgets/applicationframe.h"

#include "app/appservices.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QCborMap>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

QCoro::Task<> publishWindowTitle(engine::Channels &channels, QString title)
{
    namespace wm = engine::services::windowManager;
    try {
        QCborMap arguments;
        arguments.insert(u"title"_s, title);
        co_await channels.invoke(wm::Channel, wm::SetTitle, QCborValue(arguments));
    } catch (const std::exception &) {
        // A host without a window manager keeps its title.
    }
}

/// A picture of the frame as it was, laid over it and painted ever fainter; taps pass through to the frame.
class ThemeFade final : public QWidget {
public:
    ThemeFade(QPixmap picture, QWidget *frame) : QWidget(frame), m_picture(std::move(picture))
    {
        setObjectName(u"themeFade"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(frame->rect());
        frame->installEventFilter(this);
        raise();
        show();
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_picture);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1.0;
};

} // namespace

ApplicationFrame::ApplicationFrame(AppServices &services, QString title, QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_title(std::move(title)),
      m_frameSettings(frameSettingsFor(services.settings().state()))
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new engine::Navigator(
        this, engine::NavigatorTimings{services.timings().sheetAnimation, engine::NavigatorTimings{}.snackBar});
    layout->addWidget(m_navigator);
    applyTheme();
    connect(&services.settings(), &engine::StateHolderBase::stateChanged, this, &ApplicationFrame::onSettingsState);
}

bool ApplicationFrame::isDark() const
{
    return isDarkTheme(m_frameSettings.themeMode, m_services.desktopDark());
}

void ApplicationFrame::settingsChanged(const FrameSettings &)
{
}

void ApplicationFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_titleSet) {
        m_titleSet = true;
        QCoro::Task<> setting = publishWindowTitle(m_services.channels(), m_title);
        Q_UNUSED(setting);
    }
}

void ApplicationFrame::applyTheme()
{
    const bool dark = isDark();
    const bool changed = m_appliedDark && *m_appliedDark != dark;
    m_appliedDark = dark;
    const int duration = engine::toTimerMs(m_services.timings().themeChange);
    if (changed && isVisible() && duration > 0) {
        // The old theme's picture fades out over the new one: one cheap overlay instead of a palette change
        // of every widget on each step of the animation.
        delete m_fade;
        m_fade = new ThemeFade(grab(), this);
        auto *animation = new QVariantAnimation(m_fade);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::Linear);
        auto *fade = static_cast<ThemeFade *>(m_fade.data());
        connect(animation, &QVariantAnimation::valueChanged, fade, [fade](const QVariant &value) {
            fade->setOpacity(value.toDouble());
        });
        connect(animation, &QVariantAnimation::finished, fade, &QObject::deleteLater);
        animation->start();
    }
    // One application is on screen at a time: its theme is the program's, also for pages made before they
    // are placed and for scroll areas that do not pass the frame's palette on.
    const QPalette palette = themePalette(dark);
    QApplication::setPalette(palette);
    setPalette(palette);
}

void ApplicationFrame::onSettingsState()
{
    const FrameSettings previous = m_frameSettings;
    m_frameSettings = frameSettingsFor(m_services.settings().state());
    applyTheme();
    settingsChanged(previous);
}

} // namespace tolvane::app
