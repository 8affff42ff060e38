#pragma once

#include "farm/farmdataevents.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::app {

/// Where the selected farm's data stands, as the home shell reads it.
enum class FarmDataPhase { Initial, Loading, Loaded, Error };

/// A staff row of the loaded farm, as far as the finance gate reads it.
struct FinanceStaffRow {
    qint64 staffId = 0;
    QString userId;
    bool hasFinanceAccess = false;
    /// The row's role as stored ("FarmManager"); empty when the row has none.
    QString role;
    /// False: the member is suspended.
    bool isActive = true;
    bool operator==(const FinanceStaffRow &) const = default;
};

/// The selected farm's data as the app shell needs it: the phase of its loading, the error text, the staff rows,
/// and the two requests the home route makes. The farm data store stands behind it.
class FarmDataSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual FarmDataPhase phase() const = 0;
    /// The text of the error phase, in the chosen language; empty otherwise.
    virtual QString errorMessage() const = 0;
    /// The staff rows of the loaded data; empty while not loaded.
    virtual std::vector<FinanceStaffRow> staff() const = 0;
    /// Starts the first load of the selected farm (only while the source is in its initial phase).
    virtual void initialize() = 0;
    /// Loads again after a failure.
    virtual void retry() = 0;
    /// The farm the data is of; none by default and while no farm is selected.
    virtual std::optional<qint64> selectedFarmId() const { return std::nullopt; }
    /// A reload an operation asks for after its write; nothing to reload by default.
    virtual void requestRefresh(const farm::FarmRefresh &request) { Q_UNUSED(request) }

Q_SIGNALS:
    /// The phase or the loaded data changed.
    void changed();
};

/// What the home route shows for a phase.
enum class HomeView { Loading, Home, Failed };

/// The home route's decision: the loading view while nothing is loaded yet, the tab view once data is there,
/// and the error with a retry when loading failed (so a failure never leaves the user on the loading view).
HomeView homeViewFor(FarmDataPhase phase);

} // namespace tolvane::app
