#pragma once

// The produce a farm tracks: at most one primary produce and any number of secondary ones, kept on the farm row.
// These are the list rules of the tracked produce screen; each change is the settings map it sends.

#include "database/rows/tables.h"
#include "database/rows/typerow.h"
#include "farm/operationoutcome.h"
#include "flocks/flocktypechoice.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>
#include <span>
#include <vector>

namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::flocks {

/// One tracked produce as the screen shows it.
struct ProduceOption {
    qint64 typeId = 0;
    QString name;
    /// The type's detail, "units" without one.
    QString unit;
    /// The secondary detail (hundredths) as it is stored; 0 without one.
    double priceCents = 0;
    bool isSystem = false;
    bool isPrimary = false;
    bool operator==(const ProduceOption &) const = default;
};

/// The tracked produce of the farm among its produce types, in the types' order: the primary and every type named
/// by the secondary ids, each once (as primary when it is both). Ids that name no produce type show nothing.
std::vector<ProduceOption> produceOptions(const db::Farm &farm, std::span<const db::TypeRow> types);

/// Same length and, place by place, the same type and role.
bool sameTrackedOptions(std::span<const ProduceOption> a, std::span<const ProduceOption> b);

/// "System" keeps the system produce, "Custom" the others, anything else all of them.
std::vector<ProduceOption> filterProduceOptions(std::span<const ProduceOption> options, const QString &filter);

/// Whether `typeId` is the farm's primary produce or one of its secondary ones.
bool isTracked(const db::Farm &farm, qint64 typeId);

/// Making `typeId` the primary produce: the old primary (when there was one, another, and not listed yet) becomes
/// the last secondary, `typeId` leaves the secondary list. {"primaryProduceId", "secondaryProduceIds": "3,7"}.
nlohmann::json setPrimarySettings(const db::Farm &farm, qint64 typeId);

/// Adding `typeId` as secondary: {"secondaryProduceIds": [ids]}; none when it is listed already.
std::optional<nlohmann::json> addSecondarySettings(const db::Farm &farm, qint64 typeId);

/// Removing `typeId` from the secondary list: {"secondaryProduceIds": [ids]}; none when it is not listed.
std::optional<nlohmann::json> removeSecondarySettings(const db::Farm &farm, qint64 typeId);

/// Why an edited produce cannot be saved, per field: empty texts when it can.
struct ProduceEditErrors {
    QString nameKey;
    QString unitKey;
    QString priceKey;
    bool ok() const { return nameKey.isEmpty() && unitKey.isEmpty() && priceKey.isEmpty(); }
};

/// Checks the edit dialog's fields (names only for custom produce); the keys are translation keys.
ProduceEditErrors checkProduceEdit(const QString &name, bool nameEditable, const QString &unit, const QString &price);

/// The body of a saved edit: typeId, typeName, typeType "produce_type", detail, secondaryDetail (hundredths, see
/// sentPrice). It
/// carries no "isSystem": the server keeps the flag.
nlohmann::json produceEditBody(qint64 typeId, const QString &name, const QString &unit, double cents);

/// A type the type picker defined (id 0), created on the server.
struct CreatedProduceType {
    farm::OperationOutcome outcome;
    /// The stored row, when the server created it and its reply carried it.
    std::optional<db::TypeRow> row;
};

/// Creates `draft` on the farm through the controller (no "typeId": a new type; its price as typed in currency
/// units per `shownUnit`, sent as customTypeBody says) and waits for that request's own outcome; the stored row
/// is the reply's type of the draft's name and category.
QCoro::Task<CreatedProduceType> createDefinedType(farm::FarmOperationsController &operations, qint64 farmId,
                                                  db::TypeRow draft, QString shownUnit = {});

} // namespace tolvane::flocks
