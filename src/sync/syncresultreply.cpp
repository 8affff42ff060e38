#include "sync/syncresultreply.h"

using namespace Qt::StringLiterals;

namespace tolvane::sync {

OperationReply parseOperationReply(const std::variant<QByteArray, nlohmann::json> &body, const QString &fallbackMessage)
{
    const auto *json = std::get_if<nlohmann::json>(&body);
    if (!json)
        throw SyncResultTypeError("the reply is not JSON");
    SyncResult parsed = SyncResult::parse(SyncResponse{*json});
    if (!parsed.success)
        throw OperationFailed(parsed.message.value_or(fallbackMessage));
    OperationReply reply;
    reply.message = parsed.message;
    reply.success = parsed.success;
    reply.count = parsed.count;
    reply.parsed = std::move(parsed);
    return reply;
}

OperationReply parseStructureUpdateReply(const std::variant<QByteArray, nlohmann::json> &body)
{
    return parseOperationReply(body, u"Failed to update farm structures"_s);
}

} // namespace tolvane::sync
