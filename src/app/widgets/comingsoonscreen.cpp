/*
 * Shows a placeholder page for a feature still being built, either as a screen or inside a sheet
 * with its own header. The topic picks a text segment and six emoji; the texts are translated
 * while the page is built, with English to fall back on. Two endless animations write a float
 * offset and a pulse scale into the screen's fields and ask for a repaint. The paint code reads
 * those fields: the screen draws the drifting emoji, the badge draws itself at the pulse scale.
 */
#include "app/widgets/comingsoonscreen.h"

#include "locale/translations.h"
#include "app/widgets/shellicons.h"
#include "engine/widgets/navigator.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

#include <QtCore/QSequentialAnimationGroup>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

// A cubic curve from (0,0) to (1,1) that is slow at both ends, so a value does not jerk where one
// leg turns into the next. It is symmetric: half the time gives half the way. Qt needs the last
// point to be (1,1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1, 1));
    return curve;
}

/// The pulsing circle with the topic's icon.
class Badge final : public QWidget {
public:
    // `pulse` is kept as a reference, so each paint sees the value the animation wrote last. The
    // number it refers to must outlive the badge's painting.
    Badge(QString icon, QColor accent, const double &pulse, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_accent(std::move(accent)), m_pulse(pulse)
    {
        setFixedSize(90, 90);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre before scaling makes the circles grow around their
        // middle. At a pulse of 1.1 the inner radius of 35 is drawn as 38.5, at 0.9 as 31.5, while
        // the widget keeps its size and the layout stays still.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_pulse, m_pulse);
        QColor glow = m_accent;
        glow.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), 42, 42);
        QColor fill = m_accent;
        fill.setAlphaF(0.15);
        QColor border = m_accent;
        border.setAlphaF(0.4);
        p.setPen(QPen(border, 1.5));
        p.setBrush(fill);
        p.drawEllipse(QPointF(0, 0), 35, 35);
        p.setPen(m_accent);
        p.setFont(engine::look::iconFont(32));
        p.drawText(QRectF(-20, -20, 40, 40), Qt::AlignCenter, iconText(m_icon));
    }

private:
    QString m_icon;
    QColor m_accent;
    const double &m_pulse;
};

// The style is bound to the object name so that the labels inside the card do not get the border
// and background too. The colours are written with their alpha, which the default form of name()
// would drop: an accent of #ff0000 gives the fill #14ff0000.
QWidget *tintedCard(const QColor &accent, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(u"tintedCard"_s);
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor border = accent;
    border.setAlphaF(0.25);
    card->setStyleSheet(u"#tintedCard { background:%1; border:1px solid %2; border-radius:14px; }"_s.arg(
        fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return card;
}

// `vertical` counts from the bottom edge when fromBottom is set, otherwise from the top;
// `horizontal` likewise from the right or the left.
struct EmojiSlot {
    int size;
    double opacity;
    bool fromBottom;
    bool fromRight;
    int vertical;
    int horizontal;
};
// The position in this table is also the position in a topic's emoji list, so reordering one moves
// pictures to other places.
constexpr EmojiSlot Slots[6] = {
    {20, 0.30, false, true, 60, 30},  {24, 0.25, false, false, 120, 30}, {16, 0.20, false, true, 280, 40},
    {18, 0.25, false, false, 350, 30}, {16, 0.20, true, true, 50, 50},    {14, 0.15, true, false, 80, 30},
};

} // namespace

// Case does not matter: "Jobs" and "jobs" give the same topic. A name not listed here gets the
// segment "default", which then stands in the translation keys as well.
ComingSoonTopic comingSoonTopic(const QString &topic)
{
    const QString key = topic.toLower();
    if (key == u"jobs"_s)
        return {key, {u"👷"_s, u"💼"_s, u"🏗️"_s, u"👔"_s, u"🎯"_s, u"📋"_s}};
    if (key == u"marketplace"_s)
        return {key, {u"🛒"_s, u"💰"_s, u"🥚"_s, u"🥛"_s, u"🌽"_s, u"💳"_s}};
    if (key == u"channels"_s)
        return {key, {u"💬"_s, u"🌐"_s, u"👥"_s, u"📢"_s, u"🔔"_s, u"❤️"_s}};
    return {u"default"_s, {u"🚀"_s, u"⭐"_s, u"🎉"_s, u"✨"_s, u"🔥"_s, u"💫"_s}};
}

// Falls back only when translate() throws something derived from std::exception; whatever text it
// returns is used as it is.
QString translateOrDefault(const locale::Translations &t, const QString &key, const QString &fallback)
{
    try {
        return t.translate(key);
    } catch (const std::exception &) {
        return fallback;
    }
}

ComingSoonContent comingSoonContent(const QString &topic)
{
    const ComingSoonTopic shell = comingSoonTopic(topic);
    const QString s = shell.segment;
    // The English of the topic's own texts is the English table's.
    static const std::shared_ptr<const locale::Translations> english = locale::Translations::load(u"en"_s);
    // For "jobs" the title's key becomes "comingSoon.jobs.title". The English lookups below do not
    // go through translateOrDefault(), so an exception from them reaches the caller: each segment
    // comingSoonTopic() can return needs its title, description and three features in the English
    // table.
    const QString prefix = u"comingSoon."_s + s + u'.';
    ComingSoonContent content{
        .segment = s,
        .emoji = shell.emoji,
        .headerTitle = {u"comingSoon.header.title"_s, u"Coming Soon"_s},
        .title = {prefix + u"title"_s, english->translate(prefix + u"title"_s)},
        .subtitle = {u"comingSoon.subtitle"_s, u"Exciting features in development"_s},
        .description = {prefix + u"description"_s, english->translate(prefix + u"description"_s)},
        .featuresTitle = {u"comingSoon.featuresTitle"_s, u"What's Coming"_s},
        .features = {},
        .developmentStatus = {u"comingSoon.developmentStatus"_s, u"In Development"_s},
        .releaseMessage = {u"comingSoon.releaseMessage"_s, u"Coming in the next few weeks"_s},
        .gotIt = {u"comingSoon.button.gotIt"_s, u"Got It"_s},
    };
    for (int i = 0; i < 3; ++i) {
        // Keys count from one: index 0 reads "feature1", index 2 reads "feature3".
        const QString key = prefix + u"feature"_s + QString::number(i + 1);
        content.features[i] = {key, english->translate(key)};
    }
    return content;
}

// The topic is copied, not moved, into the first argument, because comingSoonContent() reads it
// too and the order in which arguments are evaluated is not fixed.
ComingSoonScreen::ComingSoonScreen(QString topic, QString icon, QColor accentColor, const locale::Translations &t,
                                   ComingSoonTimings timings, QWidget *parent)
    : ComingSoonScreen(topic, comingSoonContent(topic), std::move(icon), std::move(accentColor), t, timings, parent)
{
}

ComingSoonScreen::ComingSoonScreen(QString topic, ComingSoonContent record, QString icon, QColor accentColor,
                                   const locale::Translations &t, ComingSoonTimings timings, QWidget *parent)
    : QWidget(parent), m_topic(std::move(topic)), m_content(std::move(record)), m_accent(std::move(accentColor))
{
    setObjectName(u"ComingSoonScreen"_s);
    // `t` is used while the page is being built and is not kept; the labels hold the finished
    // texts. A later change of language does not reach a screen already open.
    const auto tr = [&](const ComingSoonText &text) { return translateOrDefault(t, text.key, text.english); };
    const QColor grey(0x9e, 0x9e, 0x9e);

    QWidget *content = engine::look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    m_badge = new Badge(icon, m_accent, m_pulse, content);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    auto *title = themedLabel(tr(m_content.title), engine::look::font(15, QFont::DemiBold), content);
    title->setObjectName(u"comingSoonTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *subtitle = engine::look::textLabel(tr(m_content.subtitle),
                                     engine::look::font(10.5), grey, content);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);

    QWidget *descriptionCard = tintedCard(m_accent, content);
    auto *descriptionLayout = new QVBoxLayout(descriptionCard);
    descriptionLayout->setContentsMargins(16, 14, 16, 14);
    auto *description = themedLabel(tr(m_content.description), engine::look::font(10.5),
                                    descriptionCard);
    description->setAlignment(Qt::AlignCenter);
    descriptionLayout->addWidget(description);
    column->addWidget(descriptionCard);

    column->addWidget(themedLabel(tr(m_content.featuresTitle), engine::look::font(12, QFont::DemiBold),
                                  content));
    // Three features are shown; a topic's fourth is kept for later.
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *dot = new QLabel(content);
        dot->setFixedSize(6, 6);
        // A radius of half the 6 pixel side turns the square into a round dot.
        dot->setStyleSheet(u"background:%1; border-radius:3px;"_s.arg(m_accent.name()));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto *feature = engine::look::textLabel(tr(m_content.features[i]),
                                        engine::look::font(10), grey, content);
        feature->setObjectName(u"feature"_s);
        row->addWidget(feature, 1);
        column->addLayout(row);
    }

    QWidget *statusCard = tintedCard(m_accent, content);
    auto *statusLayout = new QHBoxLayout(statusCard);
    statusLayout->setContentsMargins(14, 10, 14, 10);
    statusLayout->addWidget(shellIconLabel(u"schedule"_s, 20, m_accent, statusCard));
    auto *statusText = new QVBoxLayout;
    statusText->setSpacing(2);
    statusText->addWidget(engine::look::textLabel(tr(m_content.developmentStatus),
                                          engine::look::font(10, QFont::DemiBold), m_accent, statusCard));
    statusText->addWidget(engine::look::textLabel(tr(m_content.releaseMessage),
                                          engine::look::font(8.5), grey, statusCard));
    statusLayout->addLayout(statusText, 1);
    column->addWidget(statusCard);

    auto *gotIt = new QPushButton(tr(m_content.gotIt), content);
    gotIt->setObjectName(u"gotIt"_s);
    gotIt->setMinimumHeight(46);
    gotIt->setStyleSheet(engine::look::filledButtonStyle(m_accent));
    // The navigator is looked up at the click, since the screen may not be placed under one yet
    // while it is being built. If none is found, the click does nothing.
    connect(gotIt, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    column->addWidget(gotIt);
    column->addStretch();

    // Started last, when the badge that each new value repaints exists. The emoji drift 3 pixels
    // either way, and the badge scales between 0.9 and 1.1.
    m_animations.append(backAndForth(-3, 3, timings.floatLeg, &m_float));
    m_animations.append(backAndForth(0.9, 1.1, timings.pulseLeg, &m_pulse));
}

// The animations are children and would be deleted only in the base class destructor, after this
// class's fields are gone. Stopping them here keeps them from writing to those fields in between.
ComingSoonScreen::~ComingSoonScreen()
{
    for (QAbstractAnimation *animation : m_animations)
        animation->stop();
}

bool ComingSoonScreen::isAnimating() const
{
    // The first animation speaks for both, as they are started and stopped together.
    return !m_animations.isEmpty() && m_animations.constFirst()->state() == QAbstractAnimation::Running;
}

// Builds one cycle of two legs, out and back, so it ends on the value it starts with and repeats
// without a jump. For the float that is -3 to 3 to -3, and a leg of 2 seconds makes a cycle of 4.
// `target` is written for as long as the group runs, so it must be a field of this screen or live
// as long.
QAbstractAnimation *ComingSoonScreen::backAndForth(double from, double to, engine::Duration leg, double *target)
{
    auto *group = new QSequentialAnimationGroup(this);
    for (const auto &[a, b] : {std::pair{from, to}, std::pair{to, from}}) {
        auto *step = new QVariantAnimation(group);
        step->setStartValue(a);
        step->setEndValue(b);
        step->setDuration(engine::toTimerMs(leg));
        step->setEasingCurve(easeInOut());
        connect(step, &QVariantAnimation::valueChanged, this, [this, target](const QVariant &value) {
            *target = value.toDouble();
            update();
            if (m_badge)
                m_badge->update();
        });
        group->addAnimation(step);
    }
    // A loop count of -1 repeats until stop() is called.
    group->setLoopCount(-1);
    group->start();
    return group;
}

// Painted on the screen itself, so the emoji lie beneath its child widgets.
void ComingSoonScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < 6; ++i) {
        const EmojiSlot &slot = Slots[i];
        // The second emoji of the jobs topic is drawn at 20 pixels instead of the slot's 24.
        const int size = (i == 1 && m_content.segment == u"jobs"_s) ? 20 : slot.size;
        QFont font(u"Noto Color Emoji"_s);
        font.setPixelSize(size);
        p.setFont(font);
        p.setOpacity(slot.opacity);
        // The box is larger than the glyph to leave room around it: size 20 gives 32. In a screen
        // 360 wide, the first slot then starts at 360 - 30 - 32 = 298.
        const QRectF box(0, 0, size * 1.6, size * 1.6);
        const qreal x = slot.fromRight ? width() - slot.horizontal - box.width() : slot.horizontal;
        // A positive offset moves the emoji down in both cases. For the fifth slot (size 16, box
        // 25.6, 50 from the bottom) in a height of 600, y is 527.4 at an offset of 3 and 521.4 at
        // -3.
        const qreal y = slot.fromBottom ? height() - (slot.vertical - m_float) - box.height() : slot.vertical + m_float;
        p.drawText(box.translated(x, y), Qt::AlignCenter, m_content.emoji.at(i));
    }
}

QCoro::Task<> showComingSoonSheet(QWidget *context, QColor colour, QString feature, QString icon,
                                  std::shared_ptr<const locale::Translations> translations)
{
    // The content is made before `feature` is moved into the call below.
    ComingSoonContent content = comingSoonContent(feature);
    co_await showComingSoonSheet(context, std::move(colour), std::move(feature), std::move(content), std::move(icon),
                                 std::move(translations));
}

// The parameters are taken by value because a coroutine keeps its own copies across the wait; a
// reference could dangle once the caller has gone on. `t` stays valid because the shared pointer
// lives in the same frame.
QCoro::Task<> showComingSoonSheet(QWidget *context, QColor colour, QString feature, ComingSoonContent content,
                                  QString icon, std::shared_ptr<const locale::Translations> translations)
{
    const locale::Translations &t = *translations;
    const ComingSoonText headerTitle = content.headerTitle;
    auto *header = new QWidget;
    header->setObjectName(u"ComingSoonHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 8, 8);
    row->setSpacing(12);
    auto *badge = shellIconLabel(icon, 20, colour, header);
    QColor tint = colour;
    tint.setAlphaF(0.10);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    // setStyleSheet() replaces the whole sheet, so the label's existing style is put in front of
    // the new one. The radius of 18 is half the badge's side and makes it round.
    badge->setStyleSheet(badge->styleSheet() + u" background:%1; border-radius:18px;"_s.arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge);
    row->addWidget(themedLabel(translateOrDefault(t, headerTitle.key, headerTitle.english),
                               engine::look::font(14, QFont::DemiBold), header),
                   1);
    auto *close = new QToolButton(header);
    close->setObjectName(u"ComingSoonClose"_s);
    close->setIcon(engine::look::icon(u"close"_s, 20, engine::look::Muted));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QToolButton { background: rgba(158,158,158,0.18); border-radius: 14px; padding: 4px; }"_s);
    row->addWidget(close);
    // With the header as context, the connection ends when the header is destroyed.
    QObject::connect(close, &QToolButton::clicked, header, [header] { ui::AppDialogs::close(header); });

    ui::AppDialogOptions options;
    options.header = header;
    auto *screen = new ComingSoonScreen(std::move(feature), std::move(content), std::move(icon), colour, t);
    // The coroutine waits here until the dialog's show task completes, so a caller that awaits it
    // goes on after that. The result is not used.
    co_await ui::AppDialogs::show<bool>(screen, context, 80, std::move(options));
}

} // namespace tolvane::app
