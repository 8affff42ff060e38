/*
 * Turns a draft type into a request body, sends it through the farm operations controller and
 * picks the stored row out of the reply. Prices pass through whole hundredths and a unit
 * conversion before they are written. Success needs both a succeeded outcome and a matching row in
 * the reply; otherwise the result has no row and carries the failure's text.
 */
#include "flocks/customtypes.h"

#include "farm/farmdatastates.h"
#include "farm/farmoperationscontroller.h"
#include "locale/unitdisplay.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 priceInHundredths(double price)
{
    // Rounding to millionths first drops the binary noise of a typed decimal (2.675 is 2.67499999...).
    const double hundredths = std::round(price * 1e6) / 1e4;
    // For 2.675 the step above gives 267.5, and llround takes halves away from zero, so the result
    // is 268.
    return qint64(std::llround(hundredths));
}

nlohmann::json sentPrice(double cents)
{
    const double whole = std::round(cents);
    // A value within 1e-9 of a whole number goes out as a JSON integer: 250.0 is written as 250,
    // while 267.5 stays a decimal. The 9e15 bound keeps the cast inside qint64, and a value that
    // is not finite skips the cast.
    if (std::isfinite(cents) && std::abs(cents - whole) < 1e-9 && std::abs(whole) < 9e15)
        return nlohmann::json(qint64(whole));
    return nlohmann::json(cents);
}

QString typedPriceUnit(const db::TypeRow &draft, const farm::FarmDataLoadedState *data)
{
    const QString detail = draft.detail.value_or(QString());
    // The unit is looked up only for a produce type with a loaded farm; otherwise the draft's own
    // detail is returned, empty when it has none.
    if (!data || !data->farm || draft.typeType != u"produce_type"_s)
        return detail;
    return locale::shownUnitOf(detail, *data->farm, *data->types);
}

nlohmann::json customTypeBody(const db::TypeRow &draft, const QString &shownUnit)
{
    nlohmann::json body{{"typeName", draft.typeName.toStdString()}, {"typeType", draft.typeType.toStdString()}};
    // A missing detail is sent as null, whereas a missing secondary detail leaves its key out.
    body["detail"] = draft.detail ? nlohmann::json(draft.detail->toStdString()) : nlohmann::json();
    if (draft.secondaryDetail) {
        // The number is a price only for produce and feed types; for other types it is sent
        // unchanged.
        const bool priced = draft.typeType == u"produce_type"_s || draft.typeType == u"feed_type"_s;
        const QString unitDetail = draft.typeType == u"produce_type"_s ? draft.detail.value_or(QString()) : QString();
        body["secondaryDetail"] =
            priced ? sentPrice(locale::priceToStore(unitDetail, priceInHundredths(*draft.secondaryDetail), shownUnit))
                   : nlohmann::json(*draft.secondaryDetail);
    }
    return body;
}

std::optional<db::TypeRow> storedTypeIn(const std::vector<db::TypeRow> &replyTypes, const db::TypeRow &draft)
{
    // A row needs a positive id to count, so a reply row that came without one, read as 0 in
    // createCustomType, is not returned as stored.
    for (const db::TypeRow &row : replyTypes)
        if (row.typeType == draft.typeType && row.typeName.compare(draft.typeName, Qt::CaseInsensitive) == 0 &&
            row.typeId > 0)
            return row;
    return std::nullopt;
}

namespace {

/// The failure of a reply that took the type but did not send it back.
CreatedType notInReply()
{
    CreatedType failed;
    farm::Wording words = farm::wordsOf(u"farmOutcomes.typeNotInReply"_s);
    // The text has to be made before the words are moved into the result.
    failed.error = words(farm::englishTexts());
    failed.wording = std::move(words);
    return failed;
}

} // namespace

QCoro::Task<CreatedType> createCustomType(farm::FarmOperationsController &controller, qint64 farmId,
                                          db::TypeRow draft, QString shownUnit)
{
    farm::CreateOrUpdateTypeEvent event{farmId, customTypeBody(draft, shownUnit)};
    // The draft is a by-value parameter, so it lives in the coroutine across this wait and can
    // still be matched against the reply. The controller is only referenced and must outlive the
    // wait.
    const farm::OperationOutcome outcome = co_await controller.run(std::move(event));
    if (!outcome.succeeded())
        co_return CreatedType{std::nullopt, outcome.message, outcome.wording};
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
    co_return notInReply();
}

} // namespace tolvane::flocks
