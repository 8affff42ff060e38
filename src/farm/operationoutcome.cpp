#include "farm/operationoutcome.h"

#include "locale/translations.h"
#include "net/apierror.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

RequestId nextRequestId()
{
    static std::atomic<RequestId> last{0};
    return ++last;
}

QString toString(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::Succeeded:
        return u"Succeeded"_s;
    case OutcomeKind::Failed:
        return u"Failed"_s;
    case OutcomeKind::AccessDenied:
        return u"AccessDenied"_s;
    case OutcomeKind::NetworkFailure:
        return u"NetworkFailure"_s;
    }
    return u"Failed"_s;
}

QString shownFailureText(const OperationOutcome &outcome, const locale::Translations &t)
{
    if (outcome.kind == OutcomeKind::NetworkFailure)
        return t.translate(u"error.network.connection.message"_s);
    return outcome.message;
}

OutcomeKind failureKindOf(const std::exception &error)
{
    // The API layer raises an ApiError with status 0 exactly when no reply arrived.
    if (const auto *api = dynamic_cast<const net::ApiError *>(&error); api && api->statusCode() == 0)
        return OutcomeKind::NetworkFailure;
    return OutcomeKind::Failed;
}

} // namespace tolvane::farm
