/*
 * Turns a chart's data bounds, labels and x positions into the axis range, grid values and texts
 * to draw. The functions keep no state, so a result depends on the arguments and, for dates and
 * words, on the language. A range function settles the two ends, usually through the symmetric
 * padding, then takes its step from the interval function. The resulting AxisRange is what the
 * tick function walks to place grid lines. Input that is not finite is mostly replaced by a fixed
 * default, so a chart with bad data still gets an axis.
 */
#include "dashboard/data/chartmath.h"

#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtCore/QLocale>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

double niceAxisInterval(double min, double max)
{
    constexpr double fallback = 10;
    if (!std::isfinite(min) || !std::isfinite(max) || !(max - min > 0))
        return fallback;
    const double rough = (max - min) / 5;
    // Two finite ends can still overflow to an infinite difference, and a tiny difference can
    // divide down to 0, so the fifth is checked again.
    if (!std::isfinite(rough) || !(rough > 0))
        return fallback;
    // Dividing by the natural logarithm of 10 gives the decimal exponent. If rounding leaves an
    // exact power just below its whole exponent, the step comes out the same: 1000 is then taken
    // as 10 times 100.
    const double exponent = std::floor(std::log(rough) / 2.302585092994046);
    if (!std::isfinite(exponent))
        return fallback;
    // Whole powers of ten are exact; below 1 the real power stands (0.1 is not exact in binary anyway).
    double power = 1;
    if (exponent >= 0) {
        for (int i = 0; i < int(exponent); ++i)
            power *= 10;
    } else {
        power = std::pow(10.0, exponent);
    }
    if (!std::isfinite(power) || !(power > 0))
        return fallback;
    // For 0..1250 the fifth is 250 and the power 100; 2.5 rounds up to 3, so the step is 300.
    const double step = std::ceil(rough / power) * power;
    return std::isfinite(step) && step > 0 ? step : fallback;
}

std::pair<double, double> paddedSymmetricRange(double low, double high)
{
    // The absolute value makes the low end move down whatever its sign: -20 becomes -22 and 20
    // becomes 18.
    const double paddedLow = low - 0.1 * std::fabs(low);
    const double paddedHigh = high + 0.1 * std::fabs(high);
    const double size = std::max(std::fabs(paddedLow), std::fabs(paddedHigh));
    return {-size, size};
}

namespace {

AxisRange withStep(double low, double high)
{
    return {low, high, niceAxisInterval(low, high)};
}

} // namespace

AxisRange barAxisRange(double minY, double maxY, bool percent, bool fromZero)
{
    if (percent)
        return {0, 100, 10};
    auto [low, high] = paddedSymmetricRange(minY, maxY);
    // The low end is never above 0 after the symmetric padding, so this puts it at exactly 0 and
    // keeps the padded top: data of 0..50 draws 0..55.
    if (fromZero)
        low = std::max(0.0, low);
    // All-zero data collapses the range; a 0..10 grid still reads as "nothing yet".
    if (!std::isfinite(low) || !std::isfinite(high) || !(high - low > 0))
        return {0, 10, niceAxisInterval(0, 10)};
    return withStep(low, high);
}

AxisRange lineAxisRange(double minY, double maxY, bool percent, bool fromZero)
{
    if (percent)
        return {0, 100, 10};
    if (fromZero) {
        double top = std::isfinite(maxY) ? maxY : 10;
        // minY plays no part on this path. With data up to 4 the top is held at 10, so the axis
        // runs to 11 in steps of 3.
        top = std::max(top, 10.0);
        return withStep(0, 1.1 * top);
    }
    const double a = std::isfinite(minY) ? minY : 0;
    const double b = std::isfinite(maxY) ? maxY : 100;
    const double low = std::min(a, b);
    double high = std::max(a, b);
    // Equal ends would collapse to an empty range when both are 0. Spreading them first turns 0
    // and 0 into 0 and 10, which pads to -11..11 with a step of 5.
    if (high == low)
        high = low + 10;
    const auto [l, h] = paddedSymmetricRange(low, high);
    return withStep(l, h);
}

std::vector<double> axisTicks(const AxisRange &range)
{
    std::vector<double> ticks;
    if (!(range.step > 0) || !std::isfinite(range.low) || !std::isfinite(range.high))
        return ticks;
    // Counted, not summed, so that 0.3 steps do not drift; a tolerance keeps the top line whose value is off by
    // a rounding error.
    const double tolerance = range.step * 1e-9;
    // Ticks start at the low end and need not reach the high one: 0..11 by 3 gives 0, 3, 6 and 9.
    // The cap bounds the list when the step is tiny against the range.
    for (int i = 0; i < 1000; ++i) {
        const double value = range.low + i * range.step;
        if (value > range.high + tolerance)
            break;
        // A value within rounding of zero becomes a plain 0, so its label cannot show a minus sign
        // or a tiny remainder.
        ticks.push_back(std::fabs(value) < tolerance ? 0.0 : value);
    }
    return ticks;
}

quint32 chartPaletteColor(int index)
{
    static constexpr std::array<quint32, 10> palette{0xFF1E88E5, 0xFF43A047, 0xFFFB8C00, 0xFF8E24AA, 0xFFE53935,
                                                     0xFF00897B, 0xFF3949AB, 0xFFFFB300, 0xFF00ACC1, 0xFFC0CA33};
    // The remainder takes the sign of the index in C++, so 10 is added before the second one: -1
    // gives 9, the last colour.
    const int i = ((index % 10) + 10) % 10;
    return palette[std::size_t(i)];
}

// Taking every such position keeps a chart of up to 90 labels at nine or fewer; beyond that the
// number grows with n.
int lineLabelInterval(int n)
{
    if (n <= 7)
        return 1;
    if (n <= 14)
        return 2;
    if (n <= 21)
        return 3;
    if (n <= 31)
        return 5;
    if (n <= 60)
        return 7;
    if (n <= 90)
        return 10;
    return 15;
}

namespace {

/// The label index of x; none outside the labels or for a not-finite x.
std::optional<int> labelIndex(const QStringList &labels, double x)
{
    // This check must come before the cast, because converting a NaN or an oversized double to int
    // is undefined. Within the labels the fraction is dropped, so 2.9 picks label 2.
    if (!std::isfinite(x) || x < 0 || x >= double(labels.size()))
        return std::nullopt;
    return int(x);
}

} // namespace

QString lineXAxisLabel(const QStringList &labels, double x)
{
    const std::optional<int> i = labelIndex(labels, x);
    if (!i)
        return QString();
    // Whole: a label cut to a few characters can turn into another one ("11/19" and "11/24" both "11/2"), so
    // a long axis turns its labels and shows fewer of them instead.
    return labels.at(*i);
}

QString lineTooltipText(const QStringList &labels, const std::optional<QDate> &startDate, double x, double y,
                        bool percent, const locale::Translations *translations)
{
    QString first;
    if (const std::optional<int> i = labelIndex(labels, x)) {
        first = labels.at(*i);
    } else {
        // Positions count from 0 but days are named from 1, so x = 3 without a valid start date
        // reads as day 4. A not-finite x is treated as position 0.
        const int day = std::isfinite(x) ? int(x) : 0;
        if (startDate && startDate->isValid())
            first = QLocale().toString(startDate->addDays(day), u"MMM d"_s); // the language's month
        else
            first =
                locale::Translations::translateOrEnglish(translations, u"charts.dayNumber"_s, {{u"day"_s, day + 1}});
    }
    return first + u'\n' + (percent ? locale::percentText(y, 1) : locale::numberText(y, 1));
}

std::optional<QString> barTooltipText(const QStringList &labels, int index, double value, bool percent)
{
    if (index < 0 || index >= labels.size())
        return std::nullopt;
    return labels.at(index) + u'\n' + (percent ? locale::percentText(value, 1) : locale::numberText(value, 2));
}

QString legendLabel(const QString &label)
{
    // Exactly 10 characters stay whole, while 11 become 13 with the dots. The size counts UTF-16
    // units.
    return label.size() > 10 ? label.left(10) + u"..."_s : label;
}

std::pair<QString, QString> chartTabTexts(ChartKind kind, const QStringList &labels,
                                          const locale::Translations *translations)
{
    const bool bar = kind == ChartKind::bar;
    const auto word = [translations](const QString &key) {
        return locale::Translations::translateOrEnglish(translations, key);
    };
    // The two texts are chosen separately: with one or three labels the first is still used, but
    // the second falls back to the default word.
    return {labels.isEmpty() ? word(bar ? u"charts.currentMonth"_s : u"activity.completion.chart.tabs.trend"_s)
                             : labels.at(0),
            labels.size() == 2 ? labels.at(1)
                               : word(bar ? u"charts.last60Days"_s
                                          : u"activity.completion.chart.tabs.cumulative"_s)};
}

InsightTexts chooseInsightTexts(const QHash<QString, db::FarmWidgetInsight> *insights, const QString &insightKey,
                                const QString &stem, bool granted, const locale::Translations &translations)
{
    if (insights) {
        // A stored insight wins even when the feature is not granted, and then the no-access flag
        // stays false.
        if (const auto it = insights->constFind(insightKey); it != insights->cend())
            return {it->shortInsight, it->longInsight, false};
    }
    const QString prefix = (granted ? u"insights.noInsight."_s : u"insights.noAccess."_s) + stem;
    return {translations.translate(prefix + u".short"_s), translations.translate(prefix + u".long"_s), !granted};
}

double roundedChartTop(double largest)
{
    if (!std::isfinite(largest))
        return 10;
    // 12 gives 15, 15 stays 15, and 3 or a negative value gives 10.
    return std::max(10.0, std::ceil(largest / 5) * 5);
}

} // namespace tolvane::dashboard
