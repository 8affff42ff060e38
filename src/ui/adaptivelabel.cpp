/*
 * Fits plain text to its box by shrinking the font, wrapping, eliding, fading or swapping in a
 * shorter text. A new text, a new compact text and a resize each run fit(), which picks the text
 * form and size, sets the widget font and, for several lines, fixes the height. The measuring
 * helpers read current(), so m_useCompact must be settled before their results count. Painting a
 * single line works out size and text again from the same helpers, while several lines are left to
 * QLabel.
 */
#include "ui/adaptivelabel.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <algorithm>
#include <cmath>

namespace tolvane::ui {

namespace {

constexpr double Step = 0.5;

} // namespace

// The style stays unscaled in m_style, so each fit starts from the full size and not from the last
// shrunken one. A maxLines below 1 counts as 1.
AdaptiveLabel::AdaptiveLabel(const QString &text, const QFont &style, Qt::Alignment alignment, double minimumFontSize,
                             LabelOverflow overflow, QWidget *parent, int maxLines)
    : QLabel(parent), m_style(style), m_minimumFontSize(minimumFontSize), m_overflow(overflow),
      m_maxLines(std::max(1, maxLines))
{
    // By default QLabel may take text with tags for rich text, while the font metrics used here
    // measure plain characters.
    setTextFormat(Qt::PlainText);
    setAlignment(alignment);
    setWordWrap(m_maxLines > 1);
    if (m_maxLines > 1)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // its width comes from the layout
    setLabelText(text);
}

void AdaptiveLabel::setLabelText(const QString &text)
{
    setText(text);
    fit();
}

void AdaptiveLabel::setCompactText(const QString &compact)
{
    m_compact = compact;
    fit();
}

QString AdaptiveLabel::current() const
{
    return m_useCompact ? m_compact : text();
}

// Pixels whichever unit the style uses: pixelSize() is -1 for a font set in points, so 12 points
// at 96 dpi give 16.
double AdaptiveLabel::styleSize() const
{
    if (m_style.pixelSize() > 0)
        return m_style.pixelSize();
    return m_style.pointSizeF() * logicalDpiY() / 72.0;
}

QFont AdaptiveLabel::fontAt(double pixelSize) const
{
    // Pixel sizes are whole numbers in Qt; half steps go through the point size.
    QFont f = m_style;
    f.setPointSizeF(pixelSize * 72.0 / logicalDpiY());
    return f;
}

int AdaptiveLabel::availableWidth() const
{
    return std::max(1, contentsRect().width());
}

// The box is practically endless downwards, so only the width limits the wrapping; the height is
// rounded outwards to whole pixels.
int AdaptiveLabel::wrappedHeight(const QFont &font, int width) const
{
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1e6), static_cast<int>(Qt::TextWordWrap) | static_cast<int>(alignment()), current())
        .toAlignedRect()
        .height();
}

bool AdaptiveLabel::fits(double pixelSize, int width) const
{
    const QFont f = fontAt(pixelSize);
    if (m_maxLines == 1)
        return QFontMetricsF(f).horizontalAdvance(current()) <= width;
    return wrappedHeight(f, width) <= std::ceil(QFontMetricsF(f).lineSpacing() * m_maxLines);
}

// On one line only AutoSize shrinks; with several lines every overflow mode does. From 16 with a
// minimum of 12.3 the sizes tried end at 12.5, as 12 would pass the minimum. The 1e-9 keeps a
// rounding error from skipping the last step.
double AdaptiveLabel::fittedSize() const
{
    const double base = styleSize();
    if (m_overflow != LabelOverflow::AutoSize && m_maxLines == 1)
        return base;
    const int width = availableWidth();
    double size = base;
    while (size - Step >= m_minimumFontSize - 1e-9 && !fits(size, width))
        size -= Step;
    // A style already below the minimum keeps its size: 10 with a minimum of 12 stays 10.
    return std::max(size, std::min(base, m_minimumFontSize));
}

QString AdaptiveLabel::shownText() const
{
    if (m_maxLines > 1 || m_overflow == LabelOverflow::Clip || m_overflow == LabelOverflow::Visible
        || m_overflow == LabelOverflow::Fade)
        return current();
    return QFontMetricsF(fontAt(fittedSize())).elidedText(current(), Qt::ElideRight, availableWidth());
}

void AdaptiveLabel::fit()
{
    // The full text is measured first; otherwise a compact form once in place would measure itself
    // and never give way when the box grows.
    m_useCompact = false;
    if (!m_compact.isEmpty() && m_maxLines == 1 && !fits(fittedSize(), availableWidth()))
        m_useCompact = true;
    // Computed again after the choice, since the compact form may fit at a larger size than the
    // full text.
    const QFont f = fontAt(fittedSize());
    setFont(f);
    if (m_maxLines > 1) {
        // Beyond the last line at the smallest size the text is cut off.
        const int limit = static_cast<int>(std::ceil(QFontMetricsF(f).lineSpacing() * m_maxLines));
        const int wanted = text().isEmpty() ? 0 : std::min(wrappedHeight(f, availableWidth()), limit);
        const QMargins m = contentsMargins();
        // Setting the height causes a resize that leads back here through resizeEvent; the
        // comparison ends that loop.
        if (height() != wanted + m.top() + m.bottom()) {
            setFixedHeight(wanted + m.top() + m.bottom());
            updateGeometry();
        }
    }
    update();
}

QSize AdaptiveLabel::sizeHint() const
{
    if (m_maxLines > 1)
        return {QLabel::sizeHint().width(), height()};
    // Measured with the full text at the style's size, so shrinking or the compact form does not
    // feed back into the layout.
    const QFontMetricsF metrics(fontAt(styleSize()));
    const QMargins m = contentsMargins();
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + m.left() + m.right(),
            static_cast<int>(std::ceil(metrics.height())) + m.top() + m.bottom()};
}

QSize AdaptiveLabel::minimumSizeHint() const
{
    return {0, m_maxLines > 1 ? height() : sizeHint().height()};
}

void AdaptiveLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void AdaptiveLabel::paintEvent(QPaintEvent *event)
{
    if (m_maxLines > 1) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    const QString line = shownText();
    const QColor colour = palette().color(foregroundRole());
    const QFont f = fontAt(fittedSize());
    // Measured on current(), not on the line, so an elided line still counts as overflowing.
    const bool overflowing = QFontMetricsF(f).horizontalAdvance(current()) > area.width();
    const int flags = static_cast<int>(alignment()) | static_cast<int>(Qt::TextSingleLine);
    QPainter painter(this);
    if (m_overflow == LabelOverflow::Fade && overflowing) {
        // Drawn left-aligned (an overflowing line starts at the start), its last fifth fading out.
        QPixmap layer(area.size() * devicePixelRatioF());
        layer.setDevicePixelRatio(devicePixelRatioF());
        layer.fill(Qt::transparent);
        QPainter text(&layer);
        text.setFont(f);
        text.setPen(colour);
        text.drawText(QRect(QPoint(0, 0), area.size()),
                      static_cast<int>(alignment() & Qt::AlignVertical_Mask) | static_cast<int>(Qt::AlignLeft)
                          | static_cast<int>(Qt::TextSingleLine),
                      line);
        QLinearGradient fade(area.width() * 0.8, 0, area.width(), 0);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        // Multiplies the drawn text by the gradient's alpha: in a box 200 wide it is opaque up to
        // 160 and gone at 200. The separate layer keeps this from erasing what is already on the
        // widget.
        text.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        text.fillRect(QRect(QPoint(0, 0), area.size()), fade);
        text.end();
        painter.drawPixmap(area.topLeft(), layer);
        return;
    }
    painter.setFont(f);
    painter.setPen(colour);
    // An elided line differs from current() and therefore keeps the label's own horizontal
    // alignment.
    if (m_overflow == LabelOverflow::Visible || m_overflow == LabelOverflow::Clip || overflowing) {
        // A line wider than the box starts at its start and runs off the far edge.
        const int horizontal = overflowing && line == current() ? static_cast<int>(Qt::AlignLeft)
                                                             : static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
        painter.drawText(area,
                         static_cast<int>(alignment() & Qt::AlignVertical_Mask) | horizontal
                             | static_cast<int>(Qt::TextSingleLine) | static_cast<int>(Qt::TextDontClip),
                         line);
        return;
    }
    painter.drawText(area, flags, line);
}

} // namespace tolvane::ui
