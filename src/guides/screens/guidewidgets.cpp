/*
 * Supplies the shared pieces the guide's screens are put together from: fonts, colours, translated
 * words, icons, buttons, a progress bar and the widgets for article lines. Icons are all drawn
 * through iconPixmap(), and the guide's own words are looked up through frameText(). An article
 * line passes from renderGuideElement() to inlineBoldLabel(), by way of callout() for warnings and
 * tips, and inlineBoldHtml() turns its bold runs into escaped rich text. Apart from the progress
 * bar, which keeps its fraction between paints, the functions hold no changing state.
 */
#include "guides/screens/guidewidgets.h"

#include "engine/widgets/look.h"
#include "locale/numberforms.h"
#include "ui/directedicon.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {

// The result is a finished picture: colour, size and direction are fixed when it is drawn, so a
// widget needs a new one if any of them changes.
QPixmap iconPixmap(const GuideIcon &icon, int pixelSize, const QColor &colour)
{
    return ui::directedIconPixmap(icon.name, pixelSize, colour, icon.mirrored);
}

} // namespace

QFont guidePixelFont(int pixels, QFont::Weight weight)
{
    QFont font = look::font(10, weight);
    // A QFont holds either a point size or a pixel size, so this replaces the 10 given above.
    font.setPixelSize(pixels);
    return font;
}

QPushButton *guideIconButton(const GuideIcon &icon, const QString &name, int side, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    // Half the side as the radius makes the hover patch a circle: a side of 44 gives 22.
    button->setStyleSheet(u"QPushButton { background:transparent; border:none; border-radius:%1px; }"
                          " QPushButton:hover { background:rgba(255,255,255,30); }"_s.arg(side / 2));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *glyph = guideIconLabel(icon, 24, look::OnSurface, button);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return button;
}

// fromRgb() ignores any alpha in the stored value, so the colour is opaque until tint() gives it
// one.
QColor categoryColour(const GuideCategory &category)
{
    return QColor::fromRgb(category.colour);
}

// `name` is just the last part of the key: "next" is looked up as "tolvaneGuide.frame.next".
QString frameText(const locale::Translations &t, const QString &name, const locale::TranslationParams &params)
{
    return t.translate(u"tolvaneGuide.frame."_s + name, params);
}

// Takes whole percent, so 45 and not 0.45. The number is formatted first and the sign comes from
// the translated pattern, which may place it as the language wants.
QString percentText(int percent, const locale::Translations &t)
{
    return frameText(t, u"percent"_s, {{u"percent"_s, locale::integerText(percent)}});
}

QString difficultyText(const QString &difficulty, const locale::Translations &t)
{
    // Built once, on the first call. The keys are lower case, to match the lowered text they are
    // looked up with.
    static const QHash<QString, QString> names{{u"easy"_s, u"difficultyEasy"_s},
                                               {u"medium"_s, u"difficultyMedium"_s},
                                               {u"hard"_s, u"difficultyHard"_s},
                                               {u"advanced"_s, u"difficultyAdvanced"_s}};
    const QString name = names.value(difficulty.toLower());
    // A missing key yields an empty string, and then the caller's own spelling is returned, not
    // the lowered one: "Expert" stays "Expert".
    return name.isEmpty() ? difficulty : frameText(t, name);
}

QColor difficultyColour(const QString &difficulty)
{
    const QString level = difficulty.toLower();
    if (level == u"easy"_s)
        return look::Green;
    if (level == u"medium"_s)
        return look::Orange;
    if (level == u"hard"_s)
        return look::Red;
    // "advanced" ends here as well: difficultyText() has a name for it, but it has no colour of
    // its own.
    return look::Grey;
}

// Matches levels as difficultyColour() does. The second value in an icon marks it as one to be
// mirrored in right-to-left layouts.
GuideIcon difficultyIcon(const QString &difficulty)
{
    const QString level = difficulty.toLower();
    if (level == u"easy"_s)
        return {u"signal_cellular_alt_1_bar"_s};
    if (level == u"medium"_s)
        return {u"signal_cellular_alt_2_bar"_s, true};
    if (level == u"hard"_s)
        return {u"signal_cellular_alt"_s};
    return {u"help_outline"_s, true};
}

// Replaces the alpha instead of multiplying it. In a style sheet the result has to be written with
// HexArgb: white at 0.2 becomes #33ffffff, while a plain name() would give solid white.
QColor tint(const QColor &colour, double alpha)
{
    QColor tinted = colour;
    tinted.setAlphaF(float(alpha));
    return tinted;
}

QLabel *guideIconLabel(const GuideIcon &icon, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"icon_"_s + icon.name);
    label->setPixmap(iconPixmap(icon, pixelSize, colour));
    // Fixed to the icon's own square, so a layout can place the label but not stretch it.
    label->setFixedSize(pixelSize, pixelSize);
    label->setStyleSheet(u"background:transparent;"_s);
    return label;
}

QWidget *iconTile(const GuideIcon &icon, int iconSize, int side, const QColor &colour, const QColor &background,
                  int radius, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setObjectName(u"iconTile"_s);
    tile->setFixedSize(side, side);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(u"#iconTile { background:%1; border-radius:%2px; }"_s.arg(background.name(QColor::HexArgb)).arg(radius));
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    // Centred, so the rest of the tile is an even border: a 24-pixel icon on a side of 44 has 10
    // pixels around it.
    layout->addWidget(guideIconLabel(icon, iconSize, colour, tile), 0, Qt::AlignCenter);
    return tile;
}

GuideProgressBar::GuideProgressBar(QColor fill, QColor track, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_track(std::move(track))
{
    // The same 8 pixels that sizeHint() reports; the bar grows in width alone.
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GuideProgressBar::setFraction(double fraction)
{
    // Clamped here so that paintEvent() can multiply by it freely: 1.2 is kept as 1 and cannot
    // draw past the track.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

// Paints the full track first and the filled part over it. At zero it stops after the track, so no
// sliver of the fill colour shows.
void GuideProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF whole = rect();
    const qreal radius = whole.height() / 2;
    painter.setBrush(m_track);
    painter.drawRoundedRect(whole, radius, radius);
    if (m_fraction <= 0)
        return;
    QRectF filled = whole;
    filled.setWidth(whole.width() * m_fraction);
    // Right to left, the bar fills from its right end: a quarter of 200 pixels covers 150 to 200
    // instead of 0 to 50.
    if (layoutDirection() == Qt::RightToLeft)
        filled.moveRight(whole.right());
    painter.setBrush(m_fill);
    painter.drawRoundedRect(filled, radius, radius);
}

QString inlineBoldHtml(const QString &line)
{
    // Rich text folds a run of spaces into one, and the articles' tree diagrams are drawn with them: every space
    // followed by another stays unbreakable, so a run keeps its width and the line may still wrap at its end.
    static const QRegularExpression spaceBeforeSpace(u" (?= )"_s);
    QString html;
    for (const InlineRun &run : inlineBoldRuns(line)) {
        // Escaping has to come first, or the ampersand of each "&nbsp;" would itself be escaped
        // and show as text. The pattern looks ahead without consuming, so of three spaces the
        // first two become unbreakable and the last stays plain.
        const QString text = run.text.toHtmlEscaped().replace(spaceBeforeSpace, u"&nbsp;"_s);
        html += run.bold ? u"<span style=\"font-weight:700\">"_s + text + u"</span>"_s : text;
    }
    return html;
}

QLabel *inlineBoldLabel(const QString &line, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set outright instead of left to Qt's guess, so that a line with no bold run still has its
    // escapes turned back into characters.
    label->setTextFormat(Qt::RichText);
    label->setText(inlineBoldHtml(line));
    label->setWordWrap(true);
    label->setFont(font);
    // The text cannot be selected, and mouse presses go on to the widgets behind it.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name(QColor::HexArgb)));
    return label;
}

namespace {

// The 15-pixel size of running text. It is returned by value, so a caller such as the subheading
// may alter its copy.
QFont baseFont()
{
    QFont font = look::font(11);
    font.setPixelSize(15);
    return font;
}

/// The orange or green box of a warning or a tip.
QWidget *callout(const GuideElement &element, const QColor &colour, const QColor &textColour, const GuideIcon &icon,
                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    // Anything that is not a warning is named as a tip. The style sheet below reads the name back
    // as its selector, so it must be set before.
    box->setObjectName(element.kind == GuideElementKind::Warning ? u"guideWarning"_s : u"guideTip"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#%1 { background:%2; border-left:3px solid %3; border-radius:6px; }"_s.arg(
        box->objectName(), tint(colour, 0.12).name(QColor::HexArgb), colour.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // Held at the top, so the icon stays beside the first line when the text wraps.
    row->addWidget(guideIconLabel(icon, 16, colour, box), 0, Qt::AlignTop);
    QFont font = look::font(10, QFont::Medium);
    font.setPixelSize(13);
    row->addWidget(inlineBoldLabel(element.text, font, textColour, box), 1);
    return box;
}

} // namespace

// Returns one holder widget for an element of whichever kind. The gap below an element is part of
// its holder (12 pixels after text, 6 after a bullet), so a caller that stacks holders and adds
// spacing of its own widens those gaps.
QWidget *renderGuideElement(const GuideElement &element, const QColor &accent, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (element.kind) {
    case GuideElementKind::Heading:
        holder->setObjectName(u"guideHeading"_s);
        // Takes up no room, yet the caller still gets a widget and needs no null check for
        // headings.
        holder->setFixedSize(0, 0);
        break;
    case GuideElementKind::SubHeading: {
        holder->setObjectName(u"guideSubHeading"_s);
        QFont font = baseFont();
        font.setPixelSize(17);
        font.setWeight(QFont::DemiBold);
        column->addWidget(inlineBoldLabel(element.text, font, accent, holder));
        column->addSpacing(8);
        break;
    }
    case GuideElementKind::Text:
        holder->setObjectName(u"guideText"_s);
        column->addWidget(inlineBoldLabel(element.text, baseFont(), look::OnSurface, holder));
        column->addSpacing(12);
        break;
    case GuideElementKind::BulletPoint: {
        holder->setObjectName(u"guideBullet"_s);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 0, 0);
        row->setSpacing(8);
        auto *dot = new QWidget(holder);
        dot->setObjectName(u"bulletDot"_s);
        dot->setFixedSize(4, 4);
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setStyleSheet(u"#bulletDot { background:%1; border-radius:2px; }"_s.arg(accent.name()));
        auto *dotColumn = new QVBoxLayout;
        // The 9-pixel margin lowers the 4-pixel dot towards the middle of the first text line, and
        // the stretch below keeps it there however many lines follow.
        dotColumn->setContentsMargins(0, 9, 0, 0);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        row->addWidget(inlineBoldLabel(element.text, baseFont(), look::OnSurface, holder), 1);
        column->addLayout(row);
        column->addSpacing(6);
        break;
    }
    case GuideElementKind::Warning:
        holder->setObjectName(u"guideWarningRow"_s);
        column->addWidget(callout(element, look::Orange, QColor(0xff, 0xcc, 0x80), {u"warning"_s}, holder));
        column->addSpacing(12);
        break;
    case GuideElementKind::Tip:
        holder->setObjectName(u"guideTipRow"_s);
        column->addWidget(callout(element, look::Green, QColor(0xa5, 0xd6, 0xa7), {u"lightbulb"_s}, holder));
        column->addSpacing(12);
        break;
    }
    return holder;
}

// The icon is drawn in the general text colour whatever the background, so `background` has to
// contrast with it. QPushButton reads a single "&" in the label as a shortcut mark.
QPushButton *guideButton(const GuideIcon &icon, const QString &label, const QColor &background, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setIcon(QIcon(iconPixmap(icon, 18, look::OnSurface)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::filledButtonStyle(background));
    return button;
}

} // namespace tolvane::guides
