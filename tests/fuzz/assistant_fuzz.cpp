// Arbitrary JSON text as an assistant reply or a stored chat: the first byte picks the reader (a message, a
// reply's "actions", or the stored memory of a user). A value of the wrong kind may only be refused with
// std::invalid_argument, and what is read survives its stored form unchanged.
#include "assistant/assistantrecords.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::assistant;
using nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const ordered_json value = ordered_json::parse(data + 1, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return 0;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
    try {
        switch (data[0] % 3) {
        case 0: {
            const AssistantMessage message = messageFromJson(value, now);
            if (!(messageFromJson(ordered_json::parse(toJson(message).dump()), now) == message))
                std::abort();
            break;
        }
        case 1: (void)actionsFromJson(&value); break;
        case 2: {
            const AssistantProfile profile = profileFromJson(value, now);
            if (!(profileFromJson(ordered_json::parse(toJson(profile).dump()), now) == profile))
                std::abort();
            break;
        }
        }
    } catch (const std::invalid_argument &) {
    }
    if (value.is_string())
        (void)parseIsoTimestamp(QString::fromStdString(value.get<std::string>()));
    return 0;
}
