#pragma once

#include "flocks/screens/flockmanagementservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tolvane::flocks {

using FlockSelected = std::function<void(const farm::FlockSummary &flock)>;

/// A searchable list of the farm's flocks to pick one from. The list is the one it was given (fixed while it is
/// open); the animal counts follow the farm data. A pick closes the sheet first, then hands the flock over.
class FlockPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockPicker)
public:
    FlockPicker(FlockManagementServicesPtr services, std::vector<farm::FlockSummary> flocks, FlockSelected onSelected,
                QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    /// The ids of the flocks the search leaves, in order.
    std::vector<qint64> visibleIds() const;
    /// The entries built so far (they are built as the list scrolls).
    int builtEntries() const { return m_built; }
    /// The entry of flock `id`, or nullptr when it is not built.
    QWidget *entry(qint64 id) const;
    void pick(const farm::FlockSummary &flock);

private:
    void rebuild();
    void buildMore();
    QWidget *buildEntry(const farm::FlockSummary &flock);
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::vector<farm::FlockSummary> m_flocks;
    FlockSelected m_onSelected;
    QString m_query;
    std::vector<farm::FlockSummary> m_visible;
    int m_built = 0;
    QWidget *m_loadedView = nullptr;
    QWidget *m_progress = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    bool m_picked = false;
};

/// Shows the flock picker in a bottom sheet under a header with `title` and a close control; completes when the
/// sheet closes (after the selection action ran, for a pick).
QCoro::Task<> showFlockPickerSheet(QWidget *context, FlockManagementServicesPtr services,
                                   std::vector<farm::FlockSummary> flocks, FlockSelected onSelected, QString title);

} // namespace tolvane::flocks
