/*
 * Cleans the text of a field in place, keeping the digits and moving the cursor to match.
 */
#include "account/screens/digitfilter.h"

namespace tolvane::account {

QValidator::State DigitFilter::validate(QString &input, int &position) const
{
    QString digits;
    int kept = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
            if (i < position)
                ++kept;
        }
    }
    input = digits;
    // The cursor lands after the digits that stood before it: "1a2" with the cursor at 2 becomes
    // "12" with the cursor at 1.
    position = kept;
    // Even empty text is acceptable, because QLineEdit emits returnPressed only for acceptable
    // input. Length is left to the field's own rule.
    return Acceptable;
}

} // namespace tolvane::account
