/*
 * Lists a farm's data reports and runs the button on each row. The card's render() reads the
 * computation status and the stored JSON under one farm-specific key, leaves the screen to a
 * status view when there is one, and otherwise builds report rows or a sample row with an empty
 * message. A row's button carries only the report id, so a click looks the report up again in the
 * current state before it asks for fresh data or starts a confirmed delete. While a listed report
 * is pending deletion, a timer repeats render() so that the remaining hours follow the clock.
 */
#include "dashboard/screens/cards/datareportscard.h"

#include "dashboard/cards/datareportrules.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// The radius of 18 is half the fixed side of 36, which turns the square label into a circle;
// change the two together.
QLabel *badgeCircle(const QString &icon, quint32 colour, quint32 background, QWidget *parent)
{
    QLabel *badge = look::iconLabel(icon, 18, ui::argb(colour), parent);
    badge->setFixedSize(36, 36);
    QColor tint = ui::argb(background);
    // QColor::name() gives #rrggbb without alpha, which suits the icon's colour, but the faint
    // background has to be spelled out as rgba() or it would be painted at full strength.
    badge->setStyleSheet(u"color:%1; background:rgba(%2,%3,%4,%5); border-radius:18px;"_s.arg(ui::argb(colour).name())
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alphaF()));
    return badge;
}

/// The report's day relative to today, and its time when it has one ("Yesterday 14:05").
QString whenText(const nlohmann::json &report, const QDate &today, const locale::Translations &t)
{
    const std::optional<QDateTime> day = isoMoment(report, "report_date");
    if (!day)
        return {};
    QString text = relativeDayLabel(day->date(), today,
                                    {t.translate(u"dataReports.today"_s), t.translate(u"dataReports.yesterday"_s),
                                     [&t](qint64 days) {
                                         return locale::translateCount(t, u"dataReports.daysAgo"_s, days,
                                                                       {{u"days"_s, days}});
                                     },
                                     &t});
    // The time is optional at two points: a report without one, or one whose clock text comes out
    // empty, keeps the day alone with no trailing space.
    if (const std::optional<qint64> time = jsonInteger(report, "report_time")) {
        if (const QString clock = clockText(*time); !clock.isEmpty())
            text += u' ' + clock;
    }
    return text;
}

} // namespace

DataReportsCard::DataReportsCard(ui::DashboardContextPtr context, QWidget *parent, ui::ListCardTimings timings)
    : ui::ListCardFrame(std::move(context), u"RequestDataReportsData"_s, AnalyticsScreen, u"dataReports.title"_s,
                        parent, timings),
      m_countdown(new QTimer(this))
{
    // The timer already exists here because render() stops it on every pass, including the first
    // one below.
    setCardName(u"DataReportsCard"_s);
    m_countdown->setInterval(this->timings().countdownTick);
    connect(m_countdown, &QTimer::timeout, this, &DataReportsCard::render);
    render();
}

QString DataReportsCard::dataKey() const
{
    // Watching, status and reading all go through this key, so a change to it moves the three
    // together.
    return farmKey(u"data_reports_"_s);
}

QStringList DataReportsCard::watchedKeys() const
{
    return {dataKey()};
}

void DataReportsCard::requestData()
{
    send(dataReportsCardRequests(requestContext()));
}

void DataReportsCard::render()
{
    const locale::Translations &t = texts();
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farmShown();
    // With no farm shown there is no computation to look up, so the status is taken as not
    // started.
    const ComputationStatus status = farm ? computationStatusFor(state, dataKey()) : ComputationStatus::notStarted;
    const nlohmann::json *reports = cardValue(state, dataKey(), farm);
    // Every pass stops the timer and only a pending row further down starts it again, so the
    // ticking ends by itself once no pending report is listed or a status view takes over.
    m_countdown->stop();
    if (showStatusView(status, u"dataReports.errorLoading"_s))
        return;
    QVBoxLayout *rows = beginRows();
    if (reports && reports->is_array() && !reports->empty()) {
        // Stays an empty function when the context offers no way to open the full list.
        std::function<void()> viewAll;
        if (context().openAllReports)
            viewAll = [this] { context().openAllReports(this); };
        setHeader({}, t.translate(u"general.view_all"_s), std::move(viewAll));
        bool pending = false;
        for (const nlohmann::json &report : *reports) {
            if (!report.is_object())
                continue;
            pending = pending || isPendingDeletion(report);
            rows->addWidget(reportRow(report, false, this));
        }
        if (pending)
            m_countdown->start();
        setAssistant(u"analytics_data_reports"_s, dataReportsSummary(*reports, t),
                     t.translate(u"dataReports.insight.details"_s));
        return;
    }
    setHeader(u"assignment"_s, {}, {});
    // The sample goes through the same row builder as real reports, so it needs the same fields.
    // It is dated with the local day, the one whenText() compares against, and has no report_time,
    // so no clock is added.
    const nlohmann::json placeholder{
        {"report_id", 0},
        {"report_type", t.translate(u"dataReports.noReports"_s).toStdString()},
        {"report_date", context().clock.now().toLocalTime().date().toString(Qt::ISODate).toStdString()},
        {"staff_name", "--"},
    };
    rows->addWidget(reportRow(placeholder, true, this));
    addEmptyMessage(t.translate(u"dataReports.noReportsMessage"_s), false);
    setAssistant(u"data_reports"_s, t.translate(u"insights.dataReports"_s), {});
}

QWidget *DataReportsCard::reportRow(const nlohmann::json &report, bool sample, QWidget *parent)
{
    const locale::Translations &t = texts();
    const farm::FarmDataFields *farm = loadedFarm();
    const bool pending = isPendingDeletion(report);
    // A report without an id gets 0, the same number the sample row carries.
    const qint64 reportId = jsonInteger(report, "report_id").value_or(0);
    const QString name = shownReportTypeName(report, farm, t);

    QFrame *row = ui::rowPanel(parent);
    row->setProperty("reportId", reportId);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 6, 8);
    line->setSpacing(10);
    if (pending) {
        line->addWidget(badgeCircle(u"hourglass_top"_s, ListOrange, withOpacity(ListOrange, 0.15), row), 0, Qt::AlignTop);
    } else {
        const ReportTypeLook kind = reportTypeLookOf(report, farm);
        line->addWidget(badgeCircle(kind.icon, kind.colour, withOpacity(kind.colour, 0.1), row), 0, Qt::AlignTop);
    }

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    QLabel *title = look::textLabel(name, look::font(13, QFont::Bold), look::OnSurface, row);
    title->setObjectName(u"reportTitle"_s);
    title->setWordWrap(false);
    if (pending) {
        QFont struck = title->font();
        struck.setStrikeOut(true);
        title->setFont(struck);
    }
    titleLine->addWidget(title, 1);
    // The chip depends on whether there are hours to show, not on the pending flag that strikes
    // out the title.
    if (const std::optional<qint64> hours = deletionHoursLeft(report, context().clock.now())) {
        QLabel *left = ui::tintedChip(t.translate(u"dataReports.hoursRemaining"_s, {{u"hours"_s, *hours}}), ListOrange, row);
        left->setObjectName(u"reportHoursLeft"_s);
        titleLine->addWidget(left);
    }
    column->addLayout(titleLine);
    if (const std::optional<QString> detail = reportDetailLine(report, farm, t)) {
        QLabel *detailLabel = look::textLabel(*detail, look::font(11), look::Muted, row);
        detailLabel->setObjectName(u"reportDetail"_s);
        // Caps the detail at two text lines plus 2 pixels: with a line spacing of 14 that is 30
        // pixels, so a long text can't stretch the row.
        detailLabel->setMaximumHeight(detailLabel->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(detailLabel);
    }
    auto *meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addWidget(look::iconLabel(u"person"_s, 12, look::Muted, row));
    // A missing name and an empty one both end as the unknown-staff text.
    QString who = jsonText(report, "staff_name").value_or(QString());
    if (who.isEmpty())
        who = t.translate(u"dataReports.unknownStaff"_s);
    const QString when = whenText(report, context().clock.now().toLocalTime().date(), t);
    QLabel *whoLabel = look::textLabel(who, look::font(10), look::Muted, row);
    whoLabel->setWordWrap(false);
    meta->addWidget(whoLabel);
    if (!when.isEmpty()) {
        meta->addWidget(look::textLabel(u"•"_s, look::font(10), look::Muted, row));
        meta->addWidget(look::iconLabel(u"calendar_today"_s, 12, look::Muted, row));
        QLabel *whenLabel = look::textLabel(when, look::font(10), look::Muted, row);
        whenLabel->setObjectName(u"reportWhen"_s);
        whenLabel->setWordWrap(false);
        meta->addWidget(whenLabel);
    }
    meta->addStretch(1);
    column->addLayout(meta);
    if (pending) {
        QLabel *note = look::textLabel(t.translate(u"dataReports.pendingDeletion"_s), look::font(10, QFont::Normal, true),
                                       look::Orange, row);
        note->setObjectName(u"reportPendingNote"_s);
        column->addWidget(note);
    }
    line->addLayout(column, 1);
    // Deleting a report is an owner's or a manager's: a worker is offered no button the server would refuse.
    const bool mayDelete = context().mayChangeRecords && context().mayChangeRecords();
    // An unset mayChangeRecords counts as no permission. Pending rows keep their button for
    // everyone, since there it only asks for the data again, and the sample keeps a disabled one
    // to show the layout.
    if (!pending && !sample && !mayDelete) {
        return row;
    }

    auto *action = new QToolButton(row);
    action->setObjectName(u"reportAction"_s);
    action->setAutoRaise(true);
    action->setCursor(Qt::PointingHandCursor);
    action->setIcon(pending ? look::icon(u"refresh"_s, 20, look::Blue) : look::icon(u"delete_outline"_s, 20, look::Red));
    action->setIconSize(QSize(20, 20));
    // Disabled while this report's delete is under way, so a row rebuilt by a countdown tick
    // doesn't offer a second one.
    action->setEnabled(!sample && !isDeleting(reportId));
    if (!sample) {
        // Captures the id by value and not the report, because the reference points into state
        // that can change before the click.
        connect(action, &QToolButton::clicked, this, [this, reportId] {
            // A QCoro task starts at once and runs on after its Task object is gone, so the
            // handler can let it go without waiting.
            QCoro::Task<> acting = onRowAction(reportId);
            Q_UNUSED(acting);
        });
    }
    line->addWidget(action, 0, Qt::AlignVCenter);
    if (sample)
        ui::setHalfOpacity(row);
    return row;
}

QCoro::Task<> DataReportsCard::onRowAction(qint64 reportId)
{
    // Reads the state afresh, as the report may have gone or become pending since the row was
    // drawn. If the id is no longer found, the loop runs out and nothing is sent.
    const nlohmann::json *reports = cardValue(context().dashboard.state(), dataKey(), farmShown());
    if (!reports || !reports->is_array() || isDeleting(reportId))
        co_return;
    for (const nlohmann::json &report : *reports) {
        // jsonInteger() gives an optional, and an empty one differs from every number, so a report
        // without an id is never matched here, not even by 0.
        if (!report.is_object() || jsonInteger(report, "report_id") != reportId)
            continue;
        if (isPendingDeletion(report)) {
            requestData();
            co_return;
        }
        const locale::Translations &t = texts();
        // The name is copied into the question before the coroutine suspends, so the dialog needs
        // nothing from the JSON afterwards.
        const QString name = shownReportTypeName(report, loadedFarm(), t);
        ui::DeleteConfirmTexts question{t.translate(u"dataReports.deleteReport"_s),
                                        t.translate(u"dataReports.deleteConfirmation"_s, {{u"reportType"_s, name}}),
                                        t.translate(u"dataReports.cancel"_s), t.translate(u"dataReports.delete"_s)};
        co_await deleteReportOnConfirm(reportId, std::move(question));
        // Must follow the wait directly: the state may have changed meanwhile, and going on with
        // the loop would use an iterator and a pointer into old data.
        co_return;
    }
}

} // namespace tolvane::dashboard
