/*
 * Turns the answer to a farm operation into either a filled reply or an exception, so callers
 * handle failure in one place and a returned reply has its success flag set.
 */
#include "sync/syncresultreply.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::sync {

OperationReply parseOperationReply(const std::variant<QByteArray, nlohmann::json> &body, const QString &fallbackKey)
{
    const auto *json = std::get_if<nlohmann::json>(&body);
    if (!json)
        throw SyncResultTypeError("the reply is not JSON");
    SyncResult parsed = SyncResult::parse(SyncResponse{*json});
    if (!parsed.success) {
        // The server's own words come first; only without them is the fallback text thrown,
        // together with its key.
        if (parsed.message)
            throw OperationFailed(*parsed.message);
        throw OperationFailed(locale::Translations::translateOrEnglish(nullptr, fallbackKey), fallbackKey);
    }
    OperationReply reply;
    reply.message = parsed.message;
    reply.success = parsed.success;
    reply.count = parsed.count;
    // Moved last, since the fields above are copied out of it.
    reply.parsed = std::move(parsed);
    return reply;
}

OperationReply parseStructureUpdateReply(const std::variant<QByteArray, nlohmann::json> &body)
{
    return parseOperationReply(body, u"farmOutcomes.refused.updateStructures"_s);
}

} // namespace tolvane::sync
