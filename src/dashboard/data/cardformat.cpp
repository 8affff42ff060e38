#include "dashboard/data/cardformat.h"

#include "locale/numberforms.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

QString formatCompactNumber(double value, bool percent)
{
    if (!std::isfinite(value))
        return QString::fromUtf16(NoFigure);
    const double size = std::fabs(value);
    if (percent) {
        if (size >= 1000)
            return locale::numberText(value / 1000, 1) + u"k%"_s;
        return locale::percentText(value, size >= 100 ? 0 : 1);
    }
    if (size >= 1e9)
        return locale::numberText(value / 1e9, 2) + u'B';
    if (size >= 1e6)
        return locale::numberText(value / 1e6, 2) + u'M';
    if (size >= 1000)
        return locale::numberText(value / 1000, 2) + u'k';
    // Whole numbers from 100 up; a negative value keeps its decimal (-250.0), so a loss never reads rounded.
    return locale::numberText(value, value >= 100 ? 0 : 1);
}

QString formatCompactMoney(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf16(NoFigure);
    // Rounded to cents first, so 999.996 reads as the thousand it is shown as.
    const double cents = std::round(value * 100.0) / 100.0;
    if (std::fabs(cents) >= 1000)
        return formatCompactNumber(cents);
    return locale::numberText(cents == 0 ? 0.0 : cents, 2);
}

QString formatCompactCount(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf16(NoFigure);
    const double whole = std::round(value);
    if (std::fabs(whole) >= 1000)
        return formatCompactNumber(whole);
    return locale::integerText(static_cast<qint64>(whole));
}

QString formatChangePercent(double percent)
{
    if (percent == 0 || !std::isfinite(percent))
        return locale::percentText(0, 0);
    // The "+" stands inside the figure, where a fall has its "-", so it stays before the number right to left too.
    const double size = std::fabs(percent);
    if (size >= 1000)
        return locale::figure((percent > 0 ? u"+"_s : QString()) + locale::numberText(percent / 1000, 1) + u"k%"_s);
    return locale::percentText(percent, size >= 100 ? 0 : 1, QLocale(), true);
}

quint32 changeColour(double percent, bool riseIsFavourable)
{
    if (percent == 0 || !std::isfinite(percent))
        return ChangeNeutral;
    return (percent > 0) == riseIsFavourable ? ChangeFavourable : ChangeUnfavourable;
}

} // namespace tolvane::dashboard
