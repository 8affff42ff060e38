/*
 * Builds the pieces around the outbreak map: the severity badge, the detail dialog, the legend,
 * the statistics panel and the demo banner. The map's markers, the dialog's header and the legend
 * draw their badges through the same function, so a severity looks alike in all three. The dialog,
 * legend and banner read their translations only while being constructed and keep their texts from
 * then on. The statistics panel keeps its translations instead, since its labels stay empty until
 * display fills them and each further call writes them again.
 */
#include "maps/screens/outbreakwidgets.h"

#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace look = engine::look;

namespace {

const QString kOutbreakIcon = u"coronavirus"_s;
const QColor kDarkText(0x21, 0x21, 0x21);
const QColor kGreyText(0x75, 0x75, 0x75);

QLabel *text(const QString &content, int pixels, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    QFont font = look::font(10, weight);
    // The pixel size set here replaces the size the font was created with, so `pixels` alone
    // decides how large the text is.
    font.setPixelSize(pixels);
    QLabel *label = look::textLabel(content, font, colour, parent);
    return label;
}

void addShadow(QWidget *widget)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    // The widget takes ownership of the effect and can hold only one, so a second call would
    // replace the first shadow.
    widget->setGraphicsEffect(shadow);
}

QWidget *whiteCard(const QString &name, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the white background and rounded corners on the card
    // itself; a rule without it would reach the labels inside too. The name must therefore be
    // usable as a style sheet identifier.
    card->setStyleSheet(u"#%1 { background:#ffffff; border-radius:8px; }"_s.arg(name));
    addShadow(card);
    return card;
}

QLabel *swatch(const QPixmap &picture, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(picture);
    // Uses the logical size, not the pixel count: a badge of side 44 without a margin holds 88 by
    // 88 pixels but takes 44 by 44 in the layout.
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    return label;
}

} // namespace

QColor severityColour(OutbreakSeverity severity)
{
    // fromRgb ignores any alpha in the value, so the colour comes out opaque.
    return QColor::fromRgb(severityRgb(severity));
}

QColor statusColour(OutbreakStatus status)
{
    return QColor::fromRgb(statusRgb(status));
}

// `side` is the circle's diameter, not the pixmap's: a border above 1 adds a margin of 3 on each
// side for the shadow. Side 20 with border 2 gives 26 logical units and 52 pixels, side 16 with
// border 1 gives 16 and 32. Whoever places the pixmap has to allow for that margin, as the offline
// map does.
QPixmap outbreakBadge(OutbreakSeverity severity, int side, int iconSize, int border)
{
    const qreal ratio = 2.0;
    const int shadow = border > 1 ? 3 : 0;
    QPixmap pixmap(QSize(side + 2 * shadow, side + 2 * shadow) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(shadow, shadow, side, side);
    if (shadow > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 45));
        // Moved down by 1.5 and grown by 1.5, the shadow reaches 3 below the circle, which is
        // exactly the margin; a larger offset would be cut off at the pixmap's edge.
        painter.drawEllipse(circle.translated(0, 1.5).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
    painter.setPen(QPen(Qt::white, border));
    painter.setBrush(severityColour(severity));
    // A pen is centred on its path, so the ellipse is drawn in by half the border. With side 20
    // and border 2 the path is 18 across and the stroke ends right at 20.
    painter.drawEllipse(circle.adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0));
    painter.setFont(look::iconFont(iconSize));
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, look::iconGlyph(kOutbreakIcon));
    return pixmap;
}

QString formatRadius(double km)
{
    // The shortest decimals that say the radius, at least one, in the language's separators.
    const QString shortest = QString::number(km, 'g', 15);
    // QString::number writes a point in every language, so the search works whatever separator is
    // shown later. 12.5 gives one decimal and 0.125 three; 10 has no point and still gets one. A
    // value written with an exponent, such as 1e-05, also falls back to one, since its characters
    // after the point are not all decimals.
    const qsizetype point = shortest.indexOf(u'.');
    const int decimals = shortest.contains(u'e') ? 1 : point < 0 ? 1 : int(std::max<qsizetype>(1, shortest.size() - point - 1));
    return locale::quantityText(km, decimals, u"km"_s);
}

OutbreakDetailDialog::OutbreakDetailDialog(const DiseaseOutbreak &outbreak, const locale::Translations &t, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"outbreakDetailDialog"_s);
    // Lets the style sheet's background be painted on this widget; the sheet finds it by the
    // object name set above, so the two must change together.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#outbreakDetailDialog { background:#ffffff; border-radius:16px; }"_s);
    setMaximumSize(400, 600);
    const QColor colour = severityColour(outbreak.severity);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(swatch(outbreakBadge(outbreak.severity, 44, 24, 0), this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *name = text(outbreak.name, 18, QFont::Bold, kDarkText, this);
    name->setObjectName(u"outbreakName"_s);
    titles->addWidget(name);
    titles->addWidget(text(outbreak.region, 14, QFont::Normal, QColor(0x9e, 0x9e, 0x9e), this));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"outbreakClose"_s);
    close->setIcon(look::icon(u"close"_s, 22, kGreyText));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        // Closing goes through the navigator that holds the dialog; where none is found, the click
        // does nothing.
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    QLabel *badge = text(statusBadge(outbreak.status, t), 12, QFont::DemiBold, Qt::white, this);
    badge->setObjectName(u"outbreakStatus"_s);
    // This replaces a style sheet set on the label earlier, so the text colour is stated again
    // along with the status colour.
    badge->setStyleSheet(u"color:#ffffff; background:%1; border-radius:10px; padding:3px 10px;"_s
                             .arg(statusColour(outbreak.status).name()));
    badge->setWordWrap(false);
    // Left alignment keeps the pill as wide as its text; without it the layout would stretch the
    // coloured background across the column.
    column->addWidget(badge, 0, Qt::AlignLeft);
    column->addWidget(text(outbreak.description, 14, QFont::Normal, kDarkText, this));

    // Only the sections from here on scroll. The header, status and description above and the
    // button below stay in view while the dialog is held to its maximum height.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off, content wider than
    // the viewport would otherwise be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto *content = new QWidget;
    content->setStyleSheet(u"background: transparent;"_s);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto section = [&](const QString &title) {
        rows->addSpacing(6);
        rows->addWidget(text(title, 16, QFont::Bold, kDarkText, content));
    };
    auto row = [&](const QString &label, const QString &value) {
        auto *line = new QHBoxLayout;
        // The label arrives translated and is passed through a second text with a placeholder, so
        // each language decides what surrounds it. The fixed width below lines the values up in
        // one column.
        QLabel *left = text(t.translate(u"outbreakMap.fieldLabel"_s, {{u"label"_s, label}}), 14, QFont::Medium, kGreyText, content);
        left->setFixedWidth(120);
        left->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(left, 0, Qt::AlignTop);
        line->addWidget(text(value, 14, QFont::Normal, kDarkText, content), 1);
        rows->addLayout(line);
    };
    section(t.translate(u"outbreakMap.impactStatistics"_s));
    row(t.translate(u"outbreakMap.affectedFarms"_s), locale::integerText(outbreak.affectedFarms));
    row(t.translate(u"outbreakMap.affectedAnimals"_s), locale::integerText(outbreak.affectedAnimals));
    row(t.translate(u"outbreakMap.affectedSpecies"_s), outbreak.affectedSpecies.join(u", "_s));
    row(t.translate(u"outbreakMap.impactRadius"_s), formatRadius(outbreak.radiusKm));
    section(t.translate(u"outbreakMap.timeline"_s));
    // Converted to local time before the date is taken, so the day is the reader's own: 23:30 UTC
    // on 4 March reads as 5 March at UTC+1.
    row(t.translate(u"outbreakMap.reportedDate"_s), locale::longDateText(outbreak.reportedDate.toLocalTime().date(), t));
    if (outbreak.containedDate)
        row(t.translate(u"outbreakMap.containedDate"_s), locale::longDateText(outbreak.containedDate->toLocalTime().date(), t));
    row(t.translate(u"outbreakMap.reportedBy"_s), outbreak.reportedBy);
    section(t.translate(u"outbreakMap.preventionMeasures"_s));
    for (const QString &measure : outbreak.preventionMeasures)
        rows->addWidget(text(u"• "_s + measure, 14, QFont::Normal, kDarkText, content));
    // Takes up the spare height when the rows are shorter than the viewport, which would otherwise
    // be spread between them.
    rows->addStretch(1);
    // The scroll area takes ownership of the content here. Its layout has to be in place before
    // this call, or the content would not show.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *done = new QPushButton(t.translate(u"common.close"_s), this);
    done->setObjectName(u"outbreakCloseButton"_s);
    done->setMinimumHeight(42);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(look::filledButtonStyle(colour, Qt::white));
    connect(done, &QPushButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    column->addWidget(done);
}

OutbreakMapLegend::OutbreakMapLegend(const locale::Translations &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"outbreakLegend"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *card = whiteCard(u"outbreakLegendCard"_s, this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 12, 8);
    column->setSpacing(4);
    column->addWidget(text(t.translate(u"outbreakMap.diseaseSeverity"_s), 14, QFont::Bold, kDarkText, card));
    for (OutbreakSeverity severity : kSeverities) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        // Border 1 leaves out the shadow margin, so the badge is 16 wide like the status dots
        // below and the texts of both groups line up.
        line->addWidget(swatch(outbreakBadge(severity, 16, 10, 1), card));
        line->addWidget(text(severityLabel(severity, t), 12, QFont::Normal, kDarkText, card), 1);
        column->addLayout(line);
    }
    column->addSpacing(4);
    column->addWidget(text(t.translate(u"outbreakMap.outbreakStatus"_s), 14, QFont::Bold, kDarkText, card));
    for (OutbreakStatus status : kStatuses) {
        QPixmap dot(QSize(16, 16) * 2);
        dot.setDevicePixelRatio(2);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor grey(0x9e, 0x9e, 0x9e);
        painter.setPen(QPen(grey, 1));
        // The pen has already copied the opaque grey, so only the fill fades with the status and
        // the ring stays visible even around a faint dot.
        grey.setAlphaF(float(statusOpacity(status)));
        painter.setBrush(grey);
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        // Painting ends before swatch hands the pixmap to a label, which shares its data.
        painter.end();
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(swatch(dot, card));
        line->addWidget(text(statusLabel(status, t), 12, QFont::Normal, kDarkText, card), 1);
        column->addLayout(line);
    }
}

OutbreakStatisticsPanel::OutbreakStatisticsPanel(std::shared_ptr<const locale::Translations> t, QWidget *parent)
    : QWidget(parent), m_t(std::move(t))
{
    setObjectName(u"outbreakStatistics"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *card = whiteCard(u"outbreakStatisticsCard"_s, this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    m_active = text({}, 12, QFont::Bold, kDarkText, card);
    m_total = text({}, 12, QFont::Normal, kDarkText, card);
    m_animals = text({}, 12, QFont::Normal, kDarkText, card);
    for (QLabel *label : {m_active, m_total, m_animals})
        column->addWidget(label);
}

// Counts just the outbreaks it is given. The animals are summed over every status, not only the
// active ones: one active outbreak with 120 animals and one of another status with 30 read as 1
// active, 2 displayed and 150 animals. An empty list gives three zeros.
void OutbreakStatisticsPanel::display(const std::vector<DiseaseOutbreak> &displayed)
{
    qint64 active = 0;
    qint64 animals = 0;
    for (const DiseaseOutbreak &outbreak : displayed) {
        active += outbreak.status == OutbreakStatus::Active ? 1 : 0;
        animals += outbreak.affectedAnimals;
    }
    m_active->setText(m_t->translate(u"outbreakMap.activeCount"_s, {{u"count"_s, locale::integerText(active)}}));
    m_total->setText(m_t->translate(u"outbreakMap.displayedCount"_s, {{u"count"_s, locale::integerText(qint64(displayed.size()))}}));
    m_animals->setText(m_t->translate(u"outbreakMap.animalsCount"_s, {{u"count"_s, locale::integerText(animals)}}));
    // The new counts may need more or less room, and a panel that no parent layout sizes would
    // keep its old size.
    adjustSize();
}

DemoDataBanner::DemoDataBanner(const locale::Translations &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"demoDataBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(look::iconLabel(u"warning"_s, 20, Qt::white, this));
    QLabel *message = text(t.translate(u"outbreakMap.demoBanner"_s), 12, QFont::DemiBold,
                           Qt::white, this);
    message->setObjectName(u"demoDataText"_s);
    row->addWidget(message, 1);
    QLabel *beta = text(t.translate(u"outbreakMap.beta"_s), 10, QFont::Bold, Qt::white, this);
    // An alpha of 51 out of 255 is a fifth, so the banner's gradient shows through the tag.
    beta->setStyleSheet(u"color:#ffffff; background: rgba(255,255,255,51); border-radius:4px; padding:2px 6px;"_s);
    beta->setWordWrap(false);
    row->addWidget(beta);
}

// A parent paints before its children, so the gradient lies behind the icon and texts. It is
// computed from the current width and so spans the whole banner after a resize.
void DemoDataBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0xfb, 0x8c, 0x00));
    gradient.setColorAt(1, QColor(0xe5, 0x39, 0x35));
    painter.fillRect(rect(), gradient);
}

} // namespace tolvane::maps
