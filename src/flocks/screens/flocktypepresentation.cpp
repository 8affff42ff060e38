/*
 * Turns type names into colours, icons and pictures, and draws the selectable tile that shows an
 * animal type. The lookups ignore case, match whole names and have an answer for unknown ones: a
 * default colour or icon, or no picture. A tile finds its picture once, when it is made, and
 * otherwise paints the flock type's colour with the animal type's icon. Selection comes from
 * outside through setSelected, which moves m_emphasis between 0 and 1; painting reads that value,
 * and a click only emits tapped().
 */
#include "flocks/screens/flocktypepresentation.h"

#include "engine/widgets/look.h"

#include <QtCore/QHash>
#include <QtCore/QVariantAnimation>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// Only `name` is lowercased, so the table's keys must be written in lower case or they never
// match. The first row that holds the name wins: Bird finds the key bird, while Birds finds
// nothing and gets the fallback.
template<typename Value>
Value lookUp(const QList<std::pair<QStringList, Value>> &table, const QString &name, const Value &fallback)
{
    const QString lower = name.toLower();
    for (const auto &[names, value] : table)
        if (names.contains(lower))
            return value;
    return fallback;
}

/// The primary colour of the type tables.
const QColor DeepPurple{0x67, 0x3a, 0xb7};

} // namespace

QColor flockTypeColour(const QString &flockTypeName)
{
    static const QList<std::pair<QStringList, QColor>> table{
        {{u"bird"_s}, QColor(0xff, 0x98, 0x00)},
        {{u"pig"_s}, QColor(0xe9, 0x1e, 0x63)},
        {{u"cow"_s, u"rabbit"_s, u"dog"_s, u"horse"_s}, QColor(0x79, 0x55, 0x48)},
        {{u"fish"_s}, QColor(0x21, 0x96, 0xf3)},
        {{u"goat"_s, u"bee"_s}, QColor(0xff, 0xc1, 0x07)},
        {{u"sheep"_s}, QColor(0x9e, 0x9e, 0x9e)},
        {{u"maggot"_s}, QColor(0xff, 0x57, 0x22)},
        {{u"crop"_s, u"tree"_s}, QColor(0x4c, 0xaf, 0x50)},
    };
    return lookUp(table, flockTypeName, DeepPurple);
}

QString flockTypeIcon(const QString &flockTypeName)
{
    // Types without a row, such as rabbit, dog and horse, get the same icon as pig, goat and sheep
    // through the fallback, although they have a colour of their own above.
    static const QList<std::pair<QStringList, QString>> table{
        {{u"bird"_s}, u"egg"_s},
        {{u"pig"_s, u"goat"_s, u"sheep"_s}, u"pets"_s},
        {{u"cow"_s}, u"agriculture"_s},
        {{u"fish"_s}, u"set_meal"_s},
        {{u"crop"_s}, u"grass"_s},
        {{u"tree"_s}, u"park"_s},
        {{u"bee"_s}, u"hive"_s},
        {{u"maggot"_s}, u"bug_report"_s},
    };
    return lookUp(table, flockTypeName, u"pets"_s);
}

QString animalTypeIcon(const QString &animalTypeName)
{
    static const QList<std::pair<QStringList, QString>> table{
        {{u"chicken"_s, u"turkey"_s, u"duck"_s, u"goose"_s, u"quail"_s, u"pheasant"_s, u"guinea fowl"_s,
          u"peacock"_s},
         u"egg"_s},
        {{u"tilapia"_s, u"catfish"_s, u"salmon"_s, u"trout"_s, u"bass"_s, u"carp"_s, u"shrimp"_s, u"lobster"_s},
         u"set_meal"_s},
        {{u"dairy cow"_s, u"beef cow"_s, u"highland cattle"_s, u"water buffalo"_s, u"yak"_s}, u"agriculture"_s},
        {{u"corn"_s, u"wheat"_s, u"rice"_s, u"soybean"_s, u"cassava"_s, u"sweet potato"_s, u"potato"_s,
          u"tomato"_s, u"lettuce"_s, u"cabbage"_s},
         u"grass"_s},
        {{u"apple tree"_s, u"orange tree"_s, u"mango tree"_s, u"avocado tree"_s, u"coconut tree"_s,
          u"palm oil tree"_s, u"rubber tree"_s, u"teak tree"_s},
         u"park"_s},
        {{u"honey bee"_s, u"bumble bee"_s}, u"hive"_s},
        {{u"black soldier fly larvae"_s, u"house fly larvae"_s}, u"bug_report"_s},
    };
    return lookUp(table, animalTypeName, u"pets"_s);
}

// The file name can differ from the type name, so it is looked up and not derived: Domestic Pig
// gives :/assets/animals/domesticpig.png and Tilapia gives tilapiafish.png. A type without an
// entry, such as Peacock, gives none, and the tile then paints its icon.
std::optional<QString> animalTypeImageAsset(const QString &animalTypeName)
{
    static const QHash<QString, QString> pictures{
        {u"chicken"_s, u"chicken"_s},         {u"turkey"_s, u"turkey"_s},       {u"duck"_s, u"duck"_s},
        {u"goose"_s, u"goose"_s},             {u"quail"_s, u"quail"_s},         {u"pheasant"_s, u"pheasant"_s},
        {u"domestic pig"_s, u"domesticpig"_s}, {u"wild boar"_s, u"wildboar"_s},  {u"dairy cow"_s, u"dairycow"_s},
        {u"beef cow"_s, u"beefcow"_s},        {u"tilapia"_s, u"tilapiafish"_s}, {u"catfish"_s, u"catfish"_s},
        {u"salmon"_s, u"salmonfish"_s},       {u"trout"_s, u"troutfish"_s},     {u"bass"_s, u"bassfish"_s},
    };
    const auto it = pictures.constFind(animalTypeName.toLower());
    if (it == pictures.constEnd())
        return std::nullopt;
    return u":/assets/animals/"_s + it.value() + u".png"_s;
}

// Gives a string to draw with look::iconFont: the glyph if there is one, else the icon's name as
// directedIconName returns it.
QString iconText(const QString &name)
{
    const QString glyph = look::iconGlyph(name);
    return glyph.isEmpty() ? look::directedIconName(name) : glyph;
}

QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(iconText(name), parent);
    label->setFont(look::iconFont(pixelSize));
    // Plain text keeps QLabel from guessing whether the string is rich text.
    label->setTextFormat(Qt::PlainText);
    // HexArgb writes the alpha first, so opaque white becomes #ffffffff and a translucent colour
    // keeps its transparency.
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

AnimalTypeTile::AnimalTypeTile(db::TypeRow row, QString flockTypeName, QString label, Mark mark,
                               FlockTimings timings, QWidget *parent)
    : QWidget(parent), m_row(std::move(row)), m_flockTypeName(std::move(flockTypeName)), m_label(std::move(label)),
      m_mark(mark), m_animation(new QVariantAnimation(this))
{
    setObjectName(u"AnimalTypeTile"_s);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(96, 96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Overrides the minimum height set above: the tile is 116 px high, at least 96 px wide and
    // free to widen.
    setFixedHeight(116);
    // Reads m_row, since `row` has been moved from. The cache is keyed by the resource path, so
    // tiles of the same type share one decoded picture. If loading fails, m_picture stays null,
    // nothing is cached and painting takes the gradient branch.
    if (const std::optional<QString> asset = animalTypeImageAsset(m_row.typeName)) {
        if (!QPixmapCache::find(*asset, &m_picture) && m_picture.load(*asset))
            QPixmapCache::insert(*asset, m_picture);
    }
    m_animation->setDuration(engine::toTimerMs(timings.tileAnimation));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_emphasis = value.toReal();
        update();
    });
}

AnimalTypeTile::~AnimalTypeTile() = default;

void AnimalTypeTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // Starts from the current emphasis and not from 0 or 1, so a change of mind midway does not
    // jump: a tile deselected at 0.4 runs from 0.4 back to 0.
    m_animation->setStartValue(m_emphasis);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    // With no duration the end value is set directly, and the repaint that valueChanged would have
    // caused is requested here.
    if (m_animation->duration() <= 0) {
        m_emphasis = selected ? 1.0 : 0.0;
        update();
    } else {
        m_animation->start();
    }
}

void AnimalTypeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 px leaves room for the border, which is centred on this edge and reaches 1.5
    // px outside it at its full width of 3.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath clip;
    clip.addRoundedRect(box, 14, 14);
    // The rounded clip holds for the picture, veil, tint and name. restore() drops it before the
    // border and badge are drawn, as it would cut off the outer half of the border.
    p.save();
    p.setClipPath(clip);
    if (!m_picture.isNull()) {
        // Scales the picture until it covers the box and centres it, leaving the overflow to the
        // clip. In a box of 112 by 112, a picture of 200 by 100 becomes 224 by 112 and is drawn 56
        // px left of the box.
        const QPixmap scaled = m_picture.scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding,
                                                Qt::SmoothTransformation);
        p.drawPixmap(box.topLeft() + QPointF((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2),
                     scaled);
    } else {
        QColor from = flockTypeColour(m_flockTypeName);
        QColor to = from;
        from.setAlphaF(0.3);
        to.setAlphaF(0.6);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p.fillRect(box, gradient);
        p.setFont(look::iconFont(40));
        p.setPen(Qt::white);
        p.drawText(box.adjusted(0, 0, 0, -24), Qt::AlignCenter, iconText(animalTypeIcon(m_row.typeName)));
    }
    // Clear down to 40 % of the height, then darker towards the bottom, so that the white name
    // stays readable over a bright picture.
    QLinearGradient veil(box.topLeft(), box.bottomLeft());
    veil.setColorAt(0.4, QColor(0, 0, 0, 0));
    veil.setColorAt(1, QColor(0, 0, 0, 170));
    p.fillRect(box, veil);
    if (m_selected && m_mark == Mark::Veil) {
        QColor tint = look::Primary;
        // Only the tint fades in, up to 30 % opacity; the check icon appears at once. On
        // deselection both vanish at once, because this block depends on m_selected.
        tint.setAlphaF(0.3 * m_emphasis);
        p.fillRect(box, tint);
        p.setFont(look::iconFont(44));
        p.setPen(Qt::white);
        p.drawText(box.adjusted(0, 0, 0, -24), Qt::AlignCenter, iconText(u"check_circle"_s));
    }
    p.setFont(look::font(11, QFont::Medium));
    p.setPen(Qt::white);
    const QRectF textBox = box.adjusted(6, box.height() - 38, -6, -4);
    const QFontMetrics metrics(p.font());
    // At most two lines; the second ends in an ellipsis when the name does not fit.
    QString first = m_label;
    QString second;
    if (metrics.horizontalAdvance(m_label) > textBox.width()) {
        // Breaks at the last space up to 4 characters past the middle. Black Soldier Fly Larvae
        // has 24 characters, so the search goes back from index 16 to the space at 13 and gives
        // Black Soldier and Fly Larvae. Without such a space the name stays on one line. Each line
        // is shortened with an ellipsis if it is still too wide.
        const int cut = m_label.lastIndexOf(u' ', qsizetype(m_label.size() / 2 + 4));
        first = cut > 0 ? m_label.left(cut) : m_label;
        second = cut > 0 ? m_label.mid(cut + 1) : QString();
        first = metrics.elidedText(first, Qt::ElideRight, int(textBox.width()));
        second = metrics.elidedText(second, Qt::ElideRight, int(textBox.width()));
    }
    if (second.isEmpty())
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignBottom, first);
    else
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignBottom, first + u'\n' + second);
    p.restore();

    QColor border = m_selected ? look::Primary : QColor(255, 255, 255, 40);
    // The width follows the emphasis from 1 to 3 px, while the colour switches at once with the
    // selection.
    p.setPen(QPen(border, 1 + 2 * m_emphasis));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 14, 14);
    if (m_selected && m_mark == Mark::Badge) {
        const QRectF badge(box.right() - 26, box.top() + 4, 22, 22);
        p.setBrush(look::Primary);
        p.setPen(Qt::NoPen);
        p.drawEllipse(badge);
        p.setFont(look::iconFont(16));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, iconText(u"check"_s));
    }
}

void AnimalTypeTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the tap. The selection is not touched here; the listener
    // decides and calls setSelected.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

} // namespace tolvane::flocks
