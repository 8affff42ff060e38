/*
 * Turns JSON values held in the dashboard store into the finance charts: a balance projection, a
 * cash-flow line and a pie of costs or income. A card builds its widgets once in its constructor;
 * render() then reads the stored value through farmValue(), converts it to chart data and hands
 * the chart a complete new set of arguments. Data is asked for separately, through send(), and the
 * watched keys name the store entries a card draws from. The tab and the date range are kept in
 * the card and decide both what is requested and what is read, so they have to be updated before
 * render() or a request runs.
 */
#include "finance/screens/financechartcards.h"

#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/cards/cardhooks.h"
#include "ui/pickers/datepicker.h"

#include <QtCharts/QChart>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QCategoryAxis>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

using namespace dashboard;
namespace look = engine::look;

namespace {

// The same constants serve watchedKeys() and render(), so a card cannot watch one entry and draw
// another.
const QString ProjectionKey = u"balanceProjectionChartData"_s;
const QString CashThirtyKey = u"cashFlowPast30DaysData"_s;
const QString CashYearKey = u"cashFlowPast12MonthsData"_s;

// Passing the card to the constructor installs the layout on it, so this may run once per card.
// Zero margins and spacing let the chart card inside reach the edges.
QVBoxLayout *bareColumn(QWidget *card)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

/// The value of `key` when it was computed for the selected farm; another farm's figures never show here.
const nlohmann::json *farmValue(const ui::DashboardContext &context, const QString &key,
                                const RequestInputs *asked = nullptr)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData.state());
    const DashboardDataState &state = context.dashboard.state();
    const auto entry = state.entries.constFind(key);
    // The order of the tests matters: the loaded state is checked before its farm id is read, and
    // the entry before it is dereferenced. No loaded data, no selected farm, no entry and an entry
    // of a different farm all end in null, which the callers pass on as "no value".
    if (!loaded || !loaded->selectedFarmId || entry == state.entries.cend() || entry->farmId != *loaded->selectedFarmId)
        return nullptr;
    // With `asked` null the key and the farm alone identify the value. The breakdown cards pass
    // the inputs of their request as well, because several ranges share one key.
    return readComputedData(state, key, asked);
}

} // namespace

// --- balance projection --------------------------------------------------------------------------------------

BalanceProjectionCard::BalanceProjectionCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestBalanceProjectionChartData"_s, FinanceScreen, parent)
{
    setObjectName(u"BalanceProjectionCard"_s);
    QVBoxLayout *column = bareColumn(this);
    // The constructor parameter `context` hides the accessor of the same name and was already
    // moved into the base class, hence this->context() here and in the constructors below.
    m_chart = new ui::InsightChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    column->addWidget(m_chart);
    // Has to come last: render() dereferences m_chart. It gives the card its title and whatever
    // figures the store already holds before any request is answered.
    render();
}

QStringList BalanceProjectionCard::watchedKeys() const
{
    return {ProjectionKey};
}

void BalanceProjectionCard::requestData()
{
    send(balanceProjectionCardRequests(requestContext()));
}

void BalanceProjectionCard::render()
{
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    // A null value is passed on rather than returned on, so the title, legend and insight are set
    // even while there are no figures.
    const BalanceProjectionChart chart = balanceProjectionChartData(farmValue(c, ProjectionKey), t);
    ui::InsightChartArgs args;
    args.data = chart.data;
    args.title = t.translate(u"balanceProjectionWidget.title"_s);
    for (const BalanceMilestone &m : chart.milestones)
        args.periodMarkers.push_back({m.position, m.label, m.value, m.colour});
    args.projectionLegend = true;
    args.insightKey = u"finance_balance_projection"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"balance_projection"_s, 804);
    m_chart->setArgs(args);
}

// --- cash flow -----------------------------------------------------------------------------------------------

CashFlowCard::CashFlowCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestCashFlowChartData"_s, FinanceScreen, parent)
{
    setObjectName(u"CashFlowCard"_s);
    QVBoxLayout *column = bareColumn(this);
    m_chart = new ui::TrendChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    m_chart->setTabCallback([this](int index) { onTabChanged(index); });
    column->addWidget(m_chart);
    render();
}

// Both periods are listed whichever tab is open, because requestData() asks for both; render()
// picks the one to draw.
QStringList CashFlowCard::watchedKeys() const
{
    return {CashThirtyKey, CashYearKey};
}

void CashFlowCard::requestData()
{
    // Asks for both periods, so the hidden tab can have figures by the time it is opened. A tab
    // change asks for its own period alone, under a different reason text.
    send(cashFlowCardRequests(requestContext(), {u"current_month"_s, u"quarterly"_s}, u"finance_screen_cash_flow"_s));
}

void CashFlowCard::onTabChanged(int index)
{
    // Stored first because render() chooses the store key by it. Tab 0 pairs the request period
    // "current_month" with the 30-day key; any other index pairs "quarterly" with the 12-month
    // key.
    m_tab = index;
    render();
    send(cashFlowCardRequests(requestContext(), {index == 0 ? u"current_month"_s : u"quarterly"_s},
                              u"finance_screen_cash_flow_tab_change"_s));
}

void CashFlowCard::render()
{
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    ui::TrendChartArgs args;
    // The time comes from the context's clock, the same source the breakdown cards use for their
    // range, rather than from the system directly.
    args.data = cashFlowChartData(farmValue(c, m_tab == 0 ? CashThirtyKey : CashYearKey), t, c.clock.now());
    // Net flow is drawn in the text colour: its sign, not its hue, tells money in from money out.
    for (ChartLine &line : args.data.lines)
        line.colour = look::OnSurface.rgba();
    args.title = t.translate(u"cashFlowWidget.title"_s);
    args.tabLabels = {t.translate(u"cashFlowWidget.past30Days"_s), t.translate(u"cashFlowWidget.past12Months"_s)};
    args.insightKey = u"finance_cash_flow"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"cash_flow"_s, 802);
    m_chart->setArgs(args);
}

// --- breakdowns ----------------------------------------------------------------------------------------------

CategoryBreakdownChart::CategoryBreakdownChart(ui::ChartAssistantHooks hooks,
                                               std::shared_ptr<const locale::Translations> translations, QWidget *parent)
    : ui::ChartCardFrame(ChartKind::line, std::move(hooks), std::move(translations), parent)
{
    // The frame is set up as a line chart, whose value axis means nothing beside a pie.
    yAxis()->setVisible(false);
    m_pie = new QPieSeries(chart());
    // Both sizes are fractions of the largest pie that fits the plot area, so the ring runs from a
    // quarter of that size out to four fifths of it.
    m_pie->setHoleSize(0.25);
    m_pie->setPieSize(0.8);
    chart()->addSeries(m_pie);
    // Qt reports true when the pointer enters a slice and false when it leaves; leaving passes -1,
    // which enlarges nothing.
    connect(m_pie, &QPieSeries::hovered, this, [this](QPieSlice *slice, bool state) {
        touchSection(state ? int(m_pie->slices().indexOf(slice)) : -1);
    });
}

// Walks over all slices instead of just the old and new one, so at most one stays enlarged. With
// four slices and index 2, slice 2 moves out and gets the 12-point label while 0, 1 and 3 return
// to 10 points; -1 matches none and resets them all.
void CategoryBreakdownChart::touchSection(int index)
{
    m_touched = index;
    const QList<QPieSlice *> slices = m_pie->slices();
    for (int i = 0; i < slices.size(); ++i) {
        const bool touched = i == m_touched;
        slices[i]->setExploded(touched);
        slices[i]->setLabelFont(look::font(touched ? 12 : 10, QFont::Bold));
    }
}

void CategoryBreakdownChart::setArgs(const Args &args)
{
    m_args = args;
    setTexts(args.title, args.subtitle, args.data.totalValue, args.tabLabels);
    // The slices change in place: the pie animates from the old shares to the new ones.
    QList<QPieSlice *> slices = m_pie->slices();
    // Surplus slices go from the end: with five slices and three sections, slices 4 and 3 are
    // removed and 0 to 2 are reused. QPieSeries::remove() deletes the slice, so takeLast() drops
    // it from the local list at the same time and no dangling pointer is left there.
    while (slices.size() > qsizetype(args.data.sections.size())) {
        m_pie->remove(slices.takeLast());
    }
    std::vector<std::pair<quint32, QString>> legend;
    for (std::size_t i = 0; i < args.data.sections.size(); ++i) {
        const PieSection &section = args.data.sections[i];
        // Appending happens in section order, which keeps slice i equal to section i;
        // touchSection() relies on that. With three slices and five sections, 0 to 2 are reused
        // and 3 and 4 are appended.
        QPieSlice *slice = int(i) < slices.size() ? slices[int(i)] : m_pie->append(QString(), 0);
        // A negative value has no share of a circle, so it is drawn as an empty slice.
        slice->setValue(std::max(section.value, 0.0));
        slice->setLabel(section.title);
        slice->setColor(QColor::fromRgba(section.colour));
        slice->setBorderColor(QColor::fromRgba(section.colour));
        slice->setLabelColor(Qt::white);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        // A section of 5 carries its label in the pie, one of 4.9 does not; the legend can still
        // name it.
        slice->setLabelVisible(section.value >= 5);
        slice->setExplodeDistanceFactor(0.06);
        // The category list may be shorter than the section list. A section without a category is
        // drawn but gets no legend line.
        if (i < std::size_t(args.data.categories.size()))
            legend.emplace_back(section.colour, legendLabel(args.data.categories[qsizetype(i)]));
    }
    // The enlarged section may have vanished with the new data: index 4 is dropped when three
    // sections remain, while index 1 stays enlarged.
    if (m_touched >= int(args.data.sections.size()))
        m_touched = -1;
    // Needed even when the index did not change, since slices appended above have neither the
    // label font nor the right exploded state yet.
    touchSection(m_touched);
    if (legend.empty())
        legend.emplace_back(0xFF9E9E9E, args.emptyLegend);
    setLegend(legend, true);
    setInsight(args.insightKey, args.insight);
}

BreakdownCard::BreakdownCard(ui::DashboardContextPtr context, BreakdownCardKind kind, QWidget *parent)
    : ui::DashboardCard(std::move(context),
                        kind == BreakdownCardKind::operatingCosts ? u"RequestOperatingCostsData"_s
                                                                  : u"RequestSourceOfIncomeData"_s,
                        FinanceScreen, parent),
      m_kind(kind)
{
    setObjectName(kind == BreakdownCardKind::operatingCosts ? u"OperatingCostsCard"_s : u"SourceOfIncomeCard"_s);
    // The clock is read once, so the range does not move on as time passes; applyRange() is what
    // replaces it. Both ends must be set before render() below builds its request from them.
    m_end = this->context().clock.now();
    m_start = m_end.addDays(-30);
    QVBoxLayout *column = bareColumn(this);
    m_chart = new CategoryBreakdownChart(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    m_chart->setTabCallback([this](int index) { onTabChanged(index); });

    m_periodRow = new QFrame(m_chart);
    m_periodRow->setObjectName(u"BreakdownPeriodRow"_s);
    // The object-name selector keeps the border on the row itself; a bare rule would also be
    // applied to the labels and the button inside it.
    m_periodRow->setStyleSheet(u"#BreakdownPeriodRow { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        look::Outline.name()));
    auto *row = new QHBoxLayout(m_periodRow);
    row->setContentsMargins(10, 2, 4, 2);
    auto *calendar = new QLabel(m_periodRow);
    calendar->setPixmap(look::icon(u"calendar_today"_s, 16, look::Muted).pixmap(16, 16));
    row->addWidget(calendar);
    m_periodText = look::textLabel(QString(), look::font(11), look::OnSurface, m_periodRow);
    m_periodText->setWordWrap(false);
    row->addWidget(m_periodText, 1);
    m_change = new QPushButton(m_periodRow);
    m_change->setObjectName(u"BreakdownChangeButton"_s);
    m_change->setFlat(true);
    m_change->setCursor(Qt::PointingHandCursor);
    m_change->setFont(look::font(12, QFont::Medium));
    m_change->setText(this->context().translations->translate(stem() + u".changePeriod"_s));
    // QCoro starts the coroutine on the call and lets it run on after the Task is dropped, so the
    // click handler returns while the picker is still open.
    connect(m_change, &QPushButton::clicked, this, [this] {
        QCoro::Task<> picking = pickDateRange();
        Q_UNUSED(picking);
    });
    row->addWidget(m_change);
    m_chart->setHeaderControl(m_periodRow);
    column->addWidget(m_chart);
    // m_loading stays null for the source of income, and render() takes that as the sign that
    // there is no panel to switch.
    if (kind == BreakdownCardKind::operatingCosts) {
        // Until the farm data is there the card says it is loading instead of an empty chart.
        const locale::Translations &t = *this->context().translations;
        m_loading = new QFrame(this);
        m_loading->setObjectName(u"OperatingCostsLoading"_s);
        m_loading->setStyleSheet(u"#OperatingCostsLoading { background: %1; border-radius: 16px; }"_s.arg(look::Surface.name()));
        auto *panel = new QVBoxLayout(m_loading);
        panel->setContentsMargins(16, 16, 16, 20);
        panel->setSpacing(12);
        panel->addWidget(look::textLabel(t.translate(u"operatingCostsWidget.title"_s), look::font(16, QFont::Bold),
                                         look::OnSurface, m_loading));
        auto *busy = new QProgressBar(m_loading);
        // An empty range makes Qt show a moving busy bar instead of a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedHeight(4);
        busy->setStyleSheet(u"QProgressBar { border:none; background:%1; border-radius:2px; }"
                            " QProgressBar::chunk { background:%2; border-radius:2px; }"_s.arg(look::Outline.name(),
                                                                                          look::Primary.name()));
        panel->addWidget(busy);
        QLabel *text = look::textLabel(t.translate(u"operatingCostsWidget.loading"_s), look::font(12), look::Muted, m_loading);
        text->setAlignment(Qt::AlignCenter);
        panel->addWidget(text);
        column->addWidget(m_loading);
    }
    render();
}

// The prefix of the card's translation keys: with ".title" appended it gives
// "operatingCostsWidget.title" or "sourceOfIncomeWidget.title".
QString BreakdownCard::stem() const
{
    return m_kind == BreakdownCardKind::operatingCosts ? u"operatingCostsWidget"_s : u"sourceOfIncomeWidget"_s;
}

// Names the store entry of the grouping shown: source of income on tab 1 reads
// "sourceOfIncomeLabelsData".
QString BreakdownCard::dataKey() const
{
    const QString base = m_kind == BreakdownCardKind::operatingCosts ? u"operatingCosts"_s : u"sourceOfIncome"_s;
    return base + (m_tab == 0 ? u"CategoriesData"_s : u"LabelsData"_s);
}

std::vector<DashboardRequest> BreakdownCard::requests() const
{
    return breakdownCardRequests(requestContext(), m_kind, m_start, m_end, m_tab != 0);
}

QStringList BreakdownCard::watchedKeys() const
{
    const QString base = m_kind == BreakdownCardKind::operatingCosts ? u"operatingCosts"_s : u"sourceOfIncome"_s;
    // Both groupings are watched regardless of the tab, and dataKey() is always one of these two.
    return {base + u"CategoriesData"_s, base + u"LabelsData"_s};
}

void BreakdownCard::requestData()
{
    send(requests());
}

void BreakdownCard::onTabChanged(int index)
{
    // dataKey() and requests() both depend on m_tab, so it changes before either is used.
    m_tab = index;
    render();
    // Only a value computed for the grouping shown is the card's: the other grouping is asked for now (the
    // store answers at once when it holds it), or the tab would stay empty until the next refresh.
    requestData();
}

void BreakdownCard::applyRange(QDate start, QDate end)
{
    if (!start.isValid() || !end.isValid())
        return;
    // Swapping comes before the length test, because a reversed range has a negative day count and
    // would pass it.
    if (end < start)
        std::swap(start, end);
    // 365 days is the longest range accepted: 1 January 2023 to 1 January 2024 passes, one day
    // more is refused. A refusal leaves the range and the chart as they were.
    if (start.daysTo(end) >= 366) {
        look::showSnack(this, context().translations->translate(u"financeDashboard.rangeTooLong"_s),
                        look::SnackKind::Error);
        return;
    }
    // Both ends get the current local time of day, so the span is a whole number of calendar days.
    // Choosing 3 to 10 March at 14:20 gives 3 March 14:20 to 10 March 14:20, and a range ending
    // today ends now rather than later today.
    const QTime nowTime = context().clock.now().toLocalTime().time();
    m_start = QDateTime(start, nowTime);
    m_end = QDateTime(end, nowTime);
    render();
    requestData();
}

QCoro::Task<> BreakdownCard::pickDateRange()
{
    // The card can be destroyed while the picker is open. The QPointer turns null then, and it is
    // tested before any member is touched after the await.
    QPointer<BreakdownCard> self(this);
    const ui::DashboardContextPtr context = contextPtr();
    const QDate today = context->clock.now().toLocalTime().date();
    // The dates are converted to local time so that they match the calendar day the user sees. The
    // bounds span at most 365 days, which applyRange() accepts.
    const ui::DatePickerOptions options{
        .initial = m_start.toLocalTime().date(),
        .first = today.addDays(-365),
        .last = today,
        .range = true,
        .initialEnd = m_end.toLocalTime().date(),
        .helpKey = u"financeDashboard.selectRangeHelp"_s,
    };
    const std::optional<ui::DateRange> picked =
        co_await ui::pickCardRange(this, *context->translations, &m_picking, options);
    if (self && picked)
        applyRange(picked->start, picked->end);
}

void BreakdownCard::render()
{
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    const bool costs = m_kind == BreakdownCardKind::operatingCosts;
    const qint64 feature = costs ? 803 : 805;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(c.farmData.state());
    if (m_loading) {
        // Panel and chart swap places, and without farm data the rest is skipped. The source of
        // income card has no panel and goes on with `loaded` null, which is why the lookup below
        // tests it again.
        m_loading->setVisible(!loaded);
        m_chart->setVisible(loaded != nullptr);
        if (!loaded)
            return;
    }
    // Keys omit the range: only a value computed for the range and grouping shown now is this card's.
    const std::vector<DashboardRequest> asked = breakdownCardRequests(
        CardRequestContext{c.farmData.state(), {}, c.clock.now()}, m_kind, m_start, m_end, m_tab != 0);
    // The request built above is not sent here; its inputs are compared with those of the stored
    // value. If no request can be built there is nothing to compare, and the chart is drawn
    // without a value.
    const nlohmann::json *result = asked.empty() ? nullptr : farmValue(c, dataKey(), &asked.front().inputs);
    // Finds the localized name of a transaction category, ignoring case, and returns nothing for a
    // name the farm does not know. It holds a pointer and a reference to data of this call, so it
    // must not be kept beyond render().
    const CategoryNameLookup lookup = [loaded, &t](const QString &name) -> std::optional<QString> {
        if (!loaded)
            return std::nullopt;
        for (const db::TypeRow &type : loaded->types.get())
            if (type.typeType == u"transaction_category" && type.typeName.compare(name, Qt::CaseInsensitive) == 0)
                return locale::localizedTypeName(type.typeName, type.typeType, static_cast<bool>(type.isSystem), t);
        return std::nullopt;
    };
    CategoryBreakdownChart::Args args;
    args.data = breakdownChartData(result, costs ? BreakdownPalette::operatingCosts : BreakdownPalette::sourceOfIncome,
                                   stem() + u".noData"_s, lookup, t);
    args.title = t.translate(stem() + u".title"_s);
    args.subtitle = breakdownPeriodLabel(m_start, m_end, stem(), t);
    args.tabLabels = {t.translate(stem() + u".categories"_s), t.translate(stem() + u".labels"_s)};
    args.emptyLegend = t.translate(u"common.noData"_s);
    args.insightKey = costs ? u"finance_operating_costs"_s : u"finance_income_sources"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, costs ? u"operating_costs"_s : u"income_sources"_s, feature);
    // The text is set on every render, so the period row follows applyRange() without a separate
    // update.
    m_periodText->setText(locale::dateRangeText(m_start.toLocalTime().date(), m_end.toLocalTime().date(), t, true));
    m_chart->setArgs(args);
}

} // namespace tolvane::finance
