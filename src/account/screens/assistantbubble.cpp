/*
 * Builds the assistant's bubble as a header row of avatar, name and close button over a message
 * label. The owner calls showMessage to fill and reveal it; a click on the close button hides it
 * and then emits closed(). The message text stays in the label after closing, so message() still
 * returns it.
 */
#include "account/screens/assistantbubble.h"

#include "account/screens/accountstyle.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

AssistantBubble::AssistantBubble(const QColor &background, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"AssistantBubble"_s);
    setMaximumWidth(400);
    // The "#AssistantBubble" selector keeps the background and border off the child widgets.
    // HexArgb writes the colour as #aarrggbb, so a translucent background keeps its alpha.
    setStyleSheet(
        u"#AssistantBubble { background: %1; border-radius: 16px; border: 1px solid rgba(255,255,255,0.12); }"_s.arg(
            background.name(QColor::HexArgb)));

    auto *avatar = new QLabel(u"🤖"_s, this);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(36, 36);
    // The radius is half of the fixed 36 pixel side, which makes the square a circle.
    avatar->setStyleSheet(u"background: rgba(255,255,255,0.16); border-radius: 18px; font-size: 20px;"_s);

    auto *name = new QLabel(u"Brask"_s, this);
    name->setStyleSheet(u"font-weight: 700;"_s);

    auto *close = new QToolButton(this);
    close->setObjectName(u"AssistantClose"_s);
    close->setIcon(style::materialIcon(u"close"_s, Qt::white, 18));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_s);
    // Hiding comes before the signal, so a slot connected to closed() already finds the bubble
    // hidden.
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    m_message = style::textLabel(QString(), this, u"AssistantMessage"_s);
    m_message->setStyleSheet(u"font-size: 12px; line-height: 130%;"_s);

    auto *header = new QHBoxLayout;
    header->addWidget(avatar);
    header->addWidget(name, 1);
    header->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(m_message);
    // An explicit hide() keeps the bubble out of sight when its parent is shown; it takes
    // showMessage to reveal it.
    hide();
}

void AssistantBubble::showMessage(const QString &message)
{
    m_message->setText(message);
    show();
}

QString AssistantBubble::message() const
{
    return m_message->text();
}

} // namespace tolvane::account
