#pragma once

#include "flocks/screens/flockmanagementservices.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace tolvane::flocks {

/// The content of the flock deletion dialog: a warning with the offer to report mortality instead, a search over
/// the flocks it was given, a confirmation and the deletion itself. The lists are those of the farm data when the
/// dialog opened. While a deletion runs the list is replaced by a progress indicator; the outcome of that
/// deletion, and only of it, is shown when it arrives: a deleted flock leaves the list and the dialog closes.
class FlockDeletionScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockDeletionScreen)
public:
    /// `reportMortality` runs, after the dialog closed, in place of a deletion (empty: the button does nothing).
    FlockDeletionScreen(FlockManagementServicesPtr services, std::vector<farm::FlockSummary> flocks,
                        std::vector<farm::AnimalSummary> animals, std::function<void(QWidget *context)> reportMortality,
                        QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    bool deleting() const { return m_deleting; }
    /// The ids of the flocks listed, in order.
    std::vector<qint64> listedIds() const;
    QWidget *entry(qint64 flockId) const;
    qsizetype animalCount(qint64 flockId) const { return m_counts.value(flockId); }

    /// Asks for confirmation, then deletes; completes when the deletion ended (or was not confirmed).
    QCoro::Task<> confirmDeletion(farm::FlockSummary flock);
    /// Deletes the flock and waits for that deletion's outcome.
    QCoro::Task<> submitDeletion(farm::FlockSummary flock);
    void reportMortalityInstead();

Q_SIGNALS:
    void listRebuilt();

private:
    void rebuild();
    QWidget *buildEntry(const farm::FlockSummary &flock);
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::vector<farm::FlockSummary> m_flocks;
    QHash<qint64, qsizetype> m_counts;
    std::function<void(QWidget *)> m_reportMortality;
    QString m_query;
    bool m_deleting = false;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::vector<qint64> m_listed;
};

/// Shows the flock deletion screen in a bottom sheet under a header with an icon, "flockManagement.deletion.title"
/// and a close control; completes when the sheet closes.
QCoro::Task<> showDeleteFlockDialog(QWidget *context, FlockManagementServicesPtr services,
                                    std::vector<farm::AnimalSummary> animals, std::vector<farm::FlockSummary> flocks,
                                    std::function<void(QWidget *context)> reportMortality = {});

} // namespace tolvane::flocks
