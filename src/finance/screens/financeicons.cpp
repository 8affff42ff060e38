/*
 * Turns icon names into characters of the icon font and draws them as labels or button icons. Both
 * ways of drawing go through the same lookup, which tries the table here first and then the shared
 * kit's. The character only makes sense in the kit's icon font, so each of them sets that font as
 * well.
 */
#include "finance/screens/financeicons.h"

#include "engine/widgets/look.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::finance::icons {

QString glyph(const QString &name)
{
    // The table is searched by the name that fits the text direction, so an icon that is mirrored
    // needs an entry under both of its names.
    const QString directed = engine::look::directedIconName(name);
    // Code points of the Material Icons font Debian ships.
    static const QHash<QString, char16_t> glyphs{
        {u"payments"_s, 0xef63}, {u"account_balance"_s, 0xe84f}, {u"account_balance_wallet"_s, 0xe850},
        {u"dashboard_customize"_s, 0xe99b}, {u"contacts"_s, 0xe0ba}, {u"palette"_s, 0xe40a},
        {u"info_outline"_s, 0xe88f}, {u"chevron_right"_s, 0xe5cc}, {u"refresh"_s, 0xe5d5}, {u"add"_s, 0xe145},
        {u"check_circle"_s, 0xe86c}, {u"check_circle_outline"_s, 0xe92d}, {u"radio_button_unchecked"_s, 0xe836},
        {u"radio_button_checked"_s, 0xe837}, {u"shopping_cart"_s, 0xe8cc}, {u"pets"_s, 0xe91d},
        {u"handyman"_s, 0xf10b}, {u"attach_money"_s, 0xe227}, {u"grass"_s, 0xf205},
        {u"medical_services"_s, 0xf109}, {u"home_work"_s, 0xea09}, {u"people"_s, 0xe7fb},
        {u"inventory_2"_s, 0xe1a1}, {u"work"_s, 0xe8f9}, {u"receipt"_s, 0xe8b0},
        {u"admin_panel_settings"_s, 0xef3d}, {u"business"_s, 0xe0af}, {u"swap_horiz"_s, 0xe8d4},
        {u"category"_s, 0xe574}, {u"label"_s, 0xe892}, {u"add_circle"_s, 0xe147}, {u"error_outline"_s, 0xe001},
        {u"clear"_s, 0xe14c}, {u"delete"_s, 0xe872}, {u"search"_s, 0xe8b6}, {u"close"_s, 0xe5cd},
        {u"arrow_back"_s, 0xe5c4}, {u"arrow_forward"_s, 0xe5c8}, {u"event"_s, 0xe878}, {u"credit_card"_s, 0xe870},
        {u"person"_s, 0xe7fd}, {u"expand_more"_s, 0xe5cf}, {u"expand_less"_s, 0xe5ce}, {u"lock"_s, 0xe897},
        {u"list_alt"_s, 0xe0ee}, {u"assignment"_s, 0xe85d}, {u"account_circle"_s, 0xe853},
        {u"more_vert"_s, 0xe5d4}, {u"chevron_left"_s, 0xe5cb}, {u"contact_phone"_s, 0xe0cf},
        {u"shopping_bag"_s, 0xf1cc}, {u"info"_s, 0xe88e}, {u"check"_s, 0xe5ca},
        {u"receipt_long"_s, 0xef6e}, {u"schedule"_s, 0xe8b5}, {u"payment"_s, 0xe8a1}, {u"settings"_s, 0xe8b8},
        {u"edit"_s, 0xe3c9}, {u"tune"_s, 0xe429}, {u"arrow_upward"_s, 0xe5d8}, {u"arrow_downward"_s, 0xe5db},
        {u"help_outline"_s, 0xe8fd}, {u"filter_list"_s, 0xe152}, {u"select_all"_s, 0xe162},
        {u"check_box"_s, 0xe834}, {u"check_box_outline_blank"_s, 0xe835}, {u"content_copy"_s, 0xe14d},
        {u"trending_up"_s, 0xe8e5}, {u"trending_down"_s, 0xe8e3},
    };
    // An entry here wins over one of the same name in the kit. The values are single UTF-16 units,
    // so a code point above 0xffff would not fit this table.
    const auto it = glyphs.constFind(directed);
    return it == glyphs.constEnd() ? engine::look::iconGlyph(name) : QString(QChar(it.value()));
}

QLabel *label(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *shown = new QLabel(glyph(name), parent);
    shown->setFont(engine::look::iconFont(pixelSize));
    // The colour is written with its alpha, so a half-transparent red becomes "#80ff0000" and
    // stays translucent.
    shown->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name(QColor::HexArgb)));
    shown->setAlignment(Qt::AlignCenter);
    return shown;
}

// Draws the glyph into a pixmap at twice the logical size, so that it stays sharp on dense
// displays. A size of 20 gives 40 by 40 pixels.
QIcon icon(const QString &name, int pixelSize, const QColor &colour)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    // Set before the painter opens, so that drawing uses logical units: the rectangle below is 20
    // wide for a size of 20, not 40.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(colour);
    painter.setFont(engine::look::iconFont(pixelSize));
    painter.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace tolvane::finance::icons
