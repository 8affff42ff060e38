// Arbitrary JSON text as a referral reply, through the record readers: the first byte picks the record (a
// profile, or a list of referrals, invited users, leaderboard rows or payouts). A reply may only be refused with
// the readers' own error, and what they read survives its JSON form and a second reading unchanged.
#include "engine/clock.h"
#include "referral/referralrecords.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::referral;

namespace {

class FixedClock final : public tolvane::engine::Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC); }
};

/// The "data" member of a reply, as the service reads it; the reply itself when it has none.
const nlohmann::json &dataOf(const nlohmann::json &reply)
{
    if (reply.is_object()) {
        const auto it = reply.find("data");
        if (it != reply.end())
            return *it;
    }
    return reply;
}

template<typename Record>
void readList(const nlohmann::json &list, Record (*reader)(const nlohmann::json &, const tolvane::engine::Clock &),
              const FixedClock &clock)
{
    try {
        (void)readRecordList(list, reader, clock);
    } catch (const ReferralReadError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const nlohmann::json reply = nlohmann::json::parse(data + 1, data + size, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded())
        return 0;
    const FixedClock clock;
    const nlohmann::json &payload = dataOf(reply);
    switch (data[0] % 5) {
    case 0:
        if (payload.is_object()) {
            try {
                const PartnerProfile profile = readPartnerProfile(payload, clock);
                // The cached form of a profile reads back as the same profile.
                const nlohmann::json cached = nlohmann::json::parse(toJson(profile).dump());
                if (!(readPartnerProfile(cached, clock) == profile))
                    std::abort();
            } catch (const ReferralReadError &) {
            }
        }
        break;
    case 1: readList(payload, &readRecentReferral, clock); break;
    case 2: readList(payload, &readReferralEntry, clock); break;
    case 3: readList(payload, &readLeaderboardEntry, clock); break;
    case 4: readList(payload, &readPayoutRecord, clock); break;
    }
    if (payload.is_string())
        (void)parseReferralTime(QString::fromStdString(payload.get<std::string>()));
    (void)readNumber(&payload);
    (void)jsonTextForm(payload);
    return 0;
}
