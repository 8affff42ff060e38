/*
 * Turns stored event type names into replay events, and wraps the auth controller in a callable
 * that reads the user and farm afresh at each call, so a queue holding it sees sign-outs and farm
 * switches without being told.
 */
#include "sync/offlinequeuelinks.h"

#include "net/authcontroller.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::sync {

std::optional<ReportCreateEvent> reportCreateEventFromName(const QString &name)
{
    using E = ReportCreateEvent;
    static const std::array<std::pair<QString, E>, 11> events{{
        {u"CreateFeedProduceWeightReport"_s, E::CreateFeedProduceWeightReport},
        {u"CreateAnimalFeedProduceWeightDirect"_s, E::CreateAnimalFeedProduceWeightDirect},
        {u"CreateDailyHealthStatus"_s, E::CreateDailyHealthStatus},
        {u"CreateIllnessReport"_s, E::CreateIllnessReport},
        {u"CreateMedicationApplication"_s, E::CreateMedicationApplication},
        {u"CreateMortalityReport"_s, E::CreateMortalityReport},
        {u"CreateDailySanitationStatus"_s, E::CreateDailySanitationStatus},
        {u"CreateItemMovement"_s, E::CreateItemMovement},
        {u"CreateInventoryUpdate"_s, E::CreateInventoryUpdate},
        {u"CreateFarmVisit"_s, E::CreateFarmVisit},
        {u"CreateProduceSalesReport"_s, E::CreateProduceSalesReport},
    }};
    // The match is exact and case-sensitive. An unknown name gives none, which the queue records
    // as a failed submission.
    for (const auto &[eventName, event] : events)
        if (eventName == name)
            return event;
    return std::nullopt;
}

OfflineSessionSource offlineSessionOf(const net::AuthController &auth)
{
    return [&auth]() -> std::optional<OfflineQueueSession> {
        const std::optional<QString> user = auth.userId();
        if (!user || user->isEmpty())
            return std::nullopt;
        OfflineQueueSession session{*user, std::nullopt};
        bool ok = false;
        if (const std::optional<QString> farm = auth.selectedFarmId()) {
            // "12" gives farm 12. Text that is no number leaves the farm unset but still returns
            // the user, so reports can be queued while submitting waits for a farm.
            const qint64 id = farm->toLongLong(&ok);
            if (ok)
                session.farmId = id;
        }
        return session;
    };
}

} // namespace tolvane::sync
