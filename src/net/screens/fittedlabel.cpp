/*
 * Shows a centred, word-wrapped message that shrinks its own font until the text fits a set number
 * of lines. setMessage and resizeEvent both end in fit, which picks the size and fixes the height;
 * the size hints then report that height to the layout.
 */
#include "net/screens/fittedlabel.h"

#include "net/screens/accountstyle.h"

#include <QtGui/QFontMetrics>

namespace tolvane::net {

FittedLabel::FittedLabel(QWidget *parent, int maxLines, int basePixelSize, int minimumPixelSize)
    : QLabel(parent), m_maxLines(maxLines), m_basePixelSize(basePixelSize), m_minimumPixelSize(minimumPixelSize)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

void FittedLabel::setMessage(const QString &text, const QColor &colour)
{
    m_colour = colour;
    setText(text);
    setStyleSheet(style::colourRule(colour));
    setVisible(!text.isEmpty());
    fit();
}

int FittedLabel::heightFor(int pixelSize, int width) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    const QFontMetrics metrics(f);
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap | Qt::AlignCenter, text())
        .height();
}

void FittedLabel::fit()
{
    // Before the first layout the contents rect can have no width; 300 is used until resizeEvent
    // fits the text again.
    const int width = contentsRect().width() > 0 ? contentsRect().width() : 300;
    int size = m_basePixelSize;
    // Stops at the first size that fits. The minimum itself is not measured: the loop just ends
    // there, and the height limit below cuts off what is left over.
    for (; size > m_minimumPixelSize; --size) {
        QFont f = font();
        f.setPixelSize(size);
        if (heightFor(size, width) <= QFontMetrics(f).lineSpacing() * m_maxLines)
            break;
    }
    QFont f = font();
    f.setPixelSize(size);
    setFont(f);
    // Beyond the last line at the smallest size the text is cut off.
    const int limit = QFontMetrics(f).lineSpacing() * m_maxLines;
    setFixedHeight(std::min(heightFor(size, width), limit) + contentsMargins().top() + contentsMargins().bottom());
}

QSize FittedLabel::sizeHint() const
{
    return {QLabel::sizeHint().width(), height()};
}

QSize FittedLabel::minimumSizeHint() const
{
    // A zero width lets a layout squeeze the label; only the fitted height is insisted on.
    return {0, height()};
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const int before = height();
    fit();
    if (height() != before)
        updateGeometry();
}

} // namespace tolvane::net
