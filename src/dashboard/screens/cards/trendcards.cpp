/*
 * Builds the dashboard's chart cards: staff comparison, activity completion, health, feed and
 * weight, and production. Each card keeps a selection of tab, range or filters; a change of it
 * first redraws from the shared dashboard state and then sends requests, so stored results appear
 * without waiting. Except in the staff card, results are looked up by the inputs the card would
 * ask with now, so a value computed for other filters or dates counts as absent. The feed and
 * production cards share their place filter, clear button and farm tracking through
 * ScopedTrendCard. Cards that follow the farm drop their filters inside render(), before they read
 * anything.
 */
#include "dashboard/screens/cards/trendcards.h"

#include "dashboard/data/activitycharts.h"
#include "engine/widgets/look.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/cards/cardhooks.h"
#include "ui/pickers/datepicker.h"
#include "ui/selectors/entityselectorchip.h"
#include "ui/selectors/scopeselector.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

/// The card's own frame is bare: the chart card inside draws the panel.
QVBoxLayout *bareColumn(QFrame *card)
{
    card->setFrameShape(QFrame::NoFrame);
    // Clears any style sheet on the card itself, so that no second panel is drawn around the inner
    // one.
    card->setStyleSheet(QString());
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

/// The value stored under `key` for exactly the inputs of `asked` (the card's selection now), on this farm;
/// nullptr otherwise, so a result of another scope, period or range never shows as the card's.
const nlohmann::json *valueFor(const ui::DashboardContext &context, const QString &key,
                               const std::vector<DashboardRequest> &asked)
{
    // No request means there are no inputs to compare with, and front() on an empty vector would
    // be undefined behaviour.
    if (asked.empty())
        return nullptr;
    // Only the first request's inputs are compared, so callers pass requests whose first element
    // describes the value wanted under `key`.
    return readComputedData(context.dashboard.state(), key, &asked.front().inputs);
}

} // namespace

// --- staff comparison ----------------------------------------------------------------------------------------

namespace {

const QString StaffCurrentKey = u"staffCompletionCurrentMonthData"_s;
const QString StaffSixtyKey = u"staffCompletionLast60DaysData"_s;

// Builds a card-styled page whose two stretches centre a heading, a mark and a note vertically.
// The layout holds five items in this order: stretch, heading, mark, note, stretch.
// addStatePages() relies on these positions when it inserts its button.
QWidget *centredPage(const QString &title, QWidget *mark, const QString &text, QWidget *parent)
{
    auto *page = new QFrame(parent);
    page->setObjectName(u"StaffComparisonState"_s);
    page->setStyleSheet(look::cardStyle(page->objectName()));
    page->setMinimumHeight(200);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addStretch(1);
    QLabel *heading = look::textLabel(title, look::font(16, QFont::Bold), look::OnSurface, page);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // Marks are created without a parent, so the page takes ownership here and deletes them with
    // itself.
    mark->setParent(page);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    QLabel *note = look::textLabel(text, look::font(13), look::Muted, page);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    return page;
}

/// The loading and error pages of a chart card whose texts are `stem` + ".title", ".loading", ".error" and
/// ".retry", as the stack's first two pages; answers the error page's retry button.
QPushButton *addStatePages(QStackedWidget *pages, const locale::Translations &t, const QString &stem)
{
    const QString title = t.translate(stem + u".title"_s);
    auto *ring = new QProgressBar;
    // A range from 0 to 0 turns a QProgressBar into a busy indicator without a known end.
    ring->setRange(0, 0);
    ring->setFixedSize(120, 6);
    ring->setTextVisible(false);
    // The order of insertion matters: loading becomes page 0 and error page 1, and the caller adds
    // its chart afterwards as page 2. The cards switch pages by casting their View values to these
    // indexes.
    pages->addWidget(centredPage(title, ring, t.translate(stem + u".loading"_s), pages));

    QLabel *errorMark = look::iconLabel(u"error_outline"_s, 48, look::Red);
    QWidget *errorPage = centredPage(title, errorMark, t.translate(stem + u".error"_s), pages);
    auto *retry = new QPushButton(t.translate(stem + u".retry"_s), errorPage);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(look::outlinedButtonStyle(look::Primary));
    // Index 4 is the position of the closing stretch, counted from 0 over stretch, heading, mark,
    // note, stretch. The button therefore lands right under the note and stays in the centred
    // group.
    static_cast<QVBoxLayout *>(errorPage->layout())->insertWidget(4, retry, 0, Qt::AlignHCenter);
    pages->addWidget(errorPage);
    return retry;
}

} // namespace

StaffComparisonCard::StaffComparisonCard(ui::DashboardContextPtr context, StaffCompletionRequestFn build,
                                         QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestStaffCompletionChartData"_s, ActivityScreen, parent),
      m_build(std::move(build))
{
    setObjectName(u"StaffComparisonCard"_s);
    QVBoxLayout *column = bareColumn(this);
    const locale::Translations &t = *this->context().translations;
    m_pages = new QStackedWidget(this);
    // Must run before the chart is added to the stack, as the state pages have to take the first
    // two indexes.
    m_retry = addStatePages(m_pages, t, u"activity.staffComparison"_s);
    m_retry->setObjectName(u"StaffComparisonRetry"_s);
    // A retry asks for the selected period alone, whereas requestData() asks for both.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        send(staffComparisonRequests(requestContext(), m_build, {selectedPeriod()}));
    });

    m_chart = new ui::InsightChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, m_pages);
    m_chart->setTabCallback([this](int index) { onPeriodTabChanged(index); });
    m_pages->addWidget(m_chart);
    column->addWidget(m_pages);
    // render() uses the pages and the chart, so it is the last step of the constructor.
    render();
}

QString StaffComparisonCard::selectedPeriod() const
{
    return m_periodIndex != 0 ? u"last_60_days"_s : u"current_month"_s;
}

StaffComparisonCard::View StaffComparisonCard::view() const
{
    // The stack's current page is the only record of the view; no separate field has to be kept in
    // step with it.
    return static_cast<View>(m_pages->currentIndex());
}

QStringList StaffComparisonCard::watchedKeys() const
{
    return {StaffCurrentKey, StaffSixtyKey};
}

void StaffComparisonCard::requestData()
{
    send(staffComparisonRequests(requestContext(), m_build, {u"current_month"_s, u"last_60_days"_s}));
}

void StaffComparisonCard::onPeriodTabChanged(int index)
{
    m_periodIndex = index;
    // Drawn before sending, so the tab's stored result shows at once; the request then refreshes
    // that period only.
    render();
    send(staffComparisonRequests(requestContext(), m_build, {selectedPeriod()}));
}

void StaffComparisonCard::render()
{
    const DashboardDataState &state = context().dashboard.state();
    const ComputationStatus current = computationStatusFor(state, StaffCurrentKey);
    const ComputationStatus sixty = computationStatusFor(state, StaffSixtyKey);
    // Either period in progress puts the whole card on the loading page, even if the selected one
    // already has a value.
    if (current == ComputationStatus::computing || sixty == ComputationStatus::computing) {
        m_pages->setCurrentIndex(int(View::loading));
        return;
    }
    // The error page needs both periods to have failed. If only one did, the chart page stays
    // reachable and with it the tabs to the other period.
    if (current == ComputationStatus::error && sixty == ComputationStatus::error) {
        m_pages->setCurrentIndex(int(View::error));
        return;
    }
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    // This read passes no inputs, unlike the other cards here, so the farm is checked separately
    // below.
    const nlohmann::json *list = readComputedData(state, m_periodIndex == 0 ? StaffCurrentKey : StaffSixtyKey);
    const auto entry = state.entries.constFind(m_periodIndex == 0 ? StaffCurrentKey : StaffSixtyKey);
    // A list is dropped when no farm is selected or when its entry was stored for another farm;
    // the chart is then built from a null list.
    if (list && (!farm || entry == state.entries.cend() || entry->farmId != *farm))
        list = nullptr;
    const locale::Translations &t = *context().translations;
    ui::InsightChartArgs args;
    args.data = staffChartData(parseStaffCompletions(list));
    args.title = t.translate(u"activity.staffComparison.title"_s);
    args.data.subtitle = t.translate(u"activity.staffComparison.subtitle"_s);
    args.tabLabels = {t.translate(u"past30Days"_s), t.translate(u"activity.staffComparison.tabs.last60Days"_s)};
    args.percentAxis = true;
    args.insightKey = u"activity_staff_comparison"_s;
    args.insight = ui::cardInsightTexts(context(), args.insightKey, u"activity_staff_comparison"_s, 705);
    m_chart->setArgs(args);
    m_pages->setCurrentIndex(int(View::chart));
}

// --- activity completion ----------------------------------------------------------------------------------------

namespace {

const QString CompletionTrendKey = u"activityCompletionTrendData"_s;
const QString CompletionCumulativeKey = u"activityCompletionCumulativeData"_s;

/// The scope types the drop-down offers with their text keys, in order.
const std::vector<std::pair<QString, QString>> &completionScopes()
{
    // The first of each pair is the filter value kept as item data, the second the end of the
    // label's text key. The label is translated, so code compares the value instead.
    static const std::vector<std::pair<QString, QString>> scopes{
        {u"All"_s, u"allScopes"_s}, {u"Farm"_s, u"farm"_s},     {u"Building"_s, u"buildings"_s},
        {u"Section"_s, u"sections"_s}, {u"Coop"_s, u"coops"_s}, {u"Flock"_s, u"flocks"_s},
        {u"Animal"_s, u"animals"_s},
    };
    return scopes;
}

QString staffLabel(const QString &name)
{
    // Names of up to ten characters pass unchanged. "Christopher" has eleven and becomes
    // "Christophe...".
    return name.size() > 10 ? name.left(10) + u"..."_s : name;
}

} // namespace

CompletionChartCard::CompletionChartCard(ui::DashboardContextPtr context, CompletionChartRequestFn build,
                                         QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestActivityCompletionChartData"_s, ActivityScreen, parent),
      m_build(std::move(build))
{
    setObjectName(u"CompletionChartCard"_s);
    // Remembered before the first render(), which compares it with the current farm and would
    // otherwise take the first farm for a change.
    m_farm = farm::farmData(this->context().farmData.state()).selectedFarmId;
    QVBoxLayout *column = bareColumn(this);
    const locale::Translations &t = *this->context().translations;
    m_pages = new QStackedWidget(this);
    m_retry = addStatePages(m_pages, t, u"activity.completion.chart"_s);
    m_retry->setObjectName(u"CompletionChartRetry"_s);
    // Unlike the staff card's retry, this one asks for both chart types again, since the error
    // page appears only when both failed.
    connect(m_retry, &QPushButton::clicked, this, [this] { requestData(); });

    m_chart = new ui::TrendChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, m_pages);
    m_chart->setTabCallback([this](int index) { onTabChanged(index); });
    m_pages->addWidget(m_chart);
    column->addWidget(m_pages);

    m_scopeBox = new QComboBox(this);
    m_scopeBox->setObjectName(u"CompletionScopeBox"_s);
    m_scopeBox->setFont(look::font(11));
    m_scopeBox->setFixedSize(110, 32);
    for (const auto &[value, key] : completionScopes())
        m_scopeBox->addItem(t.translate(u"activity.completion.chart.filters."_s + key), value);
    // activated() is emitted for a choice by the user and not for setCurrentIndex(), so render()
    // can set the index without starting another request.
    connect(m_scopeBox, &QComboBox::activated, this,
            [this](int index) { onScopeTypePicked(m_scopeBox->itemData(index).toString()); });
    m_scopeBox->hide();

    m_staffBox = new QComboBox(this);
    m_staffBox->setObjectName(u"CompletionStaffBox"_s);
    m_staffBox->setFont(look::font(11));
    m_staffBox->setFixedSize(110, 32);
    connect(m_staffBox, &QComboBox::activated, this, [this](int index) {
        // While staff data is loading the box holds one text item and m_staffIds is empty; the
        // bounds check makes picking that item do nothing.
        if (index >= 0 && std::size_t(index) < m_staffIds.size())
            onStaffPicked(m_staffIds[std::size_t(index)]);
    });
    m_staffBox->hide();

    m_clear = new QToolButton(this);
    m_clear->setObjectName(u"CompletionFilterClear"_s);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(look::icon(u"clear"_s, 18, look::Muted));
    m_clear->setToolTip(t.translate(u"activity.completion.chart.filters.clear"_s));
    m_clear->setAutoRaise(true);
    m_clear->setFixedHeight(32);
    connect(m_clear, &QToolButton::clicked, this, &CompletionChartCard::clearFilters);
    m_clear->hide();
    // render() fills and arranges the boxes and the clear button, so all of them have to exist
    // first.
    render();
}

CompletionChartCard::View CompletionChartCard::view() const
{
    return static_cast<View>(m_pages->currentIndex());
}

QStringList CompletionChartCard::watchedKeys() const
{
    return {CompletionTrendKey, CompletionCumulativeKey};
}

std::vector<DashboardRequest> CompletionChartCard::requestsFor(const QStringList &chartTypes) const
{
    // Without a builder there are no requests; render() then has no inputs to read with and treats
    // both charts as not started.
    return m_build ? m_build(requestContext(), m_selection, chartTypes) : std::vector<DashboardRequest>{};
}

void CompletionChartCard::requestData()
{
    send(requestsFor({u"trend"_s, u"cumulative"_s}));
}

void CompletionChartCard::onTabChanged(int index)
{
    m_tab = index;
    render();
    // Tab 0 asks for the trend and every other index for the cumulative chart; the other tab's
    // stored value is left alone.
    send(requestsFor({index == 0 ? u"trend"_s : u"cumulative"_s}));
}

void CompletionChartCard::filtersChanged()
{
    // Drawing first brings up a result already stored for the new filters, or the chart without
    // data, before the requests go out.
    render();
    requestData();
}

void CompletionChartCard::onScopeTypePicked(const QString &scopeType)
{
    // activated() also fires when the current item is picked again, and that must not discard the
    // chosen place.
    if (scopeType.isEmpty() || scopeType == m_selection.scopeFilter)
        return;
    m_selection.scopeFilter = scopeType;
    // A place of the previous type means nothing for this one.
    m_selection.scopeId.reset();
    m_scopeName.reset();
    // The selector is built for one scope type and has to be replaced before filtersChanged(),
    // whose render() puts m_chip in the filter row.
    rebuildChip();
    filtersChanged();
}

void CompletionChartCard::onPlaceChosen(const QString &scopeType, qint64 id, const QString &name)
{
    // The dialog lets the user change level (or scan a label of another kind): the filter type follows the
    // place, so an id never stands for a place of another kind.
    if (!scopeType.isEmpty() && scopeType != m_selection.scopeFilter && m_selection.scopeFilter != u"All"_s) {
        // findData() searches the stored values, not the translated labels, and answers -1 for a
        // type that is not offered.
        const int index = m_scopeBox ? m_scopeBox->findData(scopeType) : -1;
        if (index < 0)
            return; // a kind the chart cannot filter by
        m_selection.scopeFilter = scopeType;
        // Keeps the box silent while it follows the place, so moving the index is not handled as a
        // pick of a new type, which would clear the place.
        const QSignalBlocker quiet(m_scopeBox);
        m_scopeBox->setCurrentIndex(index);
    }
    onPlacePicked(id, name);
}

void CompletionChartCard::onPlacePicked(qint64 id, const QString &name)
{
    // "All" covers every place, so an id has no meaning with it and is ignored.
    if (m_selection.scopeFilter == u"All"_s)
        return;
    m_selection.scopeId = id;
    m_scopeName = name;
    filtersChanged();
}

void CompletionChartCard::onStaffPicked(std::optional<qint64> staffId)
{
    // Two empty optionals compare equal, so picking "all staff" while no one is selected sends
    // nothing.
    if (staffId == m_selection.staffId)
        return;
    m_selection.staffId = staffId;
    filtersChanged();
}

void CompletionChartCard::clearFilters()
{
    // Read before the selection is reset, because afterwards the filter is "All" in every case.
    const bool hadPlace = m_selection.scopeFilter != u"All"_s;
    m_selection = {};
    m_scopeName.reset();
    if (hadPlace)
        rebuildChip();
    filtersChanged();
}

// Replaces the place selector with one for the current scope type, id and name. With "All" there
// is no selector and m_chip stays null, which render() checks before adding it to the filters.
void CompletionChartCard::rebuildChip()
{
    delete m_chip;
    m_chip = nullptr;
    if (m_selection.scopeFilter == u"All"_s)
        return;
    // The callback may run after the card is gone, for example from a dialog still open; the
    // QPointer is null by then and the choice is dropped.
    QPointer<CompletionChartCard> self(this);
    m_chip = new ui::ScopeSelector(
        context().selectors(), m_selection.scopeFilter, m_selection.scopeId, m_scopeName,
        [self](const QString &scopeType, qint64 id, const QString &name) {
            if (self)
                self->onPlaceChosen(scopeType, id, name);
        },
        this);
    m_chip->setObjectName(u"CompletionScopeChip"_s);
    m_chip->setFixedSize(130, 32);
    // Starts hidden; the next render() passes it to the chart's filter controls.
    m_chip->hide();
}

// Keeps the staff box in step with the loaded farm data. Ids and labels are built side by side, so
// an index into the box is also an index into m_staffIds; the leading empty id stands for all
// staff.
void CompletionChartCard::fillStaffBox()
{
    const locale::Translations &t = *context().translations;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context().farmData.state());
    std::vector<std::optional<qint64>> ids;
    QStringList labels;
    if (loaded) {
        ids.emplace_back(std::nullopt);
        labels << t.translate(u"activity.completion.chart.filters.allStaff"_s);
        for (const farm::StaffSummary &member : loaded->staff.get()) {
            ids.emplace_back(member.staffId);
            labels << staffLabel(member.name);
        }
    }
    m_staffBox->setEnabled(loaded != nullptr);
    // Refilled only when the ids differ, so repeated renders do not disturb the box. The count
    // test covers the first call while data is loading: both id lists are empty then, yet the box
    // still needs its loading item.
    if (ids != m_staffIds || m_staffBox->count() == 0) {
        m_staffBox->clear();
        if (!loaded)
            m_staffBox->addItem(t.translate(u"activity.completion.chart.filters.loading"_s));
        for (const QString &label : labels)
            m_staffBox->addItem(label);
        m_staffIds = ids;
    }
    // With ids {none, 7, 9} and staff 9 selected this gives index 2. An id that is not in the list
    // gives index 0.
    const auto it = std::find(m_staffIds.begin(), m_staffIds.end(), m_selection.staffId);
    m_staffBox->setCurrentIndex(it == m_staffIds.end() ? 0 : int(it - m_staffIds.begin()));
}

void CompletionChartCard::render()
{
    const ui::DashboardContext &c = context();
    const std::optional<qint64> farm = farm::farmData(c.farmData.state()).selectedFarmId;
    // Runs before the requests are built below, since their inputs come from m_selection and would
    // otherwise carry the old farm's place and staff ids.
    if (farm != m_farm) {
        // Another farm's places and staff mean nothing here.
        m_farm = farm;
        const bool hadPlace = m_selection.scopeFilter != u"All"_s;
        m_selection = {};
        m_scopeName.reset();
        if (hadPlace)
            rebuildChip();
    }
    const locale::Translations &t = *c.translations;
    const bool access = ui::cardFeatureGranted(c, 704);
    const DashboardDataState &state = c.dashboard.state();
    // Each tab read for the inputs the card asks with now: a value of other filters or days counts as absent.
    const std::vector<DashboardRequest> asked = access ? requestsFor({u"trend"_s, u"cumulative"_s})
                                                       : std::vector<DashboardRequest>{};
    // The builder's answer is used by position, trend first and cumulative second, as asked for.
    // Any count other than two leaves both inputs null, and no value is read.
    const RequestInputs *trendInputs = asked.size() == 2 ? &asked[0].inputs : nullptr;
    const RequestInputs *cumulativeInputs = asked.size() == 2 ? &asked[1].inputs : nullptr;
    const ComputationStatus a = trendInputs ? computationStatusFor(state, CompletionTrendKey, trendInputs)
                                            : ComputationStatus::notStarted;
    const ComputationStatus b = cumulativeInputs
                                    ? computationStatusFor(state, CompletionCumulativeKey, cumulativeInputs)
                                    : ComputationStatus::notStarted;
    // One chart in progress is enough for the loading page, whichever tab is selected.
    if (a == ComputationStatus::computing || b == ComputationStatus::computing) {
        m_pages->setCurrentIndex(int(View::loading));
        return;
    }
    // Both must have failed; with a single failure the card still shows its chart page and the
    // other tab remains usable.
    if (a == ComputationStatus::error && b == ComputationStatus::error) {
        m_pages->setCurrentIndex(int(View::error));
        return;
    }
    const CompletionChart *trend =
        trendInputs ? readTypedData<CompletionChart>(state, CompletionTrendKey, trendInputs) : nullptr;
    const CompletionChart *cumulative =
        cumulativeInputs ? readTypedData<CompletionChart>(state, CompletionCumulativeKey, cumulativeInputs) : nullptr;

    ui::TrendChartArgs args;
    args.data = completionChartData(trend, cumulative, m_tab, t, trailingDays(requestContext().now, 1).end.date());
    args.data.subtitle = t.translate(u"activity.completion.chart.subtitle"_s);
    // completionChartData() fills the chart's data, so the subtitle and the end date have to be
    // changed after it has run.
    args.data.endDate.reset();
    args.title = t.translate(u"activity.completion.chart.title"_s);
    args.tabLabels = {t.translate(u"activity.completion.chart.tabs.trend"_s),
                      t.translate(u"activity.completion.chart.tabs.cumulative"_s)};
    args.insightKey = u"activity_completion_chart"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"activity_completion"_s, 704);
    args.percentAxis = true;

    QList<QWidget *> filters;
    if (access) {
        const int scopeIndex = m_scopeBox->findData(m_selection.scopeFilter);
        // A filter value that is not in the box gives -1, which becomes 0, the "All" item.
        m_scopeBox->setCurrentIndex(std::max(scopeIndex, 0));
        filters << m_scopeBox;
        if (m_chip)
            filters << m_chip;
        // Called only with access, so without the feature the box is neither filled nor shown.
        fillStaffBox();
        filters << m_staffBox;
        // The clear button appears once a scope type other than "All" or a staff member is
        // selected, even when no place has been chosen yet.
        if (m_selection.scopeFilter != u"All"_s || m_selection.staffId)
            filters << m_clear;
    }
    m_clear->setVisible(filters.contains(m_clear));
    m_chart->setFilterControls(filters);
    m_chart->setArgs(args);
    m_pages->setCurrentIndex(int(View::chart));
}

// --- health --------------------------------------------------------------------------------------------------

namespace {

const QString HealthThirtyKey = u"healthTrendPast30DaysData"_s;
const QString HealthYearKey = u"healthTrendPast12MonthsData"_s;
const QString HealthCustomKey = u"healthTrendCustomRangeData"_s;

QPushButton *chipButton(const QString &objectName, QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(look::font(11, QFont::Medium));
    chip->setIcon(look::icon(u"date_range"_s, 16, look::Primary));
    chip->setStyleSheet(look::chipStyle(look::Primary, false));
    return chip;
}

} // namespace

HealthTrendCard::HealthTrendCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestHealthTrendChartData"_s, AnalyticsScreen, parent)
{
    setObjectName(u"HealthTrendCard"_s);
    // The day is taken from the context's clock in local time, so the default range ends on the
    // user's own calendar day. On 31 March it starts on 1 March, 30 days earlier.
    const QDate today = this->context().clock.now().toLocalTime().date();
    m_selection.customStart = today.addDays(-30);
    m_selection.customEnd = today;
    QVBoxLayout *column = bareColumn(this);
    m_chart = new ui::TrendChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    m_rangeChip = chipButton(u"HealthRangeChip"_s, m_chart);
    connect(m_rangeChip, &QPushButton::clicked, this, [this] {
        // A slot cannot await, so the task is started and its handle dropped; pickCustomRange()
        // does its own check that the card still exists.
        QCoro::Task<> picking = pickCustomRange();
        Q_UNUSED(picking);
    });
    m_chart->setHeaderControl(m_rangeChip);
    column->addWidget(m_chart);
    render();
}

QStringList HealthTrendCard::watchedKeys() const
{
    return {HealthThirtyKey, HealthYearKey, HealthCustomKey};
}

void HealthTrendCard::requestSelection(const QString &source)
{
    // `source` names what caused the request, the first load or a change of selection; the
    // selection itself is passed apart from it.
    send(healthTrendCardRequests(requestContext(), m_selection, source));
}

void HealthTrendCard::requestData()
{
    requestSelection(u"analytics_screen_health_trend"_s);
}

void HealthTrendCard::onPeriodTabChanged(int index)
{
    m_selection.periodIndex = index;
    // Choosing a tab leaves the custom range, but its dates are kept and offered again the next
    // time the picker opens.
    m_selection.customActive = false;
    render();
    requestSelection(u"analytics_screen_health_trend_update"_s);
}

void HealthTrendCard::applyCustomRange(QDate start, QDate end)
{
    // An invalid date at either end leaves the selection, the chart and the requests untouched.
    if (!start.isValid() || !end.isValid())
        return;
    // A reversed pair is put in order, so 20 May to 5 May becomes 5 May to 20 May and customStart
    // never lies after customEnd.
    if (end < start)
        std::swap(start, end);
    m_selection.customStart = start;
    m_selection.customEnd = end;
    m_selection.customActive = true;
    // While customActive is set, render() reads the custom key and does not consult this index
    // when choosing the data.
    m_selection.periodIndex = 1;
    render();
    requestSelection(u"analytics_screen_health_trend_update"_s);
}

QCoro::Task<> HealthTrendCard::pickCustomRange()
{
    QPointer<HealthTrendCard> self(this);
    // The shared pointer is copied into the coroutine frame, so the context and its translations
    // outlive the wait even if the card does not.
    const ui::DashboardContextPtr context = contextPtr();
    const QDate today = context->clock.now().toLocalTime().date();
    const ui::DatePickerOptions options{
        .initial = m_selection.customStart,
        .first = today.addDays(-730),
        .last = today,
        .range = true,
        .initialEnd = m_selection.customEnd,
        .helpKey = u"healthTrend.selectDateRangeHelp"_s,
    };
    const std::optional<ui::DateRange> picked = co_await ui::pickCardRange(this, *context->translations, &m_picking, options);
    // The card may have been destroyed during the wait, so `self` is tested before any member is
    // used; a dismissed picker gives no range and changes nothing.
    if (self && picked)
        applyCustomRange(picked->start, picked->end);
}

void HealthTrendCard::render()
{
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    const bool access = ui::cardFeatureGranted(c, 902);
    const CardRequestContext now = requestContext();
    // Each key read for the inputs the card asks with now: a range other than the picked one counts as absent.
    const nlohmann::json *result = nullptr;
    // Without the feature nothing is looked up, and the chart is built from a null result.
    if (access) {
        if (m_selection.customActive) {
            // The source is left empty because valueFor() uses nothing of the request but its
            // inputs. A range stored for other dates is therefore not shown.
            result = valueFor(c, HealthCustomKey, healthTrendCardRequests(now, m_selection, {}));
        } else {
            HealthSelection period = m_selection;
            period.customActive = false;
            // Tab 0 reads the 30 day key and any other index the 12 month key, with inputs built
            // for the same period.
            result = valueFor(c, m_selection.periodIndex != 0 ? HealthYearKey : HealthThirtyKey,
                              healthTrendCardRequests(now, period, {}));
        }
    }
    ui::TrendChartArgs args;
    args.data = healthChartData(result, m_selection.customActive, t, now.now);
    if (m_selection.customActive && !result) {
        // Nothing of the picked range yet: the empty chart under the range's own subtitle.
        args.data.subtitle = chartPeriodSubtitle(t.translate(u"healthTrend.customRange"_s), m_selection.customStart,
                                                 m_selection.customEnd, locale::DateForm::MonthDayYear, t);
    }
    args.title = t.translate(u"healthTrend.title"_s);
    args.tabLabels = {t.translate(u"healthTrend.past30Days"_s), t.translate(u"healthTrend.past12Months"_s)};
    args.insightKey = u"analytics_health_trend"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"health_trend"_s, 902);
    args.fromZero = true;
    // Set on each render, so the tabs follow the feature: a null callback replaces the handler
    // once access is gone.
    m_chart->setTabCallback(access ? std::function<void(int)>([this](int i) { onPeriodTabChanged(i); }) : nullptr);
    m_rangeChip->setVisible(access);
    // The chip doubles as a display: it shows the active range, or the invitation to pick one.
    m_rangeChip->setText(m_selection.customActive ? locale::dateRangeText(m_selection.customStart, m_selection.customEnd, t, true)
                                                  : t.translate(u"healthTrend.selectCustomRange"_s));
    m_chart->setArgs(args);
}

// --- the scope-filtered cards -----------------------------------------------------------------------------------

ScopedTrendCard::ScopedTrendCard(ui::DashboardContextPtr context, QString requestName, QString clearTooltipKey,
                                 QWidget *parent)
    : ui::DashboardCard(std::move(context), std::move(requestName), AnalyticsScreen, parent),
      m_clearTooltipKey(std::move(clearTooltipKey))
{
    // Taken here so that the first followFarm() compares with the real farm and does not report a
    // change.
    m_farm = farm::farmData(this->context().farmData.state()).selectedFarmId;
    m_clear = new QToolButton(this);
    m_clear->setObjectName(u"TrendFilterClear"_s);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(look::icon(u"clear"_s, 18, look::Muted));
    m_clear->setToolTip(this->context().translations->translate(m_clearTooltipKey));
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, &ScopedTrendCard::clearFilters);
    m_clear->hide();
    // The base stops at the chip and does not call render(), because virtual calls from a base
    // constructor do not reach the derived class. Each derived constructor renders once its chart
    // exists.
    rebuildChip();
}

// Replaces the place chip with a fresh one for the current selection. Unlike the completion card
// there is a chip for every scope type, "Farm" included, so showControls() can add it without a
// null check.
void ScopedTrendCard::rebuildChip()
{
    delete m_chip;
    const ui::DashboardContext &c = context();
    QPointer<ScopedTrendCard> self(this);
    ui::EntitySelectorOptions options = ui::EntitySelectorOptions::scopeFilter(
        m_selection.scopeType,
        [self](const QString &type, qint64 id, const QString &name) {
            if (self)
                self->onScopeChosen(type, id, name);
        },
        std::nullopt);
    // An empty list means that no place is preselected.
    QVariantList initial;
    if (m_selection.scopeId)
        initial << QVariant::fromValue(*m_selection.scopeId);
    m_chip = new ui::EntitySelectorChip(c.selectors(), std::move(options), initial, this);
    m_chip->setObjectName(u"TrendScopeChip"_s);
    // Shown by the chart's filter row, which takes it in.
    m_chip->hide();
}

void ScopedTrendCard::onScopeChosen(const QString &type, qint64 id, const QString &name)
{
    // The whole farm is the unfiltered state, so picking it, or a choice without a type, resets
    // the filters instead of storing an id.
    if (type == u"Farm"_s || type.isEmpty()) {
        clearFilters();
        return;
    }
    m_selection.scopeType = type;
    m_selection.scopeId = id;
    m_scopeName = name;
    selectionChanged();
}

void ScopedTrendCard::clearFilters()
{
    const bool chipShowsPlace = m_selection.scopeType != u"Farm"_s;
    // The period tab is a view choice and not a filter, so it survives; the place, and the produce
    // type where a card uses one, fall back to their defaults.
    m_selection = TrendSelection{.periodIndex = m_selection.periodIndex};
    m_scopeName.reset();
    // Needed only when the chip may still show a place. With the scope at "Farm" it is left as it
    // is.
    if (chipShowsPlace)
        rebuildChip();
    // A card's keys may depend on the selection, as the production card's do, so they are renewed
    // before the redraw and the requests.
    refreshWatchedKeys();
    selectionChanged();
}

void ScopedTrendCard::selectionChanged()
{
    // Shows what is stored for the new selection first; the requests follow.
    render();
    requestData();
}

// Drops the filters when the selected farm has changed and tells whether it did. It is called from
// render() and so neither draws nor asks itself: calling selectionChanged() here would enter
// render() again.
bool ScopedTrendCard::followFarm()
{
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    if (farm == m_farm)
        return false;
    m_farm = farm;
    const bool chipShowsPlace = m_selection.scopeType != u"Farm"_s;
    m_selection = TrendSelection{.periodIndex = m_selection.periodIndex};
    m_scopeName.reset();
    if (chipShowsPlace)
        rebuildChip();
    refreshWatchedKeys();
    return true;
}

// Sets up the tabs and the filter row of the derived card's chart. The caller passes its own
// controls in `filters`; the place chip goes after them, and the clear button last and only while
// something is filtered.
void ScopedTrendCard::showControls(ui::ChartCardFrame &chart, bool access, QList<QWidget *> filters)
{
    // Without the feature: no tabs to switch and no filters, as nothing would be asked.
    chart.setTabCallback(access ? std::function<void(int)>([this](int i) {
        // The index goes into the selection shared with the derived card, whose render() picks the
        // storage key from it.
        m_selection.periodIndex = i;
        selectionChanged();
    })
                                : nullptr);
    if (access) {
        filters << m_chip;
        if (filtered())
            filters << m_clear;
    } else {
        // Also drops the controls the caller passed in, so that no filter is offered without the
        // feature.
        filters.clear();
    }
    m_clear->setVisible(access && filtered());
    chart.setFilterControls(filters);
}

// --- feed and weight ------------------------------------------------------------------------------------------

namespace {

const QString FeedThirtyKey = u"feedWeightTrendPast30DaysData"_s;
const QString FeedYearKey = u"feedWeightTrendPast12MonthsData"_s;

} // namespace

FeedWeightTrendCard::FeedWeightTrendCard(ui::DashboardContextPtr context, QWidget *parent)
    : ScopedTrendCard(std::move(context), u"RequestFeedWeightTrendData"_s, u"feedWeightTrend.filters.clear"_s, parent)
{
    setObjectName(u"FeedWeightTrendCard"_s);
    QVBoxLayout *column = bareColumn(this);
    m_chart = new ui::TrendChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    column->addWidget(m_chart);
    render();
}

QStringList FeedWeightTrendCard::watchedKeys() const
{
    // Both periods are watched whatever tab is open; the keys do not depend on the selection.
    return {FeedThirtyKey, FeedYearKey};
}

void FeedWeightTrendCard::requestData()
{
    send(feedWeightTrendCardRequests(requestContext(), m_selection));
}

void FeedWeightTrendCard::render()
{
    // Must come first: everything below is built from m_selection, which this call may reset.
    followFarm();
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    const bool access = ui::cardFeatureGranted(c, 905);
    const CardRequestContext now = requestContext();
    // The key follows the tab and the inputs follow the whole selection, so a result for another
    // place under the same key is not taken.
    const nlohmann::json *result =
        access ? valueFor(c, m_selection.periodIndex != 0 ? FeedYearKey : FeedThirtyKey,
                          feedWeightTrendCardRequests(now, m_selection))
               : nullptr;
    const farm::FarmDataFields &fields = farm::farmData(c.farmData.state());
    ui::TrendChartArgs args;
    // A place name is passed only with a place filter; for the whole farm the chart data gets
    // none.
    args.data = feedWeightChartData(result, farmWeightUnit(fields),
                                    m_selection.scopeType != u"Farm"_s ? m_scopeName : std::nullopt, t, now.now);
    args.title = t.translate(u"feedWeightTrend.title"_s);
    args.tabLabels = {t.translate(u"feedWeightTrend.past30Days"_s), t.translate(u"feedWeightTrend.past12Months"_s)};
    args.insightKey = u"analytics_feed_weight_trend"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"feed_weight_trend"_s, 905);
    args.fromZero = true;
    showControls(*m_chart, access, {});
    m_chart->setArgs(args);
}

// --- production -------------------------------------------------------------------------------------------------

namespace {

/// The drop-down's icon for a produce type's name.
QString produceIcon(const QString &typeName)
{
    // The whole lower-cased name has to match: "Duck Eggs" finds the egg icon, while "ostrich
    // eggs" is not listed and gets the inventory icon.
    const QString name = typeName.toLower();
    static const QStringList eggs{u"chicken eggs"_s, u"duck eggs"_s, u"quail eggs"_s, u"turkey eggs"_s, u"eggs"_s, u"egg"_s};
    static const QStringList milk{u"cow milk"_s, u"goat milk"_s, u"sheep milk"_s, u"milk"_s};
    static const QStringList meat{u"meat"_s, u"beef"_s, u"pork"_s, u"chicken meat"_s};
    if (eggs.contains(name))
        return u"egg"_s;
    if (milk.contains(name))
        return u"local_drink"_s;
    if (meat.contains(name))
        return u"restaurant"_s;
    if (name == u"fish"_s)
        return u"set_meal"_s;
    if (name == u"wool"_s)
        return u"texture"_s;
    if (name == u"feathers"_s)
        return u"air"_s;
    if (name == u"honey"_s)
        return u"hive"_s;
    return u"inventory"_s;
}

} // namespace

ProductionTrendCard::ProductionTrendCard(ui::DashboardContextPtr context, QWidget *parent)
    : ScopedTrendCard(std::move(context), u"RequestProductionTrendChartData"_s, u"productionTrend.filters.clear"_s,
                      parent)
{
    setObjectName(u"ProductionTrendCard"_s);
    QVBoxLayout *column = bareColumn(this);
    m_chart = new ui::InsightChartCard(ui::chartAssistantHooks(contextPtr()), this->context().translations, this);
    m_produce = new QComboBox(this);
    m_produce->setObjectName(u"ProduceTypeBox"_s);
    m_produce->setFont(look::font(11));
    m_produce->setMinimumWidth(140);
    m_produce->hide();
    connect(m_produce, &QComboBox::activated, this, [this](int index) {
        // The box is filled in the same order as m_produceIds, so the index serves both; an index
        // out of range is ignored.
        if (index >= 0 && std::size_t(index) < m_produceIds.size())
            onProduceTypePicked(m_produceIds[std::size_t(index)]);
    });
    column->addWidget(m_chart);
    render();
}

QStringList ProductionTrendCard::watchedKeys() const
{
    // The produce type is part of the key. With type 7 charted the card watches
    // "productionTrendPast30DaysData_7" and its 12 month counterpart, so a change of type has to
    // be followed by refreshWatchedKeys().
    const qint64 p = chartedProduceType(farm::farmData(context().farmData.state()), m_selection.produceTypeId);
    return {u"productionTrendPast30DaysData_"_s + QString::number(p), u"productionTrendPast12MonthsData_"_s + QString::number(p)};
}

void ProductionTrendCard::requestData()
{
    send(productionTrendCardRequests(requestContext(), m_selection));
}

bool ProductionTrendCard::filtered() const
{
    // A produce type counts as a filter only when it was picked explicitly; the primary type is
    // stored as no pick.
    return ScopedTrendCard::filtered() || m_selection.produceTypeId.has_value();
}

void ProductionTrendCard::onProduceTypePicked(std::optional<qint64> id)
{
    const farm::FarmDataFields &fields = farm::farmData(context().farmData.state());
    // Compares with the type on the chart and not with the stored pick, so choosing the primary
    // type while it is the default one shown does nothing.
    if (!id || *id == chartedProduceType(fields, m_selection.produceTypeId))
        return;
    // Going back to the primary type clears the pick. With primary 3 and type 7 on show, picking 3
    // stores no id, so the produce type no longer counts as a filter.
    const bool primary = fields.farm && *id == fields.farm->primaryProduceId;
    m_selection.produceTypeId = primary ? std::nullopt : id;
    // The keys carry the produce type: watch the new type's keys before anything arrives under them.
    refreshWatchedKeys();
    selectionChanged();
}

// Fills the produce box from `options` and selects the charted type. The primary type gets a
// suffix and a bold font to stand out in the list.
void ProductionTrendCard::fillProduceBox(const std::vector<db::TypeRow> &options, qint64 charted, qint64 primary)
{
    std::vector<qint64> ids;
    for (const db::TypeRow &type : options)
        ids.push_back(type.typeId);
    const locale::Translations &t = *context().translations;
    // Items are rebuilt only when the ids or their order change; on other renders just the current
    // index is set.
    if (ids != m_produceIds) {
        m_produce->clear();
        for (const db::TypeRow &type : options) {
            QString text = locale::localizedTypeName(type.typeName, type.typeType, type.isSystem, t);
            if (type.typeId == primary)
                text += u"  · "_s + t.translate(u"common.primary"_s);
            m_produce->addItem(look::icon(produceIcon(type.typeName), 16, look::Green), text);
            if (type.typeId == primary) {
                QFont bold = m_produce->font();
                bold.setBold(true);
                // The item was added just above, so the last index is its own. The font role
                // applies to this one item and leaves the box's font alone.
                m_produce->setItemData(m_produce->count() - 1, bold, Qt::FontRole);
            }
        }
        m_produceIds = ids;
    }
    const auto it = std::find(m_produceIds.begin(), m_produceIds.end(), charted);
    // A charted type that is not among the options leaves the box without a current item instead
    // of marking a wrong one.
    m_produce->setCurrentIndex(it == m_produceIds.end() ? -1 : int(it - m_produceIds.begin()));
}

void ProductionTrendCard::render()
{
    // Comes before the produce type is worked out, since a change of farm clears the picked one.
    followFarm();
    const ui::DashboardContext &c = context();
    const locale::Translations &t = *c.translations;
    const bool access = ui::cardFeatureGranted(c, 903);
    const farm::FarmDataFields &fields = farm::farmData(c.farmData.state());
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(c.farmData.state());
    // Until farm data is loaded type 1 fills in, so the key and the unit below can still be
    // formed.
    const qint64 p = loaded ? chartedProduceType(fields, m_selection.produceTypeId) : 1;
    const CardRequestContext now = requestContext();
    // Has to be spelled like the keys in watchedKeys(); a difference would leave the card reading
    // an entry it does not watch.
    const QString key = (m_selection.periodIndex != 0 ? u"productionTrendPast12MonthsData_"_s
                                                      : u"productionTrendPast30DaysData_"_s) +
                        QString::number(p);
    const nlohmann::json *result = access ? valueFor(c, key, productionTrendCardRequests(now, m_selection)) : nullptr;

    ui::InsightChartArgs args;
    args.data = productionChartData(result, produceUnit(fields, p), t, now.now);
    args.title = t.translate(u"productionTrend.title"_s);
    if (loaded) {
        for (const db::TypeRow &type : fields.types.get()) {
            // The type list can hold rows of other kinds, so the kind is checked as well as the
            // id. Without a match the general title set above remains.
            if (type.typeId == p && type.typeType == u"produce_type"_s)
                args.title = t.translate(u"productionTrend.titlePrefix"_s) + u' ' +
                             locale::localizedTypeName(type.typeName, type.typeType, type.isSystem, t);
        }
    }
    args.tabLabels = {t.translate(u"productionTrend.past30Days"_s), t.translate(u"productionTrend.past12Months"_s)};
    args.insightKey = u"analytics_production_trend"_s;
    args.insight = ui::cardInsightTexts(c, args.insightKey, u"production_trend"_s, 903);
    args.fromZero = true;
    const std::vector<db::TypeRow> options = loaded ? produceTypeOptions(fields) : std::vector<db::TypeRow>{};
    // A choice needs at least two types; with one or none the box stays hidden and is not filled.
    const bool showProduce = access && options.size() >= 2;
    // With no farm record 0 is passed as the primary id, so the mark goes to no type unless one
    // has that id.
    if (showProduce)
        fillProduceBox(options, p, fields.farm ? fields.farm->primaryProduceId : 0);
    m_produce->setVisible(showProduce);
    showControls(*m_chart, access, showProduce ? QList<QWidget *>{m_produce} : QList<QWidget *>{});
    m_chart->setArgs(args);
}

} // namespace tolvane::dashboard
