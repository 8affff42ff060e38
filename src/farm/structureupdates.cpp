#include "farm/structureupdates.h"

#include "net/apiclient.h"

using namespace Qt::StringLiterals;

namespace tolvane::farm {

QCoro::Task<sync::OperationReply> updateFarmStructures(net::ApiClient &api, qint64 farmId, nlohmann::json changes)
{
    const QString path = u"/farm/update/structures/%1"_s.arg(farmId);
    const net::ResponseBody body =
        co_await api.sendWithRetry(api.request(u"PUT"_s, path, std::move(changes)), u"updateFarmStructures"_s);
    // The server's refusal reaches the caller as it stands; only a reply of the wrong shape is a parse failure.
    try {
        co_return sync::parseStructureUpdateReply(body);
    } catch (const sync::OperationFailed &) {
        throw;
    } catch (const std::exception &e) {
        throw net::ApiClient::parseFailure(e);
    }
}

} // namespace tolvane::farm
