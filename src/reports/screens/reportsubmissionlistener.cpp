/*
 * Asks the user what to do with a report that got no answer and publishes the reply under the
 * report's request id. A state change of the report controller reaches onState, which lets through
 * only network failures of reports a user sent, and offer then shows either a plain notice or the
 * dialog. Both paths end by publishing an answer, so a screen waiting on that id hears back. The
 * collaborators are held as guarded pointers because they can go away while the dialog is open.
 */
#include "reports/screens/reportsubmissionlistener.h"

#include "access/accesscontroller.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "reports/screens/networkfailuredialog.h"
#include "reports/screens/offlinereportsscreen.h"
#include "reports/screens/offlinewidgets.h"
#include "sync/offlinereportqueue.h"

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace look = engine::look;

ReportSubmissionListener::ReportSubmissionListener(ReportSubmissionServices services, engine::Navigator &navigator,
                                                   QObject *parent)
    : QObject(parent), m_reports(&services.reports), m_queue(&services.queue), m_access(&services.access),
      m_answers(&services.answers), m_translations(std::move(services.translations)), m_navigator(&navigator)
{
    connect(&services.reports, &engine::StateHolderBase::stateChanged, this, [this] {
        if (m_reports)
            onState(m_reports->state());
    });
}

void ReportSubmissionListener::onState(const DataReportState &state)
{
    const auto *failure = std::get_if<DataReportNetworkFailure>(&state);
    if (!failure || failure->origin != ReportOrigin::User)
        return;
    // The coroutine runs on after its task handle is dropped. It takes the failure by value
    // because the controller's state can change while the dialog is open.
    QCoro::Task<> offering = offer(*failure);
    Q_UNUSED(offering);
}

QCoro::Task<> ReportSubmissionListener::offer(DataReportNetworkFailure failure)
{
    QPointer<ReportSubmissionListener> self(this);
    // Copied out first, because the failure is moved into the dialog below and the id is needed
    // again to publish the answer.
    const farm::RequestId id = failure.requestId;
    const bool mayKeep = m_access && m_access->hasFeatureAccess(kOfflineFeature);
    if (!mayKeep || !m_queue || !m_navigator) {
        if (m_navigator)
            showOfflineNotice(m_navigator,
                              OfflineNotice{.icon = u"wifi_off"_s,
                                            .text = m_translations->translate(u"offline_reports.network_error_message"_s),
                                            .colour = look::Red});
        if (m_answers)
            m_answers->publish(id, NetworkFailureAnswer::Dismiss);
        co_return;
    }
    // The dialog holds a reference to the translations of its own.
    std::shared_ptr<const locale::Translations> translations = m_translations;
    const std::optional<NetworkFailureAnswer> answer =
        co_await showNetworkErrorDialog(m_navigator, *translations, *m_queue, std::move(failure));
    if (!self)
        co_return;
    // A dialog that ends without an answer counts as Dismiss, so the sender still gets a definite
    // reply.
    const NetworkFailureAnswer given = answer.value_or(NetworkFailureAnswer::Dismiss);
    if (given == NetworkFailureAnswer::SaveOffline && m_navigator)
        showSavedOffline();
    if (m_answers)
        m_answers->publish(id, given);
}

void ReportSubmissionListener::showSavedOffline()
{
    // The notice's button can be pressed after this listener is gone, so the action captures
    // guarded pointers and its own share of the translations instead of this.
    QPointer<sync::OfflineReportQueue> queue = m_queue;
    QPointer<engine::Navigator> navigator = m_navigator;
    std::shared_ptr<const locale::Translations> translations = m_translations;
    OfflineNotice notice{.icon = u"cloud_off"_s,
                         .text = m_translations->translate(u"offline_reports.report_saved_offline"_s),
                         .colour = look::Orange,
                         .bold = true};
    notice.actionLabel = m_translations->translate(u"general.view"_s);
    notice.action = [queue, navigator, translations] {
        if (queue && navigator)
            openOfflineReportsScreen(navigator, *queue, translations);
    };
    showOfflineNotice(m_navigator, std::move(notice));
}

} // namespace tolvane::reports
