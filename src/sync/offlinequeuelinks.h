#pragma once

// What the offline report queue needs of its neighbours: who is signed in, whether the farm data is loaded,
// and a data-report controller to replay into.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tolvane::net {
class AuthController;
}

namespace tolvane::sync {

/// The signed-in user and the selected farm, asked again at every load, queueing and replay.
struct OfflineQueueSession {
    QString userId;
    std::optional<qint64> farmId;
};
/// None while nobody is signed in.
using OfflineSessionSource = std::function<std::optional<OfflineQueueSession>()>;
/// The session as the auth controller holds it; it must outlive the returned source.
OfflineSessionSource offlineSessionOf(const net::AuthController &auth);

enum class FarmDataPhase { notLoaded, loading, loaded };

/// The farm data store as the queue watches it; a loaded and a detailed state both count as loaded.
class OfflineFarmDataWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual FarmDataPhase phase() const = 0;

Q_SIGNALS:
    void phaseChanged(tolvane::sync::FarmDataPhase phase);
};

/// The data-report create events a queued report replays as, by their type names.
enum class ReportCreateEvent {
    CreateFeedProduceWeightReport,
    CreateAnimalFeedProduceWeightDirect,
    CreateDailyHealthStatus,
    CreateIllnessReport,
    CreateMedicationApplication,
    CreateMortalityReport,
    CreateDailySanitationStatus,
    CreateItemMovement,
    CreateInventoryUpdate,
    CreateFarmVisit,
    CreateProduceSalesReport,
};
/// The event of a type name; none for a name outside the eleven.
std::optional<ReportCreateEvent> reportCreateEventFromName(const QString &name);

/// How the controller handled one replayed event: its own outcome, not the next one on its shared stream.
struct ReplayOutcome {
    bool success = false;
    /// Why it failed; empty for none.
    QString message;
};

/// The data-report controller as the queue replays into it.
class OfflineReportReplayer {
public:
    virtual ~OfflineReportReplayer() = default;
    /// Adds the create event with the report data and completes with that event's outcome. May raise.
    virtual QCoro::Task<ReplayOutcome> replay(ReportCreateEvent event, nlohmann::json reportData) = 0;
};

} // namespace tolvane::sync
