#pragma once

#include "sync/offlinereportstates.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::sync { class OfflineReportQueue; }

namespace tolvane::reports {


/// The label key, colour and icon of a queued report's status.
struct OfflineStatusLook {
    QString labelKey;
    QColor colour;
    QString icon;
};
OfflineStatusLook offlineStatusLook(sync::OfflineReportStatus status);

/// The reports waiting in the offline queue: counters by status, one card per report with its state, error
/// and retry count, and the actions to send them all, retry a failed one or delete a waiting one. It only
/// shows the queue's states and sends it events; the queue does the work.
class OfflineReportsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineReportsScreen)
public:
    OfflineReportsScreen(sync::OfflineReportQueue &queue, std::shared_ptr<const locale::Translations> translations,
                         QWidget *parent = nullptr);

    /// The app bar's submit-all action; null while it is not offered.
    QPushButton *submitAllButton() const { return m_submitAll; }
    /// Asks before deleting report `id`; sends the deletion when confirmed.
    QCoro::Task<> confirmDelete(QString id);

private:
    void rebuild();
    void clearBody();
    QWidget *buildEmpty();
    QWidget *buildSummary(const sync::OfflineReportsState &state);
    QWidget *buildReportCard(const sync::QueuedReport &report);
    QWidget *buildStatusChip(sync::OfflineReportStatus status);
    QWidget *buildError(const QString &message);
    void buildSubmitAll(const sync::OfflineReportsState *state);
    QString tr(const QString &key) const;

    QPointer<sync::OfflineReportQueue> m_queue;
    std::shared_ptr<const locale::Translations> m_translations;
    QWidget *m_barEnd;
    QPushButton *m_submitAll = nullptr;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
};

/// Pushes the offline reports screen over the navigator of `context`.
void openOfflineReportsScreen(QWidget *context, sync::OfflineReportQueue &queue,
                              std::shared_ptr<const locale::Translations> translations);

} // namespace tolvane::reports
