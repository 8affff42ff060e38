#pragma once

#include "reports/networkfailureanswers.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::sync { class OfflineReportQueue; }

namespace tolvane::reports {

/// The dialog offered when a report could not reach the server: what failed, and the choice between keeping
/// it offline, sending it again and leaving it. "Save offline" runs `saveOffline` before it closes, so the
/// report is queued exactly as it was sent, whatever happens to the screen behind.
class NetworkFailureDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkFailureDialog)
public:
    NetworkFailureDialog(const locale::Translations &translations, const QString &reportTitle,
                         std::function<void()> saveOffline, QWidget *parent = nullptr);

    /// Closes the dialog with `answer`, queueing the report first for SaveOffline.
    void answer(NetworkFailureAnswer answer);

private:
    std::function<void()> m_saveOffline;
    bool m_answered = false;
};

/// Shows the dialog over the navigator of `context` (a tap outside does not close it) and completes with the
/// answer; none when the context has no navigator or the dialog went without one. "Save offline" sends
/// `QueueReport` with the failure's event type, report map, title (as the display name) and farm id.
QCoro::Task<std::optional<NetworkFailureAnswer>> showNetworkErrorDialog(QWidget *context,
                                                                       const locale::Translations &translations,
                                                                       sync::OfflineReportQueue &queue,
                                                                       DataReportNetworkFailure failure);

} // namespace tolvane::reports
