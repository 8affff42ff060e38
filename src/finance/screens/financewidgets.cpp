/*
 * Builds the widgets the finance screens share and gives them one look, mostly as functions that
 * assemble a widget and return it for the caller to place. Widgets passed in, such as trailing
 * items and buttons, are reparented into the piece that shows them. Tappable rows react when the
 * left button is released inside them, so dragging off cancels a tap. The pieces that navigate
 * look up the Navigator from a widget; without one, a message is dropped, a back press does
 * nothing and a confirmation answers false.
 */
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"

#include "locale/numberforms.h"

#include "finance/screens/financedashboardheader.h"
#include "ui/adaptivelabel.h"

#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"

#include <QtGui/QMouseEvent>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cmath>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::finance::widgets {

namespace look = engine::look;

namespace {

/// Widens the side margins of its page's layout so that the content keeps its readable width.
class ReadableWidth final : public QObject {
public:
    // The filter is a child of the page, so it lives exactly as long as the page unless deleted
    // earlier. The page needs its layout, with final margins, before this runs: they are recorded
    // once as the minimum, and later changes to them are overwritten on the next resize.
    ReadableWidth(QWidget *page, int maxWidth) : QObject(page), m_maxWidth(maxWidth)
    {
        if (QLayout *layout = page->layout())
            m_margins = layout->contentsMargins();
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *page = static_cast<QWidget *>(watched);
            if (QLayout *layout = page->layout()) {
                // With a maximum of 720, a page 1000 wide has 140 to spare on each side, so a side
                // margin of 16 becomes 140 and the content is 720 wide. At 600 the spare is -60
                // and the recorded margins win.
                const int spare = (page->width() - m_maxWidth) / 2;
                layout->setContentsMargins(std::max(m_margins.left(), spare), m_margins.top(),
                                           std::max(m_margins.right(), spare), m_margins.bottom());
            }
        }
        // The resize is passed on rather than swallowed, so the page and its layout still handle
        // it.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_maxWidth;
    QMargins m_margins;
};

} // namespace

QString moneyText(double amount, const QString &currency)
{
    // Rounds to whole cents before formatting, halves away from zero: 12.346 becomes 1235 cents
    // and then 12.35.
    const double cents = std::round(amount * 100.0) / 100.0;
    // The space belongs to the prefix, so an amount without a currency gets no leading blank.
    return locale::amountText(cents, currency.isEmpty() ? QString() : currency + u' ');
}

void keepReadableWidth(QWidget *page, int maxWidth)
{
    // No pointer is kept because the page owns the filter. The margins first change at the page's
    // next resize, not during this call.
    new ReadableWidth(page, maxWidth);
}

QWidget *centred(QWidget *inner, QWidget *parent, int maxWidth)
{
    auto *row = new QWidget(parent);
    auto *line = new QVBoxLayout(row);
    // The margins must be zeroed before keepReadableWidth records them; otherwise the layout's
    // default margins would remain as the minimum in a narrow window.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    inner->setParent(row);
    line->addWidget(inner);
    keepReadableWidth(row, maxWidth);
    return row;
}

ui::AdaptiveLabel *amountLabel(const QString &full, const QString &compact, const QFont &font, const QColor &colour,
                               QWidget *parent)
{
    // A font sized in points reports a pixel size of -1, so its points are converted at 96 dpi: 12
    // pt gives 16 px. The smallest size the label may shrink to is two thirds of this, so 15 px
    // may go down to 10.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    auto *label = new ui::AdaptiveLabel(full, font, Qt::AlignVCenter | Qt::AlignTrailing, size * 2.0 / 3.0,
                                        ui::LabelOverflow::AutoSize, parent);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name(QColor::HexArgb)));
    // As wide as the whole amount where there is room, narrower (down to nothing) where there is not.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setCompactText(compact);
    return label;
}

QString compactMoneyWithCode(double amount, const QString &currency)
{
    // Rounded the same way as in moneyText, so the full and the compact text of an amount start
    // from the same cents.
    const double cents = std::round(amount * 100.0) / 100.0;
    return compactMoneyText(cents, currency.isEmpty() ? QString() : currency + u' ');
}

void styleField(QLineEdit *field)
{
    field->setMinimumHeight(48);
    field->setFont(engine::look::font(15));
    // The read-only rule comes after the focus rule because, of two equally specific rules, the
    // later one wins: a read-only field shows no focus border. The five colours fill %1 to %5 in
    // the order given.
    field->setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                         " padding: 0 12px; font-size: 15px; }"
                         " QLineEdit:focus { border: 2px solid %4; }"
                         // A field that cannot be edited reads as text: no frame, no fill, muted.
                         " QLineEdit:read-only { background: transparent; color: %5; border: 1px solid transparent; }"_s.arg(
                             engine::look::Card.name(), engine::look::OnSurface.name(), engine::look::Outline.name(),
                             engine::look::Primary.name(), engine::look::Muted.name()));
    // This looks at the field's state at the time of the call, so a field has to be made read-only
    // before it is styled. Changing it afterwards leaves the focus policy and cursor as they were
    // set here.
    if (field->isReadOnly()) {
        // Nothing to type into: no caret on focus and no text cursor over it.
        field->setFocusPolicy(Qt::NoFocus);
        field->setCursor(Qt::ArrowCursor);
    }
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(u"Divider"_s);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: %1;"_s.arg(engine::look::Outline.name()));
    return line;
}

void paintBackground(QWidget *page, const QColor &colour)
{
    // A child widget does not fill its own background by default, so without this the palette
    // colour below would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
}

QWidget *topBar(QWidget *page, const QString &title, QWidget *trailing, int titleSize, bool back)
{
    auto *bar = new QWidget(page);
    bar->setObjectName(u"TopBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    if (back) {
        auto *button = iconButton(u"arrow_back"_s, engine::look::OnSurface, 24, bar);
        button->setObjectName(u"BackButton"_s);
        // The navigator is looked up at the click, since the page may not be inside one yet while
        // its bar is being built. With `page` as the connection's context, the lambda cannot run
        // after the page is gone.
        QObject::connect(button, &QPushButton::clicked, page, [page] {
            if (auto *navigator = engine::Navigator::of(page))
                navigator->finish(page);
        });
        row->addWidget(button);
    } else {
        // Without the arrow the title starts the row, so the left margin grows from 8 to 16.
        row->setContentsMargins(16, 12, 8, 12);
    }
    auto *label = engine::look::textLabel(title, engine::look::font(titleSize, QFont::Bold), engine::look::OnSurface, bar);
    label->setObjectName(u"ScreenTitle"_s);
    label->setWordWrap(false);
    // The stretch gives the title all the spare width, which pushes the trailing widget to the far
    // end.
    row->addWidget(label, 1);
    if (trailing) {
        trailing->setParent(bar);
        row->addWidget(trailing);
    }
    return bar;
}

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = look::textLabel(text, look::font(15, QFont::Bold), look::OnSurface, parent);
    label->setContentsMargins(4, 8, 4, 0);
    return label;
}

Card::Card(QWidget *parent, bool divided) : QWidget(parent), m_layout(new QVBoxLayout(this)), m_divided(divided)
{
    setObjectName(u"Card"_s);
    // A QWidget subclass paints a style sheet background only with this attribute. The object name
    // is set first because the card style is built from it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(engine::look::cardStyle(objectName(), 12));
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
}

void Card::addRow(QWidget *row)
{
    // The line goes in before a row rather than after it, so three rows get two dividers and none
    // trails at the bottom. A divider is a widget of its own: hiding a row later does not hide its
    // line.
    if (m_divided && m_rows > 0)
        m_layout->addWidget(divider(this));
    m_layout->addWidget(row);
    ++m_rows;
}

// Lays out the icon, the texts and the chevron in that order. The chevron is added here, so a
// widget appended later through rowLayout() lands to its right; to sit before it, the widget has
// to be inserted by index.
Tile::Tile(const QString &icon, const QString &title, QWidget *parent, bool chevron)
    : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setCursor(Qt::PointingHandCursor);
    m_row->setContentsMargins(16, 10, 12, 10);
    m_row->setSpacing(14);
    if (!icon.isEmpty())
        m_row->addWidget(icons::label(icon, 22, engine::look::Muted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = engine::look::textLabel(title, engine::look::font(14, QFont::Medium), engine::look::OnSurface, this);
    m_title->setObjectName(u"TileTitle"_s);
    m_subtitle = engine::look::textLabel(QString(), engine::look::font(12), engine::look::Muted, this);
    m_subtitle->setObjectName(u"TileSubtitle"_s);
    // A hidden widget takes no room in a layout, so a tile without a subtitle centres its title
    // alone.
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    if (chevron)
        m_row->addWidget(icons::label(u"chevron_right"_s, 22, engine::look::Muted, this));
}

void Tile::setSubtitle(const QString &text, bool placeholder)
{
    m_subtitle->setText(text);
    m_subtitle->setStyleSheet(u"color: %1;"_s.arg((placeholder ? engine::look::Grey : engine::look::Muted).name()));
    // Empty text hides the line again, so passing an empty string is how a subtitle is removed.
    m_subtitle->setVisible(!text.isEmpty());
}

QString Tile::subtitle() const
{
    return m_subtitle->text();
}

void Tile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The release is delivered to the widget that was pressed even when the pointer has left it,
    // hence the check against its own area. The signal comes last, after the base class has
    // handled the event.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void FocusDropArea::mousePressEvent(QMouseEvent *event)
{
    // Focus is dropped only from a field inside this area; a focused widget elsewhere in the
    // window keeps it.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Accepting the press stops it from travelling on to the parent widgets.
    event->accept();
}

TapRow::TapRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The same release rule as in Tile; an empty callback makes the row do nothing instead of
    // throwing std::bad_function_call.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

QWidget *emptyState(QWidget *parent, const QString &icon, const QColor &iconColour, const QString &heading,
                    const QString &hint, QPushButton *button)
{
    auto *page = new QWidget(parent);
    page->setObjectName(u"EmptyState"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 16, 32, 16);
    column->setSpacing(12);
    // The spare height is split one part above to two below, so 300 spare pixels leave 100 above
    // and 200 under, and the content sits a little above the middle.
    column->addStretch(1);
    column->addWidget(icons::label(icon, 72, iconColour, page), 0, Qt::AlignCenter);
    auto *title = engine::look::textLabel(heading, engine::look::font(18, QFont::Bold), engine::look::OnSurface, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = engine::look::textLabel(hint, engine::look::font(14), engine::look::Grey, page);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    if (button) {
        button->setParent(page);
        column->addWidget(button, 0, Qt::AlignCenter);
    }
    column->addStretch(2);
    return page;
}

QLabel *roundBadge(const QColor &colour, int diameter, const QString &icon, const QColor &iconColour, QWidget *parent)
{
    // The pixmap is drawn at the screen's density to stay sharp: at a ratio of 2, a badge of 40
    // gets 80 by 80 pixels while the painter still works in 0 to 40. The ratio is read once, and
    // without a parent it is 1.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(QSize(diameter, diameter) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so the corners outside the circle have to be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    if (!icon.isEmpty()) {
        // The circle was drawn without a pen, and text needs one. The glyph takes 11/20 of the
        // diameter in whole numbers: 40 gives 22, and 36 gives 19.
        painter.setPen(iconColour);
        painter.setFont(engine::look::iconFont(diameter * 11 / 20));
        painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, icons::glyph(icon));
    }
    // Painting has to end before the label takes the pixmap, as a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(diameter, diameter);
    return label;
}

void showMessage(QWidget *context, const FinanceScreenServices &services, const QString &text, std::optional<QColor> colour)
{
    // A null context or one outside a navigator drops the message silently, so callers need no
    // check of their own.
    if (auto *navigator = context ? engine::Navigator::of(context) : nullptr)
        navigator->showSnackBar(text, services.timings.snack, colour);
}

QPushButton *iconButton(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, size, colour));
    button->setIconSize(QSize(size, size));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(engine::look::textButtonStyle(colour) + u" QPushButton { padding: 8px; }"_s);
    return button;
}

QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(u"Filled"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setFont(engine::look::font(15, QFont::Bold));
    button->setStyleSheet(engine::look::filledButtonStyle(colour));
    return button;
}

QWidget *noticeBox(const QColor &colour, const QString &text, QPushButton *button, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"NoticeBox"_s);
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would draw
    // the tint and border around the text and icon too. Each arg call replaces every occurrence of
    // the lowest marker, so red, green and blue fill both colours.
    box->setStyleSheet(u"QFrame#NoticeBox { background: rgba(%1,%2,%3,0.12); border: 1px solid rgba(%1,%2,%3,0.5);"
                       " border-radius: 10px; }"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(icons::label(u"info_outline"_s, 20, colour, box), 0, Qt::AlignTop);
    auto *label = engine::look::textLabel(text, engine::look::font(13), engine::look::OnSurface, box);
    label->setObjectName(u"NoticeText"_s);
    line->addWidget(label, 1);
    column->addLayout(line);
    if (button) {
        button->setParent(box);
        // Added without an alignment, so the button stretches over the whole width of the box.
        column->addWidget(button);
    }
    return box;
}

double dialogWidthShare(const QWidget *navigator, int maxWidth)
{
    // A navigator not laid out yet may have no width, and dividing by it would give no usable
    // share.
    if (!navigator || navigator->width() <= 0)
        return 0.9;
    // At a width of 1000 and a maximum of 460 the share is 0.46; at 400 the quotient is 1.15, so
    // the cap of 0.9 holds and the dialog is 360 wide.
    return std::min(0.9, double(maxWidth) / navigator->width());
}

// Shows the dialog and suspends until it is finished. The texts are taken by value, so the
// coroutine holds its own copies, and after the wait it no longer touches `context` or the
// navigator.
QCoro::Task<bool> confirm(QWidget *context, QString name, QString title, QString message, QString cancelText,
                          QString confirmText)
{
    engine::Navigator *navigator = context ? engine::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return false;
    auto *dialog = new QWidget;
    dialog->setObjectName(name);
    dialog->setStyleSheet(u"background: #1e1e1e;"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    column->addWidget(look::textLabel(title, look::font(18, QFont::Bold), look::OnSurface, dialog));
    column->addWidget(look::textLabel(message, look::font(14), look::OnSurface, dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Links a button to an answer. The navigator is looked up from the dialog at the click, by
    // which time the dialog is shown. The value passed to finish is a bool, matching
    // showSheet<bool> below.
    const auto answer = [dialog](QPushButton *button, bool value) {
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, value] {
            if (auto *owner = engine::Navigator::of(dialog))
                owner->finish(dialog, value);
        });
    };
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(u"CancelButton"_s);
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(look::textButtonStyle(look::Primary));
    answer(cancel, false);
    auto *yes = new QPushButton(confirmText, dialog);
    yes->setObjectName(u"ConfirmButton"_s);
    yes->setFlat(true);
    yes->setCursor(Qt::PointingHandCursor);
    yes->setStyleSheet(look::textButtonStyle(look::Red));
    answer(yes, true);
    buttons->addWidget(cancel);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    options.widthShare = dialogWidthShare(navigator);
    const std::optional<bool> confirmed = co_await navigator->showSheet<bool>(dialog, std::move(options));
    // A dialog closed without an answer yields no value, which counts as a refusal: only the
    // confirm button leads to true.
    co_return confirmed.value_or(false);
}

} // namespace tolvane::finance::widgets
