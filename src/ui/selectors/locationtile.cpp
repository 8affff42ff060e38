/*
 * Draws one location option as a clickable tile, and supplies the icon label and the busy bar as
 * separate helpers. The tile's constructor builds the whole look from the option and the highlight
 * flag, and a left release inside the tile emits clicked.
 */
#include "ui/selectors/locationtile.h"

#include "engine/widgets/look.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

QLabel *selectorIcon(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent)
{
    // The icon font draws the icon from its name (a ligature).
    const QString name = engine::look::iconNameForCodePoint(codePoint);
    auto *label = new QLabel(name, parent);
    label->setObjectName(u"icon_"_s + name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(engine::look::iconFont(pixelSize));
    // The ARGB form keeps the colour's transparency, which the plain name would drop.
    label->setStyleSheet(u"color:%1; background:transparent; border:none;"_s.arg(colour.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *busyIndicator(const QColor &colour, QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    progress->setObjectName(u"Progress"_s);
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy state, with no
    // percentage to report.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(120, 4);
    progress->setStyleSheet(u"QProgressBar { background:#424242; border:none; border-radius:2px; }"
                            "QProgressBar::chunk { background:%1; }"_s.arg(colour.name()));
    return progress;
}

LocationTile::LocationTile(const LocationOption &option, bool highlighted, QWidget *parent)
    : QFrame(parent), m_option(option), m_highlighted(highlighted)
{
    setObjectName(u"LocationTile"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    // Raised tiles read lighter on the dark theme, as Material draws elevation there; no shadow effects, which
    // repaint every tile of a page through an offscreen buffer.
    const QString border = highlighted ? u"2px solid %1"_s.arg(engine::look::Primary.name()) : u"1px solid #616161"_s;
    const QColor fill = highlighted ? engine::look::Card.lighter(125) : engine::look::Card;
    // The selector limits fill and border to the tile; without it the child labels would inherit
    // the rule.
    setStyleSheet(u"#LocationTile { background:%1; border:%2; border-radius:8px; }"_s.arg(fill.name(), border));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 6);
    column->setSpacing(6);

    auto *circle = selectorIcon(option.icon, 18, option.colour, this);
    circle->setFixedSize(36, 36);
    QColor tint = option.colour;
    // An alpha of 0.2 becomes 51 of 255, so the circle is a faint wash of the icon's own colour.
    tint.setAlphaF(0.2);
    // Replaces the style sheet set by selectorIcon, so the text colour must be given again. The
    // radius of 18 is half the fixed 36, which makes the square a circle.
    circle->setStyleSheet(u"color:%1; background:%2; border:none; border-radius:18px;"_s.arg(
        option.colour.name(), tint.name(QColor::HexArgb)));
    column->addWidget(circle, 0, Qt::AlignHCenter);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    m_name = new QLabel(option.name, this);
    m_name->setObjectName(u"TileName"_s);
    // Keeps a name that contains markup from being rendered as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setAlignment(Qt::AlignCenter);
    QFont nameFont = engine::look::font(8, highlighted ? QFont::Bold : QFont::Medium);
    nameFont.setPixelSize(11);
    m_name->setFont(nameFont);
    // Two lines at most.
    m_name->setMaximumHeight(QFontMetrics(nameFont).lineSpacing() * 2 + 2);
    m_name->setStyleSheet(u"color:#ffffff; background:transparent; border:none;"_s);
    nameRow->addWidget(m_name, 1);
    if (highlighted)
        nameRow->addWidget(selectorIcon(0xe159, 14, engine::look::Primary, this), 0, Qt::AlignVCenter);
    column->addLayout(nameRow);
    // Takes up spare height at the bottom, so icon and name stay at the top of a taller tile.
    column->addStretch(1);
}

int LocationTile::heightForWidth(int width) const
{
    // The aspect is width over height: 100 wide at 1.25 gives a height of 80, with fractions cut
    // off. Zero or less leaves the height to QFrame.
    return m_aspect > 0 ? static_cast<int>(width / m_aspect) : QFrame::heightForWidth(width);
}

void LocationTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Checks the release position so that pressing a tile and dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    // Runs after the signal, so the tile must outlive its click handlers; one that discards the
    // tile should use deleteLater.
    QFrame::mouseReleaseEvent(event);
}

} // namespace tolvane::ui
