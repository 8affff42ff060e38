/*
 * Breaks a text into a limited number of lines and keeps a label's shown text matched to its
 * width. The label holds the whole text apart from what it displays, and each change of text,
 * width or font fits that whole text anew, so words cut at a narrow width return when the label
 * widens.
 */
#include "engine/widgets/fittedlines.h"

#include <QtCore/QEvent>
#include <QtCore/QStringList>

namespace tolvane::engine::look {

QString fittedLines(const QString &text, const QFontMetrics &metrics, int width, int lines)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList shown;
    qsizetype next = 0;
    // Stops one line short of the limit, keeping the last for all remaining words; with `lines` 1
    // the loop never runs.
    while (next < words.size() && shown.size() + 1 < lines) {
        // The first word is taken unmeasured, so the loop always advances; if too wide, it is
        // elided below.
        QString line = words[next++];
        while (next < words.size() && metrics.horizontalAdvance(line + u' ' + words[next]) <= width)
            line += u' ' + words[next++];
        shown.append(metrics.elidedText(line, Qt::ElideMiddle, width));
    }
    if (next < words.size())
        shown.append(metrics.elidedText(words.mid(next).join(u' '), Qt::ElideMiddle, width));
    return shown.join(u'\n');
}

FittedLinesLabel::FittedLinesLabel(const QString &text, int lines, QWidget *parent)
    : QLabel(parent), m_full(text), m_lines(std::max(1, lines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setToolTip(m_full);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    refit();
}

void FittedLinesLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    setToolTip(m_full);
    refit();
}

// Measures the full text, not the shown one, so refitting cannot alter the hint.
QSize FittedLinesLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(m_full) + margins.left() + margins.right(),
            metrics.lineSpacing() * m_lines + margins.top() + margins.bottom()};
}

QSize FittedLinesLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, sizeHint().height()};
}

void FittedLinesLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void FittedLinesLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The fixed height follows the font's line spacing, so the layout must ask again.
        updateGeometry();
        refit();
    }
}

void FittedLinesLabel::refit()
{
    const int room = contentsRect().width();
    // Before its first layout the label has no width of its own: the whole text stands until it has one.
    setText(room > 0 ? fittedLines(m_full, fontMetrics(), room, m_lines) : m_full);
}

} // namespace tolvane::engine::look
