/*
 * Shows the farm's employment requests and lets the farm accept, reject or admit them. Each load
 * fetches the list for the current filter and stores either the result or an error, and rebuild()
 * then picks one view of the stack from those fields. A tapped card opens a detail sheet whose
 * actions run as coroutines on the screen, and an answered or admitted request leads to a fresh
 * load. Coroutines that use the screen after a wait check a QPointer first, since it may be gone
 * by then. The ids in m_busy stop a second answer to the same request meanwhile.
 */
#include "staff/screens/employmentrequestsscreen.h"

#include "access/roles.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/operationcalls.h"
#include "staff/employmentrequest.h"
#include "staff/sessionfarm.h"
#include "staff/screens/admitemployeescreen.h"
#include "staff/screens/requestdetailview.h"
#include "staff/screens/staffwidgets.h"
#include "sync/syncresultreply.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

/// The farm screen's label of a status: its own fixed words for "accepted" and "revoked".
QString farmStatusLabel(const StaffScreenServices &services, const QString &status)
{
    if (status == u"accepted"_s)
        return u"ACCEPTED"_s;
    if (status == u"revoked"_s)
        return u"REVOKED"_s;
    // The label key is dereferenced for these three statuses only. A status outside the known five
    // falls through to its own text in capitals, so "expired" would show as "EXPIRED".
    if (status == u"pending"_s || status == u"admitted"_s || status == u"rejected"_s)
        return services.tr(*statusLabelKey(status));
    return status.toUpper();
}

} // namespace

RequestCard::RequestCard(const StaffScreenServices &services, const nlohmann::json &request,
                         std::function<void()> onTap, QWidget *parent)
    : widgets::TapCard(u"RequestCard"_s, std::move(onTap), parent), m_status(requestStatus(request))
{
    QVBoxLayout *rows = this->rows();
    QFrame *frame = this->frame();
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    rows->addLayout(line);
    // One colour serves both the round icon and the status badge, so the two always agree.
    const QColor colour = widgets::statusColour(m_status);
    line->addWidget(widgets::roundIcon(isApplication(request) ? u"person_add"_s : u"work_outline"_s, colour, 44, frame),
                    0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *name = look::textLabel(employeeName(request, services.tr(u"common.unknown"_s)), look::font(15, QFont::Bold), look::OnSurface, frame);
    name->setObjectName(u"RequestName"_s);
    // Caps the label at two lines of its font plus 2 pixels: a line spacing of 18 gives a maximum
    // height of 38, so a long name cannot stretch the card.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(name);
    QLabel *role = look::textLabel(access::roleDisplayName(textOr(request, "offered_role", roleCodes::Worker), *services.translations), look::font(13), look::Muted, frame);
    role->setObjectName(u"RequestRole"_s);
    role->setMaximumHeight(role->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(role);
    auto *salaryLine = new QHBoxLayout;
    salaryLine->addWidget(look::iconLabel(u"payments"_s, 16, look::Muted, frame));
    QLabel *salary = look::textLabel(services.tr(u"employment.viewRequests.salary"_s) + u": "_s
                                         + salaryText(request, services.tr(u"employment.viewRequests.notSpecified"_s)),
                                     look::font(12), look::Muted, frame);
    salary->setObjectName(u"RequestSalary"_s);
    salaryLine->addWidget(salary, 1);
    texts->addLayout(salaryLine);
    line->addLayout(texts, 1);
    auto *trailing = new QVBoxLayout;
    trailing->setSpacing(6);
    QLabel *badge = widgets::pill(farmStatusLabel(services, m_status), colour, frame);
    badge->setObjectName(u"StatusBadge"_s);
    trailing->addWidget(badge, 0, Qt::AlignRight);
    if (m_status == u"accepted"_s) {
        QLabel *admit = widgets::pill(services.tr(u"employment.viewRequests.admitNow"_s), look::Orange, frame, 10);
        admit->setObjectName(u"AdmitNowBadge"_s);
        trailing->addWidget(admit, 0, Qt::AlignRight);
    }
    trailing->addWidget(look::iconLabel(u"chevron_right"_s, 22, look::Muted, frame), 0,
                        Qt::AlignRight);
    trailing->addStretch(1);
    line->addLayout(trailing);
}

QString RequestCard::statusText() const
{
    // The badge is found by the object name the constructor gave it, so the two strings must stay
    // equal; without a match the result is an empty string.
    const auto *badge = findChild<QLabel *>(u"StatusBadge"_s);
    return badge ? badge->text() : QString();
}

// Builds the tabs and the two lasting views, loading and list, before the first rebuild(), which
// reads all of them. The error and empty views are not made here, because rebuild() creates them
// when they are needed.
EmploymentRequestsScreen::EmploymentRequestsScreen(StaffServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_body(new QStackedWidget(this))
{
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"EmploymentRequestsScreen"_s);
    QPushButton *refresh = widgets::iconButton(u"refresh"_s, nullptr);
    refresh->setObjectName(u"RefreshButton"_s);
    refresh->setToolTip(s.tr(u"employment.viewRequests.refresh"_s).toHtmlEscaped());
    connect(refresh, &QPushButton::clicked, this, [this] { loadRequests(); });
    layout->addWidget(widgets::pageBar(this, s.tr(u"employment.viewRequests.title"_s), refresh));

    auto *tabs = new QWidget(this);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(8, 0, 8, 0);
    tabRow->setSpacing(0);
    const std::pair<QString, QString> filters[] = {{u"all"_s, u"employment.viewRequests.filterAll"_s},
                                                   {u"pending"_s, u"employment.viewRequests.filterPending"_s},
                                                   {u"accepted"_s, u"employment.viewRequests.filterAccepted"_s}};
    for (const auto &[value, key] : filters) {
        auto *tab = new QPushButton(s.tr(key), tabs);
        tab->setObjectName(u"FilterTab_"_s + value);
        // rebuild() reads this property to find the tab that matches m_filter, so the value has to
        // be the same code that setFilter() receives.
        tab->setProperty("filter", value);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFlat(true);
        connect(tab, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        tabRow->addWidget(tab, 1);
        m_tabs.push_back(tab);
    }
    layout->addWidget(tabs);

    m_loadingView = widgets::progressView(m_body);
    m_body->addWidget(m_loadingView);
    m_listView = new QWidget(m_body);
    QWidget *content = look::scrollContent(m_listView);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 12, 16, 16);
    m_list->setSpacing(10);
    m_body->addWidget(m_listView);
    layout->addWidget(m_body, 1);
    // m_loading starts as true, so this first call shows the progress view and returns before it
    // looks at the still empty list.
    rebuild();
    loadRequests();
}

// The filter goes to the server with the request and is not applied to the cards already here, so
// even a tap on the current tab loads again.
void EmploymentRequestsScreen::setFilter(const QString &filter)
{
    m_filter = filter;
    loadRequests();
}

// Sets the loading state and redraws, waits for the reply, then stores the outcome and redraws
// again. The result is collected in local variables, so an outdated load or one whose screen is
// gone leaves the fields untouched.
QCoro::Task<> EmploymentRequestsScreen::loadRequests()
{
    QPointer<EmploymentRequestsScreen> self(this);
    // Each load takes the next number and compares it after the wait. If "pending" starts as load
    // 2 and "accepted" as load 3, a late reply to load 2 finds m_loadSeq at 3 and is dropped.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    m_error.reset();
    rebuild();
    // A local copy, because the error text is built after the wait, when the screen and its
    // m_services member may no longer exist.
    const StaffServicesPtr services = m_services;
    const std::optional<qint64> farmId = sessionFarmId(services->auth.state());
    // The "all" tab sends no status at all, while the other tabs send their own code, such as
    // "pending".
    const std::optional<QString> status = m_filter == u"all"_s ? std::nullopt : std::optional(m_filter);
    std::vector<nlohmann::json> loaded;
    std::optional<QString> failure;
    try {
        // Thrown inside the try so that a session without a farm ends in the same error view as a
        // failed call, with no request sent.
        if (!farmId)
            throw sync::OperationFailed(services->tr(u"common.noFarmSelected"_s));
        const nlohmann::json reply = co_await services->client().fetchFarmEmploymentRequests(*farmId, status);
        loaded = mapsOfReply(reply, "requests");
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // Only the load started last may change what is shown.
    if (!self || seq != m_loadSeq)
        co_return;
    // m_loading must be cleared before rebuild(), which otherwise shows the progress view again.
    // After a failure m_requests keeps its earlier content, and m_error decides what is seen.
    m_loading = false;
    if (failure)
        m_error = failure;
    else
        m_requests = std::move(loaded);
    rebuild();
}

// A request without an id is never busy; acceptRequest() and rejectRequest() return early for it.
bool EmploymentRequestsScreen::isBusy(const nlohmann::json &request) const
{
    const std::optional<qint64> id = requestIdOf(request);
    return id && m_busy.contains(*id);
}

// Brings the tabs and the stack in line with the fields. The checks run in order of priority:
// loading, then error, then empty, then the list. The error has to come before the emptiness test
// because m_requests may still hold an earlier result after a failed load.
void EmploymentRequestsScreen::rebuild()
{
    const StaffScreenServices &s = *m_services;
    for (QPushButton *tab : m_tabs) {
        const bool current = tab->property("filter").toString() == m_filter;
        tab->setFont(look::font(14, current ? QFont::Bold : QFont::Normal));
        tab->setStyleSheet(u"QPushButton { color: %1; border: none; border-bottom: 2px solid %2; padding: 12px 4px; }"_s.arg(
            current ? look::Primary.name() : look::Muted.name(), current ? look::Primary.name() : u"transparent"_s));
    }
    // Both views are made anew whenever they are shown, so the old ones are removed first and
    // their pointers reset. Deletion is deferred because the click on the retry button inside the
    // error view leads here through loadRequests(), and deleting at once would destroy the button
    // while it is still emitting its signal.
    for (QWidget **view : {&m_errorView, &m_emptyView}) {
        if (*view) {
            m_body->removeWidget(*view);
            (*view)->hide();
            (*view)->deleteLater();
            *view = nullptr;
        }
    }
    if (m_loading) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    if (m_error) {
        QPushButton *retry = widgets::button(s.tr(u"employment.viewRequests.tryAgain"_s), look::Primary, true, nullptr,
                                             u"refresh"_s);
        retry->setObjectName(u"TryAgainButton"_s);
        connect(retry, &QPushButton::clicked, this, [this] { loadRequests(); });
        m_errorView = widgets::messageView(m_body, u"error_outline"_s, look::Red,
                                           s.tr(u"employment.viewRequests.errorOccurred"_s),
                                           s.tr(u"employment.viewRequests.errorMessage"_s) + u": "_s + *m_error, retry);
        m_errorView->setObjectName(u"ErrorView"_s);
        m_body->addWidget(m_errorView);
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    if (m_requests.empty()) {
        const QString message = m_filter == u"all"_s
            ? s.tr(u"employment.viewRequests.noRequestsMessage"_s)
            : s.tr(u"employment.viewRequests.noRequestsFilter"_s, {{u"filter"_s, m_filter}});
        m_emptyView = widgets::messageView(m_body, u"inbox"_s, look::Grey, s.tr(u"employment.viewRequests.noRequests"_s),
                                           message);
        m_emptyView->setObjectName(u"EmptyView"_s);
        m_body->addWidget(m_emptyView);
        m_body->setCurrentWidget(m_emptyView);
        return;
    }
    widgets::clear(m_list);
    for (const nlohmann::json &request : m_requests) {
        // The callback holds its own copy of the request, since the next successful load replaces
        // m_requests while the card may still be there.
        auto *card = new RequestCard(s, request, [this, request] { openRequest(request); });
        m_list->addWidget(card);
    }
    m_list->addStretch(1);
    m_body->setCurrentWidget(m_listView);
}

QList<RequestCard *> EmploymentRequestsScreen::cards() const
{
    // Searches below the list view whichever view is current. The loading, error and empty paths
    // of rebuild() return before the list is cleared, so cards of an earlier load can be found
    // then too.
    return m_listView->findChildren<RequestCard *>();
}

QString EmploymentRequestsScreen::shownView() const
{
    if (m_body->currentWidget() == m_loadingView)
        return u"loading"_s;
    if (m_body->currentWidget() == m_listView)
        return u"list"_s;
    // The error and empty views are told apart by m_error, the same field by which rebuild() chose
    // between them.
    return m_error ? u"error"_s : u"empty"_s;
}

// Opens the detail sheet with the actions the request allows. A callback is set only for an
// offered action; for a busy request none is set, but the sheet still opens.
QCoro::Task<> EmploymentRequestsScreen::openRequest(nlohmann::json request)
{
    QPointer<EmploymentRequestsScreen> self(this);
    // An action already on its way for this request is not offered twice.
    const FarmActions offered = isBusy(request) ? FarmActions{} : farmActionsFor(request);
    RequestActions actions;
    // Turns a member coroutine into a callback for the sheet. It closes the sheet first and then
    // starts the action, so a confirmation or the admit screen does not open on top of the old
    // sheet. The QPointer is captured because the screen may be gone when the callback runs.
    const auto closeThen = [self, request](QCoro::Task<> (EmploymentRequestsScreen::*action)(nlohmann::json)) {
        return [self, request, action] {
            if (!self)
                return;
            if (auto *navigator = engine::Navigator::of(self); navigator && navigator->topSheetContent())
                navigator->finish(navigator->topSheetContent());
            // A QCoro task starts at once and keeps running after its handle is dropped, so the
            // action needs no one to await it here.
            QCoro::Task<> running = (self.data()->*action)(request);
            Q_UNUSED(running);
        };
    };
    if (offered.accept)
        actions.onAccept = closeThen(&EmploymentRequestsScreen::acceptRequest);
    if (offered.reject)
        actions.onReject = closeThen(&EmploymentRequestsScreen::rejectRequest);
    if (offered.admit)
        actions.onAdmit = closeThen(&EmploymentRequestsScreen::openAdmitFlow);
    co_await showRequestDetail(this, request, isApplication(request), std::move(actions), m_services->translations);
}

QCoro::Task<> EmploymentRequestsScreen::acceptRequest(nlohmann::json request)
{
    const std::optional<qint64> id = requestIdOf(request);
    // Checked again although busy requests are offered no action, because the sheet's actions were
    // settled when it opened and another answer may have started since.
    if (!id || m_busy.contains(*id))
        co_return;
    co_await answer(*id, true);
}

QCoro::Task<> EmploymentRequestsScreen::rejectRequest(nlohmann::json request)
{
    const std::optional<qint64> id = requestIdOf(request);
    if (!id || m_busy.contains(*id))
        co_return;
    QPointer<EmploymentRequestsScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Marked busy while the dialog is open, so opening the same request again offers no action
    // until the user has decided.
    m_busy.insert(*id);
    const widgets::ConfirmTexts texts{services->tr(u"employment.viewRequests.rejectTitle"_s),
                                      services->tr(u"employment.viewRequests.cancel"_s),
                                      services->tr(u"employment.viewRequests.rejectButton"_s), look::Red, u"RejectDialog"_s};
    const bool confirmed = co_await widgets::askToConfirm(this, texts, services->tr(u"employment.viewRequests.rejectMessage"_s));
    if (!self)
        co_return;
    // Cancelling has to free the request again. After a confirmation, answer() inserts the id
    // itself before its first wait, so nothing can slip in between.
    m_busy.remove(*id);
    if (confirmed)
        co_await answer(*id, false);
}

// Both answers share this path: mark the id busy, send the call, free the id, show a green or red
// notice and reload. An exception becomes text first, so the steps after the wait run for success
// and failure alike.
QCoro::Task<> EmploymentRequestsScreen::answer(qint64 id, bool accept)
{
    QPointer<EmploymentRequestsScreen> self(this);
    const StaffServicesPtr services = m_services;
    m_busy.insert(id);
    std::optional<QString> failure;
    try {
        const EmploymentClient client = services->client();
        // A named task, not a ?: temporary inside the co_await: GCC 12 destroys that temporary twice.
        QCoro::Task<nlohmann::json> answering =
            accept ? client.acceptEmploymentRequest(id) : client.rejectEmploymentRequest(id);
        co_await std::move(answering);
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // Without the screen there is no m_busy to update and nothing to show the notice on, so the
    // coroutine ends here, though the server may already have taken the answer.
    if (!self)
        co_return;
    m_busy.remove(id);
    if (failure)
        widgets::notify(this, *services,
                        services->tr(accept ? u"employment.viewRequests.failedToAccept"_s : u"employment.viewRequests.failedToReject"_s,
                                     {{u"error"_s, *failure}}),
                        look::Red);
    else
        widgets::notify(this, *services,
                        services->tr(accept ? u"employment.viewRequests.requestAccepted"_s : u"employment.viewRequests.requestRejected"_s),
                        look::Green);
    // Also after a failure: the request may have changed elsewhere (the server then refuses), and the list shows
    // what it is now.
    loadRequests();
}

QCoro::Task<> EmploymentRequestsScreen::openAdmitFlow(nlohmann::json request)
{
    QPointer<EmploymentRequestsScreen> self(this);
    // The pushed screen reports true once the employee is admitted. No value, as when it closes
    // without a result, counts as false and leaves the list as it is.
    const std::optional<bool> admitted = co_await ui::pushScreen<bool>(this, new AdmitEmployeeScreen(m_services, request));
    if (self && admitted.value_or(false))
        loadRequests();
}

} // namespace tolvane::staff
