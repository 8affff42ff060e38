/*
 * Builds session snapshots and turns a token status into text; a snapshot is assembled in one go
 * from its inputs, and nothing is kept between calls.
 */
#include "net/sessionsnapshot.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString toString(TokenStatus status)
{
    switch (status) {
    case TokenStatus::valid:
        return u"TokenStatus.valid"_s;
    case TokenStatus::invalid:
        return u"TokenStatus.invalid"_s;
    case TokenStatus::expired:
        return u"TokenStatus.expired"_s;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer, and gives
    // a null string.
    return {};
}

SessionSnapshot SessionSnapshot::withStatus(TokenStatus status)
{
    // The other fields keep their defaults, so two results for the same status compare equal.
    SessionSnapshot snapshot;
    snapshot.tokenStatus = status;
    return snapshot;
}

SessionSnapshot SessionSnapshot::valid(const SessionClaims &claims, const QString &deviceId)
{
    SessionSnapshot s;
    s.tokenStatus = TokenStatus::valid;
    s.userId = claims.userId;
    s.deviceId = deviceId;
    s.userRole = claims.userRole;
    s.userFarms = claims.userFarms;
    s.selectedFarmId = claims.selectedFarmId;
    s.needsFarmSelection = claims.needsFarmSelection;
    s.selectedFarmDetails = claims.selectedFarmDetails;
    s.farmRole = claims.farmRole;
    s.hasNoFarms = claims.hasNoFarms;
    s.versionStatus = claims.versionStatus;
    s.versionExpired = claims.versionExpired;
    s.authenticatedWithoutFarm = claims.authenticatedWithoutFarm;
    return s;
}

} // namespace tolvane::net
