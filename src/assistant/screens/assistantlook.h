#pragma once

#include "engine/widgets/look.h"

#include <QtGui/QColor>
#include <QtWidgets/QLabel>

// What the assistant's screens draw with, beyond the look.
namespace tolvane::assistant {

/// `colour` at `alpha` as style-sheet text.
inline QString tint(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour.name(QColor::HexArgb);
}

/// An icon of the Material Icons font; a name the look's table lacks is drawn as the font's ligature of it.
inline QLabel *glyph(const QString &name, int size, const QColor &colour, QWidget *parent = nullptr)
{
    QLabel *label = engine::look::iconLabel(name, size, colour, parent);
    if (label->text().isEmpty())
        label->setText(name);
    return label;
}

} // namespace tolvane::assistant
