/*
 * Converts an account's stored colour text to an ARGB number and back. Whatever the writing
 * function produces, the reading function turns into the same value again.
 */
#include "finance/accountcolours.h"

using namespace Qt::StringLiterals;

namespace tolvane::finance {

Argb readAccountColour(const std::optional<QString> &text)
{
    if (!text)
        return UnreadableColour;
    QStringView digits = QStringView(*text).trimmed();
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    else if (digits.startsWith(u"0x"_s, Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.size() != 6 && digits.size() != 8)
        return UnreadableColour;
    // With base 16, toUInt itself skips a "0x" and takes a sign, so "#0x1234" or "+12345", six
    // characters each, must be stopped here.
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return UnreadableColour;
    }
    bool ok = false;
    const Argb value = digits.toUInt(&ok, 16);
    if (!ok)
        return UnreadableColour;
    // Six digits carry no alpha: the colour is meant opaque, not invisible.
    return digits.size() == 6 ? (0xff000000u | value) : value;
}

QString accountColourText(Argb colour)
{
    return u"%1"_s.arg(uint(colour), 8, 16, QChar(u'0'));
}

} // namespace tolvane::finance
