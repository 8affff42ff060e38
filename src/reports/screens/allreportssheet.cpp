/*
 * Fills a sheet with the selected farm's recent reports and runs the deletion behind a row's
 * button. Data goes round through the dashboard store: requestList() posts a request, the store's
 * entry under dataKey() changes, the watch calls render(), and render() keeps the rows in m_rows
 * for buildRow() to turn into widgets by index. m_farmId and m_generation hold the farm data last
 * seen, so that onFarmDataChanged() can tell a switch of farm from newer data of the same farm. A
 * deletion hands back two callbacks, one to redraw the rows and one to ask for the list again.
 */
#include "reports/screens/allreportssheet.h"

#include "access/accesscontroller.h"
#include "dashboard/cards/datareportrules.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/carddatawatch.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/windowedlist.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;
using nlohmann::json;

namespace tolvane::reports {

namespace {

constexpr double ReportsSheetTopOffset = 120;

// Gives nothing for a missing key and for a value of another type, so callers can supply a
// fallback with value_or(). An empty string still counts as a value: a null staff name turns into
// the "unknown staff" text, an empty one stays empty.
std::optional<QString> textIn(const json &row, const char *key)
{
    const auto it = row.find(key);
    // The type is tested first because get<std::string>() throws on a null or a number.
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Accepts JSON integers alone: 12 is taken, while 12.0 (a floating-point value to the JSON
// library) and "12" in quotes both give nothing.
std::optional<qint64> integerIn(const json &row, const char *key)
{
    const auto it = row.find(key);
    return it != row.end() && it->is_number_integer() ? std::optional<qint64>(it->get<qint64>()) : std::nullopt;
}

} // namespace

// The widgets are built before any signal is connected, since render() uses m_stack, m_empty and
// m_list unchecked.
AllReportsSheet::AllReportsSheet(ReportScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"AllReportsSheet"_s);
    const locale::Translations &t = *m_services.translations;
    m_stack = new QStackedLayout(this);
    m_empty = listMessagePanel(u"assignment"_s, look::Muted, t.translate(u"dataReports.noReports"_s),
                               t.translate(u"dataReports.noReportsMessage"_s), this);
    m_empty->setObjectName(u"AllReportsEmpty"_s);
    // The empty panel goes in first and the list's host second; render() picks the host by its
    // index, 1, so this order matters.
    m_stack->addWidget(m_empty);
    auto *listHost = new QWidget(this);
    auto *column = new QVBoxLayout(listHost);
    column->setContentsMargins(16, 0, 16, 16);
    m_list = new WindowedList(listHost);
    column->addWidget(m_list);
    m_stack->addWidget(listHost);

    // The farm and its generation are stored before the watch is made, because dataKey() reads
    // m_farmId. They are also the baseline for the first comparison in onFarmDataChanged().
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    // Without a dashboard store there is no watch and m_watch stays null, which is why it is
    // tested again when the farm changes.
    if (m_services.dashboard) {
        m_watch = new dashboard::CardDataWatch(*m_services.dashboard, {dataKey()}, this);
        connect(m_watch, &dashboard::CardDataWatch::changed, this, &AllReportsSheet::render);
    }
    connect(&m_services.farmData, &engine::StateHolderBase::stateChanged, this, &AllReportsSheet::onFarmDataChanged);
    // The rights decide which button a row gets, so a change of access goes through render() and
    // has the rows set anew.
    connect(&m_services.access, &engine::StateHolderBase::stateChanged, this, &AllReportsSheet::render);
    // The hours left of a pending deletion go down while the list is open.
    m_countdown = new QTimer(this);
    // count() drops the unit and setInterval() reads milliseconds, so the step has to be a
    // duration in milliseconds.
    m_countdown->setInterval(int(m_services.timings.countdownStep.count()));
    // The tick rebuilds the rows without a new request or a render(): the data is unchanged, and
    // buildRow() reads the clock afresh for the hours left.
    connect(m_countdown, &QTimer::timeout, m_list, &WindowedList::rebuildRows);
    m_countdown->start();

    // The request does not wait for its answer. render() then shows what the store already holds
    // for this farm, or the empty panel until the watch reports a result.
    requestList();
    render();
}

AllReportsSheet::~AllReportsSheet() = default;

// Gives one store key per farm: farm 42 reads "data_reports_all_42". With no farm selected the
// number is 0, and render() looks nothing up until a farm is selected.
QString AllReportsSheet::dataKey() const
{
    return u"data_reports_all_"_s + QString::number(m_farmId.value_or(0));
}

void AllReportsSheet::requestList()
{
    // The farm has to be loaded as well as selected. If any condition fails, nothing is sent and
    // what is on show stays.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!m_services.dashboard || !loaded || !loaded->selectedFarmId || !m_services.access.hasFeatureAccess(907))
        return;
    dashboard::RequestDataReportsData event{*loaded->selectedFarmId, 1000, u"data_reports_full_view"_s};
    // The callback is empty because the rows arrive through the store and its watch, not through
    // this task. Passing `this` as context ties the callback to the sheet's lifetime.
    QCoro::connect(m_services.dashboard->add(std::move(event)), this, [] {});
}

void AllReportsSheet::onFarmDataChanged()
{
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    // Both comparisons have to come before the members are overwritten below, or no change would
    // ever be seen.
    const bool otherFarm = fields.selectedFarmId != m_farmId;
    const bool newer = fields.generation != m_generation;
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    // The watch moves to the new farm's key before the request goes out, so the answer is noticed.
    // Going from farm 3 to farm 7, it follows "data_reports_all_7" from here on.
    if (otherFarm && m_watch)
        m_watch->setKeys({dataKey()});
    // Reports added or deleted here or on another device show without closing the list.
    if (otherFarm || newer)
        requestList();
    // Another farm's rows must leave the view at once, so this case does not wait for the answer.
    // For newer data of the same farm the present rows stay until the store's entry changes.
    if (otherFarm)
        render();
}

bool AllReportsSheet::showsEmptyPanel() const
{
    return m_stack->currentWidget() == m_empty;
}

int AllReportsSheet::reportCount() const
{
    return showsEmptyPanel() ? 0 : m_list->rowCount();
}

// Shows the store's rows for the loaded farm. Whatever is lacking on the way (farm, store, entry,
// value or typed rows) leaves `rows` null and ends in the empty panel, the same as a list with no
// reports.
void AllReportsSheet::render()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    const dashboard::RecentReports *rows = nullptr;
    if (loaded && loaded->selectedFarmId && m_services.dashboard) {
        const dashboard::DashboardDataState &state = m_services.dashboard->state();
        const auto entry = state.entries.constFind(dataKey());
        // The entry must also name the loaded farm, as the key is built from m_farmId, which is
        // kept separately from the loaded state.
        if (entry != state.entries.cend() && entry->hasValue && entry->farmId == *loaded->selectedFarmId)
            rows = entry->typed.get<dashboard::RecentReports>();
    }
    if (!rows || rows->empty()) {
        m_rows = {};
        m_list->setRows(0, {});
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // `rows` points into the store's state, while the row builder runs by index whenever the list
    // needs a row. It therefore reads m_rows, which has to be set before setRows().
    m_rows = *rows;
    m_list->setRows(int(m_rows.size()), [this](int index) { return buildRow(index); });
    m_stack->setCurrentIndex(1);
}

// Builds the widget of one report, or returns null when there is no report object to show. Pending
// state, rights, clock and running deletions are read at the time of the call, so rebuilding a row
// is enough to bring it up to date.
QWidget *AllReportsSheet::buildRow(int index)
{
    // Tested before the cast below, where -1 would become a huge unsigned index.
    if (index < 0)
        return nullptr;
    const json row = m_rows.entryJson(std::size_t(index));
    if (!row.is_object())
        return nullptr;
    const locale::Translations &t = *m_services.translations;
    const QDateTime now = m_services.clockOrSystem().now();
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    const QString name = dashboard::shownReportTypeName(row, &fields, t);
    const bool pending = dashboard::isPendingDeletion(row);
    const QString kind = dashboard::reportKind(row);
    // A pending deletion overrides the colour of the report's kind, and likewise its icon further
    // down.
    const QColor colour = pending ? look::Orange : rowColour(reportTypeColor(kind));
    const qint64 reportId = integerIn(row, "report_id").value_or(0);

    auto *card = new QFrame;
    card->setObjectName(u"ReportRow"_s);
    card->setProperty("reportId", reportId);
    card->setProperty("pending", pending);
    // The style is made from the object name, so the name has to be set before this line.
    card->setStyleSheet(look::cardStyle(card->objectName()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 8, 10);
    line->setSpacing(12);

    QLabel *badge = passive(look::iconLabel(pending ? u"hourglass_top"_s : reportTypeIcon(kind), 22, colour, card));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    tint(badge, colour, 0.1, 20);
    line->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    QLabel *title = passive(look::textLabel(name, look::font(15, QFont::DemiBold), look::OnSurface, card));
    title->setObjectName(u"ReportTitle"_s);
    title->setWordWrap(false);
    if (pending) {
        QFont struck = title->font();
        struck.setStrikeOut(true);
        title->setFont(struck);
    }
    titleLine->addWidget(title, 1);
    if (pending) {
        // The hours are optional: without a figure the title is still struck through, but no hours
        // label is added.
        if (const std::optional<qint64> hours = dashboard::deletionHoursLeft(row, now)) {
            QLabel *left = passive(look::textLabel(t.translate(u"dataReports.hoursRemaining"_s, {{u"hours"_s, *hours}}),
                                                   look::font(10, QFont::DemiBold), look::Orange, card));
            left->setObjectName(u"HoursRemaining"_s);
            left->setWordWrap(false);
            tint(left, look::Orange, 0.15, 6, u"padding: 1px 6px;"_s);
            titleLine->addWidget(left);
        }
    }
    texts->addLayout(titleLine);
    if (const std::optional<QString> details = dashboard::reportDetailLine(row, &fields, t)) {
        QLabel *summary = passive(look::textLabel(*details, look::font(12), look::Muted, card));
        summary->setObjectName(u"ReportDetails"_s);
        // Limits the details to about two lines of text: with a line spacing of 15 pixels the
        // label is at most 32 pixels high.
        summary->setMaximumHeight(QFontMetrics(summary->font()).lineSpacing() * 2 + 2);
        texts->addWidget(summary);
    }
    auto *who = new QHBoxLayout;
    who->setSpacing(4);
    who->addWidget(passive(look::iconLabel(u"person"_s, 14, look::Muted, card)));
    QLabel *staff = passive(look::textLabel(textIn(row, "staff_name").value_or(t.translate(u"dataReports.unknownStaff"_s)),
                                            look::font(11), look::Muted, card));
    staff->setWordWrap(false);
    who->addWidget(staff);
    if (const std::optional<QString> date = textIn(row, "report_date")) {
        // The first ten characters are the day part of an ISO date and time, so both forms parse.
        // When they are no valid day, the dot, the clock icon and the label are left out together.
        const QDate day = QDate::fromString(date->left(10), Qt::ISODate);
        if (day.isValid()) {
            who->addWidget(passive(look::textLabel(u"•"_s, look::font(11), look::Muted, card)));
            who->addWidget(passive(look::iconLabel(u"access_time"_s, 14, look::Muted, card)));
            QLabel *when = passive(look::textLabel(
                reportRelativeDateLabel(day, integerIn(row, "report_time"), now.toLocalTime().date(), t), look::font(11),
                look::Muted, card));
            when->setObjectName(u"ReportWhen"_s);
            when->setWordWrap(false);
            who->addWidget(when);
        }
    }
    who->addStretch(1);
    texts->addLayout(who);
    if (pending) {
        QLabel *note = passive(look::textLabel(t.translate(u"dataReports.pendingDeletion"_s),
                                               look::font(11, QFont::Normal, true), look::Orange, card));
        note->setObjectName(u"PendingDeletionLine"_s);
        texts->addWidget(note);
    }
    line->addLayout(texts, 1);

    auto *action = new QToolButton(card);
    action->setAutoRaise(true);
    action->setCursor(Qt::PointingHandCursor);
    action->setIconSize(QSize(22, 22));
    // Pending is tested before the rights, so a worker also gets the refresh button on a report
    // that is being deleted.
    if (pending) {
        action->setObjectName(u"RefreshReportButton"_s);
        action->setIcon(look::icon(u"refresh"_s, 22, look::Blue));
        action->setToolTip(t.translate(u"dataReports.refresh"_s).toHtmlEscaped());
        // Asks for the list again to see how the report stands; it does not call the deletion
        // back.
        connect(action, &QToolButton::clicked, this, &AllReportsSheet::requestList);
    } else if (!m_services.access.mayChangeRecords()) {
        // A worker's reports stay as recorded: only an owner or a manager is offered the deletion.
        action->hide();
    } else {
        action->setObjectName(u"DeleteReportButton"_s);
        action->setIcon(look::icon(u"delete_outline"_s, 22, look::Red));
        action->setToolTip(t.translate(u"dataReports.deleteReport"_s).toHtmlEscaped());
        // A second tap while the deletion waits for its answer sends nothing.
        action->setEnabled(!m_deletions.waitsFor(reportId));
        // The id and name are copied into the handler, because the locals of buildRow() are gone
        // by the time of a click.
        connect(action, &QToolButton::clicked, this, [this, reportId, name] {
            // The task starts running at the call, and dropping the returned object does not
            // cancel it.
            QCoro::Task<> deleting = deleteReport(reportId, name);
            Q_UNUSED(deleting);
        });
    }
    line->addWidget(action, 0, Qt::AlignVCenter);
    return card;
}

// The name is taken by value since a coroutine outlives the call's full expression, and a
// reference to the caller's string could dangle after the wait.
QCoro::Task<> AllReportsSheet::deleteReport(qint64 reportId, QString displayName)
{
    const locale::Translations &t = *m_services.translations;
    DeleteConfirmationTexts texts{t.translate(u"dataReports.deleteReport"_s),
                                  t.translate(u"dataReports.deleteConfirmation"_s, {{u"reportType"_s, displayName}}),
                                  t.translate(u"dataReports.cancel"_s), t.translate(u"dataReports.delete"_s)};
    // The callbacks may run after the sheet was closed, so they hold guarded pointers that turn
    // null with their widgets. Redrawing lets buildRow() ask m_deletions again whether the delete
    // button is enabled.
    QPointer<WindowedList> list(m_list);
    QPointer<AllReportsSheet> self(this);
    // Named before the wait: temporaries must not live across it.
    std::function<void()> redraw = [list] {
        if (list)
            list->rebuildRows();
    };
    std::function<void()> reRequest = [self] {
        if (self)
            self->requestList();
    };
    co_await m_deletions.confirmAndDelete(this, m_services, reportId, std::move(texts), std::move(redraw), std::move(reRequest));
}

QCoro::Task<> showAllReportsSheet(QWidget *context, ReportScreenServices services)
{
    // The title and the header read the translations from `services`, so they are made before it
    // is moved into the view.
    const QString title = services.translations->translate(u"dataReports.allReports"_s);
    QWidget *header = listSheetHeader(u"assignment"_s, look::Primary, title, QString(), *services.translations);
    auto *view = new AllReportsSheet(std::move(services));
    co_await showListSheet(context, view, header, ReportsSheetTopOffset);
}

} // namespace tolvane::reports
