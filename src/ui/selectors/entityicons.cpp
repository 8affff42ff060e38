#include "ui/selectors/entityicons.h"

#include "ui/look.h"

#include <QtCore/QHash>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

/// The names behind the code points of the icon set the selector's designs refer to; the font Debian ships
/// numbers its glyphs differently but knows every icon by name.
QString iconName(char32_t codePoint)
{
    static const QHash<char32_t, QString> names{
        {0xE31D, u"home_work"_s},       {0xE56E, u"select_all"_s},  {0xE318, u"home"_s},
        {0xE3DA, u"meeting_room"_s},    {0xE262, u"fence"_s},       {0xE2EB, u"groups"_s},
        {0xE4A1, u"pets"_s},            {0xE4C9, u"place"_s},       {0xE567, u"search"_s},
        {0xE168, u"clear"_s},           {0xE4F7, u"qr_code_scanner"_s}, {0xE280, u"filter_list"_s},
        {0xE499, u"person_pin_circle"_s}, {0xE365, u"landscape"_s}, {0xE5A1, u"shuffle"_s},
        {0xE148, u"category"_s},        {0xE568, u"search_off"_s},  {0xE156, u"check"_s},
        {0xE098, u"arrow_drop_down"_s},
    };
    return names.value(codePoint);
}

} // namespace

QString entityGlyph(char32_t codePoint)
{
    const QString name = iconName(codePoint);
    if (name.isEmpty())
        return QString::fromUcs4(&codePoint, 1);
    const QString glyph = look::iconGlyph(name);
    // Outside the shared table the name itself is the text: the font draws it as the icon's ligature.
    return glyph.isEmpty() ? name : glyph;
}

QIcon entityIcon(char32_t codePoint, int pixelSize, const QColor &colour)
{
    return look::icon(entityGlyph(codePoint), pixelSize, colour);
}

QLabel *entityGlyphLabel(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(entityGlyph(codePoint), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(look::iconFont(pixelSize));
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace tolvane::ui
