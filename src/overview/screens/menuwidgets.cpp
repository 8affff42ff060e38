/*
 * Builds the parts of the menu sheets: tappable entries, as tile or card, and the title bar with
 * its close button. Both entry forms share a base that turns a left release inside the widget into
 * a call of the stored action, passing the widget so that the action can open things relative to
 * it. Labels are passed in as finished text, and a tile breaks its own by measuring it in the font
 * it is drawn with. Contents are set in the constructors, so a changed entry needs a new widget.
 */
#include "overview/screens/menuwidgets.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "overview/screens/overviewlook.h"
#include "ui/appdialogs.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

// fromRgb ignores the alpha bits and gives an opaque colour, so an entry can write 0xf44336
// without a leading ff; fromRgba would make the same value fully transparent.
QColor colourOf(const MenuEntry &entry)
{
    return QColor::fromRgb(entry.colour);
}

/// A tap is a release inside the widget.
bool tappedInside(const QWidget *widget, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

} // namespace

QString menuEntryText(const locale::Translations &t, const QString &keyOrText, bool english)
{
    return english ? keyOrText : t.translate(keyOrText);
}

// Adds words while the line still fits `width`. Example with width 80: if "Add new" measures 45
// and "Add new flock" 82, the loop stops at the third word and gives "Add new" over "flock". Runs
// of spaces shrink to one, and an empty text comes back empty.
QString twoLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QString first;
    QString rest = text;
    // Break after the last word that fits on the first line; the second line takes the rest, elided.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = first.isEmpty() ? words[i] : first + u' ' + words[i];
        if (metrics.horizontalAdvance(candidate) > width && !first.isEmpty()) {
            rest = words.mid(i).join(u' ');
            return first + u'\n' + metrics.elidedText(rest, Qt::ElideRight, width);
        }
        first = candidate;
    }
    return metrics.elidedText(first, Qt::ElideRight, width);
}

MenuOption::MenuOption(MenuItem item, Action action, QWidget *parent)
    : QWidget(parent), m_item(item), m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
}

void MenuOption::trigger()
{
    if (m_action)
        m_action(this);
}

void MenuOption::mousePressEvent(QMouseEvent *event)
{
    // QWidget's default ignores a press and lets it travel on to the parent; accepting it ends
    // that here.
    event->accept();
}

void MenuOption::mouseReleaseEvent(QMouseEvent *event)
{
    if (tappedInside(this, event))
        trigger();
}

MenuOptionTile::MenuOptionTile(const MenuEntry &entry, const QString &label, Action action, QWidget *parent)
    : MenuOption(entry.item, std::move(action), parent)
{
    setObjectName(u"MenuOptionTile"_s);
    setFixedWidth(84);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 4, 2, 4);
    column->setSpacing(6);
    column->addWidget(tintedIconBox(entry.icon, colourOf(entry), 50, this), 0, Qt::AlignHCenter);
    const QFont font = look::font(9, QFont::Medium);
    // 80 is the tile's fixed width of 84 less the 2 px margin on both sides; change one and the
    // other must follow.
    auto *text = new QLabel(twoLines(label, font, 80), this);
    text->setObjectName(u"MenuOptionLabel"_s);
    text->setTextFormat(Qt::PlainText);
    text->setFont(font);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The tooltip carries the whole label, as the visible one may end in an ellipsis.
    text->setToolTip(label.toHtmlEscaped());
    text->setStyleSheet(u"color:%1;"_s.arg(look::OnSurface.name()));
    column->addWidget(text);
    column->addStretch(1);
}

MenuOptionCard::MenuOptionCard(const MenuEntry &entry, const QString &title, const QString &description,
                               Action action, QWidget *parent)
    : MenuOption(entry.item, std::move(action), parent)
{
    setObjectName(u"MenuOptionCard"_s);
    // A QWidget subclass does not paint its style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#MenuOptionCard { background:%1; border-radius:12px; }"_s.arg(look::Card.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);
    const QColor colour = colourOf(entry);
    row->addWidget(tintedIconBox(entry.icon, colour, 44, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title takes the entry's colour for this exact value alone; give such an entry another
    // shade and its title falls back to the normal text colour.
    auto *titleLabel = look::textLabel(title, look::font(11.5, QFont::Bold), entry.colour == 0xf44336 ? colour : look::OnSurface, this);
    titleLabel->setObjectName(u"MenuOptionTitle"_s);
    titleLabel->setWordWrap(false);
    texts->addWidget(titleLabel);
    // The description wraps in the width the row gives it: broken at a fixed 280 px it took two lines in a wide
    // window where one would do.
    auto *descriptionLabel = look::textLabel(description, look::font(9.5), look::Muted, this);
    descriptionLabel->setObjectName(u"MenuOptionDescription"_s);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);
    row->addWidget(iconOf(u"arrow_forward_ios"_s, 16, look::Muted, this));
}

// The bar is made without a parent, so the caller must hand it to a dialog. Its button needs that
// too: it asks AppDialogs to close by way of the bar and passes no result. An icon without a valid
// colour is tinted in the primary colour.
QWidget *sheetTitleBar(const QString &title, const QString &icon, const QColor &colour, const QString &subtitle)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"SheetTitleBar"_s);
    auto *row = new QHBoxLayout(bar);
    // A layout's margins stay where they are written when it mirrors, so the icon's 16 px go to the start side
    // by hand: right to left the icon hung 8 px from the edge, off the line of the headings below it.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    row->setContentsMargins(rightToLeft ? 8 : 16, 0, rightToLeft ? 16 : 8, 8);
    row->setSpacing(12);
    if (!icon.isEmpty())
        row->addWidget(tintedIconBox(icon, colour.isValid() ? colour : look::Primary, 40, bar));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = look::textLabel(title, look::font(15, QFont::Bold), look::OnSurface, bar);
    titleLabel->setObjectName(u"SheetTitle"_s);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(look::textLabel(subtitle, look::font(10), look::Muted, bar));
    row->addLayout(texts, 1);
    auto *close = new QToolButton(bar);
    close->setObjectName(u"SheetClose"_s);
    close->setIcon(look::icon(u"close"_s, 24, look::Muted));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    row->addWidget(close);
    QObject::connect(close, &QToolButton::clicked, bar, [bar] { ui::AppDialogs::close(bar); });
    return bar;
}

} // namespace tolvane::overview
