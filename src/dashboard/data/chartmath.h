#pragma once

// The rules the two chart cards draw by: the Y range and its step, the x labels and tooltips, the legends, the
// tab texts and the insight texts every chart card picks. Colours are 0xAARRGGBB so the rules test without a
// display.

#include "database/rows/synctables.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// A drawn value range with the step of its grid lines and Y labels.
struct AxisRange {
    double low = 0;
    double high = 0;
    double step = 10;
    bool operator==(const AxisRange &) const = default;
};

/// The Y step: about a fifth of the range, rounded up to a whole multiple of its power of ten (0..100 gives 20,
/// 0..11 gives 3, 0..1.1 gives 0.3). An empty, reversed or not-finite range gives 10.
double niceAxisInterval(double min, double max);

/// Both ends padded by a tenth of their size, then made symmetric about 0: (-20, 50) gives (-55, 55).
std::pair<double, double> paddedSymmetricRange(double low, double high);

/// The bar card's range: 0..100 by 10 on a percent axis; else the padded symmetric range of the data, from 0
/// when `fromZero`. Data that is all 0 draws 0..10, so an empty chart still has a grid.
AxisRange barAxisRange(double minY, double maxY, bool percent, bool fromZero);
/// The line card's range: 0..100 by 10 on a percent axis; from zero: 0 to 1.1 times the larger of max Y and 10;
/// else the padded symmetric range of the ordered, finite data (equal ends are 10 apart).
AxisRange lineAxisRange(double minY, double maxY, bool percent, bool fromZero);
/// The values a grid line and a Y label stand at: low, low + step, ... up to high.
std::vector<double> axisTicks(const AxisRange &range);

/// The ten chart colours (blue, green, orange, purple, red, teal, indigo, amber, cyan, lime) by index modulo 10.
quint32 chartPaletteColor(int index);

/// Every how many x positions the line card labels: 1 up to 7 labels, 2 up to 14, 3 up to 21, 5 up to 31, 7 up
/// to 60, 10 up to 90, 15 beyond.
int lineLabelInterval(int labelCount);
/// The label the line card draws at x: label x (x cut to a whole number), whole at every length of axis;
/// empty outside the labels.
QString lineXAxisLabel(const QStringList &labels, double x);
/// Whether the line card's labels are drawn turned (15 labels and more).
inline bool lineLabelsTurned(int labelCount) { return labelCount >= 15; }

/// The line card's tooltip: the point's label (or the start date plus that many calendar days as "MMM d", or
/// "Day n" without a start date), a line break, y with 1 decimal (and "%" on a percent axis). The words are
/// the table's, the English table's without one.
QString lineTooltipText(const QStringList &labels, const std::optional<QDate> &startDate, double x, double y,
                        bool percent, const locale::Translations *translations = nullptr);
/// The bar card's tooltip: label i, a line break, the value with 2 decimals (1 and "%" on a percent axis); none
/// for a group without a label.
std::optional<QString> barTooltipText(const QStringList &labels, int index, double value, bool percent);

/// A legend entry's label: more than 10 characters are cut to 10 and "...".
QString legendLabel(const QString &label);

/// The two tab texts: the given ones where there are (the second only when exactly two are given), else the
/// bar card's "Current Month" / "Last 60 Days" or the line card's "Trend" / "Cumulative", in the table's words
/// (the English table's without one).
enum class ChartKind { bar, line };
std::pair<QString, QString> chartTabTexts(ChartKind kind, const QStringList &labels,
                                          const locale::Translations *translations = nullptr);

/// The texts of a card's insight strip.
struct InsightTexts {
    QString shortText;
    QString longText;
    bool noAccess = false;
    bool operator==(const InsightTexts &) const = default;
};
/// The farm's stored insight under `insightKey`; else "insights.noInsight.<stem>.short/.long" when the card's
/// feature is granted, else "insights.noAccess.<stem>..." with the no-access flag.
InsightTexts chooseInsightTexts(const QHash<QString, db::FarmWidgetInsight> *insights, const QString &insightKey,
                                const QString &stem, bool granted, const locale::Translations &translations);

/// The top of a count chart: the largest value rounded up to a multiple of 5, at least 10.
double roundedChartTop(double largest);

} // namespace tolvane::dashboard
