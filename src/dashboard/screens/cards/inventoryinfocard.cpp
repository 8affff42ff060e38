/*
 * Draws a drop-down of the farm's stock items and, below it, the details of the selected one. A
 * redraw goes through render(), which reads the list from the dashboard state, settles the
 * selection, builds a new drop-down and hands the selected item to addDetails(). Picking another
 * entry only changes the stored id and queues another render(), so existing rows are not patched
 * in place. The entries carry their figures in item data roles, which the delegate paints when the
 * list is open.
 */
#include "dashboard/screens/cards/inventoryinfocard.h"

#include "dashboard/cards/inventoryrules.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// Both the watched key and the key render() reads; if the two differed, the card would miss
// changes to its own list.
const QString InventoryKey = u"inventoryInfoData"_s;

// Starts one past Qt::UserRole because that role already holds the inventory id: addItem() stores
// it there, and itemData() and findData() read it by default. A role placed on Qt::UserRole would
// overwrite the id and break the selection.
enum EntryRole {
    NumberRole = Qt::UserRole + 1,
    IconRole,
    ColourRole,
    QuantityRole,
    StatusRole,
    StatusColourRole,
};

/// A drop-down entry: the number in a small circle, the category icon in its colour, the name (cut with an
/// ellipsis), the quantity and the stock level in white on its colour.
class InventoryEntryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 40};
    }

    // Lays the entry out from both ends, and the name gets what remains between them. In an entry
    // 300 pixels wide starting at 0, the circle covers 8 to 27 and the icon 35 to 54. With a
    // 60-pixel badge starting at 231 and a 40-pixel quantity starting at 183, the name starts at
    // 62 and is 113 pixels wide, which leaves 8 pixels before the quantity.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its other entries with the same painter, so the pen, brush, font and
        // render hint changed below must be put back by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, look::Outline);
        QRect r = option.rect.adjusted(8, 0, -8, 0);
        const QColor colour = ui::argb(index.data(ColourRole).toUInt());
        const QRect circle(r.left(), r.center().y() - 10, 20, 20);
        painter->setPen(Qt::NoPen);
        painter->setBrush(look::Outline.lighter(130));
        painter->drawEllipse(circle);
        painter->setPen(look::OnSurface);
        painter->setFont(look::font(8, QFont::Bold));
        painter->drawText(circle, Qt::AlignCenter, QString::number(index.data(NumberRole).toInt()));
        const QRect icon(circle.right() + 8, r.center().y() - 10, 20, 20);
        painter->setFont(look::iconFont(18));
        painter->setPen(colour);
        painter->drawText(icon, Qt::AlignCenter, look::iconGlyph(index.data(IconRole).toString()));

        const QString status = index.data(StatusRole).toString();
        // The font is set before measuring because the width comes from the painter's current
        // font. The extra 14 pixels leave 7 on each side of the centred text.
        painter->setFont(look::font(8, QFont::Bold));
        const int statusWidth = painter->fontMetrics().horizontalAdvance(status) + 14;
        const QRect badge(r.right() - statusWidth, r.center().y() - 9, statusWidth, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ui::argb(index.data(StatusColourRole).toUInt()));
        painter->drawRoundedRect(badge, 9, 9);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, status);

        painter->setFont(look::font(10));
        const QString quantity = index.data(QuantityRole).toString();
        const int quantityWidth = painter->fontMetrics().horizontalAdvance(quantity);
        // Placed against the badge, so a longer status text moves the quantity left and takes
        // width from the name.
        const QRect quantityRect(badge.left() - 8 - quantityWidth, r.top(), quantityWidth, r.height());
        painter->setPen(look::Muted);
        painter->drawText(quantityRect, Qt::AlignVCenter | Qt::AlignRight, quantity);

        painter->setFont(look::font(11, QFont::Medium));
        const QRect nameRect(icon.right() + 8, r.top(), quantityRect.left() - 8 - icon.right() - 8, r.height());
        const QString name =
            painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width());
        painter->setPen(look::OnSurface);
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
        painter->restore();
    }
};

/// One details row: the label in grey on the left, the value in its colour on the right (at most `lines`).
QWidget *detailRow(const QString &label, const QString &value, const QColor &colour, int lines, bool stacked,
                   const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    // The cast gives both branches one common type, so the code below can fill a vertical or a
    // horizontal row alike.
    QBoxLayout *layout = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(stacked ? 2 : 12);
    QLabel *labelText = look::textLabel(label, look::font(11), look::Muted, row);
    labelText->setWordWrap(false);
    layout->addWidget(labelText, 0);
    QLabel *valueText = look::textLabel(value, look::font(11, QFont::Medium), colour, row);
    valueText->setObjectName(u"value"_s);
    valueText->setAlignment(stacked ? Qt::AlignLeft : Qt::AlignRight | Qt::AlignVCenter);
    // Caps the height at the wanted number of text lines plus 2 pixels, so a long value is clipped
    // instead of stretching the card. With a line spacing of 15 and two lines the cap is 32
    // pixels.
    valueText->setMaximumHeight(valueText->fontMetrics().lineSpacing() * lines + 2);
    layout->addWidget(valueText, 1);
    return row;
}

} // namespace

InventoryInfoCard::InventoryInfoCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::ListCardFrame(std::move(context), u"RequestInventoryInfoData"_s, AnalyticsScreen,
                        u"inventory.details.title"_s, parent)
{
    setCardName(u"InventoryInfoCard"_s);
    // The base constructor cannot reach this class's render(), so the first drawing is made here.
    render();
}

QStringList InventoryInfoCard::watchedKeys() const
{
    return {InventoryKey};
}

void InventoryInfoCard::requestData()
{
    send(inventoryCardRequests(requestContext()));
}

// Settles the selection before building widgets, because the drop-down's current entry and the
// detail rows both depend on it. Only the item's id is kept between runs; the item itself is
// looked up afresh in the current list.
void InventoryInfoCard::render()
{
    const locale::Translations &t = texts();
    // A choice belongs to one farm, so it is dropped when a different farm is shown. While no farm
    // is known, the remembered farm stays as it is.
    if (const std::optional<qint64> farm = farmShown(); farm && farm != m_choiceFarm) {
        m_choiceFarm = farm;
        m_selectedId.reset();
    }
    const std::vector<InventoryItem> items =
        inventoryItems(cardValue(context().dashboard.state(), InventoryKey, farmShown()));
    const std::optional<InventoryItem> selected = keepSelection(items, m_selectedId);
    // Written back so that selectedId() agrees with the details drawn, and is empty in the empty
    // view.
    m_selectedId = selected ? std::optional<qint64>(selected->inventoryId) : std::nullopt;
    QVBoxLayout *rows = beginRows();
    // The previous drop-down is replaced with the rows, so the pointer is cleared before the empty
    // view can return early with it.
    m_chooser = nullptr;
    if (!selected) {
        auto *box = new QFrame(this);
        box->setObjectName(u"InventoryEmptyChooser"_s);
        box->setStyleSheet(u"#InventoryEmptyChooser { background:%1; border-radius:8px; }"_s.arg(look::Surface.name()));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 10, 12, 10);
        boxRow->addWidget(look::textLabel(t.translate(u"inventory.details.empty.noItems"_s), look::font(12), look::Muted, box), 1);
        boxRow->addWidget(look::iconLabel(u"expand_more"_s, 20, look::Muted, box));
        ui::setHalfOpacity(box);
        rows->addWidget(box);
        addDetails(rows, nullptr);
        addEmptyMessage(t.translate(u"inventory.details.empty.message"_s), true);
        return;
    }

    m_chooser = new QComboBox(this); // the app-wide wheel rule keeps the page scrolling over it
    m_chooser->setObjectName(u"inventoryChooser"_s);
    m_chooser->setItemDelegate(new InventoryEntryDelegate(m_chooser));
    m_chooser->setPlaceholderText(t.translate(u"inventory.details.dropdown.hint"_s));
    m_chooser->setMinimumHeight(40);
    m_chooser->setMaxVisibleItems(8);
    for (const InventoryItem &item : items) {
        const QString status = item.shownStatus();
        // The closed combo box shows the icon and name given here, since the delegate paints only
        // the entries of the opened list.
        m_chooser->addItem(
            look::icon(inventoryCategoryIcon(item.itemName), 18, ui::argb(inventoryCategoryColour(item.itemName))),
            inventoryItemName(item, t), item.inventoryId);
        const int index = m_chooser->count() - 1;
        m_chooser->setItemData(index, item.number, NumberRole);
        m_chooser->setItemData(index, inventoryCategoryIcon(item.itemName), IconRole);
        m_chooser->setItemData(index, inventoryCategoryColour(item.itemName), ColourRole);
        m_chooser->setItemData(index, item.quantityFormatted, QuantityRole);
        m_chooser->setItemData(index, stockStatusText(status, t), StatusRole);
        m_chooser->setItemData(index, stockStatusColour(status), StatusColourRole);
    }
    // Found by id and not by position, so the choice survives a reordered list. Setting the index
    // from code does not emit activated(), so no further redraw starts here.
    m_chooser->setCurrentIndex(m_chooser->findData(selected->inventoryId));
    // activated() also fires when the user picks the entry that is already current; the id
    // comparison ends that case without a redraw.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_chooser->itemData(index);
        if (!id.isValid() || id.toLongLong() == m_selectedId)
            return;
        m_selectedId = id.toLongLong();
        // Redrawn after the drop-down's own signal ends: the redraw replaces the drop-down.
        QMetaObject::invokeMethod(this, &InventoryInfoCard::render, Qt::QueuedConnection);
    });
    rows->addWidget(m_chooser);
    // The pointer refers to a local copy, so addDetails() may use it during the call but must not
    // store it in a widget or a connection.
    addDetails(rows, &*selected);
}

// With nullptr, adds eight labels with dashes and no stock bar. With an item, the notes row
// appears only when there is text for it, and the stock bar closes the list.
void InventoryInfoCard::addDetails(QVBoxLayout *rows, const InventoryItem *item)
{
    const locale::Translations &t = texts();
    const QString none = u"--"_s;
    // Expiry is judged by the local calendar day. Taking it once gives the expiry text and its
    // colour the same day, even around midnight.
    const QDate today = context().clock.now().toLocalTime().date();
    const auto label = [&t](const char16_t *field) {
        return t.translate(QStringLiteral("inventory.details.fields") + u'.' + QString::fromUtf16(field));
    };
    // The field name serves twice: unitCost gives the label key inventory.details.fields.unitCost
    // and the object name detail_unitCost.
    const auto add = [&](const char16_t *field, const QString &value, quint32 colour, int lines = 2,
                         bool stacked = false) {
        rows->addWidget(detailRow(label(field), value, ui::argb(colour), lines, stacked,
                                  u"detail_"_s + QString::fromUtf16(field), this));
    };
    if (!item) {
        for (const char16_t *field : {u"itemName", u"category", u"quantity", u"location", u"unitCost", u"expiryDate",
                                      u"status", u"notes"})
            add(field, none, ListGrey);
        return;
    }
    // Chosen from the item name even when itemTypeName supplies the category text, so the name and
    // category rows share one colour.
    const quint32 category = inventoryCategoryColour(item->itemName);
    add(u"itemName", inventoryItemName(*item, t), category);
    add(u"category", item->itemTypeName.value_or(inventoryCategoryOf(item->itemName, t)), category);
    add(u"quantity", item->quantityFormatted, stockQuantityColour(item->shownQuantity()));
    add(u"location", item->location.value_or(t.translate(u"inventory.details.values.noLocation"_s)),
        item->location ? ListGreen : ListOrange);
    const farm::FarmDataFields *farm = loadedFarm();
    // The dollar sign is used while no farm is loaded. A cost of zero is still printed as an
    // amount; only an absent cost gets the orange text.
    add(u"unitCost",
        item->unitCost ? locale::amountText(*item->unitCost, farm ? farmCurrencySymbol(*farm) : u"$"_s)
                       : t.translate(u"inventory.details.values.noCost"_s),
        item->unitCost ? ListBlue : ListOrange);
    add(u"expiryDate", expiryText(item->expiryDate, today, t), expiryColour(item->expiryDate, today));
    const QString status = item->shownStatus();
    const quint32 statusColour = stockStatusColour(status);
    add(u"status", stockStatusText(status, t), statusColour);
    if (item->notes && !item->notes->isEmpty())
        add(u"notes", *item->notes, ListBlue, 3, true);

    auto *level = new QWidget(this);
    level->setObjectName(u"stockLevel"_s);
    auto *line = new QHBoxLayout(level);
    line->setContentsMargins(0, 6, 0, 0);
    line->setSpacing(10);
    QLabel *levelLabel = look::textLabel(label(u"stockLevel"), look::font(11), look::Muted, level);
    levelLabel->setWordWrap(false);
    line->addWidget(levelLabel);
    auto *bar = new QProgressBar(level);
    bar->setObjectName(u"stockBar"_s);
    bar->setRange(0, 100);
    // The fraction is cut to a whole percentage, so 0.456 becomes 45. It has to stay within 0 to
    // 1, because QProgressBar ignores a value outside its range.
    bar->setValue(int(stockBarFill(item->shownQuantity()) * 100));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // The two adjacent literals join into one string before arg() runs, so %1 is the track colour
    // and %2 the filled part, which matches the status colour.
    bar->setStyleSheet(u"QProgressBar { border:none; background:%1; border-radius:3px; }"
                       " QProgressBar::chunk { background:%2; border-radius:3px; }"_s.arg(
                           look::Outline.name(), ui::argb(statusColour).name()));
    line->addWidget(bar, 1);
    line->addWidget(look::textLabel(status, look::font(11, QFont::Bold), ui::argb(statusColour), level));
    rows->addWidget(level);
}

} // namespace tolvane::dashboard
