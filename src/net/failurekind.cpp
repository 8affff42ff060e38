#include "net/failurekind.h"

#include "engine/channels.h"
#include "net/apierror.h"
#include "net/jwt.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString failureKind(const std::exception &error)
{
    // A server's status and code tell what went wrong; its message stays out, it can echo what was sent.
    if (const auto *api = dynamic_cast<const ApiError *>(&error))
        return u"request failed: "_s + QString::number(api->statusCode()) + u" "_s + apiErrorCodeName(api->errorCode());
    if (const auto *channel = dynamic_cast<const engine::ChannelError *>(&error))
        return u"key store: "_s + channel->code();
    if (dynamic_cast<const nlohmann::json::exception *>(&error))
        return u"malformed JSON"_s;
    if (dynamic_cast<const JwtError *>(&error))
        return u"unreadable token"_s;
    if (dynamic_cast<const std::invalid_argument *>(&error) || dynamic_cast<const std::runtime_error *>(&error))
        return u"unexpected content"_s;
    return u"failure"_s;
}

} // namespace tolvane::net
