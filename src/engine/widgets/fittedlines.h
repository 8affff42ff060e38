#pragma once

#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>

namespace tolvane::engine::look {

/// `text` broken at blanks into at most `lines` lines no wider than `width`, joined by "\n". What does not
/// fit goes onto the last line with its middle cut out, so both ends stay: the end is what tells namesakes
/// apart ("Coop 1 · Barn 2", "Section 1 Coop 12"), where a cut end would make two of them read alike.
QString fittedLines(const QString &text, const QFontMetrics &metrics, int width, int lines);

/// A plain-text label that shows its text through fittedLines() in whatever width its layout gives it: a name
/// too long for its lines loses its middle, never its end. It takes the width it is given rather than asking
/// for its text's, and is as tall as its lines.
class FittedLinesLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedLinesLabel)
public:
    FittedLinesLabel(const QString &text, int lines, QWidget *parent = nullptr);

    /// The whole text, whatever is shown of it.
    QString fullText() const { return m_full; }
    void setFullText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_full;
    int m_lines = 1;
};

} // namespace tolvane::engine::look
