/*
 * Lays out one error notice as a dialog and runs its action when the user chooses it. The notice's
 * kind selects the colour and icon, and that colour is shared by the icon, the title and the
 * action button. Both buttons end in close, which takes the dialog off its navigator and then runs
 * the action if the action button was pressed.
 */
#include "access/screens/errornoticedialog.h"

#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::access {

QColor ErrorNoticeDialog::colourOf(ErrorType kind)
{
    // Warning and connection share a colour and differ only by icon. The return after the switch
    // is reached only by a value outside the enumeration.
    switch (kind) {
    case ErrorType::warning:
    case ErrorType::connection:
        return QColor(0xff, 0x98, 0x00);
    case ErrorType::error:
        return QColor(0xf4, 0x43, 0x36);
    case ErrorType::retry:
        return QColor(0x3f, 0x51, 0xb5);
    case ErrorType::login:
        return QColor(0x21, 0x96, 0xf3);
    }
    return QColor(0x9e, 0x9e, 0x9e);
}

QString ErrorNoticeDialog::iconOf(ErrorType kind)
{
    switch (kind) {
    case ErrorType::warning:
        return u"warning"_s;
    case ErrorType::error:
        return u"error"_s;
    case ErrorType::retry:
        return u"refresh"_s;
    case ErrorType::login:
        return u"login"_s;
    case ErrorType::connection:
        return u"wifi_off"_s;
    }
    return u"info"_s;
}

// The notice parameter has been moved from once the body starts, so everything below reads
// m_notice.
ErrorNoticeDialog::ErrorNoticeDialog(ErrorNotice notice, QString closeLabel, QWidget *parent)
    : QWidget(parent), m_notice(std::move(notice))
{
    setObjectName(u"ErrorNoticeDialog"_s);
    const QColor colour = colourOf(m_notice.kind);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // Top alignment keeps the icon beside the first line when the title wraps, and the title's
    // stretch of 1 gives it the rest of the row.
    titleRow->addWidget(engine::look::iconLabel(iconOf(m_notice.kind), 28, colour, this), 0, Qt::AlignTop);
    auto *title = engine::look::textLabel(m_notice.title, engine::look::font(18, QFont::DemiBold), colour, this);
    title->setObjectName(u"ErrorNoticeTitle"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *message = engine::look::textLabel(m_notice.message, engine::look::font(14), engine::look::OnSurface, this);
    message->setObjectName(u"ErrorNoticeMessage"_s);
    layout->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *closeButton = new QPushButton(closeLabel, this);
    closeButton->setStyleSheet(engine::look::textButtonStyle(engine::look::Muted));
    buttons->addWidget(closeButton);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(false); });
    // The label is dereferenced inside, so this test must come first; a notice lacking either part
    // gets the close button alone.
    if (m_notice.action && m_notice.actionLabel) {
        auto *actionButton = new QPushButton(*m_notice.actionLabel, this);
        actionButton->setStyleSheet(engine::look::filledButtonStyle(colour));
        buttons->addWidget(actionButton);
        connect(actionButton, &QPushButton::clicked, this, [this] { close(true); });
    }
    layout->addLayout(buttons);
}

// The action is copied into a local because finishing may destroy the dialog and m_notice with it;
// nothing after finish may touch a member. Without a navigator the action still runs. This method
// hides QWidget::close(), so a plain close() inside the class does not compile.
void ErrorNoticeDialog::close(bool runAction)
{
    // The action runs after the dialog has gone, so a failing action cannot leave it open.
    std::function<void()> action = runAction ? m_notice.action : nullptr;
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
    if (action)
        action();
}

} // namespace tolvane::access
