#pragma once

#include <QtWidgets/QLabel>

namespace tolvane::ui {

/// What a label does with text that is too long for its box.
enum class LabelOverflow {
    /// The font shrinks in steps of 0.5 down to the minimum size; text that still does not fit is cut with
    /// an ellipsis.
    AutoSize,
    Ellipsis,
    /// The end of the line fades out.
    Fade,
    Clip,
    /// Drawn whole, running to the edge of the box.
    Visible,
};

/// Plain text in a given style and alignment that adapts to its width. With one line (the default) it
/// follows `LabelOverflow`; with more lines it wraps, shrinks the same way until the text fits in them,
/// and cuts what still does not fit below the last line.
class AdaptiveLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdaptiveLabel)
public:
    /// `style` gives the family, weight and starting size; sizes are in pixels.
    AdaptiveLabel(const QString &text, const QFont &style, Qt::Alignment alignment, double minimumFontSize,
                  LabelOverflow overflow = LabelOverflow::AutoSize, QWidget *parent = nullptr, int maxLines = 1);

    /// Changes the text and fits it again.
    void setLabelText(const QString &text);
    /// A shorter form of the same text (an amount's compact number, "$12.35M") that stands in, fitted the same
    /// way, where the text does not fit on its one line even at the minimum size: a figure is never cut.
    void setCompactText(const QString &compact);
    /// The compact form stands in for the text.
    bool showsCompact() const { return m_useCompact; }
    LabelOverflow overflow() const { return m_overflow; }
    int maxLines() const { return m_maxLines; }
    /// The pixel size the text is drawn at in the current width.
    double fittedSize() const;
    /// The line as drawn: the whole text, or its elided form.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont fontAt(double pixelSize) const;
    double styleSize() const;
    /// The text being fitted: the compact form where it stands in.
    QString current() const;
    bool fits(double pixelSize, int width) const;
    int wrappedHeight(const QFont &font, int width) const;
    int availableWidth() const;
    void fit();

    QFont m_style;
    double m_minimumFontSize;
    LabelOverflow m_overflow;
    int m_maxLines;
    QString m_compact;
    bool m_useCompact = false;
};

} // namespace tolvane::ui
