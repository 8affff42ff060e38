/*
 * Builds the shared widgets of the staff and employment screens, most of them as plain functions
 * that return a widget already styled through the look helpers. Screens lay out a page, add cards,
 * pills and buttons to it, and empty a layout before filling it again. The functions keep no state
 * of their own, and ownership follows the Qt parent passed in. Navigation goes through the
 * navigator found from a widget at the moment it is needed, so closing a page, showing a message
 * and asking a question all depend on that widget being inside one. Dialog answers travel from a
 * button through the navigator's finish call back to the coroutine awaiting the sheet.
 */
#include "staff/screens/staffwidgets.h"

#include "ui/switchtoggle.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "staff/employmentrequest.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

QString StaffScreenServices::tr(const QString &key, const QList<std::pair<QString, QVariant>> &params) const
{
    // Without translations the key itself is shown and the parameters are dropped.
    return translations ? translations->translate(key, params) : key;
}

namespace widgets {

namespace look = engine::look;

namespace {

// Formats a colour for a style sheet. The colour's own alpha is ignored; the given one is a
// fraction, so 0.15 gives a faint tint.
QString rgba(const QColor &colour, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

} // namespace

void paintPage(QWidget *page)
{
    // A child widget does not fill its own background by default, so the palette colour would not
    // show without this.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, look::Background);
    page->setPalette(palette);
}

QVBoxLayout *pageLayout(QWidget *page, const QString &name)
{
    page->setObjectName(name);
    paintPage(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The name goes to this outer widget, while the inner frame keeps the name given by card(). card()
// also fills m_rows, so rows() can be used as soon as the constructor returns.
TapCard::TapCard(const QString &name, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = card(this, &m_rows);
    outer->addWidget(m_frame);
}

// A tap counts on release, and only with the left button and the pointer still inside, so dragging
// off the card cancels it. A child that accepts mouse events, such as a button, keeps its clicks
// from reaching the card. An empty callback makes the card inert.
void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

QPushButton *iconButton(const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(look::icon(icon, 24, look::OnSurface));
    button->setIconSize(QSize(24, 24));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::textButtonStyle(look::OnSurface) + u" QPushButton { padding: 8px; }"_s);
    return button;
}

QWidget *pageBar(QWidget *page, const QString &title, QWidget *trailing)
{
    auto *bar = new QWidget(page);
    bar->setObjectName(u"PageBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    QPushButton *back = iconButton(u"arrow_back"_s, bar);
    back->setObjectName(u"BackButton"_s);
    // The navigator is looked up on each click, so the bar can be built before its page is placed
    // in one. With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (auto *navigator = engine::Navigator::of(page))
            navigator->finish(page);
    });
    row->addWidget(back);
    QLabel *label = look::textLabel(title, look::font(18, QFont::Bold), look::OnSurface, bar);
    label->setObjectName(u"PageTitle"_s);
    label->setWordWrap(false);
    // The title takes all spare width, which pushes a trailing widget to the far end.
    row->addWidget(label, 1);
    if (trailing) {
        // The bar takes over ownership, whatever parent the caller created the widget with.
        trailing->setParent(bar);
        row->addWidget(trailing);
    }
    return bar;
}

QFrame *card(QWidget *parent, QVBoxLayout **rows, std::optional<QColor> tint)
{
    auto *frame = new QFrame(parent);
    // The style names the card itself, so frames inside it keep their own look. Screens rename their cards (for
    // finding them again) and rebuild them whenever a member changes: the style follows the name, or the renamed
    // card would lose its background.
    const auto restyle = [frame, tint] {
        // The name becomes part of an id selector, so a card's name must be a valid style sheet
        // identifier, without spaces for example.
        const QString name = frame->objectName();
        frame->setStyleSheet(
            tint ? u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
                       name, rgba(*tint, 0.12), rgba(*tint, 0.45))
                 : u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(name, look::Card.name()));
    };
    // The name is set before the signal is connected, so the first styling needs the explicit
    // call. Restyling never changes the name, so the handler cannot trigger itself.
    frame->setObjectName(u"StaffCard"_s);
    restyle();
    QObject::connect(frame, &QObject::objectNameChanged, frame, restyle);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    if (rows)
        *rows = layout;
    return frame;
}

QLabel *pill(const QString &text, const QColor &colour, QWidget *parent, int pointSize)
{
    QLabel *label = look::textLabel(text, look::font(pointSize, QFont::Bold), colour, parent);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"QLabel { background: %1; border: 1px solid %2; border-radius: 10px; padding: 2px 10px; }"_s.arg(
        rgba(colour, 0.15), colour.name()));
    // Maximum keeps the pill at the width of its text when the surrounding layout has room to
    // spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *roundIcon(const QString &icon, const QColor &colour, int diameter, QWidget *parent)
{
    // The icon takes 55% of the circle, multiplied before dividing because 11 / 20 alone is 0 in
    // integers. A diameter of 40 gives a 22 pixel icon and a corner radius of 20, which turns the
    // square label into a circle.
    QLabel *label = look::iconLabel(icon, diameter * 11 / 20, colour, parent);
    label->setFixedSize(diameter, diameter);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"QLabel { background: %1; border-radius: %2px; }"_s.arg(rgba(colour, 0.2)).arg(diameter / 2));
    return label;
}

QPushButton *button(const QString &text, const QColor &colour, bool filled, QWidget *parent, const QString &icon)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(42);
    b->setFont(look::font(14, QFont::Bold));
    b->setStyleSheet(filled ? look::filledButtonStyle(colour) : look::outlinedButtonStyle(colour));
    if (!icon.isEmpty()) {
        // On a filled button the accent is already the background, so the icon switches to the
        // surface text colour to stay visible.
        b->setIcon(look::icon(icon, 18, filled ? look::OnSurface : colour));
        b->setIconSize(QSize(18, 18));
    }
    return b;
}

QWidget *messageView(QWidget *parent, const QString &icon, const QColor &iconColour, const QString &title,
                     const QString &message, QPushButton *action)
{
    auto *view = new QWidget(parent);
    view->setObjectName(u"MessageView"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(10);
    // One part of stretch above and two below place the content higher than the middle: 300 spare
    // pixels split into 100 above and 200 below.
    column->addStretch(1);
    QLabel *glyph = look::iconLabel(icon, 64, iconColour, view);
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    QLabel *heading = look::textLabel(title, look::font(17, QFont::Bold), look::OnSurface, view);
    heading->setObjectName(u"MessageTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel *text = look::textLabel(message, look::font(14), look::Muted, view);
    text->setObjectName(u"MessageText"_s);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    if (action) {
        action->setParent(view);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(2);
    return view;
}

QWidget *progressView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(u"ProgressView"_s);
    auto *column = new QVBoxLayout(view);
    auto *bar = new QProgressBar(view);
    // An empty range puts the bar into its busy state, which moves without showing a share of work
    // done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignCenter);
    column->addStretch(1);
    return view;
}

// The switch is returned in its initial state and unconnected. Set its value before connecting to
// its change signal, or the setup itself is reported as a change. `parent` should be the widget
// that `rows` lays out, since it owns the labels and the switch.
QCheckBox *switchLine(QVBoxLayout *rows, QWidget *parent, const QString &title, const QString &subtitle,
                      const QString &name)
{
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(look::textLabel(title, look::font(14, QFont::Medium), look::OnSurface, parent));
    texts->addWidget(look::textLabel(subtitle, look::font(12), look::Muted, parent));
    line->addLayout(texts, 1);
    auto *toggle = new ui::SwitchToggle(parent, look::Primary);
    toggle->setObjectName(name);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    rows->addLayout(line);
    return toggle;
}

QWidget *labelledValue(const QString &label, const QString &value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(look::textLabel(label, look::font(12), look::Muted, box));
    QLabel *shown = look::textLabel(value, look::font(15, QFont::Medium), look::OnSurface, box);
    // Every box uses this same name, so a lookup has to start from the particular box.
    shown->setObjectName(u"Value"_s);
    column->addWidget(shown);
    return box;
}

void notify(QWidget *context, const StaffScreenServices &services, const QString &text, const QColor &colour)
{
    if (engine::Navigator *navigator = context ? engine::Navigator::of(context) : nullptr)
        navigator->showSnackBar(text, services.timings.snack, colour);
}

QColor statusColour(const QString &status)
{
    // The qualifier matters: an unqualified call would find this function first and recurse.
    // fromRgb ignores any alpha in the value, so the result is opaque.
    return QColor::fromRgb(staff::statusColour(status));
}

void clear(QLayout *layout)
{
    // takeAt hands the item over to the caller and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once: lookups of the page never find what is on its way out.
            widget->hide();
            widget->setParent(nullptr);
            // Deletion waits for the event loop, so a button's own click handler may clear the
            // layout that holds the button.
            widget->deleteLater();
        }
        else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

QWidget *chipFlow(const QStringList &texts, const QColor &colour, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *flow = new FlowLayout(box);
    for (const QString &text : texts)
        flow->addWidget(pill(text, colour, box, 12));
    return box;
}

ConfirmDialog::ConfirmDialog(const ConfirmTexts &texts, QWidget *parent) : QWidget(parent)
{
    setObjectName(texts.name);
    // Selecting by name limits the background to the dialog and leaves the widgets inside it
    // alone.
    setStyleSheet(u"QWidget#%1 { background: %2; }"_s.arg(texts.name, look::Surface.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    QLabel *title = look::textLabel(texts.title, look::font(18, QFont::Bold), look::OnSurface, this);
    title->setObjectName(u"DialogTitle"_s);
    column->addWidget(title);
    // Placed between the title and the buttons while still empty, so rows added later by the
    // caller land there.
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    column->addLayout(m_body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(texts.cancel, this);
    m_cancel->setObjectName(u"CancelButton"_s);
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    m_confirm = button(texts.confirm, texts.confirmColour, true, this);
    m_confirm->setObjectName(u"ConfirmButton"_s);
    // Both buttons finish the dialog the same way and differ only in the answer, which is copied
    // into each handler because the loop variables are gone by the time of a click. The value is a
    // bool to match the type ask() awaits.
    for (auto [b, answer] : {std::pair{m_cancel, false}, std::pair{m_confirm, true}}) {
        connect(b, &QPushButton::clicked, this, [this, value = answer] {
            if (auto *navigator = engine::Navigator::of(this))
                navigator->finish(this, value);
        });
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
}

// Takes the dialog over in either case: it is deleted at once when there is no navigator and
// otherwise handed to the navigator, so callers should not use it after the call.
QCoro::Task<bool> ask(QWidget *context, ConfirmDialog *dialog)
{
    engine::Navigator *navigator = context ? engine::Navigator::of(context) : nullptr;
    if (!navigator) {
        delete dialog;
        co_return false;
    }
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    const std::optional<bool> answer = co_await navigator->showSheet<bool>(dialog, std::move(options));
    // A sheet dismissed without a button gives no value, which counts as a refusal.
    co_return answer.value_or(false);
}

// A plain function and not a coroutine: both references are read before it returns, so callers may
// pass temporaries even though the answer arrives later. The dialog starts without a parent
// because ask() takes charge of it.
QCoro::Task<bool> askToConfirm(QWidget *context, const ConfirmTexts &texts, const QString &message)
{
    auto *dialog = new ConfirmDialog(texts);
    QLabel *text = look::textLabel(message, look::font(14), look::OnSurface, dialog);
    text->setObjectName(u"DialogMessage"_s);
    dialog->body()->addWidget(text);
    return ask(context, dialog);
}

} // namespace widgets
} // namespace tolvane::staff
