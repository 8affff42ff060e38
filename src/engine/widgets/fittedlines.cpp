#include "engine/widgets/fittedlines.h"

#include <QtCore/QStringList>

namespace tolvane::engine::look {

QString fittedLines(const QString &text, const QFontMetrics &metrics, int width, int lines)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList shown;
    qsizetype next = 0;
    while (next < words.size() && shown.size() + 1 < lines) {
        QString line = words[next++];
        while (next < words.size() && metrics.horizontalAdvance(line + u' ' + words[next]) <= width)
            line += u' ' + words[next++];
        shown.append(metrics.elidedText(line, Qt::ElideMiddle, width));
    }
    if (next < words.size())
        shown.append(metrics.elidedText(words.mid(next).join(u' '), Qt::ElideMiddle, width));
    return shown.join(u'\n');
}

} // namespace tolvane::engine::look
