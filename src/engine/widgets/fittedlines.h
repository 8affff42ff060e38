#pragma once

#include <QtCore/QString>
#include <QtGui/QFontMetrics>

namespace tolvane::engine::look {

/// `text` broken at blanks into at most `lines` lines no wider than `width`, joined by "\n". What does not
/// fit goes onto the last line with its middle cut out, so both ends stay: the end is what tells namesakes
/// apart ("Coop 1 · Barn 2", "Section 1 Coop 12"), where a cut end would make two of them read alike.
QString fittedLines(const QString &text, const QFontMetrics &metrics, int width, int lines);

} // namespace tolvane::engine::look
