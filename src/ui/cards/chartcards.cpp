#include "ui/cards/chartcards.h"

#include "dashboard/data/cardformat.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/askassistantbutton.h"

#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtGui/QCursor>
#include <QtCore/QSet>
#include <QtWidgets/QGraphicsLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::ui {

namespace {

QColor colourOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

/// Qt's category axes want every label distinct: a repeated (or empty) label gets an invisible tail, and only
/// then, since the tail still counts when the axis measures its labels.
QString distinctLabel(const QString &label, QSet<QString> &used)
{
    QString text = label;
    while (used.contains(text))
        text += QChar(0x200B);
    used.insert(text);
    return text;
}

/// A category label and the value its category ends at (where the label stands).
using Category = std::pair<QString, double>;

/// Gives a category axis new labels, unless it shows these already: any change makes Qt Charts lay the whole
/// chart out again and measure every label as rich text, which costs more than repainting a year of points.
void setCategories(QCategoryAxis *axis, double start, const QList<Category> &categories)
{
    const QStringList labels = axis->categoriesLabels();
    bool same = axis->startValue() == start && labels.size() == categories.size();
    for (qsizetype i = 0; same && i < labels.size(); ++i)
        same = labels.at(i) == categories.at(i).first && axis->endValue(labels.at(i)) == categories.at(i).second;
    if (same)
        return;
    for (const QString &label : labels)
        axis->remove(label);
    axis->setStartValue(start);
    for (const auto &[label, end] : categories)
        axis->append(label, end);
}

QWidget *scrollingRow(QHBoxLayout *&row, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Scrolled by drag or wheel: a scroll bar would take the row's height.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *content = new QWidget(area);
    row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    area->setWidget(content);
    area->setFixedHeight(40);
    return area;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

/// A small mark and a text: a square for the bar card's legend, a short bar for the line card's.
QWidget *legendEntry(quint32 colour, const QString &text, bool square, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new QFrame(entry);
    mark->setFixedSize(square ? QSize(10, 10) : QSize(16, 4));
    mark->setStyleSheet(u"background:%1; border-radius:2px;"_s.arg(colourOf(colour).name(QColor::HexArgb)));
    row->addWidget(mark, 0, Qt::AlignVCenter);
    QLabel *label = look::textLabel(text, look::font(11), look::Muted, entry);
    label->setObjectName(u"ChartLegendText"_s);
    // The row scrolls sideways when its entries are wider than the card: a wrapped entry would break its
    // words (and Chinese or Japanese names after every character) into lines the row has no height for.
    label->setWordWrap(false);
    row->addWidget(label);
    return entry;
}

/// From here on a line is long: it changes without animation and its segments end square (see setArgs).
constexpr std::size_t LongLinePoints = 62;

QChart *makeChart()
{
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    return chart;
}

void styleAxis(QAbstractAxis *axis)
{
    axis->setLabelsFont(look::font(8));
    axis->setLabelsColor(look::Muted);
    axis->setLinePen(QPen(look::Outline, 1));
    axis->setGridLinePen(QPen(QColor(255, 255, 255, 30), 0.8));
    axis->setTitleVisible(false);
    // The axes size themselves to their labels; a cut label ("1...") would say nothing.
    axis->setTruncateLabels(false);
}

} // namespace

// --- the shared frame ------------------------------------------------------------------------------------------

ChartCardFrame::ChartCardFrame(dashboard::ChartKind kind, ChartAssistantHooks hooks,
                               std::shared_ptr<const locale::Translations> translations, QWidget *parent)
    : QFrame(parent), m_translations(std::move(translations)), m_kind(kind), m_hooks(std::move(hooks))
{
    setObjectName(u"ChartCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    m_title = look::textLabel(QString(), look::font(16, QFont::Bold), look::OnSurface, this);
    m_title->setObjectName(u"ChartTitle"_s);
    m_title->setWordWrap(true);
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
    titleRow->addWidget(m_title, 1);
    m_value = look::textLabel(QString(), look::font(kind == dashboard::ChartKind::bar ? 16 : 12, QFont::Bold), look::OnSurface, this);
    m_value->setObjectName(u"ChartValue"_s);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titleRow->addWidget(m_value, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    m_subtitle = look::textLabel(QString(), look::font(11), look::Muted, this);
    m_subtitle->setObjectName(u"ChartSubtitle"_s);
    column->addWidget(m_subtitle);
    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_headerSlot);

    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(u"ChartTabs"_s);
    m_tabRow->setStyleSheet(u"#ChartTabs { background: rgba(255,255,255,0.06); border-radius: 10px; }"_s);
    auto *tabs = new QHBoxLayout(m_tabRow);
    tabs->setContentsMargins(3, 3, 3, 3);
    tabs->setSpacing(3);
    for (int i = 0; i < 2; ++i) {
        m_tabs[i] = new QPushButton(m_tabRow);
        m_tabs[i]->setObjectName(u"ChartTab%1"_s.arg(i));
        m_tabs[i]->setCursor(Qt::PointingHandCursor);
        m_tabs[i]->setFont(look::font(12, QFont::Medium));
        m_tabs[i]->setMinimumHeight(30);
        tabs->addWidget(m_tabs[i], 1);
        connect(m_tabs[i], &QPushButton::clicked, this, [this, i] { tapTab(i); });
    }
    column->addWidget(m_tabRow);
    m_tabRow->setVisible(kind == dashboard::ChartKind::line);
    showTab(0);

    m_filterRow = scrollingRow(m_filters, this);
    m_filterRow->setVisible(false);
    column->addWidget(m_filterRow);

    m_chart = makeChart();
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(u"ChartView"_s);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(ChartHeight);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(u"background: transparent;"_s);
    m_view->setBackgroundBrush(Qt::NoBrush);
    column->addWidget(m_view);
    m_yAxis = new QCategoryAxis(m_chart);
    m_yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(m_yAxis);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);

    m_belowChart = new QVBoxLayout;
    m_belowChart->setContentsMargins(0, 0, 0, 0);
    m_belowChart->setSpacing(6);
    column->addLayout(m_belowChart);
    m_legendRow = scrollingRow(m_legend, this);
    m_legendRow->setFixedHeight(30);
    m_legendRow->setVisible(false);
    column->addWidget(m_legendRow);
    m_stripSlot = new QVBoxLayout;
    m_stripSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stripSlot);
}

void ChartCardFrame::setTabCallback(std::function<void(int)> callback)
{
    m_tabCallback = std::move(callback);
    m_tabRow->setVisible(tabsShown());
}

bool ChartCardFrame::tabsShown() const
{
    return m_kind == dashboard::ChartKind::line || static_cast<bool>(m_tabCallback);
}

void ChartCardFrame::setFilterControls(const QList<QWidget *> &controls)
{
    if (controls == m_filterControls && m_filters->count() > 0)
        return;
    // The controls belong to the owning card, which keeps them alive across updates: take them out, never delete.
    QWidget *host = m_filters->parentWidget();
    while (QLayoutItem *item = m_filters->takeAt(0)) {
        if (QWidget *w = item->widget(); w && !controls.contains(w))
            w->hide();
        delete item;
    }
    for (QWidget *control : controls) {
        if (control->parentWidget() != host)
            control->setParent(host);
        m_filters->addWidget(control);
        control->show();
    }
    m_filters->addStretch(1);
    m_filterControls = controls;
    m_filterRow->setVisible(!controls.isEmpty());
}

void ChartCardFrame::setHeaderControl(QWidget *control)
{
    if (control) {
        control->setParent(this);
        m_headerSlot->addWidget(control, 0, Qt::AlignLeft);
    }
}

void ChartCardFrame::tapTab(int index)
{
    if (index < 0 || index > 1 || !tabsShown())
        return;
    showTab(index);
    if (m_tabCallback)
        m_tabCallback(index);
}

void ChartCardFrame::showTab(int index)
{
    m_selectedTab = index;
    for (int i = 0; i < 2; ++i) {
        const bool selected = i == index;
        m_tabs[i]->setStyleSheet(
            selected ? u"QPushButton { background:%1; color:%2; border:none; border-radius:8px; }"_s.arg(
                           look::Card.lighter(160).name(), look::OnSurface.name())
                     : u"QPushButton { background:transparent; color:%1; border:none; border-radius:8px; }"_s.arg(
                           look::Grey.name()));
    }
}

QString ChartCardFrame::titleText() const
{
    return m_title->text();
}

QString ChartCardFrame::subtitleText() const
{
    return m_subtitle->text();
}

QString ChartCardFrame::valueText() const
{
    return m_value->text();
}

std::pair<QString, QString> ChartCardFrame::tabTexts() const
{
    return {m_tabs[0]->text(), m_tabs[1]->text()};
}

QStringList ChartCardFrame::legendTexts() const
{
    return m_legendTexts;
}

void ChartCardFrame::setTexts(const QString &title, const QString &subtitle, const QString &value,
                              const QStringList &tabLabels)
{
    // Elided to two lines by hand: a word-wrapped label has no ellipsis of its own.
    const QFontMetrics metrics(m_title->font());
    const int width = std::max(120, m_title->width());
    QString shown = title;
    if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, title).height() > metrics.lineSpacing() * 2)
        shown = metrics.elidedText(title, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
    m_title->setText(shown);
    m_title->setToolTip(shown == title ? QString() : title);
    m_subtitle->setText(subtitle);
    m_value->setText(value);
    const auto [first, second] = dashboard::chartTabTexts(m_kind, tabLabels, m_translations.get());
    m_tabs[0]->setText(first);
    m_tabs[1]->setText(second);
}

void ChartCardFrame::setInsight(const QString &insightKey, const dashboard::InsightTexts &texts)
{
    // The strip is built again only when its texts change (they come from the farm's insights, not the data).
    if (m_insightSet && insightKey == m_insightKey && texts == m_insightShown)
        return;
    clearLayout(m_stripSlot);
    m_strip = nullptr;
    m_insightSet = true;
    m_insightKey = insightKey;
    m_insightShown = texts;
    if (texts.shortText.isEmpty())
        return;
    AssistantHooks hooks{
        [this](const QString &cardKey, const QString &context) {
            if (m_hooks.explainCard)
                m_hooks.explainCard(this, cardKey, context);
        },
        [this] {
            if (m_hooks.openAssistant)
                m_hooks.openAssistant(this);
        },
    };
    m_strip = new AskAssistantButton(insightKey, texts.shortText, texts.longText, !texts.noAccess, hooks, this);
    m_stripSlot->addWidget(m_strip);
}

void ChartCardFrame::setLegend(const std::vector<std::pair<quint32, QString>> &entries, bool square)
{
    QStringList texts;
    for (const auto &entry : entries)
        texts << entry.second;
    if (texts == m_legendTexts && m_legendRow->isHidden() == entries.empty())
        return;
    clearLayout(m_legend);
    m_legendTexts = texts;
    QWidget *host = m_legend->parentWidget();
    for (const auto &[colour, text] : entries)
        m_legend->addWidget(legendEntry(colour, text, square, host), square ? 0 : 1);
    if (square)
        m_legend->addStretch(1);
    m_legendRow->setVisible(!entries.empty());
}

void ChartCardFrame::setYAxis(const dashboard::AxisRange &range, bool percent)
{
    m_yRange = range;
    // The range before the labels: a new range lays the axis out at once (with the labels it has), new labels
    // only at the chart's next layout, so the other way round lays the new labels out twice.
    m_yAxis->setRange(range.low, range.high);
    // Labels stand on the end values: the first category ends at the range's low end.
    QList<Category> ticks;
    QSet<QString> used;
    const std::vector<double> values = dashboard::axisTicks(range);
    // An axis of whole steps (cases, animals) reads in whole numbers: "9", not "9.0".
    const bool whole = !percent && std::all_of(values.begin(), values.end(), [](double v) {
        return std::isfinite(v) && v == std::round(v);
    });
    for (const double tick : values)
        ticks.emplace_back(distinctLabel(whole ? dashboard::formatCompactCount(tick)
                                               : dashboard::formatCompactNumber(tick, percent), used), tick);
    setCategories(m_yAxis, range.low - range.step, ticks);
}

void ChartCardFrame::layOutChartBeforePainting()
{
    // New labels or ranges make Qt Charts lay the chart out in a later turn of the event loop, and a repaint
    // asked for meanwhile would paint it twice: once not yet laid out, once laid out. So the chart stays as it
    // is on screen until it is laid out, in the next turn, and is painted in the turn after that: the change,
    // the layout and the repaint of a year of points in one turn would hold the UI thread for two frames.
    const QGraphicsLayout *layout = m_chart->layout();
    if (m_layoutPending || !layout || layout->isActivated())
        return;
    m_layoutPending = true;
    m_view->setUpdatesEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutPending = false;
            if (QGraphicsLayout *layout = m_chart->layout(); layout && !layout->isActivated())
                layout->activate();
            m_view->setUpdatesEnabled(true);
        },
        Qt::QueuedConnection);
}

// --- bars --------------------------------------------------------------------------------------------------------

InsightChartCard::InsightChartCard(ChartAssistantHooks hooks, std::shared_ptr<const locale::Translations> translations,
                                   QWidget *parent)
    : ChartCardFrame(dashboard::ChartKind::bar, std::move(hooks), std::move(translations), parent)
{
    setObjectName(u"InsightChartCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    m_series = new QStackedBarSeries(chart());
    m_series->setBarWidth(0.6);
    chart()->addSeries(m_series);
    m_xAxis = new QCategoryAxis(chart());
    m_xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(m_xAxis);
    m_xAxis->setGridLineVisible(false);
    chart()->addAxis(m_xAxis, Qt::AlignBottom);
    m_series->attachAxis(m_xAxis);
    // Queued: the labels are fitted once the layout that moved the plot has finished.
    connect(chart(), &QChart::plotAreaChanged, this, &InsightChartCard::fitBarLabels, Qt::QueuedConnection);
    m_series->attachAxis(yAxis());

    m_markerRow = new QWidget(this);
    // The boxes stand under their bars, and the chart runs from the past on the left in every language.
    m_markerRow->setLayoutDirection(Qt::LeftToRight);
    m_markers = new QHBoxLayout(m_markerRow);
    m_markers->setContentsMargins(0, 0, 0, 0);
    m_markers->setSpacing(6);
    m_markerRow->setVisible(false);
    belowChart()->addWidget(m_markerRow);

    m_projection = new QWidget(this);
    auto *projection = new QHBoxLayout(m_projection);
    projection->setContentsMargins(0, 0, 0, 0);
    const QString keys[] = {u"balanceProjectionWidget.historical"_s, u"balanceProjectionWidget.current"_s,
                            u"balanceProjectionWidget.projected"_s};
    const quint32 colours[] = {0xFF42A5F5, 0xFFFB8C00, 0xFF66BB6A};
    for (int i = 0; i < 3; ++i)
        projection->addWidget(legendEntry(colours[i], locale::Translations::translateOrEnglish(ChartCardFrame::translations(), keys[i]), true, m_projection), 1);
    m_projection->setVisible(false);
    belowChart()->addWidget(m_projection);
}

void InsightChartCard::setArgs(const InsightChartArgs &args)
{
    m_args = args;
    const dashboard::BarChartData &data = m_args.data;
    setTexts(m_args.title, data.subtitle, data.value, m_args.tabLabels);

    // One set per colour, each holding its colour's bars and 0 elsewhere: the way to colour bars singly.
    const int count = data.groups.empty() ? 0 : std::max_element(data.groups.begin(), data.groups.end(), [](auto &a, auto &b) {
                                                    return a.x < b.x;
                                                })->x + 1;
    std::map<quint32, QList<qreal>> byColour;
    for (const dashboard::BarGroup &group : data.groups) {
        if (group.x < 0)
            continue;
        for (const dashboard::ChartBar &bar : group.bars) {
            QList<qreal> &values = byColour[bar.colour];
            if (values.isEmpty())
                values.resize(count, 0);
            values[group.x] += bar.value;
        }
    }
    m_series->clear();
    QList<QBarSet *> sets;
    for (auto &[colour, values] : byColour) {
        auto *set = new QBarSet(QString::number(colour, 16));
        set->setColor(colourOf(colour));
        set->setBorderColor(colourOf(colour));
        set->append(values);
        connect(set, &QBarSet::hovered, this, [this](bool status, int index) {
            if (status)
                showTooltip(index);
            else
                QToolTip::hideText();
        });
        sets << set;
    }
    m_series->append(sets);
    // Bars of 12 or 8 pixels whatever the card's width: the share of a slot the width takes.
    const double slot = count > 0 ? std::max(1.0, double(chart()->plotArea().width()) / count) : 1;
    const double width = data.groups.empty() || data.groups.front().bars.empty() ? 12 : data.groups.front().bars.front().width;
    m_series->setBarWidth(std::clamp(width / slot, 0.15, 0.9));

    // Every label under its bar while they fit; a month of days would only show ellipses, so from 15 bars on
    // every k-th one stands, as on the line card.
    const int every = count > 14 ? dashboard::lineLabelInterval(count) : 1;
    m_barLabels.clear();
    for (int i = 0; i < count; ++i)
        m_barLabels << (i % every == 0 && i < data.labels.size() ? data.labels.at(i) : QString());
    // The range before the labels, as on the left axis (see setYAxis).
    m_xAxis->setRange(-0.5, std::max(0.5, count - 0.5));
    fitBarLabels();

    setYAxis(dashboard::barAxisRange(data.minY, data.maxY, m_args.percentAxis, m_args.fromZero), m_args.percentAxis);

    // Legend of the labels, unless period markers stand under the bars. A group of one bar lends the entry its
    // colour, so a name never sits beside a colour no bar has; others take the palette.
    clearLayout(m_markers);
    m_markerTexts.clear();
    if (m_args.periodMarkers.empty()) {
        std::vector<std::pair<quint32, QString>> entries;
        for (int i = 0; i < data.labels.size(); ++i) {
            quint32 colour = dashboard::chartPaletteColor(i);
            for (const dashboard::BarGroup &group : data.groups) {
                if (group.x == i && group.bars.size() == 1)
                    colour = group.bars.front().colour;
            }
            entries.emplace_back(colour, dashboard::legendLabel(data.labels.at(i)));
        }
        setLegend(entries, true);
        m_markerRow->setVisible(false);
    } else {
        setLegend({}, true);
        for (const int position : {0, 15, 30, 45, 58}) {
            const auto marker = std::find_if(m_args.periodMarkers.begin(), m_args.periodMarkers.end(),
                                             [&](const PeriodMarker &m) { return m.position == position; });
            if (marker == m_args.periodMarkers.end())
                continue;
            const QColor colour = colourOf(marker->colour.value_or(0xFF9E9E9E));
            // The value is a figure in Latin digits: a left-to-right mark keeps its minus in front of it in a
            // right-to-left layout ("-200", not "200-").
            auto *box = new QLabel(u"%1<br><b>\u200E%2</b>"_s.arg(marker->label.toHtmlEscaped(), marker->value.toHtmlEscaped()),
                                   m_markerRow);
            box->setObjectName(u"MilestoneBox"_s);
            box->setAlignment(Qt::AlignCenter);
            box->setFont(look::font(8));
            box->setStyleSheet(u"QLabel { color:%1; background: rgba(%2,%3,%4,0.1); border:1px solid rgba(%2,%3,%4,0.3);"
                               " border-radius:6px; padding:2px; }"_s.arg(look::OnSurface.name())
                                   .arg(colour.red()).arg(colour.green()).arg(colour.blue()));
            // Narrow boxes keep the row light; a language whose "30d ago" is longer gets the width its words
            // need (with the style's padding) instead of having them cut.
            box->ensurePolished();
            box->setMaximumWidth(std::max(50, box->sizeHint().width()));
            m_markers->addWidget(box, 1);
            m_markerTexts << marker->label + u' ' + marker->value;
        }
        m_markerRow->setVisible(!m_markerTexts.isEmpty());
    }
    m_projection->setVisible(m_args.projectionLegend);
    setInsight(m_args.insightKey, m_args.insight);
}

void InsightChartCard::fitBarLabels()
{
    // Each label keeps to its bar's slot (the space between labels that stand), ended by an ellipsis when
    // longer: names never run into each other. The whole name is in the tooltip and the legend.
    const int count = int(m_barLabels.size());
    int shown = 0;
    for (const QString &label : m_barLabels)
        shown += label.isEmpty() ? 0 : 1;
    const double plot = chart()->plotArea().width();
    const int room = shown > 0 && plot > 0 ? int(plot / shown) - 6 : 0;
    const QFontMetrics metrics(m_xAxis->labelsFont());
    QList<Category> categories;
    QSet<QString> used;
    for (int i = 0; i < count; ++i) {
        const QString &label = m_barLabels.at(i);
        const QString fitted = room > 0 ? metrics.elidedText(label, Qt::ElideRight, room) : label;
        categories.emplace_back(distinctLabel(fitted, used), i);
    }
    setCategories(m_xAxis, -1.5, categories);
}

std::optional<QString> InsightChartCard::tooltipOf(int index) const
{
    double value = 0;
    bool found = false;
    for (const dashboard::BarGroup &group : m_args.data.groups) {
        if (group.x == index && !group.bars.empty()) {
            value = group.bars.front().value;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return dashboard::barTooltipText(m_args.data.labels, index, value, m_args.percentAxis);
}

void InsightChartCard::showTooltip(int index)
{
    if (const std::optional<QString> text = tooltipOf(index))
        QToolTip::showText(QCursor::pos(), *text, this);
}

QStringList InsightChartCard::xLabelsShown() const
{
    QStringList labels;
    for (QString label : m_xAxis->categoriesLabels())
        labels << label.remove(QChar(0x200B));
    return labels;
}

std::optional<quint32> InsightChartCard::barColourOf(int index) const
{
    for (QBarSet *set : m_series->barSets()) {
        if (index < set->count() && set->at(index) != 0)
            return set->color().rgba();
    }
    return std::nullopt;
}

QStringList InsightChartCard::markerTexts() const
{
    return m_markerTexts;
}

// --- lines -------------------------------------------------------------------------------------------------------

TrendChartCard::TrendChartCard(ChartAssistantHooks hooks, std::shared_ptr<const locale::Translations> translations,
                               QWidget *parent)
    : ChartCardFrame(dashboard::ChartKind::line, std::move(hooks), std::move(translations), parent)
{
    setObjectName(u"TrendChartCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    m_xAxis = new QCategoryAxis(chart());
    m_xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(m_xAxis);
    chart()->addAxis(m_xAxis, Qt::AlignBottom);
    // The line at 0 stands out: red and 2 wide, drawn as a series of its own under the data.
    m_zeroLine = new QLineSeries(chart());
    m_zeroLine->setPen(QPen(QColor(0xF4, 0x43, 0x36, 204), 2));
    chart()->addSeries(m_zeroLine);
    m_zeroLine->attachAxis(m_xAxis);
    m_zeroLine->attachAxis(yAxis());
}

void TrendChartCard::setArgs(const TrendChartArgs &args)
{
    m_args = args;
    const dashboard::LineChartData &data = m_args.data;
    setTexts(m_args.title, data.subtitle, data.value, m_args.tabLabels);

    // The series stay; only their points change (a year of days redraws without building anything).
    while (m_lines.size() > data.lines.size()) {
        chart()->removeSeries(m_lines.back());
        delete m_lines.back();
        m_lines.pop_back();
    }
    while (m_lines.size() < data.lines.size()) {
        auto *series = new QLineSeries(chart());
        chart()->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(yAxis());
        const int line = int(m_lines.size());
        connect(series, &QLineSeries::hovered, this, [this, line](const QPointF &point, bool state) {
            if (!state) {
                QToolTip::hideText();
                return;
            }
            const int index = int(std::lround(point.x()));
            QToolTip::showText(QCursor::pos(), tooltipOf(line, index), this);
        });
        m_lines.push_back(series);
    }
    // Long series change without the 150 ms animation: animating hundreds of points costs the UI thread more
    // than a frame per step.
    std::size_t longest = 0;
    for (const dashboard::ChartLine &line : data.lines)
        longest = std::max(longest, std::size_t(line.points.size()));
    chart()->setAnimationOptions(longest > LongLinePoints ? QChart::NoAnimation : QChart::SeriesAnimations);

    // The axes before the points: every range change maps each series again, so new points under the old
    // ranges would be mapped once per axis as well.
    const int n = int(data.labels.size());
    const double right = std::max(0, n - 1);
    m_xAxis->setRange(0, std::max(right, 1.0));
    const dashboard::AxisRange range =
        dashboard::lineAxisRange(data.minY, data.maxY, m_args.percentAxis, m_args.fromZero);
    setYAxis(range, m_args.percentAxis);
    const int every = dashboard::lineLabelInterval(n);
    QList<Category> categories;
    QSet<QString> used;
    for (int x = 0; x < n; x += every)
        categories.emplace_back(distinctLabel(dashboard::lineXAxisLabel(data.labels, x), used), x);
    setCategories(m_xAxis, -1, categories);
    m_xAxis->setGridLineVisible(n > 0);
    m_xAxis->setLabelsAngle(dashboard::lineLabelsTurned(n) ? -29 : 0);

    for (std::size_t i = 0; i < data.lines.size(); ++i) {
        QLineSeries *series = m_lines[i];
        // Qt Charts strokes a solid line segment by segment, each with its own two caps. Round caps are curves
        // the stroker flattens, half of a year's repaint; on segments a pixel or two long square caps cover all
        // but a few edge pixels the same, so a long line ends its segments square.
        const bool longLine = std::size_t(data.lines[i].points.size()) > LongLinePoints;
        series->setPen(QPen(colourOf(data.lines[i].colour), data.lines[i].width, Qt::SolidLine,
                            longLine ? Qt::SquareCap : Qt::RoundCap, Qt::RoundJoin));
        series->setPointsVisible(data.lines[i].points.size() <= 31);
        series->replace(data.lines[i].points);
    }
    if (const QList<QPointF> zero{{0, 0}, {std::max(right, 1.0), 0}}; m_zeroLine->points() != zero)
        m_zeroLine->replace(zero);
    m_zeroLine->setVisible(range.low <= 0 && range.high >= 0);

    std::vector<std::pair<quint32, QString>> legend;
    for (const dashboard::LegendEntry &entry : data.legend)
        legend.emplace_back(entry.colour, entry.value + u' ' + entry.label);
    setLegend(legend, false);
    setInsight(m_args.insightKey, m_args.insight);
    layOutChartBeforePainting();
}

QStringList TrendChartCard::xLabelsShown() const
{
    QStringList labels;
    for (QString label : m_xAxis->categoriesLabels())
        labels << label.remove(QChar(0x200B));
    return labels;
}

QString TrendChartCard::tooltipOf(int line, int index) const
{
    double y = 0;
    if (line >= 0 && std::size_t(line) < m_args.data.lines.size()) {
        const QList<QPointF> &points = m_args.data.lines[std::size_t(line)].points;
        for (const QPointF &p : points) {
            if (int(std::lround(p.x())) == index)
                y = p.y();
        }
    }
    return dashboard::lineTooltipText(m_args.data.labels, m_args.data.startDate, index, y, m_args.percentAxis,
                                    translations());
}

} // namespace tolvane::ui
