#include "flocks/customtypes.h"

#include "farm/farmoperationscontroller.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 priceInHundredths(double price)
{
    // Rounding to millionths first drops the binary noise of a typed decimal (2.675 is 2.67499999...).
    const double hundredths = std::round(price * 1e6) / 1e4;
    return qint64(std::llround(hundredths));
}

nlohmann::json customTypeBody(const db::TypeRow &draft)
{
    nlohmann::json body{{"typeName", draft.typeName.toStdString()}, {"typeType", draft.typeType.toStdString()}};
    body["detail"] = draft.detail ? nlohmann::json(draft.detail->toStdString()) : nlohmann::json();
    if (draft.secondaryDetail) {
        const bool priced = draft.typeType == u"produce_type"_s || draft.typeType == u"feed_type"_s;
        body["secondaryDetail"] = priced ? nlohmann::json(priceInHundredths(*draft.secondaryDetail))
                                         : nlohmann::json(*draft.secondaryDetail);
    }
    return body;
}

std::optional<db::TypeRow> storedTypeIn(const std::vector<db::TypeRow> &replyTypes, const db::TypeRow &draft)
{
    for (const db::TypeRow &row : replyTypes)
        if (row.typeType == draft.typeType && row.typeName.compare(draft.typeName, Qt::CaseInsensitive) == 0 &&
            row.typeId > 0)
            return row;
    return std::nullopt;
}

QCoro::Task<CreatedType> createCustomType(farm::FarmOperationsController &controller, qint64 farmId,
                                          db::TypeRow draft)
{
    farm::CreateOrUpdateTypeEvent event{farmId, customTypeBody(draft)};
    const farm::OperationOutcome outcome = co_await controller.run(std::move(event));
    if (!outcome.succeeded())
        co_return CreatedType{std::nullopt, outcome.message};
    std::vector<db::TypeRow> replyTypes;
    if (outcome.result && outcome.result->types) {
        for (const db::TypesCompanion &type : *outcome.result->types) {
            db::TypeRow row;
            row.typeId = type.typeId.value().value_or(0);
            row.typeName = type.typeName.value().value_or(QString());
            row.typeType = type.typeType.value().value_or(QString());
            row.detail = type.detail.value();
            row.secondaryDetail = type.secondaryDetail.value();
            row.isSystem = type.isSystem.value().value_or(false);
            replyTypes.push_back(std::move(row));
        }
    }
    if (std::optional<db::TypeRow> stored = storedTypeIn(replyTypes, draft))
        co_return CreatedType{std::move(stored), {}};
    co_return CreatedType{std::nullopt, u"The server's reply did not carry the new type"_s};
}

} // namespace tolvane::flocks
