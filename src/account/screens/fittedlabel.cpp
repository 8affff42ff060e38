/*
 * Shows a status or error line in a given colour, leaving the fitting of the font to the adaptive
 * base label. The line starts hidden, and setMessage decides by the text whether it shows.
 */
#include "account/screens/fittedlabel.h"

#include "account/screens/accountstyle.h"

namespace tolvane::account {

namespace {

QFont baseFont(int pixelSize)
{
    QFont f;
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace

FittedLabel::FittedLabel(QWidget *parent, int maxLines, int basePixelSize, int minimumPixelSize)
    : ui::AdaptiveLabel(QString(), baseFont(basePixelSize), Qt::AlignCenter, minimumPixelSize,
                        ui::LabelOverflow::AutoSize, parent, maxLines)
{
    hide();
}

void FittedLabel::setMessage(const QString &text, const QColor &colour)
{
    // Kept beside the style sheet so that colour() can return it without parsing the rule.
    m_colour = colour;
    setStyleSheet(style::colourRule(colour));
    setLabelText(text);
    setVisible(!text.isEmpty());
}

} // namespace tolvane::account
