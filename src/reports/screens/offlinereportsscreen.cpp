/*
 * Shows the queue of offline reports as a page and turns presses into events for that queue. The
 * queue's state is the only source of what is drawn: rebuild() runs once in the constructor and
 * again on every stateChanged, discards the old body and builds a ring, an error, an empty panel
 * or the summary with its cards. Buttons do not change the widgets themselves; they go through
 * send(), and the screen changes when the queue announces a new state. Deleting has one step more,
 * a confirmation dialog awaited in confirmDelete(). openOfflineReportsScreen() puts the screen on
 * the navigator as a page, or as a filling sheet when sheets are already open.
 */
#include "reports/screens/offlinereportsscreen.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "reports/screens/offlinewidgets.h"
#include "ui/progressring.h"
#include "sync/offlinereportqueue.h"

#include <QtCore/QLocale>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace look = engine::look;
using sync::OfflineReportStatus;
using sync::QueuedReport;

namespace {

// The order of the counters in the summary, from first to last. A status missing from this array
// would get no counter, though its reports would still have cards.
constexpr OfflineReportStatus kStatusOrder[] = {OfflineReportStatus::pending, OfflineReportStatus::submitting,
                                                OfflineReportStatus::submitted, OfflineReportStatus::failed};

// Adds an event to the queue without waiting for it. A null or closed queue drops the event
// silently, so callers need no test of their own.
template<typename Event>
void send(sync::OfflineReportQueue *queue, Event event)
{
    // QCoro::connect runs the callback when add() has finished, unless the queue was destroyed
    // first. The callback is empty because the screen follows stateChanged and not the result of a
    // single event.
    if (queue && !queue->isClosed())
        QCoro::connect(queue->add(std::move(event)), queue, [] {});
}

/// The creation time as the language writes a day and a short time ("Dec 16, 2026 9:41 AM").
QString creationText(const QDateTime &createdAt, const locale::Translations &t)
{
    // Day and time are both taken from the converted value. For a report made at 23:30 UTC and
    // read at UTC+2 this gives 1:30 on the next day; mixing in the unconverted date would be a day
    // off.
    const QDateTime local = createdAt.toLocalTime();
    return locale::dateText(local.date(), locale::DateForm::MonthDayYear, t) + u' ' +
           locale::displayLocale(t).toString(local.time(), QLocale::ShortFormat);
}

/// The delete confirmation: title, question, "cancel" and a red "delete".
class DeleteConfirmation final : public QWidget {
public:
    // `t` is read only here, while the texts are set.
    explicit DeleteConfirmation(const locale::Translations &t)
    {
        setObjectName(u"DeleteOfflineReportDialog"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(14);
        layout->addWidget(look::textLabel(t.translate(u"offline_reports.delete_offline_report"_s),
                                          look::font(18, QFont::Bold), look::OnSurface, this));
        layout->addWidget(look::textLabel(t.translate(u"offline_reports.confirm_delete_offline_report"_s),
                                          look::font(14), look::Muted, this));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = new QPushButton(t.translate(u"general.cancel"_s), this);
        cancel->setStyleSheet(look::textButtonStyle(look::Muted));
        // This is the close(bool) below, which hides QWidget::close(); the inherited method would
        // not hand an answer to confirmDelete().
        connect(cancel, &QPushButton::clicked, this, [this] { close(false); });
        row->addWidget(cancel);
        auto *remove = new QPushButton(t.translate(u"general.delete"_s), this);
        remove->setObjectName(u"ConfirmDeleteButton"_s);
        remove->setStyleSheet(look::textButtonStyle(look::Red));
        connect(remove, &QPushButton::clicked, this, [this] { close(true); });
        row->addWidget(remove);
        layout->addLayout(row);
    }

private:
    // Finishes the dialog with a bool, the type confirmDelete() reads back. Outside a navigator it
    // does nothing.
    void close(bool confirmed)
    {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this, confirmed);
    }
};

// The button belongs to `parent`; placing it in a layout and connecting it is left to the caller.
QPushButton *raisedButton(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::filledButtonStyle(colour));
    return button;
}

} // namespace

// Gives a status its translation key, colour and icon, so that the counters, badges and chips of
// one status agree. The label is a key and not a text: callers pass it through tr().
OfflineStatusLook offlineStatusLook(OfflineReportStatus status)
{
    switch (status) {
    case OfflineReportStatus::pending:
        return {u"offline_reports.pending"_s, look::Orange, u"schedule"_s};
    case OfflineReportStatus::submitting:
        return {u"offline_reports.submitting"_s, look::Blue, u"cloud_upload"_s};
    case OfflineReportStatus::submitted:
        return {u"offline_reports.submitted"_s, look::Green, u"cloud_done"_s};
    // `failed` leaves the switch and uses the return after it, which also gives a value outside
    // the four cases a defined look. As there is no default, a compiler that checks enum switches
    // can point out a status that was added but not handled.
    case OfflineReportStatus::failed:
        break;
    }
    return {u"offline_reports.failed"_s, look::Red, u"error_outline"_s};
}

// `translations` must not be null, since tr() dereferences it without a test, first for the bar
// title below. The bar is built once and stays; what follows the state is the body and the content
// of m_barEnd.
OfflineReportsScreen::OfflineReportsScreen(sync::OfflineReportQueue &queue,
                                           std::shared_ptr<const locale::Translations> translations, QWidget *parent)
    : QWidget(parent), m_queue(&queue), m_translations(std::move(translations))
{
    setObjectName(u"OfflineReportsScreen"_s);
    // A plain child widget does not paint its own background, so the fill and the palette's Window
    // colour are set together; the colour alone would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, look::Background);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"OfflineReportsBar"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto *back = new QPushButton(look::iconGlyph(u"arrow_back"_s), bar);
    back->setObjectName(u"BackButton"_s);
    back->setFont(look::iconFont(24));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(look::textButtonStyle(look::OnSurface));
    // The same call ends the screen whether it was opened as a page or as a sheet, and it passes
    // no value.
    connect(back, &QPushButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    barRow->addWidget(back);
    auto *title = look::textLabel(tr(u"offline_reports.title"_s), look::font(18, QFont::Bold), look::OnSurface, bar);
    title->setWordWrap(false);
    barRow->addWidget(title, 1);
    // A fixed place for the "submit all" button, which comes and goes. buildSubmitAll() relies on
    // the layout here being a QHBoxLayout.
    m_barEnd = new QWidget(bar);
    auto *endRow = new QHBoxLayout(m_barEnd);
    endRow->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(m_barEnd);
    layout->addWidget(bar);

    auto *host = new QWidget(this);
    m_body = look::scrollContent(host);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(16, 8, 16, 24);
    m_bodyLayout->setSpacing(12);
    layout->addWidget(host, 1);

    // The signal tells only of later changes, so the present state is drawn by the direct call
    // that follows. m_barEnd, m_body and m_bodyLayout must exist by then, as rebuild() uses them.
    connect(&queue, &engine::StateHolderBase::stateChanged, this, &OfflineReportsScreen::rebuild);
    rebuild();
}

// Hides QObject::tr, so tr() in this class looks up a key in m_translations.
QString OfflineReportsScreen::tr(const QString &key) const
{
    return m_translations->translate(key);
}

// Empties the body by taking item 0 until the layout has none left. The body layout must hold only
// widgets and stretches directly: the widgets of a nested layout would not be deleted here and
// would stay on m_body.
void OfflineReportsScreen::clearBody()
{
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        // A rebuild can start from the click of a button that lies in this body. deleteLater()
        // lets that click handler return before its button is destroyed.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt() passes ownership of the item to the caller, and deleting the item does not
        // delete its widget.
        delete item;
    }
}

// Redraws everything that depends on the state; nothing is kept from the previous body. `list` is
// null unless the state is OfflineReportsState, so the loading and failure states also remove the
// "submit all" button.
void OfflineReportsScreen::rebuild()
{
    clearBody();
    // Once the queue is gone there is no state to read: the body stays empty and the button is
    // taken away.
    if (!m_queue) {
        buildSubmitAll(nullptr);
        return;
    }
    const sync::OfflineQueueState &state = m_queue->state();
    const auto *list = std::get_if<sync::OfflineReportsState>(&state);
    buildSubmitAll(list);
    if (std::holds_alternative<sync::OfflineReportsLoading>(state)) {
        // Equal stretches above and below keep the ring in the middle of the height.
        m_bodyLayout->addStretch(1);
        m_bodyLayout->addWidget(new ui::ProgressRing(36, look::Primary, m_body), 0, Qt::AlignCenter);
        m_bodyLayout->addStretch(1);
    } else if (const auto *failure = std::get_if<sync::OfflineReportsFailure>(&state)) {
        m_bodyLayout->addWidget(buildError(sync::shownMessage(*failure, *m_translations)), 1);
    } else if (list && list->reports.empty()) {
        // An empty list gets its own panel in place of a summary with four zeros.
        m_bodyLayout->addWidget(buildEmpty(), 1);
    } else if (list) {
        m_bodyLayout->addWidget(buildSummary(*list));
        for (const QueuedReport &report : list->reports)
            m_bodyLayout->addWidget(buildReportCard(report));
        // Takes the height left over, so a few cards stay at the top and are not spread over the
        // page.
        m_bodyLayout->addStretch(1);
    }
}

// Replaces the button in the bar. With one failed report and no run it is there and enabled; with
// only submitted reports and no run it is absent; during a run it is there but disabled. A null
// `state` only removes it.
void OfflineReportsScreen::buildSubmitAll(const sync::OfflineReportsState *state)
{
    if (m_submitAll) {
        // deleteLater() leaves the old button alive until control returns to the event loop;
        // hiding it keeps it from showing beside the new one meanwhile.
        m_submitAll->hide();
        m_submitAll->deleteLater();
        m_submitAll = nullptr;
    }
    // While a run goes on its reports are all "submitting": the action stays, disabled, to show the run.
    if (!state || (state->pendingCount() == 0 && state->failedCount() == 0 && !state->isSubmitting))
        return;
    m_submitAll = new QPushButton(tr(u"offline_reports.submit_all"_s), m_barEnd);
    m_submitAll->setObjectName(u"SubmitAllButton"_s);
    m_submitAll->setCursor(Qt::PointingHandCursor);
    m_submitAll->setStyleSheet(look::textButtonStyle(look::Primary)
                               + u" QPushButton:disabled { color:#777777; }"_s);
    // The cast is unchecked and holds because the constructor gives m_barEnd a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_barEnd->layout());
    if (state->isSubmitting) {
        m_submitAll->setEnabled(false);
        // The progress ring stands in for the icon while the run goes on.
        auto *ringRow = new QHBoxLayout(m_submitAll);
        ringRow->setContentsMargins(10, 0, 0, 0);
        ringRow->addWidget(new ui::ProgressRing(14, look::Muted, m_submitAll), 0, Qt::AlignVCenter);
        ringRow->addStretch(1);
        // The padding makes room for the ring: 10 px of margin and 14 px of ring end at 24 px, so
        // the text starts 6 px after it.
        m_submitAll->setStyleSheet(m_submitAll->styleSheet() + u" QPushButton { padding-left:30px; }"_s);
    } else {
        m_submitAll->setIcon(look::icon(u"cloud_upload"_s, 18, look::Primary));
        // Connected only outside a run, so a button built during one has no action at all.
        connect(m_submitAll, &QPushButton::clicked, this, [this] { send(m_queue.data(), sync::SubmitQueuedReports{}); });
    }
    row->addWidget(m_submitAll);
}

QWidget *OfflineReportsScreen::buildEmpty()
{
    auto *empty = new QWidget(m_body);
    empty->setObjectName(u"OfflineReportsEmpty"_s);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 80, 24, 24);
    column->setSpacing(12);
    column->addWidget(look::iconLabel(u"cloud_done"_s, 72, look::Green, empty), 0, Qt::AlignHCenter);
    auto *heading = look::textLabel(tr(u"offline_reports.no_offline_reports"_s), look::font(18, QFont::Bold),
                                    look::OnSurface, empty);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *hint = look::textLabel(tr(u"offline_reports.empty_description"_s), look::font(14), look::Grey, empty);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return empty;
}

// Counts the reports once for each status, so two pending and one failed give 2, 0, 0 and 1. A
// status without reports keeps its counter with a zero, and the row always has the same places.
QWidget *OfflineReportsScreen::buildSummary(const sync::OfflineReportsState &state)
{
    auto *box = new QFrame(m_body);
    box->setObjectName(u"OfflineSummary"_s);
    box->setStyleSheet(look::cardStyle(u"OfflineSummary"_s, 12));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 16, 8, 16);
    for (const OfflineReportStatus status : kStatusOrder) {
        const OfflineStatusLook shown = offlineStatusLook(status);
        const auto count = std::count_if(state.reports.begin(), state.reports.end(),
                                         [status](const QueuedReport &r) { return r.status == status; });
        auto *counter = new QWidget(box);
        counter->setObjectName(u"Counter_"_s + sync::toString(status));
        auto *column = new QVBoxLayout(counter);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *badge = look::iconLabel(shown.icon, 22, shown.colour, counter);
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        // 20 px is half of the fixed 40 px side, so the tint is a circle.
        badge->setStyleSheet(u"background:%1; border-radius:20px;"_s.arg(cssColour(lightTint(shown.colour))));
        column->addWidget(badge, 0, Qt::AlignHCenter);
        auto *number = look::textLabel(QString::number(count), look::font(18, QFont::Bold), shown.colour, counter);
        number->setObjectName(u"CounterValue"_s);
        number->setAlignment(Qt::AlignCenter);
        column->addWidget(number);
        auto *label = look::textLabel(tr(shown.labelKey), look::font(12), look::Muted, counter);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // The equal stretch gives the counters the same share of the width, however long their
        // labels are.
        row->addWidget(counter, 1);
    }
    return box;
}

// Returns a label without a parent; the card becomes its parent when buildReportCard() adds the
// row that holds it to the card's layout.
QWidget *OfflineReportsScreen::buildStatusChip(OfflineReportStatus status)
{
    const OfflineStatusLook shown = offlineStatusLook(status);
    auto *chip = new QLabel(tr(shown.labelKey));
    chip->setObjectName(u"StatusChip"_s);
    // Shows the translation literally, even if it contains something that looks like markup.
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(look::font(12, QFont::Medium));
    chip->setStyleSheet(u"#StatusChip { color:%1; background:%2; border:1px solid %3; border-radius:10px;"
                        " padding:2px 8px; }"_s.arg(shown.colour.name(), cssColour(lightTint(shown.colour)),
                                                    cssColour(shown.colour, 0.5)));
    return chip;
}

// Builds one card from the report as it is now. The status decides its parts: `failed` offers
// retry and delete, `pending` only delete, `submitting` and `submitted` neither. A later change
// does not update the card; rebuild() makes a new one.
QWidget *OfflineReportsScreen::buildReportCard(const QueuedReport &report)
{
    const OfflineStatusLook shown = offlineStatusLook(report.status);
    auto *card = new QFrame(m_body);
    card->setObjectName(u"OfflineReportCard"_s);
    card->setProperty("reportId", report.id);
    card->setStyleSheet(u"#OfflineReportCard { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        look::Card.name(), cssColour(shown.colour, 0.3)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *badge = new QWidget(card);
    badge->setObjectName(u"StatusBadge"_s);
    badge->setFixedSize(40, 40);
    // Makes Qt draw the badge with its style-sheet background.
    badge->setAttribute(Qt::WA_StyledBackground, true);
    badge->setStyleSheet(u"#StatusBadge { background:%1; border-radius:20px; }"_s.arg(cssColour(lightTint(shown.colour))));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // A report on its way shows a ring in place of the status icon, in the same colour.
    if (report.status == OfflineReportStatus::submitting)
        badgeLayout->addWidget(new ui::ProgressRing(20, shown.colour, badge), 0, Qt::AlignCenter);
    else
        badgeLayout->addWidget(look::iconLabel(shown.icon, 22, shown.colour, badge), 0, Qt::AlignCenter);
    head->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = look::textLabel(report.displayName, look::font(15, QFont::Bold), look::OnSurface, card);
    name->setObjectName(u"ReportName"_s);
    texts->addWidget(name);
    texts->addWidget(look::textLabel(creationText(report.createdAt, *m_translations), look::font(12),
                                     look::Grey, card));
    head->addLayout(texts, 1);
    head->addWidget(buildStatusChip(report.status), 0, Qt::AlignTop);
    column->addLayout(head);

    // The message is optional and may also be empty; it is shown only for a failed report, so a
    // text left from an earlier attempt does not appear on a pending one.
    if (report.status == OfflineReportStatus::failed && report.errorMessage && !report.errorMessage->isEmpty()) {
        auto *error = new QFrame(card);
        error->setObjectName(u"ReportError"_s);
        error->setStyleSheet(u"#ReportError { background:%1; border-radius:8px; }"_s.arg(cssColour(lightTint(look::Red, 0.12))));
        auto *errorRow = new QHBoxLayout(error);
        errorRow->setContentsMargins(10, 8, 10, 8);
        errorRow->setSpacing(8);
        errorRow->addWidget(look::iconLabel(u"error_outline"_s, 18, look::Red, error), 0, Qt::AlignTop);
        auto *message = look::textLabel(*report.errorMessage, look::font(13), look::Red, error);
        message->setObjectName(u"ReportErrorText"_s);
        errorRow->addWidget(message, 1);
        column->addWidget(error);
    }
    // A report that was not retried gets no line, so "0" is never shown.
    if (report.retryCount > 0) {
        auto *retries = look::textLabel(tr(u"offline_reports.retry_count"_s) + u": "_s + QString::number(report.retryCount),
                                        look::font(12), look::Grey, card);
        retries->setObjectName(u"RetryCount"_s);
        column->addWidget(retries);
    }
    if (report.status == OfflineReportStatus::pending || report.status == OfflineReportStatus::failed) {
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        // The handlers keep a copy of the id, because `report` refers into the queue's state,
        // which may have changed by the time a button is pressed.
        const QString id = report.id;
        if (report.status == OfflineReportStatus::failed) {
            auto *retry = iconTextButton(u"refresh"_s, tr(u"general.retry"_s), look::Primary, card);
            retry->setObjectName(u"RetryReportButton"_s);
            connect(retry, &QPushButton::clicked, this, [this, id] { send(m_queue.data(), sync::RetryQueuedReport{id}); });
            actions->addWidget(retry);
        }
        auto *remove = iconTextButton(u"delete_outline"_s, tr(u"general.delete"_s), look::Red, card);
        remove->setObjectName(u"DeleteReportButton"_s);
        connect(remove, &QPushButton::clicked, this, [this, id] {
            // QCoro starts the coroutine at once and lets it go on after the Task object is
            // destroyed, so dropping `asking` at the end of the handler does not cancel the
            // question.
            QCoro::Task<> asking = confirmDelete(id);
            Q_UNUSED(asking);
        });
        actions->addWidget(remove);
        column->addLayout(actions);
    }
    return card;
}

// `message` is shown as it comes, since rebuild() has already had it worded with the translations.
// The button asks the queue to load again, and the view is replaced when the state changes.
QWidget *OfflineReportsScreen::buildError(const QString &message)
{
    auto *view = new QWidget(m_body);
    view->setObjectName(u"OfflineReportsError"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 80, 24, 24);
    column->setSpacing(12);
    column->addWidget(look::iconLabel(u"error_outline"_s, 56, look::Red, view), 0, Qt::AlignHCenter);
    auto *text = look::textLabel(message, look::font(14), look::OnSurface, view);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *retry = raisedButton(tr(u"general.retry"_s), look::Primary, view);
    retry->setObjectName(u"ReloadButton"_s);
    connect(retry, &QPushButton::clicked, this, [this] { send(m_queue.data(), sync::LoadQueuedReports{}); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Asks first and sends the delete only after a "yes". `id` is taken by value so that it lives in
// the coroutine: the card and the handler it came from may be gone after a rebuild while the
// dialog is open.
QCoro::Task<> OfflineReportsScreen::confirmDelete(QString id)
{
    // The screen can be closed during the wait, and m_queue, a member, may be read afterwards only
    // if the screen still exists.
    QPointer<OfflineReportsScreen> self(this);
    std::shared_ptr<const locale::Translations> translations = m_translations;
    std::shared_ptr<engine::Completion> shown =
        engine::showCentredDialog(this, new DeleteConfirmation(*translations), /*dismissible=*/true);
    // No dialog means no answer, so the report is kept.
    if (!shown)
        co_return;
    const std::any value = co_await engine::Completion::wait(shown);
    // `self` is tested before anything else. A dialog that ended without a bool counts as "no",
    // like "cancel".
    if (!self || !engine::Navigator::valueAs<bool>(value).value_or(false))
        co_return;
    send(m_queue.data(), sync::DeleteQueuedReport{id});
}

void openOfflineReportsScreen(QWidget *context, sync::OfflineReportQueue &queue,
                              std::shared_ptr<const locale::Translations> translations)
{
    engine::Navigator *navigator = engine::navigatorFor(context);
    // Tested before the screen is created, so no widget without an owner is left behind when there
    // is no navigator.
    if (!navigator)
        return;
    auto *screen = new OfflineReportsScreen(queue, std::move(translations));
    // Sheets lie above the pages: over an open sheet (the reporting hub) the screen covers the window itself.
    if (navigator->sheetCount() > 0) {
        // Fill makes the sheet take the whole area, so the screen looks like a page although it
        // lies among the sheets.
        engine::SheetOptions options;
        options.placement = engine::SheetPlacement::Fill;
        navigator->openSheet(screen, std::move(options));
        return;
    }
    navigator->pushPage(screen, u"OfflineReportsScreen"_s);
}

} // namespace tolvane::reports
