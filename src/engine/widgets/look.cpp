/*
 * Turns the colours, sizes and icon names the screens share into Qt fonts, palettes, style sheets
 * and ready-made labels. applyTheme sets the application-wide base, and the sheet and label
 * helpers give single widgets a style that overrides it. An icon name passes through
 * directedIconName, then iconGlyph, and is drawn with iconFont by icon or iconLabel, with the
 * font's ligature as the fallback. Nothing here follows later changes: layout direction and
 * colours are read when a helper runs, so its result has to be built again to change. Lasting
 * state is limited to lookup tables built on first use, QFont's substitution list and what
 * applyTheme sets.
 */
#include "engine/widgets/look.h"

#include "engine/widgets/navigator.h"

#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::engine::look {

// The size is in points, so it grows with the screen's density, while textFont sets pixels. The
// family name has to stay the one installScriptFallbacks registers its substitutes for, or scripts
// missing from Roboto lose their chosen fallbacks.
QFont font(qreal pointSize, QFont::Weight weight, bool italic)
{
    QFont f(u"Roboto"_s);
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Looks the name up exactly as spelled, case included, after turning it for the layout direction.
// The table is built once, on the first call. Its values are 16-bit, so an icon with a code point
// above 0xffff would need a wider value type and a surrogate pair in the result.
QString iconGlyph(const QString &name)
{
    // Code points of the Material Icons font shipped by Debian for the icons these screens draw.
    static const QHash<QString, char16_t> glyphs{
        {u"error"_s, 0xe000},       {u"warning"_s, 0xe002},           {u"info"_s, 0xe88e},
        {u"info_outline"_s, 0xe88f}, {u"lock"_s, 0xe897},             {u"chevron_right"_s, 0xe5cc},
        {u"person_outline"_s, 0xe7ff}, {u"login"_s, 0xea77},          {u"wifi_off"_s, 0xe648},
        {u"refresh"_s, 0xe5d5},     {u"system_update"_s, 0xe62a},     {u"lightbulb_outline"_s, 0xe90f},
        {u"language"_s, 0xe894},    {u"close"_s, 0xe5cd},             {u"check"_s, 0xe5ca},
        {u"backspace"_s, 0xe14a},   {u"add"_s, 0xe145},               {u"chat"_s, 0xe0b7},
        {u"auto_awesome"_s, 0xe65f}, {u"swap_horiz"_s, 0xe8d4},       {u"palette"_s, 0xe40a},
        {u"check_circle"_s, 0xe86c}, {u"arrow_back"_s, 0xe5c4}, {u"arrow_forward"_s, 0xe5c8},       {u"expand_more"_s, 0xe5cf},
        {u"search"_s, 0xe8b6},      {u"home"_s, 0xe88a},              {u"settings"_s, 0xe8b8},
        {u"agriculture"_s, 0xea79}, {u"visibility"_s, 0xe8f4},        {u"visibility_off"_s, 0xe8f5},
        {u"delete"_s, 0xe872},      {u"edit"_s, 0xe3c9},              {u"calculate"_s, 0xea5f},
        {u"lightbulb"_s, 0xe0f0},   {u"insights"_s, 0xf092},          {u"help_outline"_s, 0xe8fd},
        {u"smart_toy"_s, 0xf06c},
        // QR labels and maps.
        {u"qr_code_2"_s, 0xe00a}, {u"qr_code_scanner"_s, 0xf206}, {u"picture_as_pdf"_s, 0xe415},
        {u"share"_s, 0xe80d}, {u"fullscreen"_s, 0xe5d0}, {u"collections"_s, 0xe3b6},
        {u"playlist_add_check"_s, 0xe065}, {u"layers"_s, 0xe53b}, {u"map"_s, 0xe55b}, {u"public"_s, 0xe80b},
        {u"my_location"_s, 0xe55c}, {u"legend_toggle"_s, 0xf11b}, {u"filter_list"_s, 0xe152},
        {u"remove"_s, 0xe15b}, {u"location_city"_s, 0xe7f1}, {u"flag"_s, 0xe153}, {u"access_time"_s, 0xe192},
        {u"location_on"_s, 0xe0c8},
        // The type and date pickers.
        {u"chevron_left"_s, 0xe5cb}, {u"radio_button_unchecked"_s, 0xe836}, {u"inventory"_s, 0xe179},
        {u"search_off"_s, 0xea76},
        // The settings and profile screens.
        {u"badge"_s, 0xea67}, {u"calendar_today"_s, 0xe935}, {u"campaign"_s, 0xef49},
        {u"card_giftcard"_s, 0xe8f6}, {u"cloud_off"_s, 0xe2c1}, {u"coronavirus"_s, 0xf221},
        {u"dark_mode"_s, 0xe51c}, {u"date_range"_s, 0xe916}, {u"delete_sweep"_s, 0xe16c},
        {u"email"_s, 0xe0be}, {u"engineering"_s, 0xea3d}, {u"expand_less"_s, 0xe5ce},
        {u"file_download"_s, 0xe2c4}, {u"fingerprint"_s, 0xe90d}, {u"help"_s, 0xe887},
        {u"light_mode"_s, 0xe518}, {u"lock_clock"_s, 0xef57}, {u"logout"_s, 0xe9ba},
        {u"manage_accounts"_s, 0xf02e}, {u"medical_services"_s, 0xf109}, {u"notifications"_s, 0xe7f4},
        {u"notifications_active"_s, 0xe7f7}, {u"person"_s, 0xe7fd}, {u"pets"_s, 0xe91d},
        {u"qr_code"_s, 0xef6b}, {u"schedule"_s, 0xe8b5}, {u"security"_s, 0xe32a},
        {u"settings_suggest"_s, 0xf05e}, {u"storage"_s, 0xe1db}, {u"storefront"_s, 0xea12},
        {u"support_agent"_s, 0xf0e2}, {u"timer"_s, 0xe425}, {u"workspace_premium"_s, 0xe7af},
        // The reporting hub and the report wizard.
        {u"restaurant"_s, 0xe56c}, {u"shopping_basket"_s, 0xe8cb}, {u"fitness_center"_s, 0xeb43},
        {u"healing"_s, 0xe3f3}, {u"cleaning_services"_s, 0xf0ff}, {u"inventory_2"_s, 0xe1a1},
        {u"people"_s, 0xe7fb}, {u"more_horiz"_s, 0xe5d3}, {u"receipt_long"_s, 0xef6e},
        {u"point_of_sale"_s, 0xf17e}, {u"bolt"_s, 0xea0b}, {u"history"_s, 0xe889},
        {u"hourglass_top"_s, 0xea5b}, {u"keyboard_arrow_up"_s, 0xe316}, {u"keyboard_arrow_down"_s, 0xe313},
        {u"error_outline"_s, 0xe001}, {u"assignment"_s, 0xe85d},
        // The offline reports, visit, inventory and transfer screens.
        {u"cloud_upload"_s, 0xe2c3}, {u"cloud_done"_s, 0xe2bf}, {u"description"_s, 0xe873},
        {u"delete_outline"_s, 0xe92e}, {u"grass"_s, 0xf205}, {u"medication"_s, 0xf033}, {u"build"_s, 0xe869},
        {u"category"_s, 0xe574}, {u"person_add"_s, 0xe7fe}, {u"how_to_reg"_s, 0xe174},
        {u"local_shipping"_s, 0xe558}, {u"add_circle"_s, 0xe147}, {u"remove_circle"_s, 0xe15c},
        {u"update"_s, 0xe923}, {u"place"_s, 0xe55f}, {u"clear"_s, 0xe14c}, {u"radio_button_checked"_s, 0xe837},
        {u"report"_s, 0xe160}, {u"handyman"_s, 0xf10b},
        {u"verified_user"_s, 0xe8e8}, {u"phone"_s, 0xe0cd},
        // The dashboards: summary strip, produce kinds, analytics topics.
        {u"account_balance_wallet"_s, 0xe850}, {u"egg"_s, 0xeacc}, {u"local_drink"_s, 0xe544},
        {u"set_meal"_s, 0xf1ea}, {u"texture"_s, 0xe421}, {u"air"_s, 0xefd8}, {u"hive"_s, 0xeaa6},
        {u"health_and_safety"_s, 0xe1d5}, {u"speed"_s, 0xe9e4},
    };
    // Turning comes before the lookup: right to left, "arrow_back" is looked up as "arrow_forward"
    // and gives 0xe5c8. A pair absent from the table, such as "navigate_before", still turns but
    // ends as an empty text, which icon and iconLabel replace with the turned name.
    const auto it = glyphs.constFind(directedIconName(name));
    // The end iterator must not be read, so a miss is answered before value() is called.
    return it == glyphs.constEnd() ? QString() : QString(QChar(it.value()));
}

// Reads the direction on each call, so an icon made earlier keeps the side it had. The swap is its
// own inverse: applied twice right to left, "arrow_back" becomes "arrow_forward" and then
// "arrow_back" again, so a name must pass through here once.
QString directedIconName(const QString &name)
{
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft)
        return name;
    // Every pair is listed in both directions; with one entry left out, that arrow would keep its
    // left-to-right shape while its partner turned.
    static const QHash<QString, QString> mirrored{
        {u"arrow_back"_s, u"arrow_forward"_s},     {u"arrow_forward"_s, u"arrow_back"_s},
        {u"chevron_left"_s, u"chevron_right"_s},   {u"chevron_right"_s, u"chevron_left"_s},
        {u"arrow_back_ios"_s, u"arrow_forward_ios"_s}, {u"arrow_forward_ios"_s, u"arrow_back_ios"_s},
        {u"navigate_before"_s, u"navigate_next"_s}, {u"navigate_next"_s, u"navigate_before"_s},
    };
    // The second argument is the default, so a name without a mirror image comes back unchanged.
    return mirrored.value(name, name);
}

void installScriptFallbacks()
{
    // The order is the order of preference. The three CJK families share many Han characters, so
    // the one listed first decides the shape those are drawn in, and the colour emoji come last so
    // that text faces are tried before them.
    static const QStringList families{u"Noto Sans"_s,        u"Noto Sans Arabic"_s, u"Noto Sans Devanagari"_s,
                                      u"Noto Sans Thai"_s,   u"Noto Sans CJK JP"_s, u"Noto Sans CJK KR"_s,
                                      u"Noto Sans CJK SC"_s, u"Noto Color Emoji"_s};
    if (QFont::substitutes(u"Roboto"_s) == families)
        return;
    // Inserting appends to what is already registered for the family, so older entries would stay
    // ahead of these without the removal. The list belongs to the whole process, not to one font
    // object.
    QFont::removeSubstitutions(u"Roboto"_s);
    QFont::insertSubstitutions(u"Roboto"_s, families);
}

// These code points are numbered differently from those in iconGlyph: "home" is 0xe318 here and
// 0xe88a there. A code point from this set must therefore be turned into a name first and drawn by
// that name, never drawn directly with iconFont. Names that iconGlyph lacks, such as "home_work",
// are drawn through the ligature.
QString iconNameForCodePoint(char32_t codePoint)
{
    // The key is 32 bits wide because the set reaches past the 16-bit range, as 0xf00e9 for
    // "refresh" does.
    static const QHash<char32_t, QString> names{
        {0xe6cb, u"warning"_s},       {0xe33c, u"info"_s},     {0xe637, u"system_update"_s},
        {0xe33d, u"info_outline"_s}, {0xe37c, u"lightbulb_outline"_s}, {0xe366, u"language"_s},
        {0xf00e9, u"refresh"_s},
        // The entity kinds and the selectors' controls.
        {0xe31d, u"home_work"_s},       {0xe318, u"home"_s},            {0xe3da, u"meeting_room"_s},
        {0xe262, u"fence"_s},           {0xe2eb, u"groups"_s},          {0xe4a1, u"pets"_s},
        {0xe4c9, u"place"_s},           {0xe567, u"search"_s},          {0xe568, u"search_off"_s},
        {0xe168, u"clear"_s},           {0xe159, u"check_circle"_s},    {0xe156, u"check"_s},
        {0xe3ab, u"location_on"_s},     {0xe098, u"arrow_drop_down"_s}, {0xe092, u"arrow_back"_s},
        {0xe16a, u"close"_s},           {0xe4f7, u"qr_code_scanner"_s}, {0xe5cb, u"chevron_left"_s},
        {0xe5cc, u"chevron_right"_s},   {0xe56e, u"select_all"_s},      {0xe280, u"filter_list"_s},
        {0xe499, u"person_pin_circle"_s}, {0xe365, u"landscape"_s},     {0xe5a1, u"shuffle"_s},
        {0xe148, u"category"_s},
    };
    // For an unknown code point value() returns a default-built QString, which is the empty answer
    // callers test for.
    return names.value(codePoint);
}

// Sized in pixels so that a glyph fills the square box of the same number that icon draws it in.
QFont iconFont(int pixelSize)
{
    QFont f(u"Material Icons"_s);
    f.setPixelSize(pixelSize);
    return f;
}

// Paints the glyph once into a transparent pixmap, so colour and direction are fixed in the
// result. Only one pixmap is supplied; the look of a disabled button's icon is left to QIcon and
// the widget style.
QIcon icon(const QString &name, int pixelSize, const QColor &colour)
{
    const qreal ratio = 2.0; // crisp on high-density screens too
    // A 24 pixel icon gets a 48 by 48 pixmap. With the ratio set on it, the painter still works in
    // a 24 by 24 square, so the font size and the rectangle below stay in logical pixels.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled, and the unpainted part has to let
    // the button show through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(colour);
    // A name outside the table is drawn as the font's own ligature of it, turned with the layout as the table's are.
    const QString glyph = iconGlyph(name);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph.isEmpty() ? directedIconName(name) : glyph);
    // Painting has to be over before the pixmap is handed to the icon, since a pixmap should not
    // be copied while a painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

// The label belongs to `parent`; without one the caller has to delete it or put it into a layout
// that gives it a parent.
QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    // A name outside the table is drawn as the font's own ligature of it, as `icon` does: an empty text would
    // leave a round badge or a card without its icon.
    const QString glyph = iconGlyph(name);
    auto *label = new QLabel(glyph.isEmpty() ? directedIconName(name) : glyph, parent);
    // The object name uses the name as it was asked for, not the turned one, so "icon_arrow_back"
    // finds the label in both layout directions.
    label->setObjectName(u"icon_"_s + name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(iconFont(pixelSize));
    // The colour goes into a style sheet because the application sheet's "QWidget { color:
    // #ffffff; }" would win over a palette colour. name() writes #rrggbb, so an alpha value in
    // `colour` is dropped here, unlike in textLabel.
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Walks the name one grapheme at a time and returns at the first letter or digit. On the way it
// remembers the first visible grapheme, which is needed only when the loop finds no letter. An
// empty name skips the loop and gives "?".
QString initialOf(const QString &name)
{
    // The first user-perceived character that is a letter or a digit, so "  émile", "\"Ola\"" and a name in a
    // script outside Latin (or beyond the 16-bit range, as a surrogate pair) each get their own first letter
    // whole, never half a pair or a quote mark.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    QString firstVisible;
    // `start` and `end` count 16-bit units, not characters, and each round continues where the
    // last grapheme ended. For "\"Ola\"" the first round sees the quote mark and the second
    // returns "O".
    for (qsizetype start = 0; start < name.size();) {
        // The finder answers -1 when it has no further boundary. Taking the rest of the name then
        // makes sure `start` reaches the end and the loop stops.
        qsizetype end = graphemes.toNextBoundary();
        if (end < 0)
            end = name.size();
        const QString grapheme = name.mid(start, end - start);
        // The whole code point is needed for the tests below, as half a surrogate pair has no
        // letter category of its own.
        const char32_t first = grapheme.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first)) {
            // Only the base letter is raised: "ß" stays one letter rather than turning into "SS".
            const char32_t upper = QChar::toUpper(first);
            // Skips the base letter, two units for a surrogate pair and one otherwise, and puts
            // back whatever follows it in the grapheme. An "e" followed by a combining acute
            // accent so becomes "E" with the same accent.
            return QString::fromUcs4(&upper, 1) + grapheme.mid(QChar::requiresSurrogates(first) ? 2 : 1);
        }
        // Format and control characters, such as a direction mark or a zero-width joiner, draw
        // nothing, so they may not stand for the name.
        if (firstVisible.isEmpty() && !QChar::isSpace(first) && QChar::category(first) != QChar::Other_Format
            && QChar::category(first) != QChar::Other_Control)
            firstVisible = grapheme;
        start = end;
    }
    // A name of symbols only (an emoji) shows its first one; a blank name a question mark.
    const bool symbol = !firstVisible.isEmpty() && QChar::category(firstVisible.toUcs4().value(0)) == QChar::Symbol_Other;
    // Ordinary punctuation is not of the Symbol_Other category, so a name like "!!!" gives "?"
    // while an emoji is returned as its whole grapheme, modifiers included.
    return symbol ? firstVisible : u"?"_s;
}

// For names and messages whose content is not known in advance. Colour is written with its alpha,
// so half-transparent white arrives in the sheet as #80ffffff.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render a name containing tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    // Wrapping makes the height depend on the width, so whatever places the label has to ask for
    // heightForWidth, as Navigator does for its own wrapped label.
    label->setWordWrap(true);
    // At the window's start side whatever the text's own script: QLabel aligns plain text by the script it
    // reads, so a Latin name in a right-to-left window would stand at the far end of its row. A new language
    // builds its screens again, so the direction at creation is the one on show.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute keeps Qt from mirroring left and right once more. Without it the side chosen
    // here would be swapped back in a right-to-left layout.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    label->setFont(font);
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name(QColor::HexArgb)));
    return label;
}

// `host` must not have a layout yet, because a widget can hold only one and Qt refuses a second.
// The scroll area and the returned widget end up owned by `host`.
QWidget *scrollContent(QWidget *host)
{
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(host);
    // The content follows the viewport's width, which is what lets labels inside it wrap instead
    // of growing sideways out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Pages scroll up and down only: what is too wide for the window is cut or wrapped, never scrolled to.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach exactly the viewport's child, that is the content widget, so cards
    // and fields deeper down keep their own backgrounds.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background:transparent; }"
           " QScrollBar:vertical { background:transparent; width:6px; margin:2px; }"
           " QScrollBar::handle:vertical { background:#555555; border-radius:3px; min-height:24px; }"
           " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height:0; }"
           " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }"_s);
    outer->addWidget(scroll);
    // Made without a parent on purpose: setWidget moves it into the viewport and takes ownership.
    auto *content = new QWidget;
    scroll->setWidget(content);
    return content;
}

// All four places are filled in one pass: %1 the colour, %2 the pressed shade, %3 the disabled
// shade and %4 the text, whatever their order in the sheet. darker(120) divides the brightness by
// 1.2, so Primary's 243 becomes about 202. The height is 20 for the content plus twice 10 padding,
// 40 in all, and half of that stays above the 18 pixel radius.
QString filledButtonStyle(const QColor &colour, const QColor &text)
{
    // "text-align:center" said outright: without it Qt's style sheets draw an icon button's text at the far
    // end in a right-to-left application, away from its icon.
    return u"QPushButton { background:%1; color:%4; border:none; border-radius:18px; padding:10px 20px;"
           " min-height:20px; font-family:Roboto; font-size:14px; font-weight:500; text-align:center; }"
           " QPushButton:pressed { background:%2; } QPushButton:disabled { background:%3; color:#cccccc; }"_s
        .arg(colour.name(), colour.darker(120).name(), colour.darker(160).name(), text.name());
}

QString outlinedButtonStyle(const QColor &colour)
{
    // %1 stands twice, for text and border, and the single arg fills both. Pressing lays a faint
    // white over whatever is behind, as the button has no colour of its own to darken. The border
    // adds two pixels, so this button is 42 high where the filled one is 40.
    return u"QPushButton { background:transparent; color:%1; border:1px solid %1; border-radius:18px;"
           " padding:10px 20px; min-height:20px; font-family:Roboto; font-size:14px; font-weight:500;"
           " text-align:center; }"
           " QPushButton:pressed { background:rgba(255,255,255,0.08); }"
           " QPushButton:disabled { color:#777777; border-color:#555555; }"_s
        .arg(colour.name());
}

QString textButtonStyle(const QColor &colour)
{
    // The vertical padding and minimum height match the filled button, giving the same 40 pixels
    // in a row of both. The narrower side padding suits a button without an outline.
    return u"QPushButton { background:transparent; color:%1; border:none; border-radius:18px; padding:10px 16px;"
           " min-height:20px; font-family:Roboto; font-size:14px; font-weight:500; text-align:center; }"
           " QPushButton:pressed { background:rgba(255,255,255,0.08); }"_s
        .arg(colour.name());
}

QPalette darkPalette()
{
    QPalette p;
    // Both groups get the same colours, so nothing changes shade when the window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, Background);
        p.setColor(group, QPalette::WindowText, OnSurface);
        p.setColor(group, QPalette::Base, Surface);
        p.setColor(group, QPalette::AlternateBase, Card);
        p.setColor(group, QPalette::Text, OnSurface);
        p.setColor(group, QPalette::Button, Card);
        p.setColor(group, QPalette::ButtonText, OnSurface);
        p.setColor(group, QPalette::Highlight, Primary);
        p.setColor(group, QPalette::HighlightedText, OnSurface);
        p.setColor(group, QPalette::ToolTipBase, Card);
        p.setColor(group, QPalette::ToolTipText, OnSurface);
        p.setColor(group, QPalette::PlaceholderText, Muted);
        p.setColor(group, QPalette::Link, Primary.lighter(130));
        p.setColor(group, QPalette::BrightText, Error);
    }
    const QColor disabled(0x75, 0x75, 0x75);
    // The disabled group is filled role by role. A role not set here, such as PlaceholderText,
    // keeps what the default-built palette holds, so a new role in the loop above may need its
    // disabled twin.
    p.setColor(QPalette::Disabled, QPalette::Window, Background);
    p.setColor(QPalette::Disabled, QPalette::Base, Surface);
    p.setColor(QPalette::Disabled, QPalette::Button, Card);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    // A selection in a disabled field shows in grey rather than in the active blue.
    p.setColor(QPalette::Disabled, QPalette::Highlight, Outline);
    return p;
}

QString applicationStyleSheet()
{
    // The literal colours repeat constants of the header: #121212 is Background, #1e1e1e Surface,
    // #262626 Card and #2196f3 Primary, so a change has to be made in both places. The `selected`
    // rules are matched when a widget is polished; after the property changes, the widget must be
    // polished again before the new look shows.
    return uR"(
        QWidget { color: #ffffff; }
        QMainWindow, QStackedWidget#Navigator { background: #121212; }
        QLabel { background: transparent; }
        QToolTip { background: #262626; color: #ffffff; border: 1px solid #424242; padding: 4px 8px; }
        QLineEdit, QPlainTextEdit, QTextEdit { background: #1e1e1e; border: 1px solid #555555; border-radius: 8px;
                    padding: 10px 12px; selection-background-color: #2196f3; }
        QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid #2196f3; }
        QLineEdit:disabled { color: #757575; }
        QComboBox { background: #1e1e1e; border: 1px solid #555555; border-radius: 8px; padding: 9px 8px; }
        QComboBox::drop-down { border: none; width: 22px; }
        QComboBox QAbstractItemView { background: #1e1e1e; color: #ffffff; selection-background-color: #2196f3; }
        QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }
        QScrollBar::handle:vertical { background: #555555; border-radius: 3px; min-height: 24px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
        QFrame#Card { background: #262626; border: 1px solid #333333; border-radius: 12px; }
        QPushButton#Chip, QLabel#Chip { background: transparent; color: #b3b3b3; border: 1px solid #555555;
                    border-radius: 16px; padding: 6px 14px; }
        QPushButton#Chip[selected="true"], QLabel#Chip[selected="true"] { background: rgba(33,150,243,0.25);
                    color: #ffffff; border-color: #2196f3; }
        QPushButton#Filled { background: #2196f3; color: #ffffff; border: none; border-radius: 18px;
                    padding: 10px 20px; font-weight: 500; }
        QPushButton#Filled:pressed { background: #1b7dcb; }
        QPushButton#Filled:disabled { background: #424242; color: #9e9e9e; }
        QPushButton#Outlined { background: transparent; color: #2196f3; border: 1px solid #2196f3;
                    border-radius: 18px; padding: 10px 20px; font-weight: 500; }
        QPushButton#Outlined:disabled { color: #777777; border-color: #555555; }
        QPushButton#Text { background: transparent; color: #2196f3; border: none; padding: 10px 16px;
                    font-weight: 500; }
    )"_s;
}

// Meant for the one application object before or after its widgets exist, since palette, font and
// sheet are passed on to them by Qt.
void applyTheme(QApplication &application)
{
    application.setPalette(darkPalette());
    // The 10 points are only a starting value: setPixelSize replaces the point size. 14 pixels is
    // also the Body size in textFont, so plain widgets and body labels match.
    QFont base = font(10);
    base.setPixelSize(14);
    application.setFont(base);
    application.setStyleSheet(applicationStyleSheet());
}

QFont textFont(TextStyle style)
{
    struct Spec {
        int pixels;
        QFont::Weight weight;
    };
    // Starts as Body, which therefore has nothing to set in its case. The switch has no default,
    // so a compiler can point out a newly added style that is not handled.
    Spec spec{14, QFont::Normal};
    switch (style) {
    case TextStyle::Headline:
        spec = {24, QFont::Bold};
        break;
    case TextStyle::Title:
        spec = {18, QFont::Bold};
        break;
    case TextStyle::Subtitle:
        spec = {16, QFont::Medium};
        break;
    case TextStyle::Body:
        break;
    case TextStyle::Label:
        spec = {14, QFont::Medium};
        break;
    case TextStyle::Caption:
        spec = {12, QFont::Normal};
        break;
    }
    QFont f(u"Roboto"_s);
    f.setPixelSize(spec.pixels);
    f.setWeight(spec.weight);
    return f;
}

QString cardStyle(const QString &objectName, int radius)
{
    // The first arg fills %1 and %2 together and the second the remaining %3. The id selector
    // keeps the border off child widgets, but the sheet has no effect unless the widget's object
    // name equals `objectName`. For "Card" and 12 it reads "#Card { background:#262626; border:1px
    // solid #333333; border-radius:12px; }".
    return u"#%1 { background:%2; border:1px solid #333333; border-radius:%3px; }"_s.arg(objectName, Card.name())
        .arg(radius);
}

// Returns bare declarations without a selector, which suit setStyleSheet on a single widget or
// wrapping in a rule, as checkableChipStyle does. Border width and padding are the same in both
// states, so selecting a chip does not move its neighbours.
QString chipStyle(const QColor &colour, bool selected)
{
    if (selected) {
        QColor tint = colour;
        // A quarter of full opacity is 0x40 in eight bits, so Primary turns into #402196f3. The
        // border keeps the untinted colour.
        tint.setAlphaF(0.25);
        return u"background:%1; color:#ffffff; border:1px solid %2; border-radius:16px; padding:6px 14px;"_s.arg(
            tint.name(QColor::HexArgb), colour.name());
    }
    return u"background:transparent; color:#b3b3b3; border:1px solid #555555; border-radius:16px; padding:6px 14px;"_s;
}

QString checkableChipStyle(const QColor &colour)
{
    // Declarations without a selector cannot be mixed with rules in one sheet (Qt drops the whole sheet), so
    // both states are rules of their own.
    // A radius above half the height is not drawn at all: the content is kept tall enough for the pill.
    return u"QPushButton { %1 min-height:20px; } QPushButton:checked { %2 }"_s.arg(chipStyle(colour, false),
                                                                                  chipStyle(colour, true));
}

// Info leaves the switch for the dark grey at the end, the same 0x32 shade Navigator::showSnackBar
// uses when it is given no background.
QColor snackColour(SnackKind kind)
{
    switch (kind) {
    case SnackKind::Success:
        return Green;
    case SnackKind::Warning:
        return Orange;
    case SnackKind::Error:
        return Red;
    case SnackKind::Info:
        break;
    }
    return QColor(0x32, 0x32, 0x32);
}

engine::Duration snackDuration(SnackKind kind, const SnackTimings &timings)
{
    // A warning shares the shorter time with information and success; only an error stays for its
    // own.
    return kind == SnackKind::Error ? timings.error : timings.other;
}

void showSnack(QWidget *context, const QString &text, SnackKind kind, const SnackTimings &timings)
{
    // The context itself is tried first because Navigator::of starts at the parent: given a
    // navigator, it would skip it and find an outer one or none. A null context passes both steps
    // as null and shows nothing.
    engine::Navigator *navigator = qobject_cast<engine::Navigator *>(context);
    if (!navigator)
        navigator = engine::Navigator::of(context);
    if (navigator)
        navigator->showSnackBar(text, snackDuration(kind, timings), snackColour(kind));
}

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    // The spline starts at (0, 0) without being told, and the segment must end at (1, 1) for the
    // animation to arrive at its end value. Both x values belong between 0 and 1, as in CSS, so
    // that time never runs backwards.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace tolvane::engine::look
