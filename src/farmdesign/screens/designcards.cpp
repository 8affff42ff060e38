/*
 * Builds the tappable cards, group headers, chips and page bar that a structure list is put
 * together from. PressCard turns raw mouse events into tapped and longPressed; designItemCard and
 * groupHeader return such cards, and the caller connects the signals. The widgets keep no link to
 * the data they were built from, so a changed count, name or page needs a new widget.
 * designItemCard leaves its chip column empty and passes it out, ready for chips such as those of
 * countChip, splitCountChip and existingBadge.
 */
#include "farmdesign/screens/designcards.h"

#include "engine/widgets/fittedlines.h"
#include "engine/widgets/look.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/translations.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

// One single-shot timer tells a tap from a hold. It is a child of the card, so it cannot fire
// after the card is gone.
PressCard::PressCard(QWidget *parent) : QFrame(parent), m_hold(new QTimer(this))
{
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so a release that arrives while a slot is still running,
        // say inside a menu's own event loop, already counts as held.
        m_held = true;
        Q_EMIT longPressed();
    });
    setCursor(Qt::PointingHandCursor);
}

// A left press arms the hold timer; a right press reports the long press at once and leaves the
// timer alone. Both are accepted so that they do not travel on to the parent widget. QWidget
// passes a double click to this method too, so the second of two quick taps also counts.
void PressCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        Q_EMIT longPressed();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold->start();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PressCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Released after 200 ms, the timer still runs and m_held is false: a tap. After 600 ms the
    // timeout has already sent longPressed, and the release must not add a tap to it. A release
    // with no running timer is treated like a hold.
    const bool wasHeld = m_held || !m_hold->isActive();
    m_hold->stop();
    // Sliding off the card before letting go cancels the tap, as on a push button.
    if (!wasHeld && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

QLabel *countChip(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setTextFormat(Qt::PlainText);
    QFont font = look::textFont(look::TextStyle::Caption);
    font.setWeight(QFont::Medium);
    chip->setFont(font);
    // The alpha survives only in the HexArgb form of the colour name; plain name() would drop it
    // and paint tint and border solid.
    QColor tint = colour;
    tint.setAlphaF(0.1);
    QColor border = colour;
    border.setAlphaF(0.3);
    chip->setStyleSheet(u"QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; padding: 1px 8px; }"_s.arg(
        colour.name(), tint.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

QWidget *splitCountChip(const QString &text, const QColor &colour, int existing, int fresh, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"SplitCountChip"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(countChip(text, colour, box), 0, Qt::AlignLeft);
    // A count of 3 existing and 2 fresh gives "3 E | 2 N"; with 0 fresh it is "3 E" without the
    // bar, since join adds a separator only between two parts. With both at 0 the second line is
    // left out altogether.
    if (existing > 0 || fresh > 0) {
        QStringList parts;
        if (existing > 0)
            parts.append(u"<span style='color:%1'>%2 E</span>"_s.arg(look::Blue.name()).arg(existing));
        if (fresh > 0)
            parts.append(u"<span style='color:%1'>%2 N</span>"_s.arg(look::Green.name()).arg(fresh));
        // Only our own digits and colours go into this rich text.
        auto *split = new QLabel(parts.join(u"<span style='color:%1'> | </span>"_s.arg(look::Grey.name())), box);
        split->setObjectName(u"splitCounts"_s);
        split->setTextFormat(Qt::RichText);
        split->setFont(look::font(6));
        split->setStyleSheet(u"background: transparent;"_s);
        column->addWidget(split);
    }
    return box;
}

QLabel *existingBadge(bool isExisting, const QString &existingText, const QString &newText, QWidget *parent)
{
    const QColor colour = isExisting ? look::Blue : look::Green;
    QLabel *badge = countChip(isExisting ? existingText : newText, colour, parent);
    // Starts from the font countChip chose, so the badge differs from other chips in weight but
    // not in size.
    QFont font = badge->font();
    font.setBold(true);
    badge->setFont(font);
    return badge;
}

// `chips` must not be null: the chip column is written through it without a check. The column
// already belongs to the card's layout, so the caller adds to it but does not delete it.
PressCard *designItemCard(const CardLook &card, const locale::Translations &t, QVBoxLayout **chips, QWidget *parent)
{
    auto *frame = new PressCard(parent);
    frame->setObjectName(u"DesignCard"_s);
    frame->setProperty("itemName", card.name);
    QString border = u"none"_s;
    QColor background = look::Card;
    // Only management mode tells existing from new: a thin blue border for an existing item, a
    // thicker green one and a darker green ground for a new one. Otherwise the card has no border
    // and shows its kind's icon in place of the dot.
    if (card.managementMode) {
        border = card.isExisting ? u"1px solid %1"_s.arg(look::Blue.name()) : u"2px solid %1"_s.arg(look::Green.name());
        if (!card.isExisting)
            background = QColor(0x26, 0x32, 0x28);
    }
    frame->setStyleSheet(u"#DesignCard { background: %1; border: %2; border-radius: 10px; }"_s.arg(background.name(), border));
    frame->setMinimumHeight(66);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    if (card.managementMode) {
        auto *dot = new QFrame(frame);
        dot->setFixedSize(12, 12);
        dot->setStyleSheet(u"background: %1; border-radius: 6px;"_s.arg((card.isExisting ? look::Blue : look::Green).name()));
        first->addWidget(dot);
    } else {
        first->addWidget(designIcon(card.icon, 18, card.colour, frame));
    }
    QFont nameFont = look::font(10, QFont::DemiBold);
    // Two lines at most, cut in the middle: the end tells "Building 1 Section 1 Coop 1" from "... Coop 2".
    auto *name = new look::FittedLinesLabel(card.name, 2, frame);
    name->setObjectName(u"cardName"_s);
    name->setFont(nameFont);
    name->setStyleSheet(u"color: white; background: transparent;"_s);
    first->addWidget(name, 1);
    if (card.chevron)
        first->addWidget(designIcon(u"chevron_right"_s, 16, look::Grey, frame));
    column->addLayout(first);
    auto *chipRow = new QVBoxLayout;
    chipRow->setSpacing(2);
    column->addLayout(chipRow);
    // Takes up the spare height, so name and chips stay at the top when a taller neighbour in the
    // row stretches the card.
    column->addStretch(1);
    *chips = chipRow;
    Q_UNUSED(t);
    return frame;
}

// `collapsed` only picks the chevron. The bar neither hides the group nor flips its own icon;
// whoever handles tapped has to do both.
PressCard *groupHeader(const QString &icon, const QColor &colour, const QString &title, bool collapsed, QWidget *parent)
{
    auto *bar = new PressCard(parent);
    bar->setObjectName(u"GroupHeader"_s);
    QColor tint = colour;
    tint.setAlphaF(0.1);
    bar->setStyleSheet(u"#GroupHeader { background: %1; border-radius: 8px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(designIcon(icon, 18, colour, bar));
    QFont font = look::textFont(look::TextStyle::Body);
    font.setWeight(QFont::DemiBold);
    QLabel *label = look::textLabel(title, font, colour, bar);
    label->setObjectName(u"groupTitle"_s);
    row->addWidget(label, 1);
    row->addWidget(designIcon(collapsed ? u"expand_more"_s : u"expand_less"_s, 20, colour, bar));
    return bar;
}

QWidget *paginationBar(PageWindow window, int count, const locale::Translations &t, std::function<void(PageWindow)> onMove,
                       QWidget *parent)
{
    // Done first so that the text, the checks for the two buttons and the moves all work from the
    // same window.
    window = shownWindow(window, count);
    auto *bar = new QWidget(parent);
    bar->setObjectName(u"PaginationBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *info = look::textLabel(t.translate(u"farmCreation.design.paginationInfo"_s,
                                               {{u"currentPage"_s, pageNumber(window, count)},
                                                {u"totalPages"_s, pageCount(count)},
                                                {u"totalItems"_s, count}}),
                                   look::textFont(look::TextStyle::Caption), look::Muted, bar);
    info->setObjectName(u"paginationInfo"_s);
    row->addWidget(info, 1);
    // `end` is one past the last item shown. A window of 0 to 12 out of 30 offers only Next, 12 to
    // 24 offers both, and 24 to 30 only Previous.
    if (window.start > 0) {
        auto *previous = new QPushButton(look::icon(u"chevron_left"_s, 16, look::Primary), t.translate(u"common.previous"_s), bar);
        previous->setObjectName(u"pagePrevious"_s);
        previous->setStyleSheet(look::textButtonStyle(look::Primary));
        // The window is captured by value, so a click always moves from the page this bar was
        // built for. After onMove the caller needs a new bar to show the new page.
        QObject::connect(previous, &QPushButton::clicked, bar, [onMove, window, count] { onMove(previousWindow(window, count)); });
        row->addWidget(previous);
    }
    if (window.end < count) {
        auto *next = new QPushButton(look::icon(u"chevron_right"_s, 16, look::Primary), t.translate(u"common.next"_s), bar);
        next->setObjectName(u"pageNext"_s);
        next->setStyleSheet(look::textButtonStyle(look::Primary));
        QObject::connect(next, &QPushButton::clicked, bar, [onMove, window, count] { onMove(nextWindow(window, count)); });
        row->addWidget(next);
    }
    return bar;
}

QGridLayout *twoColumnGrid()
{
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    // Equal stretch on both columns keeps a lone card in the last row, such as the fifth of five,
    // at half the width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace tolvane::farmdesign
