#include "reports/transferrules.h"

#include "engine/background.h"
#include "farm/owndatabase.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {

namespace {

Q_LOGGING_CATEGORY(lcTransfers, "tolvane.reports.transfers")

json textOrNull(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json(nullptr);
}

template<typename T>
json valueOrNull(const std::optional<T> &value)
{
    return value ? json(*value) : json(nullptr);
}

} // namespace

QString internalDestination(const QString &kind, qint64 id)
{
    return kind + u':' + QString::number(id);
}

qint64 generateDeliveryCode()
{
    return qint64(QRandomGenerator::system()->bounded(9000)) + 1000;
}

bool deliveryCodeRequired(std::optional<qint64> code)
{
    return code && *code != 0;
}

std::optional<qint64> deliveryCodeEntry(const QString &text)
{
    if (text.size() != 4)
        return std::nullopt;
    bool number = false;
    const qint64 code = text.toLongLong(&number, 10);
    return number ? std::optional<qint64>(code) : std::nullopt;
}

std::vector<PendingTransfer> pendingTransfers(db::FarmDatabase &database, qint64 farmId)
{
    try {
        QHash<qint64, QString> names, categories;
        QList<qint64> open;
        for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get()) {
            names.insert(type.typeId, type.typeName);
            categories.insert(type.typeId, type.typeType);
            if (type.typeType == u"movement_status"_s
                && (type.typeName == u"pending"_s || type.typeName == u"in_transit"_s))
                open.append(type.typeId);
        }
        if (open.isEmpty())
            return {};
        const auto nameOf = [&names](std::optional<qint64> id) -> std::optional<QString> {
            if (!id || !names.contains(*id))
                return std::nullopt;
            return names.value(*id);
        };
        const auto &table = database.itemMovements();
        std::vector<db::ItemMovement> rows = database.select(table).where(table.farmId().eq(farmId)).get();
        std::erase_if(rows, [&open](const db::ItemMovement &m) { return !m.statusId || !open.contains(*m.statusId); });
        std::stable_sort(rows.begin(), rows.end(),
                         [](const db::ItemMovement &a, const db::ItemMovement &b) { return a.movementDate > b.movementDate; });
        std::vector<PendingTransfer> transfers;
        for (const db::ItemMovement &m : rows)
            transfers.push_back(PendingTransfer{m.movementId, m.movementDate, m.itemTypeId, nameOf(m.itemTypeId),
                                                m.quantity, m.fromScopeTypeId, nameOf(m.fromScopeTypeId), m.fromScopeId,
                                                m.toScopeTypeId, nameOf(m.toScopeTypeId), m.toScopeId,
                                                m.externalDestinationName, m.externalReceiverName, m.currentLocation,
                                                m.deliveryVerificationCode, m.statusId, nameOf(m.statusId), m.movedBy,
                                                m.notes,
                                                m.itemTypeId && categories.contains(*m.itemTypeId)
                                                    ? std::optional<QString>(categories.value(*m.itemTypeId))
                                                    : std::nullopt});
        return transfers;
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "reading the open transfers failed:" << e.what();
        return {};
    }
}

QCoro::Task<std::vector<PendingTransfer>> loadPendingTransfers(db::FarmDatabaseOptions options, qint64 farmId)
{
    auto job = [options = std::move(options), farmId]() -> std::vector<PendingTransfer> {
        try {
            return farm::withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return pendingTransfers(db, farmId); });
        } catch (const std::exception &) {
            return {};
        }
    };
    co_return co_await engine::runInBackground(std::move(job));
}

void addTransferKeys(json &reportMap, const TransferChoices &choices)
{
    reportMap["handlerKind"] = textOrNull(choices.handlerKind);
    reportMap["handlerName"] = textOrNull(choices.handlerName);
    reportMap["handlerContact"] = textOrNull(choices.handlerContact);
    reportMap["requireDeliveryConfirmation"] = choices.requireDeliveryConfirmation;
    // No confirmation, no code: a code left from an earlier switch-on is not sent.
    reportMap["generatedDeliveryCode"] =
        choices.requireDeliveryConfirmation ? valueOrNull(choices.generatedDeliveryCode) : json(nullptr);
    reportMap["initialStatus"] = textOrNull(choices.initialStatus);
    reportMap["movementId"] = valueOrNull(choices.movementId);
    reportMap["transferAction"] = textOrNull(choices.transferAction);
    reportMap["newLocation"] = textOrNull(choices.newLocation);
    reportMap["deliveryCode"] = valueOrNull(choices.enteredDeliveryCode);
}

} // namespace tolvane::reports
