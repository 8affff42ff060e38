/*
 * Draws the selector's entries as a scrolling grid of cards. The model owns the filtered list but
 * stores no selection: it asks two callbacks about an entry whenever a state is read, so whoever
 * changes the selection has to call refreshStates to get the cards repainted. The delegate takes
 * the entry straight from the model and its two states through data(), then paints from the back
 * layer to the front. The view derives the cell size from the viewport width, again after each
 * resize.
 */
#include "ui/selectors/entitygrid.h"

#include "locale/translations.h"
#include "engine/widgets/fittedlines.h"
#include "engine/widgets/look.h"
#include "ui/selectors/entityicons.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr char32_t kCheckIcon = 0xE156;

/// The largest of a few sizes at which `text` fits `box` on two lines; the smallest one elided otherwise.
QFont fittingFont(const QString &text, const QRect &box, QString *shown)
{
    // Sizes are tried from large to small and the first fit wins. The width is tested too, because
    // word wrap cannot break a single long word, which then sticks out of the box.
    for (int px : {12, 11, 10, 9}) {
        QFont font = engine::look::font(9, QFont::Bold);
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        const QRect needed = metrics.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, text);
        if (needed.height() <= box.height() && needed.width() <= box.width()) {
            *shown = text;
            return font;
        }
    }
    QFont font = engine::look::font(9, QFont::Bold);
    font.setPixelSize(9);
    const QFontMetrics metrics(font);
    // Cut in the middle, so namesakes told apart by their ends ("A wing · Barn 2") never read alike.
    *shown = engine::look::fittedLines(text, metrics, box.width(), 2);
    return font;
}

} // namespace

// Model -------------------------------------------------------------------------------------------------------

EntityGridModel::EntityGridModel(EntityTest isSelected, EntityTest isDisabled, QObject *parent)
    : QAbstractListModel(parent), m_isSelected(std::move(isSelected)), m_isDisabled(std::move(isDisabled))
{
}

void EntityGridModel::setEntries(QList<SelectableEntity> entries)
{
    // The reset makes attached views drop their indexes before the list is swapped; rows of the
    // old list must not be used afterwards.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void EntityGridModel::refreshStates()
{
    // With no entries the last row would be -1, which gives an invalid index, so nothing is
    // emitted.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole, DisabledRole});
}

int EntityGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: an entry has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant EntityGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SelectableEntity &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.name;
    case Qt::ToolTipRole:
        return e.subtitle.toHtmlEscaped();
    case SelectedRole:
        return m_isSelected(e);
    case DisabledRole:
        return m_isDisabled(e);
    default:
        return {};
    }
}

Qt::ItemFlags EntityGridModel::flags(const QModelIndex &index) const
{
    // The disabled test runs last, after the row is known to exist. No entry is ever selectable
    // for Qt, since the selection lives behind the callback and not in the view's selection model.
    if (!index.isValid() || index.row() >= m_entries.size() || m_isDisabled(m_entries.at(index.row())))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

// Delegate ----------------------------------------------------------------------------------------------------

EntityCardDelegate::EntityCardDelegate(std::shared_ptr<const locale::Translations> translations, QObject *parent)
    : QStyledItemDelegate(parent), m_translations(std::move(translations))
{
}

QSize EntityCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width() > 0 ? option.rect.width() : 80, EntityGridView::RowHeight};
}

void EntityCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The card needs the whole entry, not just roles, so an index from another model, such as a
    // proxy, paints nothing.
    const auto *model = qobject_cast<const EntityGridModel *>(index.model());
    if (!model)
        return;
    const SelectableEntity &e = model->entry(index.row());
    const bool selected = index.data(EntityGridModel::SelectedRole).toBool();
    const bool disabled = index.data(EntityGridModel::DisabledRole).toBool();
    const QColor colour = disabled ? engine::look::Grey : e.colour;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn from here on, until restore() at the end puts the
    // painter back for the next card.
    if (disabled)
        painter->setOpacity(0.45);

    // The inset of 3 px leaves a gap between neighbours and room for the shadow, which is shifted
    // down by 2 px and so stays inside the cell.
    const QRectF card = QRectF(option.rect).adjusted(3, 3, -3, -3);
    QColor fill = engine::look::Card;
    if (selected) {
        // The raised look: a soft shadow under a tinted card.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 90));
        painter->drawRoundedRect(card.translated(0, 2), 10, 10);
        QColor tint = e.colour;
        tint.setAlphaF(0.10);
        // The plain card goes over the shadow first: the tint painted next is only 10 % opaque and
        // would let the shadow show through.
        painter->setBrush(engine::look::Card);
        painter->drawRoundedRect(card, 10, 10);
        fill = tint;
    }
    painter->setBrush(fill);
    painter->setPen(selected ? QPen(e.colour, 2) : QPen(engine::look::Outline, 1));
    painter->drawRoundedRect(card, 10, 10);

    // Badge.
    const qreal badge = 30;
    const QRectF badgeRect(card.center().x() - badge / 2, card.top() + 6, badge, badge);
    QColor ring = colour;
    ring.setAlphaF(selected ? 1.0 : 0.18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ring);
    painter->drawEllipse(badgeRect);
    painter->setFont(engine::look::iconFont(18));
    painter->setPen(selected ? QColor(Qt::white) : colour);
    painter->drawText(badgeRect, Qt::AlignCenter, entityGlyph(e.icon));
    if (selected) {
        const QRectF mark(badgeRect.right() - 10, badgeRect.top() - 3, 14, 14);
        painter->setBrush(Qt::white);
        painter->drawEllipse(mark);
        painter->setFont(engine::look::iconFont(12));
        painter->setPen(e.colour);
        painter->drawText(mark, Qt::AlignCenter, entityGlyph(kCheckIcon));
    }

    // Name, on two lines at most.
    const QRect nameBox = QRectF(card.left() + 4, badgeRect.bottom() + 3, card.width() - 8, 28).toRect();
    QString shown;
    painter->setFont(fittingFont(e.name, nameBox, &shown));
    painter->setPen(engine::look::OnSurface);
    painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);

    // Type tag.
    const QString tag = m_translations ? m_translations->translate(u"entityTypes."_s + e.type.toLower()) : e.type;
    QFont tagFont = engine::look::font(7);
    tagFont.setPixelSize(9);
    const QFontMetrics tagMetrics(tagFont);
    // The text may take the card's width less 14 px and the tag adds 10 px of padding, so the tag
    // keeps at least 2 px from either edge of the card.
    const QString tagText = tagMetrics.elidedText(tag, Qt::ElideRight, int(card.width()) - 14);
    const qreal tagWidth = tagMetrics.horizontalAdvance(tagText) + 10;
    const QRectF tagRect(card.center().x() - tagWidth / 2, card.bottom() - 17, tagWidth, 13);
    QColor tagFill = colour;
    tagFill.setAlphaF(0.2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tagFill);
    painter->drawRoundedRect(tagRect, 6, 6);
    painter->setFont(tagFont);
    painter->setPen(colour.lighter(130));
    painter->drawText(tagRect, Qt::AlignCenter, tagText);
    painter->restore();
}

// View --------------------------------------------------------------------------------------------------------

EntityGridView::EntityGridView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Icon mode would otherwise let the user drag cards about; it is set after the view mode,
    // whose defaults it overrides.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSpacing(0);
    setStyleSheet(u"QListView { background: transparent; }"_s);
    updateGrid();
}

QPoint EntityGridView::cardCentre(int row) const
{
    return visualRect(model()->index(row, 0)).center();
}

void EntityGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

void EntityGridView::updateGrid()
{
    // A little less than a fifth, so that rounding never pushes the fifth card onto the next row.
    const int width = std::max(40, (viewport()->width() - 8) / Columns);
    const QSize grid(width, RowHeight);
    // Setting the grid size makes the view lay out its items again, so an unchanged size is
    // skipped.
    if (gridSize() != grid)
        setGridSize(grid);
}

} // namespace tolvane::ui
