// Arbitrary bytes through the entity dispatcher, into every decoder. The first byte picks the entity kind and
// the payload form; the rest is the payload. Besides memory errors and hangs it checks that the dispatcher's
// three forms agree: a list that decodes is the same list in each, a failure is no rows in each.
#include "wire/entitydispatcher.h"

#include <QtCore/QCborArray>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace tolvane::wire;

namespace {

const std::array<QString, kEntityKindCount> kNames = {
    u"farms"_s, u"buildings"_s, u"sections"_s, u"coops"_s, u"paths"_s, u"staff"_s, u"accounts"_s,
    u"transactions"_s, u"data_reports"_s, u"produce_sales"_s, u"mortality_reports"_s, u"entity_syncs"_s,
    u"farm_widget_insights"_s, u"farm_visits"_s, u"item_movements"_s, u"daily_sanitation_status"_s,
    u"medication_applications"_s, u"daily_health_status"_s, u"inventories"_s,
    u"feed_and_produce_weight_reports"_s, u"animal_feed_and_produce_weight_direct"_s, u"activities_master"_s,
    u"activity_completions"_s, u"flocks"_s, u"animals"_s, u"types"_s,
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

Payload payloadOf(int form, const QByteArray &bytes)
{
    switch (form) {
    case 0:
        return bytes;
    case 1: {
        QCborArray list;
        for (char b : bytes)
            list.append(static_cast<unsigned char>(b));
        return list;
    }
    default:
        return QString::fromLatin1(bytes.toBase64());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % kEntityKindCount;
    const int form = (data[0] / kEntityKindCount) % 3;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const QString &name = kNames[static_cast<std::size_t>(kind)];
    const Payload payload = payloadOf(form, bytes);

    const EntityListResult result = tryDecodeEntityList(name, payload);
    const EntityList orEmpty = decodeEntityListOrEmpty(name, payload);
    check(entityKindForName(name) == static_cast<EntityKind>(kind));
    if (result.ok()) {
        check(rowCount(orEmpty) == rowCount(result.rows));
        check(!rowCount(result.rows) || entityKindOf(result.rows) == static_cast<EntityKind>(kind));
    } else {
        check(rowCount(result.rows) == 0);
        // Only insight lists hide a failure as rows of nothing; every other list fails in the plain form too.
        check(rowCount(orEmpty) == 0);
        if (static_cast<EntityKind>(kind) != EntityKind::FarmWidgetInsight) {
            bool threw = false;
            try {
                decodeEntityList(name, payload);
            } catch (const DecodeError &) {
                threw = true;
            }
            check(threw);
        }
    }
    return 0;
}
