// Arbitrary JSON text as an operation's reply, through the reply parser. A reply that is not JSON is dropped
// before parsing, as the API client does; what parses may only raise the parser's own type error.
#include "sync/syncresult.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::sync;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::json reply = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded())
        return 0;
    const SyncResponse response{std::move(reply)};
    try {
        const SyncResult result = SyncResult::parse(response);
        // A list that did not decode is never also present as rows.
        for (const QString &kind : result.undecodableKinds) {
            if (!syncResultKinds().contains(kind))
                std::abort();
        }
        (void)result.hasData();
    } catch (const SyncResultTypeError &) {
    }
    try {
        (void)SyncResult::parseDeletedIds(response);
    } catch (const SyncResultTypeError &) {
    }
    return 0;
}
