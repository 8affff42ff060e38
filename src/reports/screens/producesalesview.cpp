/*
 * Shows a farm's produce sales as a paged list that can be narrowed by produce type and date
 * range, and lets a sale be reversed from its row. Requests go to the dashboard store and nothing
 * is taken from their return: the store's entry changes, the watch calls render, and render
 * accepts the entry only if its farm and inputs match the current filters. The accepted list is
 * kept in m_sales, from which the windowed list builds its rows and paging takes its next offset.
 * Filters must therefore be changed before render and requestPage are called.
 */
#include "reports/screens/producesalesview.h"

#include "access/accesscontroller.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/carddatawatch.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "reports/reportlists.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/windowedlist.h"
#include "ui/appdialogs.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;
using nlohmann::json;

namespace tolvane::reports {

namespace {

constexpr double SalesSheetTopOffset = 80;
const QString Source = u"produce_sales_full_view"_s;

/// A day as the store's date inputs carry it: its midnight in UTC, which the job reads back as that same day.
QDateTime dayInput(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

QPushButton *filterButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 18, look::Primary), QString(), parent);
    button->setObjectName(name);
    button->setMinimumHeight(38);
    button->setCursor(Qt::PointingHandCursor);
    // The ignored width keeps a long type name or date range from widening the row; the equal
    // stretch given in the constructor shares the space between both buttons.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setStyleSheet(look::outlinedButtonStyle(look::Primary));
    return button;
}

} // namespace

// The order at the end matters: the farm id is copied first because dataKey is built from it, and
// the watch exists before the first page is requested. The closing render shows pages the store
// may already hold for this farm without filters. Without a dashboard store there is no watch,
// send does nothing and the empty panel stays.
ProduceSalesFullView::ProduceSalesFullView(ReportScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"ProduceSalesFullView"_s);
    const locale::Translations &t = *m_services.translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(10);
    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_typeButton = filterButton(u"produceTypeFilter"_s, u"category"_s, this);
    connect(m_typeButton, &QPushButton::clicked, this, [this] {
        // The coroutine runs on after this task object is dropped, so nothing has to hold it while
        // the picker is open.
        QCoro::Task<> picking = pickProduceType();
        Q_UNUSED(picking);
    });
    m_rangeButton = filterButton(u"dateRangeFilter"_s, u"date_range"_s, this);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<> picking = pickDateRange();
        Q_UNUSED(picking);
    });
    filters->addWidget(m_typeButton, 1);
    filters->addWidget(m_rangeButton, 1);
    column->addLayout(filters);
    m_clear = new QPushButton(look::icon(u"clear"_s, 18, look::Primary), t.translate(u"common.clearFilters"_s), this);
    m_clear->setObjectName(u"clearFilters"_s);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(look::textButtonStyle(look::Primary));
    connect(m_clear, &QPushButton::clicked, this, &ProduceSalesFullView::clearFilters);
    column->addWidget(m_clear, 0, Qt::AlignLeft);

    m_lists = new QStackedLayout;
    m_empty = listMessagePanel(u"point_of_sale"_s, look::Muted, t.translate(u"produceSales.noSales"_s),
                               t.translate(u"produceSales.noSalesMessage"_s), this);
    m_empty->setObjectName(u"ProduceSalesEmpty"_s);
    m_lists->addWidget(m_empty);
    m_list = new WindowedList(this);
    m_lists->addWidget(m_list);
    column->addLayout(m_lists, 1);
    connect(m_list, &WindowedList::scrolled, this, [this](double fraction) {
        // The next page is asked for before the end is reached, from four fifths of the way down.
        // The signal can repeat while scrolling; loadNextPage ignores the repeats.
        if (fraction >= 0.8)
            loadNextPage();
    });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"pageLoading"_s);
    // A range from zero to zero makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);

    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    if (m_services.dashboard) {
        m_watch = new dashboard::CardDataWatch(*m_services.dashboard, {dataKey()}, this);
        connect(m_watch, &dashboard::CardDataWatch::changed, this, &ProduceSalesFullView::render);
    }
    connect(&m_services.farmData, &engine::StateHolderBase::stateChanged, this, &ProduceSalesFullView::onFarmDataChanged);
    renderFilters();
    requestPage(0);
    render();
}

ProduceSalesFullView::~ProduceSalesFullView() = default;

// Farm 7 gives "produce_sales_full_view_7", and no farm gives the ending 0. The filters are not
// part of the key, so pages asked with other filters sit under the same key and render has to
// compare the inputs as well.
QString ProduceSalesFullView::dataKey() const
{
    return u"produce_sales_full_view_"_s + QString::number(m_farmId.value_or(0));
}

// Builds the request the current filters stand for, so that render can tell whether the held pages
// answer it. It repeats the filter fields of send: a filter added to one must be added to the
// other, or the comparison no longer describes what was asked. The dashboard store must not be
// null here; render checks that first.
dashboard::RequestInputs ProduceSalesFullView::askedInputs() const
{
    dashboard::RequestProduceSalesData event;
    event.farmId = m_farmId.value_or(0);
    event.fullView = true;
    if (m_type)
        event.produceTypeId = m_type->typeId;
    if (m_range) {
        event.startDate = dayInput(m_range->start);
        event.endDate = dayInput(m_range->end);
    }
    // Offset and limit are left out because they differ from page to page: a first page and a
    // later one under the same filters must compare as equal.
    return toRequest(event, m_services.dashboard->requestContext()).inputs.without({u"offset"_s, u"limit"_s});
}

// Returns silently unless there is a dashboard store, the farm data is loaded with a farm
// selected, and the user has access to the feature. Callers need no checks of their own, but they
// cannot tell from the call whether a request went out.
void ProduceSalesFullView::send(qint64 limit, qint64 offset, QString source)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!m_services.dashboard || !loaded || !loaded->selectedFarmId || !m_services.access.hasFeatureAccess(908))
        return;
    dashboard::RequestProduceSalesData event;
    event.farmId = *loaded->selectedFarmId;
    event.fullView = true;
    event.limit = limit;
    event.offset = offset;
    if (m_type)
        event.produceTypeId = m_type->typeId;
    if (m_range) {
        event.startDate = dayInput(m_range->start);
        event.endDate = dayInput(m_range->end);
    }
    event.source = std::move(source);
    // The empty callback is deliberate: the rows arrive through the watch and render, not through
    // this result.
    QCoro::connect(m_services.dashboard->add(std::move(event)), this, [] {});
}

// Counts pages from zero and treats a negative page as the first. With a PageSize of 20, page 2
// starts at offset 40.
void ProduceSalesFullView::requestPage(int page)
{
    m_page = std::max(0, page);
    send(PageSize, qint64(m_page) * PageSize, Source);
}

void ProduceSalesFullView::loadNextPage()
{
    // A page shorter than twenty was the last one: no further offsets are asked for.
    if (m_loading || m_complete || !m_sales->is_array() || m_sales->empty())
        return;
    // The offset is the number of rows held, so the new page starts right after the last one. With
    // 40 rows and a PageSize of 20, m_page becomes 2 and the offset 40.
    const int held = int(m_sales->size());
    m_loading = true;
    m_page = held / PageSize;
    send(PageSize, held, Source);
    renderFilters();
    QPointer<ProduceSalesFullView> self(this);
    // The loading state ends by time, not by the arrival of the page. Until then further scrolling
    // asks for nothing and the progress bar stays visible. With the view as context, the timer
    // cannot fire into a destroyed view.
    QTimer::singleShot(m_services.timings.pageLoading, this, [this] {
        m_loading = false;
        renderFilters();
    });
}

void ProduceSalesFullView::reloadShownPages()
{
    // After a change the pages held are read again from the start: a later page alone would not join them.
    const qint64 held = m_sales->is_array() ? qint64(m_sales->size()) : 0;
    // Rounds up to whole pages and asks for at least one: with a PageSize of 20, 41 held rows give
    // 3 pages and a limit of 60, and none held gives 20. A single request never asks for more than
    // 1000 rows.
    const qint64 pages = std::max<qint64>(1, (held + PageSize - 1) / PageSize);
    send(std::min<qint64>(pages * PageSize, 1000), 0, Source);
}

// An empty value means all produce types. The filter changes before render runs, so pages the
// store still holds for the old filter no longer match and the empty panel shows until the new
// first page arrives. setDateRange follows the same order.
void ProduceSalesFullView::setProduceType(std::optional<db::TypeRow> type)
{
    m_type = std::move(type);
    m_sales = {};
    m_complete = false;
    renderFilters();
    render();
    requestPage(0);
}

void ProduceSalesFullView::setDateRange(std::optional<ui::DateRange> range)
{
    m_range = std::move(range);
    m_sales = {};
    m_complete = false;
    renderFilters();
    render();
    requestPage(0);
}

// Both filters are reset before the one request; going through the two setters would ask twice,
// the first time with a filter still set.
void ProduceSalesFullView::clearFilters()
{
    m_type.reset();
    m_range.reset();
    m_sales = {};
    m_complete = false;
    renderFilters();
    render();
    requestPage(0);
}

// Runs on every farm data change but acts on two only. A different farm drops the filters and
// starts again at the first page; the same farm with a new generation keeps filters and rows and
// reads the shown pages again. The farm is tested first, since a switch may bring a new generation
// too.
void ProduceSalesFullView::onFarmDataChanged()
{
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    const bool otherFarm = fields.selectedFarmId != m_farmId;
    const bool newer = fields.generation != m_generation;
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    if (otherFarm) {
        // Another farm's produce types mean nothing here.
        m_type.reset();
        m_range.reset();
        m_sales = {};
        // The key contains the farm id, so the watch has to move to the new key before the
        // request, or it would keep following the old farm's entry.
        if (m_watch)
            m_watch->setKeys({dataKey()});
        renderFilters();
        render();
        requestPage(0);
    } else if (newer) {
        reloadShownPages();
    }
}

bool ProduceSalesFullView::showsEmptyPanel() const
{
    return m_lists->currentWidget() == m_empty;
}

int ProduceSalesFullView::saleCount() const
{
    return showsEmptyPanel() ? 0 : m_list->rowCount();
}

// Updates the filter row and the progress bar only; the list belongs to render. The clear button
// shows as soon as either filter is set.
void ProduceSalesFullView::renderFilters()
{
    const locale::Translations &t = *m_services.translations;
    m_typeButton->setText(m_type ? locale::localizedTypeName(*m_type, t) : t.translate(u"produceSales.allProduceTypes"_s));
    if (m_range) {
        m_rangeButton->setText(locale::dateRangeText(m_range->start, m_range->end, t));
    } else {
        m_rangeButton->setText(t.translate(u"produceSales.allDates"_s));
    }
    m_clear->setVisible(m_type.has_value() || m_range.has_value());
    m_progress->setVisible(m_loading);
}

// Runs when the watch reports a change and after each filter or farm change. A missing entry, one
// without a value, and one for another farm or other filters all end at the empty panel, just as a
// held list with no sales does.
void ProduceSalesFullView::render()
{
    const json *sales = nullptr;
    if (m_services.dashboard && m_farmId && farm::isFarmDataLoaded(m_services.farmData.state())) {
        const dashboard::DashboardDataState &state = m_services.dashboard->state();
        const auto entry = state.entries.constFind(dataKey());
        // Only pages asked with these filters are this view's.
        // Pages are held as shared pages (a typed value) whose list is made when read.
        const json *held = entry != state.entries.cend() && entry->hasValue && entry->farmId == *m_farmId &&
                                   entry->inputs == askedInputs()
                               ? dashboard::readComputedData(state, dataKey())
                               : nullptr;
        if (held && held->is_array()) {
            m_sales = entry->typed.hasValue() ? farm::Immutable<json>(*held) : entry->value;
            m_complete = entry->complete;
            // Points into m_sales and not into the store, so the row count given to the list and
            // the rows buildRow reads later come from the same data.
            sales = &m_sales.get();
        }
    }
    if (!sales || sales->empty()) {
        // A held but empty list stays in m_sales; only when nothing matches is the old list
        // dropped, so that paging and reloading do not count rows of an earlier filter.
        if (!sales)
            m_sales = {};
        m_list->setRows(0, {});
        m_lists->setCurrentWidget(m_empty);
        return;
    }
    m_list->setRows(int(sales->size()), [this](int index) { return buildRow(index); });
    m_lists->setCurrentWidget(m_list);
}

// Called by the list for a row it needs, so m_sales is read at that moment. An index outside the
// current list gives no widget.
QWidget *ProduceSalesFullView::buildRow(int index)
{
    const json &sales = m_sales.get();
    if (index < 0 || std::size_t(index) >= sales.size())
        return nullptr;
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    const dashboard::SaleRow sale = dashboard::saleRowOf(sales[std::size_t(index)], &fields, *m_services.translations);
    std::function<void()> reverse;
    // The callback stays empty unless the sale has a deletable report and the user may change
    // records; produceSaleRowWidget then leaves the button out.
    if (sale.deletableReportId && m_services.access.mayChangeRecords()) {
        // The id and name are copied because the sale row is local to this call, and the guarded
        // pointer turns a click after the view is gone into nothing.
        reverse = [self = QPointer<ProduceSalesFullView>(this), reportId = *sale.deletableReportId,
                   product = sale.produceName] {
            if (!self)
                return;
            QCoro::Task<> reversing = self->reverseSale(reportId, product);
            Q_UNUSED(reversing);
        };
    }
    const bool waiting = sale.deletableReportId && m_reversals.waitsFor(*sale.deletableReportId);
    return produceSaleRowWidget(sale, *m_services.translations, std::move(reverse), waiting);
}

// The card is returned without a parent, so the caller has to take it over. Empty texts are left
// out together with their icons, and the reverse button needs both a deletable report and a
// callback. A dimmed card is drawn at half opacity.
QWidget *produceSaleRowWidget(const dashboard::SaleRow &sale, const locale::Translations &t, std::function<void()> onReverse,
                              bool reverseWaiting, bool dimmed)
{
    auto *card = new QFrame;
    card->setObjectName(u"SaleRow"_s);
    card->setProperty("saleId", sale.saleId);
    card->setStyleSheet(look::cardStyle(card->objectName()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(6);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    QLabel *icon = passive(look::iconLabel(u"shopping_basket"_s, 16, look::Green, card));
    icon->setFixedSize(28, 28);
    icon->setAlignment(Qt::AlignCenter);
    tint(icon, look::Green, 0.15, 14);
    first->addWidget(icon);
    QLabel *name = passive(look::textLabel(sale.produceName, look::font(14, QFont::DemiBold), look::OnSurface, card));
    name->setObjectName(u"SaleProduct"_s);
    name->setWordWrap(false);
    first->addWidget(name, 1);
    if (!sale.time.isEmpty()) {
        first->addWidget(passive(look::iconLabel(u"access_time"_s, 13, look::Muted, card)));
        QLabel *time = passive(look::textLabel(sale.time, look::font(11), look::Muted, card));
        time->setObjectName(u"SaleTime"_s);
        first->addWidget(time);
    }
    const QColor status = rowColour(sale.statusColour);
    QLabel *badge = passive(look::iconLabel(sale.statusIcon, 14, status, card));
    badge->setObjectName(u"SaleStatus"_s);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    tint(badge, status, 0.1, 12);
    first->addWidget(badge);
    if (sale.deletableReportId && onReverse) {
        auto *reverse = new QToolButton(card);
        reverse->setObjectName(u"ReverseSaleButton"_s);
        reverse->setAutoRaise(true);
        reverse->setCursor(Qt::PointingHandCursor);
        reverse->setIcon(look::icon(u"history"_s, 18, look::Red));
        reverse->setToolTip(t.translate(u"produceSales.reverseSale"_s).toHtmlEscaped());
        // A second tap while the reversal waits for its answer sends nothing.
        reverse->setEnabled(!reverseWaiting);
        // The callback is moved away here, so the test above has to come first. The card is the
        // context, which ends the connection with the card.
        QObject::connect(reverse, &QToolButton::clicked, card, std::move(onReverse));
        first->addWidget(reverse);
    }
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    // The left margin of 36 is the 28 of the icon plus the spacing of 8 above, which lines this
    // row up with the product name.
    second->setContentsMargins(36, 0, 4, 0);
    if (!sale.quantity.isEmpty()) {
        second->addWidget(passive(look::iconLabel(u"inventory_2"_s, 13, look::Muted, card)));
        QLabel *quantity = passive(look::textLabel(sale.quantity, look::font(12), look::OnSurface, card));
        quantity->setObjectName(u"SaleQuantity"_s);
        second->addWidget(quantity);
        second->addSpacing(8);
    }
    if (!sale.total.isEmpty()) {
        second->addWidget(passive(look::iconLabel(u"receipt_long"_s, 13, look::Muted, card)));
        QLabel *total = passive(look::textLabel(sale.total, look::font(12, QFont::Medium), look::Green, card));
        total->setObjectName(u"SaleTotal"_s);
        total->setWordWrap(false);
        second->addWidget(total);
        // The paid part sits inside the total's branch, so it is not shown for a sale without a
        // total.
        if (!sale.paidPart.isEmpty()) {
            QLabel *paid = passive(look::textLabel(sale.paidPart, look::font(12), look::Orange, card));
            paid->setObjectName(u"SalePaid"_s);
            paid->setWordWrap(false);
            second->addWidget(paid);
        }
    }
    // The stretch pushes the person to the right edge, whichever of the other parts are present.
    second->addStretch(1);
    if (!sale.party.isEmpty()) {
        second->addWidget(passive(look::iconLabel(sale.partyIsBuyer ? u"person"_s : u"badge"_s, 13, look::Muted, card)));
        QLabel *person = passive(look::textLabel(sale.party, look::font(12), look::Muted, card));
        person->setObjectName(u"SalePerson"_s);
        person->setWordWrap(false);
        second->addWidget(person);
    }
    column->addLayout(second);
    if (dimmed) {
        auto *faded = new QGraphicsOpacityEffect(card);
        faded->setOpacity(0.5);
        card->setGraphicsEffect(faded);
    }
    return card;
}

// Opens the sheet, waits for a choice and applies it through setProduceType. The view can be
// destroyed during the wait, so self is tested before any member is used. Closing without a choice
// leaves the current filter as it is.
QCoro::Task<> ProduceSalesFullView::pickProduceType()
{
    QPointer<ProduceSalesFullView> self(this);
    const locale::Translations &t = *m_services.translations;
    ui::TypePickerOptions options;
    options.category = u"produce_type"_s;
    options.title = t.translate(u"produceSales.selectProduceType"_s);
    options.subtitle = t.translate(u"produceSales.filterByProduceType"_s);
    options.selectedType = m_type;
    options.database = m_services.database;
    auto *host = new QWidget;
    host->setObjectName(u"ProduceTypeSheet"_s);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picker = new ui::TypePicker(m_services.selectors, std::move(options),
                                      [host](const db::TypeRow &type) { ui::AppDialogs::close(host, type); }, host);
    layout->addWidget(picker);
    // Eighty percent of the window's height.
    const double top = window() ? window()->height() * 0.2 : 120;
    ui::AppDialogOptions sheet;
    const std::optional<db::TypeRow> picked = co_await ui::AppDialogs::show<db::TypeRow>(host, this, top, std::move(sheet));
    if (!self || !picked)
        co_return;
    setProduceType(*picked);
}

QCoro::Task<> ProduceSalesFullView::pickDateRange()
{
    QPointer<ProduceSalesFullView> self(this);
    const QDate today = m_services.clockOrSystem().now().toLocalTime().date();
    ui::DatePickerOptions options;
    options.range = true;
    options.first = QDate(2020, 1, 1);
    // Today, as a local date from the services' clock, is the last selectable day, so the range
    // cannot reach into the future.
    options.last = today;
    options.initial = m_range ? m_range->start : today;
    if (m_range)
        options.initialEnd = m_range->end;
    // The coroutine holds its own share of the translations, since the picker uses them during the
    // wait and the view may be gone by then.
    const std::shared_ptr<const locale::Translations> t = m_services.translations;
    const std::optional<ui::DateRange> picked = co_await ui::showDateRangePicker(this, *t, options);
    if (!self || !picked)
        co_return;
    setDateRange(*picked);
}

// The id and name are taken by value because the row that started this may be rebuilt during the
// wait. Redrawing makes buildRow ask again whether the report is waiting, which updates the
// button; requesting again reads the shown pages anew.
QCoro::Task<> ProduceSalesFullView::reverseSale(qint64 reportId, QString productName)
{
    const locale::Translations &t = *m_services.translations;
    DeleteConfirmationTexts texts{t.translate(u"common.confirmDelete"_s), dashboard::saleDeletionQuestion(productName, t),
                                  t.translate(u"common.cancel"_s), t.translate(u"common.delete"_s)};
    QPointer<WindowedList> list(m_list);
    QPointer<ProduceSalesFullView> self(this);
    // Named before the wait: temporaries must not live across it.
    std::function<void()> redraw = [list] {
        if (list)
            list->rebuildRows();
    };
    std::function<void()> reRequest = [self] {
        if (self)
            self->reloadShownPages();
    };
    co_await m_reversals.confirmAndDelete(this, m_services, reportId, std::move(texts), std::move(redraw), std::move(reRequest));
}

QCoro::Task<> showProduceSalesFullView(QWidget *context, ReportScreenServices services)
{
    // The header is made first because the next line moves the services into the view, after which
    // their translations can no longer be read here.
    QWidget *header = listSheetHeader(u"point_of_sale"_s, look::Green, services.translations->translate(u"produceSales.allSales"_s),
                                      u"closeProduceSales"_s, *services.translations);
    auto *view = new ProduceSalesFullView(std::move(services));
    co_await showListSheet(context, view, header, SalesSheetTopOffset);
}

} // namespace tolvane::reports
