#pragma once

#include "reports/networkfailureanswers.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

namespace tolvane::access { class AccessController; }
namespace tolvane::engine { class Navigator; }
namespace tolvane::locale { class Translations; }
namespace tolvane::sync { class OfflineReportQueue; }

namespace tolvane::reports {

struct ReportSubmissionServices {
    DataReportOperationsController &reports;
    sync::OfflineReportQueue &queue;
    access::AccessController &access;
    /// Where the answers go, for the screen that sent the report.
    NetworkFailureAnswers &answers;
    std::shared_ptr<const locale::Translations> translations;
};

/// Watches a signed-in application's data-report controller for reports a person sent that got no answer
/// from the server, and offers to keep them offline (feature 1128), to send them again or to leave them; a
/// user without that feature is told the network failed. The answer is published for the sending screen by
/// its request id. A report the offline queue itself sent again is not offered: its failure keeps it in the
/// queue, and offering it would queue it twice.
class ReportSubmissionListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportSubmissionListener)
public:
    /// The feature that lets a role keep reports offline.
    static constexpr qint64 kOfflineFeature = 1128;

    /// The dialogs and notices show on `navigator`.
    ReportSubmissionListener(ReportSubmissionServices services, engine::Navigator &navigator, QObject *parent = nullptr);

    /// Reacts to a person's network failure; every other state is ignored.
    void onState(const DataReportState &state);

private:
    QCoro::Task<> offer(DataReportNetworkFailure failure);
    void showSavedOffline();

    QPointer<DataReportOperationsController> m_reports;
    QPointer<sync::OfflineReportQueue> m_queue;
    QPointer<access::AccessController> m_access;
    QPointer<NetworkFailureAnswers> m_answers;
    std::shared_ptr<const locale::Translations> m_translations;
    QPointer<engine::Navigator> m_navigator;
};

} // namespace tolvane::reports
