/*
 * Builds the look that screens share: the text font, icons drawn as glyphs of the Material Icons
 * font, transparent labels, a scrolling content area and the style sheets of three kinds of
 * button. An icon goes by its name: iconGlyph turns the name into one character, and icon and
 * iconLabel draw that character with iconFont. The functions keep no state apart from two constant
 * lookup tables, and the widgets they create belong to the parent or host passed in.
 */
#include "net/screens/look.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::net::look {

QFont font(qreal pointSize, QFont::Weight weight, bool italic)
{
    QFont f(u"Roboto"_s);
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QString iconGlyph(const QString &name)
{
    // Code points of the Material Icons font shipped by Debian for the icons these screens draw.
    static const QHash<QString, char16_t> glyphs{
        {u"error"_s, 0xe000},       {u"warning"_s, 0xe002},           {u"info"_s, 0xe88e},
        {u"info_outline"_s, 0xe88f}, {u"lock"_s, 0xe897},             {u"chevron_right"_s, 0xe5cc},
        {u"person_outline"_s, 0xe7ff}, {u"login"_s, 0xea77},          {u"wifi_off"_s, 0xe648},
        {u"refresh"_s, 0xe5d5},     {u"system_update"_s, 0xe62a},     {u"lightbulb_outline"_s, 0xe90f},
        {u"language"_s, 0xe894},
        // The settings and profile screens.
        {u"arrow_back"_s, 0xe5c4},  {u"badge"_s, 0xea67},             {u"calendar_today"_s, 0xe935},
        {u"campaign"_s, 0xef49},    {u"card_giftcard"_s, 0xe8f6},     {u"check"_s, 0xe5ca},
        {u"cloud_off"_s, 0xe2c1},   {u"coronavirus"_s, 0xf221},       {u"dark_mode"_s, 0xe51c},
        {u"date_range"_s, 0xe916},  {u"delete_sweep"_s, 0xe16c},      {u"email"_s, 0xe0be},
        {u"engineering"_s, 0xea3d}, {u"expand_less"_s, 0xe5ce},       {u"expand_more"_s, 0xe5cf},
        {u"file_download"_s, 0xe2c4}, {u"fingerprint"_s, 0xe90d},     {u"help"_s, 0xe887},
        {u"help_outline"_s, 0xe8fd}, {u"light_mode"_s, 0xe518},       {u"lock_clock"_s, 0xef57},
        {u"logout"_s, 0xe9ba},      {u"manage_accounts"_s, 0xf02e},   {u"medical_services"_s, 0xf109},
        {u"notifications"_s, 0xe7f4}, {u"notifications_active"_s, 0xe7f7}, {u"palette"_s, 0xe40a},
        {u"person"_s, 0xe7fd},      {u"pets"_s, 0xe91d},              {u"qr_code"_s, 0xef6b},
        {u"schedule"_s, 0xe8b5},    {u"security"_s, 0xe32a},          {u"settings"_s, 0xe8b8},
        {u"settings_suggest"_s, 0xf05e}, {u"storage"_s, 0xe1db},      {u"storefront"_s, 0xea12},
        {u"support_agent"_s, 0xf0e2}, {u"swap_horiz"_s, 0xe8d4},      {u"timer"_s, 0xe425},
        {u"workspace_premium"_s, 0xe7af},
    };
    // An unknown name gives an empty string, so icon returns a fully transparent picture and
    // iconLabel an empty label; neither reports it. One QChar is enough because each value in the
    // table lies below 0x10000.
    const auto it = glyphs.constFind(name);
    return it == glyphs.constEnd() ? QString() : QString(QChar(it.value()));
}

// Maps code points of a different numbering than the table above to the same icon names: 0xe6cb
// gives "warning", which iconGlyph turns into 0xe002. The key needs 32 bits because 0xf00e9 does
// not fit a char16_t. Each name listed here is also a key in iconGlyph; a new entry needs that too
// if it is to be drawn.
QString iconNameForCodePoint(char32_t codePoint)
{
    static const QHash<char32_t, QString> names{
        {0xe6cb, u"warning"_s},       {0xe33c, u"info"_s},     {0xe637, u"system_update"_s},
        {0xe33d, u"info_outline"_s}, {0xe37c, u"lightbulb_outline"_s}, {0xe366, u"language"_s},
        {0xf00e9, u"refresh"_s},
    };
    return names.value(codePoint);
}

QFont iconFont(int pixelSize)
{
    QFont f(u"Material Icons"_s);
    f.setPixelSize(pixelSize);
    return f;
}

QIcon icon(const QString &name, int pixelSize, const QColor &colour)
{
    // Twice the pixels with a device pixel ratio of 2 keep the icon sharp on dense screens. For a
    // size of 24 the pixmap is 48 by 48, while the painter still works in 24 by 24 coordinates, so
    // the font size and the rectangle below use the plain size.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconGlyph(name));
    // Painting has to end before the QIcon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(iconGlyph(name), parent);
    label->setObjectName(u"icon_"_s + name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(iconFont(pixelSize));
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // HexArgb keeps the colour's alpha, so half-transparent text stays so; plain name() would give
    // only #rrggbb.
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name(QColor::HexArgb)));
    return label;
}

// Puts a frameless scroll area into the host and returns the widget inside it, on which the caller
// lays out its own content. The host must not have a layout yet, as a widget takes only one.
QWidget *scrollContent(QWidget *host)
{
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background:transparent; }"
           " QScrollBar:vertical { background:transparent; width:6px; margin:2px; }"
           " QScrollBar::handle:vertical { background:#555555; border-radius:3px; min-height:24px; }"
           " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height:0; }"
           " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }"_s);
    outer->addWidget(scroll);
    // Created without a parent: setWidget hands it over to the scroll area.
    auto *content = new QWidget;
    scroll->setWidget(content);
    return content;
}

// The pressed and disabled backgrounds are derived from the colour: darker divides its HSV value
// by 1.2 and 1.6, so a value of 240 becomes about 200 and 150.
QString filledButtonStyle(const QColor &colour)
{
    return u"QPushButton { background:%1; color:#ffffff; border:none; border-radius:18px; padding:10px 20px;"
           " min-height:20px; font-family:Roboto; font-size:14px; font-weight:500; }"
           " QPushButton:pressed { background:%2; } QPushButton:disabled { background:%3; color:#cccccc; }"_s
        .arg(colour.name(), colour.darker(120).name(), colour.darker(160).name());
}

QString outlinedButtonStyle(const QColor &colour)
{
    // The single arg call fills both %1 places, so text and border share the colour.
    return u"QPushButton { background:transparent; color:%1; border:1px solid %1; border-radius:18px;"
           " padding:10px 20px; min-height:20px; font-family:Roboto; font-size:14px; font-weight:500; }"
           " QPushButton:pressed { background:rgba(255,255,255,0.08); }"
           " QPushButton:disabled { color:#777777; border-color:#555555; }"_s
        .arg(colour.name());
}

QString textButtonStyle(const QColor &colour)
{
    return u"QPushButton { background:transparent; color:%1; border:none; border-radius:18px; padding:10px 16px;"
           " min-height:20px; font-family:Roboto; font-size:14px; font-weight:500; }"
           " QPushButton:pressed { background:rgba(255,255,255,0.08); }"_s
        .arg(colour.name());
}

} // namespace tolvane::net::look
