#pragma once

// The rules of item transfers: the two forms of a destination, delivery codes, the open transfers of a farm
// and the keys a transfer report carries to the server.

#include "database/farmdatabase.h"
#include "farm/transferdestinations.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::reports {

/// The two forms of a destination are the farm's, which the dashboard's figures read too.
using farm::ExternalDestination;
using farm::formatExternalDestination;
using farm::isExternalDestination;
using farm::parseExternalDestination;

/// The internal form of a place: "Building:12".
QString internalDestination(const QString &kind, qint64 id);

/// A new delivery code, 1000 to 9999, from the system's random source.
qint64 generateDeliveryCode();
/// Whether a transfer's stored code asks for one at delivery: present and not 0.
bool deliveryCodeRequired(std::optional<qint64> code);
/// The typed code: exactly four characters read as a decimal integer; none otherwise.
std::optional<qint64> deliveryCodeEntry(const QString &text);

/// An item transfer still pending or in transit.
struct PendingTransfer {
    qint64 movementId = 0;
    qint64 movementDate = 0;
    std::optional<qint64> itemTypeId;
    std::optional<QString> itemTypeName;
    std::optional<double> quantity;
    std::optional<qint64> fromScopeTypeId;
    std::optional<QString> fromScopeTypeName;
    std::optional<qint64> fromScopeId;
    std::optional<qint64> toScopeTypeId;
    std::optional<QString> toScopeTypeName;
    std::optional<qint64> toScopeId;
    std::optional<QString> externalDestinationName;
    std::optional<QString> externalReceiverName;
    std::optional<QString> currentLocation;
    std::optional<qint64> deliveryVerificationCode;
    std::optional<qint64> statusId;
    std::optional<QString> statusName;
    std::optional<qint64> movedBy;
    std::optional<QString> notes;
    /// The category key of the item's type ("feed_type"): with the type's name it decides the unit the
    /// quantity (base units: grams, millilitres, counts) is shown in.
    std::optional<QString> itemTypeCategory;
    friend bool operator==(const PendingTransfer &, const PendingTransfer &) = default;
};

/// The farm's movements whose status is its "movement_status" type "pending" or "in_transit", newest first;
/// empty without such types or on any error.
std::vector<PendingTransfer> pendingTransfers(db::FarmDatabase &database, qint64 farmId);
QCoro::Task<std::vector<PendingTransfer>> loadPendingTransfers(db::FarmDatabaseOptions options, qint64 farmId);

/// What the transfer pages collected, beyond the inventory keys every inventory report has.
struct TransferChoices {
    /// A new transfer.
    std::optional<QString> handlerKind, handlerName, handlerContact;
    bool requireDeliveryConfirmation = false;
    std::optional<qint64> generatedDeliveryCode;
    std::optional<QString> initialStatus;
    /// A status update of an open transfer.
    std::optional<qint64> movementId;
    std::optional<QString> transferAction;
    std::optional<QString> newLocation;
    std::optional<qint64> enteredDeliveryCode;
};

/// Adds the transfer's own keys to its report map ("handlerKind", ..., "movementId", "transferAction",
/// "newLocation", "deliveryCode"); absent choices go as null. The delivery code is checked by the server.
void addTransferKeys(nlohmann::json &reportMap, const TransferChoices &choices);

} // namespace tolvane::reports
