/*
 * Paints the Visual page's tiles and the single-animal card directly with QPainter, with no child
 * widgets. Both widgets take their text and state in the constructor and have no setters, so a
 * change on show needs a new widget. An animal's picture name becomes an emoji, which is flattened
 * to one colour and kept in a cache that tiles and card share. Structure and flock tiles use an
 * accent and an icon-font glyph chosen by scope type instead. A left click released on a tile
 * leaves as a signal carrying its scope type and id.
 */
#include "overview/screens/visualtiles.h"

#include "engine/widgets/fittedlines.h"
#include "engine/widgets/look.h"
#include "ui/selectors/entityentries.h"
#include "ui/selectors/entityicons.h"

#include <QtCore/QHash>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

/// The emoji whose outline stands for each picture of the type table.
QString silhouetteGlyph(const QString &picture)
{
    // Exact names are looked up first, and only then do the suffix tests below group whole
    // families, so any picture ending in "goat" shares one glyph.
    static const QHash<QString, QString> glyphs = {
        {u"chicken"_s, u"\U0001F414"_s}, {u"turkey"_s, u"\U0001F983"_s},  {u"duck"_s, u"\U0001F986"_s},
        {u"goose"_s, u"\U0001F9A2"_s},   {u"quail"_s, u"\U0001F426"_s},   {u"pheasant"_s, u"\U0001F426"_s},
        {u"domesticpig"_s, u"\U0001F416"_s}, {u"wildboar"_s, u"\U0001F417"_s}, {u"dairycow"_s, u"\U0001F404"_s},
        {u"beefcow"_s, u"\U0001F402"_s},
    };
    if (const auto it = glyphs.constFind(picture); it != glyphs.cend())
        return *it;
    if (picture.endsWith(u"goat"_s))
        return u"\U0001F410"_s;
    if (picture.endsWith(u"sheep"_s))
        return u"\U0001F411"_s;
    if (picture == u"catfish"_s || picture.endsWith(u"fish"_s))
        return u"\U0001F41F"_s;
    // Any other picture name, an empty one included, falls back to the chicken, so there is always
    // a glyph to draw.
    return u"\U0001F414"_s;
}

// This one test decides whether a tile looks up an animal look, which proportions it takes and
// which half of its paintEvent runs.
bool isAnimal(const QString &type) { return type == u"Animal"_s; }

// Material Icons code points of the two status indicators.
constexpr char16_t kHealingIcon = 0xe3f3;
constexpr char16_t kFavoriteIcon = 0xe87d;

} // namespace

QColor kindAccent(const QString &scopeType)
{
    if (scopeType == u"Building"_s)
        return QColor(0xFF9800);
    if (scopeType == u"Section"_s)
        return QColor(0x4CAF50);
    if (scopeType == u"Coop"_s)
        return QColor(0x9C27B0);
    // Teal is the fallback for every type not matched above, not a test for flocks.
    return QColor(0x009688);
}

QString kindGlyph(const QString &scopeType)
{
    return ui::entityGlyph(ui::entityTypeLook(scopeType).icon);
}

QPixmap animalSilhouette(const QString &picture, const QColor &colour, int size)
{
    // Entries stay for the life of the process, and every new size adds one. QPixmap belongs to
    // the GUI thread, so call this from there only.
    static QHash<QString, QPixmap> cache;
    // HexArgb puts the alpha into the key, so two colours that differ only in opacity do not share
    // an entry.
    const QString key = picture + u'|' + colour.name(QColor::HexArgb) + u'|' + QString::number(size);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the cache and
        // returned.
        QPainter p(&pixmap);
        QFont font(u"Noto Color Emoji"_s);
        // The glyph takes 80 % of the square, so a size of 70 gives a 56 pixel font and leaves a
        // margin around it.
        font.setPixelSize(int(size * 0.8));
        p.setFont(font);
        p.drawText(pixmap.rect(), Qt::AlignCenter, silhouetteGlyph(picture));
        // Keep the glyph's shape only: one colour, so every animal reads as a silhouette of the tile's accent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn scales the fill by the alpha already in the pixmap: empty pixels stay
        // transparent and the glyph's soft edges stay soft. The glyph must therefore be drawn
        // first.
        p.fillRect(pixmap.rect(), colour);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

VisualTile::VisualTile(QString scopeType, qint64 id, QString title, QWidget *parent)
    : QWidget(parent), m_scopeType(std::move(scopeType)), m_id(id), m_title(std::move(title))
{
    setObjectName(u"visualTile"_s);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_title.toHtmlEscaped());
    // The look is found from the title, so an animal tile has to be given its type name as the
    // title.
    if (isAnimal(m_scopeType))
        m_look = animalLook(m_title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double VisualTile::aspect() const { return isAnimal(m_scopeType) ? 0.8 : 0.9; }

// The aspect is width over height, hence the division: a width of 90 gives a height of 100 for a
// structure and 112 for an animal.
int VisualTile::heightForWidth(int width) const { return int(width / aspect()); }

QSize VisualTile::sizeHint() const { return QSize(90, heightForWidth(90)); }

void VisualTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // bounds check lets a user drag off the tile to cancel. The signal passes a reference to the
    // tile's own member, so the tile must outlive the slots it calls.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_scopeType, m_id);
}

void VisualTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    // The text boxes below are placed in multiples of this size, so they scale with the tile: a
    // height of 112 gives 12, while 80 would give 8 and is raised to 10.
    const int titleSize = std::max(10, height() / 9);
    if (isAnimal(m_scopeType)) {
        const QColor accent(m_look.accent);
        p.fillPath(shape, engine::look::Card);
        // The silhouette and the fade are rectangular, and the clip keeps them inside the rounded
        // corners.
        p.setClipPath(shape);
        const int side = int(std::min(r.width(), r.height()) * 0.8);
        p.drawPixmap(QPointF(r.center().x() - side / 2.0, r.top() + r.height() * 0.08),
                     animalSilhouette(m_look.picture, accent.lighter(130), side));
        // Drawn over the silhouette, the accent thickens from 10 % at the top to 75 % at the
        // bottom, which gives the white text a stronger ground.
        QLinearGradient fade(r.topLeft(), r.bottomLeft());
        QColor clear = accent;
        clear.setAlphaF(0.1);
        QColor deep = accent;
        deep.setAlphaF(0.75);
        fade.setColorAt(0, clear);
        fade.setColorAt(1, deep);
        p.fillRect(r, fade);
        p.setClipping(false);
        // Type name, then the id badge.
        QFont font = engine::look::font(10);
        font.setPixelSize(titleSize);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        // Both sit at the reading side's start: the left, or the right in a right-to-left language.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        // With a title size of 12 this box runs from 38.4 to 21.6 above the bottom edge, and the
        // badge from 20.4 to 4.8, so the two never overlap.
        const QRectF text(r.left() + 6, r.bottom() - titleSize * 3.2, r.width() - 12, titleSize * 1.4);
        // AlignAbsolute is needed because the side is already chosen by direction; without it Qt
        // would mirror it again in a right-to-left layout.
        p.drawText(text, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_title, Qt::ElideRight, int(text.width())));
        QFont small = font;
        small.setPixelSize(std::max(9, titleSize - 2));
        small.setWeight(QFont::Normal);
        p.setFont(small);
        const QString idText = QString::number(m_id);
        // Measured with the small font, which must already be set; the extra 10 leaves 5 on each
        // side of the centred id.
        const qreal badgeWidth = p.fontMetrics().horizontalAdvance(idText) + 10;
        const qreal badgeLeft = rightToLeft ? r.right() - 6 - badgeWidth : r.left() + 6;
        const QRectF badge(badgeLeft, r.bottom() - titleSize * 1.7, badgeWidth, titleSize * 1.3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, idText);
    } else {
        const QColor accent = kindAccent(m_scopeType);
        QColor tint = accent;
        tint.setAlphaF(0.16);
        p.fillPath(shape, engine::look::Card);
        p.fillPath(shape, tint);
        QColor edge = accent;
        edge.setAlphaF(0.45);
        p.setPen(QPen(edge, 1));
        p.drawPath(shape);
        const int iconSize = int(std::min(r.width(), r.height()) * 0.38);
        p.setFont(engine::look::iconFont(iconSize));
        p.setPen(accent);
        const QRectF iconBox(r.left(), r.top() + r.height() * 0.14, r.width(), iconSize * 1.2);
        p.drawText(iconBox, Qt::AlignCenter, kindGlyph(m_scopeType));
        QFont font = engine::look::font(10);
        font.setPixelSize(titleSize);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(Qt::white);
        // Two lines, cut in the middle: a cut end would make namesakes ("A wing · Barn 1", "· Barn 2") alike.
        const QRectF text(r.left() + 6, r.bottom() - titleSize * 3.0, r.width() - 12, titleSize * 2.7);
        p.drawText(text, Qt::AlignCenter, engine::look::fittedLines(m_title, p.fontMetrics(), int(text.width()), 2));
    }
}

AnimalCard::AnimalCard(QString typeName, bool alive, bool healthy, QString healthyLabel, QString aliveLabel,
                       QWidget *parent)
    : QWidget(parent), m_typeName(std::move(typeName)), m_alive(alive), m_healthy(healthy),
      m_healthyLabel(std::move(healthyLabel)), m_aliveLabel(std::move(aliveLabel))
{
    setObjectName(u"animalCard"_s);
    setMinimumHeight(220);
}

void AnimalCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 pixel border reaches 1.5 pixels outside its path, so an inset of 2 keeps it within the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    const AnimalLook look = animalLook(m_typeName);
    // The alive state alone picks this colour, which the lower glow, the border and the type name
    // share; health shows only in its indicator.
    const QColor state = m_alive ? QColor(0x4CAF50) : QColor(0xF44336);
    p.fillPath(shape, engine::look::Card);
    p.setClipPath(shape);
    const int side = int(std::min(r.width(), r.height()) * 0.7);
    // The picture is darkened: the silhouette at 70 % of its accent's brightness.
    p.drawPixmap(QPointF(r.center().x() - side / 2.0, r.center().y() - side / 2.0),
                 animalSilhouette(look.picture, QColor(look.accent).darker(143), side));
    // Black fades out by the middle, darkening the area behind the indicators, and the state
    // colour then rises to 35 % at the bottom.
    QLinearGradient overlay(r.topLeft(), r.bottomLeft());
    overlay.setColorAt(0, QColor(0, 0, 0, 90));
    overlay.setColorAt(0.5, QColor(0, 0, 0, 0));
    QColor bottom = state;
    bottom.setAlphaF(0.35);
    overlay.setColorAt(1, bottom);
    p.fillRect(r, overlay);
    // The clip has to go before the border is drawn, or the outer half of its stroke would be cut
    // away.
    p.setClipping(false);
    p.setPen(QPen(state, 3));
    p.drawPath(shape);

    // The two indicators at the top: healthy (green) then alive (blue).
    QFont label = engine::look::font(10);
    label.setPixelSize(12);
    label.setWeight(QFont::Medium);
    qreal x = r.left() + 12;
    // Each call draws one indicator at x and then moves x past it, so the call order is the order
    // from left to right. A label 40 wide makes a box of 74, and the next one starts 82 further
    // on.
    const auto indicator = [&](bool active, const QColor &colour, char16_t icon, const QString &text) {
        p.setFont(label);
        const qreal width = p.fontMetrics().horizontalAdvance(text) + 34;
        const QRectF box(x, r.top() + 12, width, 26);
        QColor fill = active ? colour : QColor(0x9e9e9e);
        fill.setAlphaF(0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 13, 13);
        const QColor ink = active ? colour : QColor(0xbdbdbd);
        p.setPen(ink);
        p.setFont(engine::look::iconFont(16));
        p.drawText(QRectF(box.left() + 6, box.top(), 18, box.height()), Qt::AlignCenter, QString(QChar(icon)));
        p.setFont(label);
        p.setPen(active ? ink : QColor(0xe0e0e0));
        p.drawText(QRectF(box.left() + 26, box.top(), width - 30, box.height()), Qt::AlignVCenter, text);
        x += width + 8;
    };
    indicator(m_healthy, QColor(0x4CAF50), kHealingIcon, m_healthyLabel);
    indicator(m_alive, QColor(0x2196F3), kFavoriteIcon, m_aliveLabel);

    // The type name in a white pill at the bottom.
    QFont name = engine::look::font(10);
    name.setPixelSize(16);
    name.setWeight(QFont::DemiBold);
    p.setFont(name);
    // The extra 32 gives 16 on each side, matching the radius of the rounded ends.
    const qreal width = p.fontMetrics().horizontalAdvance(m_typeName) + 32;
    const QRectF pill(r.center().x() - width / 2, r.bottom() - 48, width, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pill, 16, 16);
    p.setPen(state.darker(115));
    p.drawText(pill, Qt::AlignCenter, m_typeName);
}

} // namespace tolvane::overview
