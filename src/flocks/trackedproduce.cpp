/*
 * Works out which produce types a farm tracks, from its primary id and its stored list of
 * secondary ids, and builds the JSON that changes this choice or a type itself. A primary id of 0
 * or below counts as none. The settings functions leave the farm untouched and return what has to
 * be sent, or nothing when there is no change to make. createDefinedType alone runs an operation,
 * and it looks up the new type in the answer.
 */
#include "flocks/trackedproduce.h"

#include "farm/farmoperationscontroller.h"
#include "farm/produceids.h"
#include "flocks/typebody.h"
#include "flocks/typeprices.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace {

const QString ProduceCategory = u"produce_type"_s;

// Ids 5 and 7 give "5,7", and an empty list gives an empty text.
QString joined(const std::vector<qint64> &ids)
{
    QStringList parts;
    for (const qint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(u',');
}

} // namespace

// The options follow the order of types, not that of the stored ids, and an id without a matching
// produce type yields no option. A type that is both primary and secondary appears once, as
// primary.
std::vector<ProduceOption> produceOptions(const db::Farm &farm, std::span<const db::TypeRow> types)
{
    const std::vector<qint64> secondary = farm::parseSecondaryProduceIds(farm.secondaryProduceIds);
    std::vector<ProduceOption> options;
    for (const db::TypeRow &type : types) {
        if (type.typeType != ProduceCategory)
            continue;
        const bool primary = farm.primaryProduceId > 0 && type.typeId == farm.primaryProduceId;
        if (!primary && std::find(secondary.begin(), secondary.end(), type.typeId) == secondary.end())
            continue;
        // A type without a unit is shown in "units", and one without a price gets 0.
        options.push_back({type.typeId, type.typeName, type.detail.value_or(u"units"_s),
                           type.secondaryDetail.value_or(0), type.isSystem, primary});
    }
    return options;
}

// Only the ids, their order and the primary flag count, so a changed name, unit or price still
// compares as the same. Passing both ends makes lists of different length unequal.
bool sameTrackedOptions(std::span<const ProduceOption> a, std::span<const ProduceOption> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProduceOption &x, const ProduceOption &y) {
        return x.typeId == y.typeId && x.isPrimary == y.isPrimary;
    });
}

// The two filter words are matched exactly, and any other text keeps all options.
std::vector<ProduceOption> filterProduceOptions(std::span<const ProduceOption> options, const QString &filter)
{
    std::vector<ProduceOption> kept;
    for (const ProduceOption &option : options) {
        if ((filter == u"System"_s && !option.isSystem) || (filter == u"Custom"_s && option.isSystem))
            continue;
        kept.push_back(option);
    }
    return kept;
}

bool isTracked(const db::Farm &farm, qint64 typeId)
{
    if (farm.primaryProduceId > 0 && farm.primaryProduceId == typeId)
        return true;
    const std::vector<qint64> secondary = farm::parseSecondaryProduceIds(farm.secondaryProduceIds);
    return std::find(secondary.begin(), secondary.end(), typeId) != secondary.end();
}

// The old primary moves to the secondary list and the new one leaves it. With primary 3 and
// secondaries 5 and 7, choosing 5 first gives 5, 7, 3 and then sends "7,3". An old primary that is
// unset, already listed or equal to the new one is not added.
nlohmann::json setPrimarySettings(const db::Farm &farm, qint64 typeId)
{
    std::vector<qint64> secondary = farm::parseSecondaryProduceIds(farm.secondaryProduceIds);
    const qint64 old = farm.primaryProduceId;
    if (old > 0 && old != typeId && std::find(secondary.begin(), secondary.end(), old) == secondary.end())
        secondary.push_back(old);
    if (const auto it = std::find(secondary.begin(), secondary.end(), typeId); it != secondary.end())
        secondary.erase(it);
    return nlohmann::json{{"primaryProduceId", typeId}, {"secondaryProduceIds", joined(secondary).toStdString()}};
}

// Returns none when the id is already listed. Otherwise the whole list goes out, not just the
// addition: 5 and 7 plus 9 gives [5,7,9].
std::optional<nlohmann::json> addSecondarySettings(const db::Farm &farm, qint64 typeId)
{
    std::vector<qint64> secondary = farm::parseSecondaryProduceIds(farm.secondaryProduceIds);
    if (std::find(secondary.begin(), secondary.end(), typeId) != secondary.end())
        return std::nullopt;
    secondary.push_back(typeId);
    return nlohmann::json{{"secondaryProduceIds", secondary}};
}

// Returns none when the id is not a secondary one. Otherwise the remaining list is sent, which is
// an empty array after the last id is removed.
std::optional<nlohmann::json> removeSecondarySettings(const db::Farm &farm, qint64 typeId)
{
    std::vector<qint64> secondary = farm::parseSecondaryProduceIds(farm.secondaryProduceIds);
    const auto it = std::find(secondary.begin(), secondary.end(), typeId);
    if (it == secondary.end())
        return std::nullopt;
    secondary.erase(it);
    return nlohmann::json{{"secondaryProduceIds", secondary}};
}

// Each field gets at most one message key, and a key left empty means the field passed. A name
// that cannot be edited is not checked, while unit and price are.
ProduceEditErrors checkProduceEdit(const QString &name, bool nameEditable, const QString &unit, const QString &price)
{
    ProduceEditErrors errors;
    if (nameEditable) {
        // Measured without outer spaces, as produceEditBody sends it. A name of exactly
        // MaxTypeNameLength passes.
        if (name.trimmed().isEmpty())
            errors.nameKey = u"overviewOptions.produceManagement.enterProduceName"_s;
        else if (name.trimmed().size() > MaxTypeNameLength)
            errors.nameKey = u"overviewOptions.produceManagement.nameTooLong"_s;
    }
    if (unit.trimmed().isEmpty())
        errors.unitKey = u"overviewOptions.produceManagement.enterUnit"_s;
    switch (readPrice(price).kind) {
    // An empty price is refused here, unlike in the price dialog, where it stands for no price.
    case PriceReading::Kind::Empty:
        errors.priceKey = u"overviewOptions.produceManagement.enterPrice"_s;
        break;
    case PriceReading::Kind::NotANumber:
        errors.priceKey = u"overviewOptions.produceManagement.enterValidNumber"_s;
        break;
    case PriceReading::Kind::Negative:
        errors.priceKey = u"overviewOptions.produceManagement.priceNotNegative"_s;
        break;
    case PriceReading::Kind::TooLarge:
        errors.priceKey = u"overviewOptions.produceManagement.priceTooLarge"_s;
        break;
    case PriceReading::Kind::Cents:
        break;
    }
    return errors;
}

// The unit travels in detail and the price in secondaryDetail, the same fields produceOptions
// reads.
nlohmann::json produceEditBody(qint64 typeId, const QString &name, const QString &unit, double cents)
{
    return nlohmann::json{{"typeId", typeId},
                          {"typeName", name.trimmed().toStdString()},
                          {"typeType", "produce_type"},
                          {"detail", unit.trimmed().toStdString()},
                          {"secondaryDetail", sentPrice(cents)}};
}

// The controller is held by reference across the wait, so it must outlive the task. The row stays
// empty on failure, and also on success when the answer holds no matching type, so callers must
// check it separately from the outcome.
QCoro::Task<CreatedProduceType> createDefinedType(farm::FarmOperationsController &operations, qint64 farmId,
                                                  db::TypeRow draft, QString shownUnit)
{
    // The picker's price is in currency units: the one conversion every type the app creates goes through.
    draft.typeName = draft.typeName.trimmed();
    farm::CreateOrUpdateTypeEvent event{farmId, customTypeBody(draft, shownUnit)};
    farm::OperationOutcome outcome = co_await operations.run(std::move(event));
    // The outcome is moved in here, so from now on it may be read only through created.
    CreatedProduceType created{std::move(outcome), std::nullopt};
    if (!created.outcome.succeeded() || !created.outcome.result || !created.outcome.result->types)
        co_return created;
    for (const db::TypesCompanion &type : *created.outcome.result->types) {
        const std::optional<qint64> id = type.typeId.value();
        // The new id is known only from the answer, so the type is found by trimmed name and
        // category. An entry lacking an id or either value is passed over, and the first match
        // wins.
        if (!id || type.typeName.value() != std::optional(draft.typeName.trimmed())
            || type.typeType.value() != std::optional(draft.typeType))
            continue;
        // Name and category come from the draft, which the match has just confirmed. Unit, price
        // and system flag are taken as the answer gives them.
        created.row = db::TypeRow{*id,
                                  draft.typeName.trimmed(),
                                  draft.typeType,
                                  type.detail.value(),
                                  type.secondaryDetail.value(),
                                  type.isSystem.value().value_or(false)};
        break;
    }
    co_return created;
}

} // namespace tolvane::flocks
