#pragma once

// The two shared chart cards on Qt Charts: `InsightChartCard` (bars) and `TrendChartCard` (lines). A card that
// shows a chart keeps one of them for its whole life and hands it new arguments; the chart changes its series
// in place, so a redraw never builds widgets, and the selected tab survives every update.

#include "dashboard/data/chartcarddata.h"
#include "dashboard/data/chartmath.h"

#include <QtWidgets/QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QChart;
class QChartView;
class QCategoryAxis;
class QStackedBarSeries;
class QLineSeries;

namespace tolvane::ui {

/// The insight strip's way to the assistant: hand it the card's insight and open its sheet.
struct ChartAssistantHooks {
    std::function<void(QWidget *context, const QString &insightKey, const QString &longInsight)> explainCard{};
    std::function<void(QWidget *context)> openAssistant{};
};

/// A milestone box under one x position of the bar card.
struct PeriodMarker {
    int position = 0;
    QString label;
    QString value;
    std::optional<quint32> colour{};
};

/// What the chart cards share: the title row with the headline figure, the subtitle, the optional header
/// control, the two tabs, the filter row, the chart, the legend row and the insight strip.
class ChartCardFrame : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartCardFrame)
public:
    static constexpr int ChartHeight = 240;

    int selectedTab() const { return m_selectedTab; }
    /// Called after a tap has made a tab the selected one.
    void setTabCallback(std::function<void(int)> callback);
    /// Tabs shown with a callback only (the bar card), or always (the line card).
    bool tabsShown() const;
    /// The controls shown in a scrolling row above the chart (none hides the row); the frame takes them.
    void setFilterControls(const QList<QWidget *> &controls);
    /// A control between the subtitle and the tabs (the line card's range chip).
    void setHeaderControl(QWidget *control);
    /// Taps tab `index` as a user would.
    void tapTab(int index);

    QString titleText() const;
    QString subtitleText() const;
    QString valueText() const;
    std::pair<QString, QString> tabTexts() const;
    /// The legend entries' texts as shown.
    QStringList legendTexts() const;
    /// The insight strip's short text; empty while no strip is shown.
    QString insightShown() const { return m_strip ? m_insightShown.shortText : QString(); }
    bool insightNoAccess() const { return m_insightShown.noAccess; }
    /// The insight strip's ask button (nullptr without a strip).
    QWidget *insightStrip() const { return m_strip; }
    QChart *chart() const { return m_chart; }
    /// The Y range drawn now.
    const dashboard::AxisRange &yRange() const { return m_yRange; }

protected:
    /// `translations` words the frame's fallbacks (the tabs' and tooltips' own words): the English table's without one.
    ChartCardFrame(dashboard::ChartKind kind, ChartAssistantHooks hooks,
                   std::shared_ptr<const locale::Translations> translations, QWidget *parent);

    void setTexts(const QString &title, const QString &subtitle, const QString &value, const QStringList &tabLabels);
    void setInsight(const QString &insightKey, const dashboard::InsightTexts &texts);
    /// Legend entries: a small coloured mark and a text each.
    void setLegend(const std::vector<std::pair<quint32, QString>> &entries, bool square);
    /// The left axis at every step of `range`, labelled compactly.
    void setYAxis(const dashboard::AxisRange &range, bool percent);
    /// After a change of the chart's data: lays it out in the next turn of the event loop before it is painted.
    void layOutChartBeforePainting();
    QVBoxLayout *belowChart() const { return m_belowChart; }
    QCategoryAxis *yAxis() const { return m_yAxis; }
    const locale::Translations *translations() const { return m_translations.get(); }

private:
    void showTab(int index);

    std::shared_ptr<const locale::Translations> m_translations;
    dashboard::ChartKind m_kind;
    ChartAssistantHooks m_hooks;
    int m_selectedTab = 0;
    std::function<void(int)> m_tabCallback;
    QLabel *m_title = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_subtitle = nullptr;
    QVBoxLayout *m_headerSlot = nullptr;
    QWidget *m_tabRow = nullptr;
    QPushButton *m_tabs[2] = {nullptr, nullptr};
    QWidget *m_filterRow = nullptr;
    QHBoxLayout *m_filters = nullptr;
    QList<QWidget *> m_filterControls;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QCategoryAxis *m_yAxis = nullptr;
    QVBoxLayout *m_belowChart = nullptr;
    QWidget *m_legendRow = nullptr;
    QHBoxLayout *m_legend = nullptr;
    QStringList m_legendTexts;
    QVBoxLayout *m_stripSlot = nullptr;
    QWidget *m_strip = nullptr;
    QString m_insightKey;
    dashboard::InsightTexts m_insightShown;
    bool m_insightSet = false;
    bool m_layoutPending = false;
    dashboard::AxisRange m_yRange;
};

/// The bar card's arguments (the data itself in `data`).
struct InsightChartArgs {
    dashboard::BarChartData data;
    QString title;
    QStringList tabLabels;
    QString insightKey;
    dashboard::InsightTexts insight;
    bool percentAxis = false;
    bool fromZero = false;
    /// When not empty: boxes under the x positions 0, 15, 30, 45 and 58 instead of the label legend.
    std::vector<PeriodMarker> periodMarkers;
    bool projectionLegend = false;
};

class InsightChartCard final : public ChartCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightChartCard)
public:
    InsightChartCard(ChartAssistantHooks hooks, std::shared_ptr<const locale::Translations> translations,
                     QWidget *parent = nullptr);

    /// Draws new arguments in place.
    void setArgs(const InsightChartArgs &args);
    const InsightChartArgs &args() const { return m_args; }
    /// The tooltip of group `index` as a touch would show it.
    std::optional<QString> tooltipOf(int index) const;
    /// The x labels drawn under the bars.
    QStringList xLabelsShown() const;
    /// The colour of bar group `index` as drawn (its first bar).
    std::optional<quint32> barColourOf(int index) const;
    /// The boxes of the period markers shown, as "label value".
    QStringList markerTexts() const;

private:
    void showTooltip(int index);
    /// The bar labels elided to their slots of the plot as it is now.
    void fitBarLabels();

    InsightChartArgs m_args;
    QStackedBarSeries *m_series = nullptr;
    QCategoryAxis *m_xAxis = nullptr;
    QWidget *m_projection = nullptr;
    QWidget *m_markerRow = nullptr;
    QHBoxLayout *m_markers = nullptr;
    QStringList m_markerTexts;
    /// The label under each bar before it is fitted to its slot (empty where none stands).
    QStringList m_barLabels;
};

/// The line card's arguments.
struct TrendChartArgs {
    dashboard::LineChartData data;
    QString title;
    QStringList tabLabels;
    QString insightKey;
    dashboard::InsightTexts insight;
    bool percentAxis = false;
    bool fromZero = false;
};

class TrendChartCard final : public ChartCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendChartCard)
public:
    explicit TrendChartCard(ChartAssistantHooks hooks, std::shared_ptr<const locale::Translations> translations = {},
                            QWidget *parent = nullptr);

    void setArgs(const TrendChartArgs &args);
    const TrendChartArgs &args() const { return m_args; }
    /// The x label drawn at position x (empty between the k-th positions).
    QStringList xLabelsShown() const;
    /// The tooltip of line `line` at point `index`.
    QString tooltipOf(int line, int index) const;
    /// The drawn line series (the zero line not among them).
    const std::vector<QLineSeries *> &lineSeries() const { return m_lines; }

private:
    TrendChartArgs m_args;
    std::vector<QLineSeries *> m_lines;
    QLineSeries *m_zeroLine = nullptr;
    QCategoryAxis *m_xAxis = nullptr;
};

} // namespace tolvane::ui
