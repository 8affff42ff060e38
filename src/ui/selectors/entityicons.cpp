/*
 * Turns an icon's code point into the text that the icon font draws, and builds icons and labels
 * from that text.
 */
#include "ui/selectors/entityicons.h"

#include "engine/widgets/look.h"

#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::ui {


QString entityGlyph(char32_t codePoint)
{
    const QString name = engine::look::iconNameForCodePoint(codePoint);
    // A code point without a known name is used as the character itself; fromUcs4 also copes with
    // values beyond 16 bits.
    if (name.isEmpty())
        return QString::fromUcs4(&codePoint, 1);
    const QString glyph = engine::look::iconGlyph(name);
    // Outside the shared table the name itself is the text: the font draws it as the icon's ligature.
    return glyph.isEmpty() ? name : glyph;
}

QIcon entityIcon(char32_t codePoint, int pixelSize, const QColor &colour)
{
    return engine::look::icon(entityGlyph(codePoint), pixelSize, colour);
}

QLabel *entityGlyphLabel(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(entityGlyph(codePoint), parent);
    // Plain text keeps QLabel from guessing at rich text. Without a parent the caller has to
    // delete the label.
    label->setTextFormat(Qt::PlainText);
    label->setFont(engine::look::iconFont(pixelSize));
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace tolvane::ui
