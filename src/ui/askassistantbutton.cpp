/*
 * Lays out a hint line of icon, text and button, and keeps its look in step with the insight flag.
 * Glyphs change at once, while the button's colour is moved by the animation, each step going
 * through `applyColour`. A click hands the card's context to the hooks and then opens the
 * assistant. With an empty hint the frame stays childless at zero size.
 */
#include "ui/askassistantbutton.h"

#include "engine/widgets/look.h"

#include <QtCore/QFile>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

const QColor InsightAmber{0xff, 0xb3, 0x00}; // #FFB300
const QColor AskBlue{0x19, 0x76, 0xd2};      // #1976D2

// The assistant's avatar with a small chat icon over its corner; the robot icon when the image is missing.
QIcon avatarWithChat(int size)
{
    // Twice the pixels at a device pixel ratio of 2, so the painting below counts in logical
    // units: a `size` of 20 gives a 40 by 40 pixmap, the avatar covers 15 by 15 and the chat icon
    // 10 by 10 from (10, 10), overlapping it by 5.
    QPixmap pixmap(QSize(size, size) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap avatar(QString::fromUtf16(AskAssistantButton::AvatarPath));
    if (!avatar.isNull())
        painter.drawPixmap(QRect(0, 0, size * 3 / 4, size * 3 / 4), avatar);
    else
        engine::look::icon(u"smart_toy"_s, size * 3 / 4, Qt::white).paint(&painter, QRect(0, 0, size * 3 / 4, size * 3 / 4));
    engine::look::icon(u"chat"_s, size / 2, Qt::white).paint(&painter, QRect(size / 2, size / 2, size / 2, size / 2));
    // Painting ends before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QColor AskAssistantButton::colourFor(bool insight)
{
    return insight ? InsightAmber : AskBlue;
}

AskAssistantButton::AskAssistantButton(QString cardKey, const QString &hintLabel, QString contextText, bool insight,
                                       AssistantHooks hooks, QWidget *parent, AskAssistantTimings timings)
    : QFrame(parent), m_cardKey(std::move(cardKey)), m_context(std::move(contextText)), m_insight(insight),
      m_empty(hintLabel.isEmpty()), m_hooks(std::move(hooks)), m_buttonColour(colourFor(insight))
{
    setObjectName(u"AskAssistantButton"_s);
    // Returning here leaves `m_icon`, `m_button` and `m_colourAnimation` null: `button()` gives
    // nullptr, and `setInsight` must test `m_empty` before it touches them.
    if (m_empty) {
        setFixedSize(0, 0);
        return;
    }
    // The object name in the selector keeps the gradient off the child labels.
    setStyleSheet(u"#AskAssistantButton { border-radius:10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                  " stop:0 rgba(200,230,201,0.22), stop:1 rgba(232,245,233,0.10)); }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFont(engine::look::iconFont(16));
    m_icon->setStyleSheet(u"background:#ffffff; border-radius:6px;"_s);
    row->addWidget(m_icon);
    auto *hint = engine::look::textLabel(hintLabel, engine::look::textFont(engine::look::TextStyle::Caption), engine::look::OnSurface, this);
    hint->setObjectName(u"AskAssistantHint"_s);
    row->addWidget(hint, 1);
    m_button = new QToolButton(this);
    m_button->setObjectName(u"AskAssistant"_s);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFixedSize(34, 28);
    m_button->setIconSize(QSize(20, 20));
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &AskAssistantButton::ask);

    m_colourAnimation = new QVariantAnimation(this);
    m_colourAnimation->setDuration(engine::toTimerMs(timings.colourChange));
    connect(m_colourAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyColour(value.value<QColor>()); });
    // The animation runs only on a later change, so the first look is set directly.
    applyIcons();
    applyColour(m_buttonColour);
}

void AskAssistantButton::applyIcons()
{
    const QColor colour = colourFor(m_insight);
    m_icon->setText(engine::look::iconGlyph(m_insight ? u"lightbulb"_s : u"auto_awesome"_s));
    // A new sheet replaces the whole old one, so the background and radius are repeated with the
    // colour.
    m_icon->setStyleSheet(u"background:#ffffff; border-radius:6px; color:%1;"_s.arg(colour.name()));
    m_button->setIcon(m_insight ? engine::look::icon(u"lightbulb"_s, 18, Qt::white) : avatarWithChat(20));
}

void AskAssistantButton::applyColour(const QColor &colour)
{
    // Recorded at every animation step, so `setInsight` knows the colour on show even midway.
    m_buttonColour = colour;
    m_button->setStyleSheet(u"QToolButton { background:%1; border:none; border-radius:14px; }"_s.arg(colour.name()));
}

void AskAssistantButton::setInsight(bool insight)
{
    if (m_empty || insight == m_insight)
        return;
    m_insight = insight;
    applyIcons();
    m_colourAnimation->stop();
    // Starting from the colour now on show, a switch back in mid-animation turns round without a
    // jump.
    m_colourAnimation->setStartValue(m_buttonColour);
    m_colourAnimation->setEndValue(colourFor(insight));
    m_colourAnimation->start();
}

void AskAssistantButton::ask()
{
    // The explanation is requested before the assistant opens; without a context text the
    // assistant still opens. Either hook may be unset, and calling an empty `std::function` would
    // throw.
    if (!m_context.isEmpty() && m_hooks.explainCard)
        m_hooks.explainCard(m_cardKey, m_context);
    if (m_hooks.openAssistant)
        m_hooks.openAssistant();
}

QSize AskAssistantButton::sizeHint() const
{
    return m_empty ? QSize(0, 0) : QFrame::sizeHint();
}

QSize AskAssistantButton::minimumSizeHint() const
{
    return m_empty ? QSize(0, 0) : QFrame::minimumSizeHint();
}

} // namespace tolvane::ui
