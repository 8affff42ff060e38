/*
 * Provides the small parts the design screens share: colour and text helpers, icon boxes, cards,
 * rows and buttons, a confirmation dialog and a message bar. The builder functions create and
 * style widgets under the given parent and leave the connecting of buttons to the caller.
 * askConfirmation is a coroutine that shows its dialog through the navigator and resumes with the
 * answer. ActionSnack holds state: show, dismiss and place keep the bar in step with its action
 * button, which has a separate place in the widget tree, and a resize of the parent runs place
 * again.
 */
#include "farmdesign/screens/designwidgets.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

// The top byte is alpha: 0x80FF0000 is red at about half opacity, and a value with 0x00 there is
// fully transparent. QColor's constructor from the same number would ignore that byte.
QColor fromArgb(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// Shortens from the end, by whole words while there is a space to cut at, then by single
// characters. Every turn makes the text shorter, so the loop ends; the result is empty when not
// even one character with the ellipsis fits.
QString elideToLines(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    const auto fits = [&](const QString &candidate) {
        // Wraps the candidate in a very tall box and compares heights. With a line spacing of 16
        // and `lines` at 2 the limit is 33 pixels, one of them slack.
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, candidate).height()
               <= metrics.lineSpacing() * lines + 1;
    };
    if (fits(text))
        return text;
    QString cut = text;
    while (!cut.isEmpty()) {
        const int space = cut.lastIndexOf(u' ');
        // "Building 1 Section 1 Coop 1" is first tried as "Building 1 Section 1 Coop" with the
        // ellipsis. A space at index 0 is no place to cut, as nothing would be left before it.
        cut = space > 0 ? cut.left(space) : cut.left(cut.size() - 1);
        if (fits(cut + u"\u2026"_s))
            return cut + u"\u2026"_s;
    }
    return {};
}

QLabel *designIcon(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    QLabel *label = look::iconLabel(name, pixelSize, colour, parent);
    if (label->text().isEmpty())
        label->setText(name); // the icon font draws the name's ligature
    // Keeps a tight layout from squeezing the icon below its square.
    label->setMinimumSize(pixelSize, pixelSize);
    return label;
}

QWidget *tintedIconBox(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"IconBox"_s);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    // The #IconBox selector keeps the tint and the rounding off the icon label inside; a bare
    // declaration would reach the children too.
    box->setStyleSheet(u"#IconBox { background: %1; border-radius: 10px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(designIcon(name, pixelSize, colour, box), 0, Qt::AlignCenter);
    // The two margins of 8 make up the 16: an icon of 22 sits in a box of 38.
    box->setFixedSize(pixelSize + 16, pixelSize + 16);
    return box;
}

QFrame *designCard(const QString &objectName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(look::cardStyle(objectName));
    return card;
}

QWidget *iconRow(const QString &icon, const QColor &colour, const QString &title, const QString &description,
                 QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(tintedIconBox(icon, 22, colour, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont bold = look::textFont(look::TextStyle::Body);
    bold.setBold(true);
    texts->addWidget(look::textLabel(title, bold, look::OnSurface, row));
    texts->addWidget(look::textLabel(description, look::textFont(look::TextStyle::Caption), look::Muted, row));
    layout->addLayout(texts, 1);
    return row;
}

QPushButton *appBarButton(const QString &icon, const QColor &colour, const QString &tooltip, const QString &name,
                          QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 22, colour), QString(), parent);
    button->setObjectName(name);
    button->setToolTip(tooltip.toHtmlEscaped());
    button->setFlat(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setStyleSheet(look::textButtonStyle(colour));
    return button;
}

void addStepHeading(QVBoxLayout *column, const QString &title, const QString &subtitle, QWidget *parent)
{
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    column->addWidget(look::textLabel(title, titleFont, look::OnSurface, parent));
    column->addWidget(look::textLabel(subtitle, look::textFont(look::TextStyle::Body), look::Muted, parent));
}

// The prefix keeps the object names of different steps apart: "x" gives "xBack" and "xContinue".
// Both buttons come back unconnected.
StepButtons addStepButtons(QVBoxLayout *column, const QString &backText, const QString &nextText, const QString &prefix,
                           QWidget *parent)
{
    auto *row = new QHBoxLayout;
    StepButtons buttons;
    buttons.back = new QPushButton(backText, parent);
    buttons.back->setObjectName(prefix + u"Back"_s);
    buttons.back->setStyleSheet(look::outlinedButtonStyle(look::Muted));
    buttons.back->setMinimumHeight(44);
    buttons.next = new QPushButton(nextText, parent);
    buttons.next->setObjectName(prefix + u"Continue"_s);
    buttons.next->setStyleSheet(look::filledButtonStyle(look::Primary));
    buttons.next->setMinimumHeight(44);
    // The stretch factors share out the row so that the forward button gets about twice the width
    // of Back.
    row->addWidget(buttons.back, 1);
    row->addWidget(buttons.next, 2);
    column->addLayout(row);
    return buttons;
}

// `texts` is taken by value because a coroutine's reference parameters can dangle once it is
// suspended. The answer is true only when the confirm button ended the dialog.
QCoro::Task<bool> askConfirmation(QWidget *context, ConfirmTexts texts)
{
    auto *content = new QFrame;
    content->setObjectName(u"ConfirmDialog"_s);
    content->setStyleSheet(look::cardStyle(u"ConfirmDialog"_s, 16));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    if (!texts.icon.isEmpty())
        titleRow->addWidget(designIcon(texts.icon, 24, texts.iconColour, content));
    QLabel *title = look::textLabel(texts.title, look::textFont(look::TextStyle::Title), look::OnSurface, content);
    title->setObjectName(u"confirmTitle"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    QLabel *message = look::textLabel(texts.message, look::textFont(look::TextStyle::Body), look::Muted, content);
    message->setObjectName(u"confirmMessage"_s);
    layout->addWidget(message);
    if (!texts.note.isEmpty()) {
        auto *note = new QFrame(content);
        note->setObjectName(u"confirmNote"_s);
        QColor tint = texts.noteColour;
        tint.setAlphaF(0.12);
        note->setStyleSheet(u"#confirmNote { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            tint.name(QColor::HexArgb), texts.noteColour.name()));
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        if (!texts.noteIcon.isEmpty())
            row->addWidget(designIcon(texts.noteIcon, 18, texts.noteColour, note), 0, Qt::AlignTop);
        QLabel *noteText = look::textLabel(texts.note, look::textFont(look::TextStyle::Caption), texts.noteColour.lighter(120), note);
        noteText->setObjectName(u"confirmNoteText"_s);
        row->addWidget(noteText, 1);
        layout->addWidget(note);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(texts.cancel, content);
    cancel->setObjectName(u"confirmCancel"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::OnSurface));
    auto *confirm = new QPushButton(texts.confirm, content);
    confirm->setObjectName(u"confirmAccept"_s);
    confirm->setStyleSheet(look::filledButtonStyle(texts.confirmColour));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    // The click handlers look the navigator up from the content when they run, not when they are
    // made, since the content is not on any navigator yet. The value given to finish is what the
    // wait below returns.
    QPointer<QFrame> guard(content);
    QObject::connect(cancel, &QPushButton::clicked, content, [guard] {
        if (engine::Navigator *navigator = guard ? engine::Navigator::of(guard) : nullptr)
            navigator->finish(guard, false);
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [guard] {
        if (engine::Navigator *navigator = guard ? engine::Navigator::of(guard) : nullptr)
            navigator->finish(guard, true);
    });
    std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, content, true);
    // No dialog could be shown, so there is nothing to wait for, and the caller gets the same
    // answer as for Cancel.
    if (!completion)
        co_return false;
    // After this wait neither `context` nor `content` is touched, as both may have been destroyed
    // meanwhile. A result that holds no bool counts as a refusal.
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<bool>(value).value_or(false);
}

// `parent` must not be null: it carries both the bar and the action button, and its resize events
// are watched. Since the button is not a child of the bar, hiding, raising and placing the bar
// does nothing for it, and each has to be done for both.
ActionSnack::ActionSnack(QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_action(new QPushButton(parent)), m_timer(new QTimer(this))
{
    setObjectName(u"ActionSnack"_s);
    // The frame passes taps through; its action is a sibling laid over its end, so it keeps its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(u"#ActionSnack { background: %1; border-radius: 8px; }"_s.arg(look::Red.name()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 8, 8);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(look::textFont(look::TextStyle::Body));
    m_text->setStyleSheet(u"color: white; background: transparent;"_s);
    layout->addWidget(m_text, 1);
    m_action->setObjectName(u"snackAction"_s);
    m_action->setStyleSheet(look::textButtonStyle(Qt::white));
    m_action->hide();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ActionSnack::dismiss);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // dismiss clears m_onAction, so the action is copied first. It runs last so that a new
        // message it shows is not wiped by the dismiss of the old one.
        std::function<void()> action = m_onAction;
        dismiss();
        if (action)
            action();
    });
    parent->installEventFilter(this);
    hide();
}

// Replaces any message on show together with its action; the earlier action is dropped without
// being run.
void ActionSnack::show(const QString &text, const QString &actionText, std::function<void()> action,
                       engine::Duration duration)
{
    m_text->setText(text);
    m_action->setText(actionText);
    m_onAction = std::move(action);
    m_action->adjustSize();
    // Has to follow the new texts, because place measures both the message and the button.
    place();
    QFrame::show();
    raise();
    // A message without an action is only read.
    m_action->setVisible(!actionText.isEmpty());
    // Raised after the bar, which would otherwise cover it.
    m_action->raise();
    // Starting a running timer restarts it, so a second message gets its full time.
    m_timer->start(engine::toTimerMs(duration));
}

void ActionSnack::dismiss()
{
    m_timer->stop();
    // Lets go of whatever the action captured as soon as the message is gone.
    m_onAction = {};
    m_text->clear();
    hide();
    m_action->hide();
}

QString ActionSnack::text() const
{
    // isHidden asks only about the bar itself, so the text is still reported while a parent is not
    // on screen.
    return isHidden() ? QString() : m_text->text();
}

bool ActionSnack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void ActionSnack::place()
{
    const QWidget *host = parentWidget();
    const int width = host->width() - 24;
    // The text keeps clear of the action laid over the end of the bar.
    const QSize action = m_action->text().isEmpty() ? QSize() : m_action->sizeHint();
    const bool rightToLeft = host->layoutDirection() == Qt::RightToLeft;
    // The button's width plus 8 pixels on either side of it: a button 60 wide reserves 76. Without
    // an action the margin is the usual 16.
    const int actionRoom = m_action->text().isEmpty() ? 16 : action.width() + 16;
    layout()->setContentsMargins(rightToLeft ? actionRoom : 16, 8, rightToLeft ? 16 : actionRoom, 8);
    // Measured after the margins are set, because they narrow the text and may add a line. The bar
    // is at least 48 high and leaves the button 8 pixels above and below; sizeHint steps in where
    // the layout gives no height for a width.
    const int height = std::max({48, action.height() + 16, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height()});
    setGeometry(12, host->height() - height - 12, width, height);
    // In a left-to-right host 400 wide the bar runs from 12 to 388, and a button 60 wide starts at
    // 12 + 376 - 60 - 8 = 320, ending 8 pixels inside the bar. Right to left, it starts at 20.
    const int x = rightToLeft ? 12 + 8 : 12 + width - action.width() - 8;
    m_action->setGeometry(x, y() + (height - action.height()) / 2, action.width(), action.height());
}

} // namespace tolvane::farmdesign
