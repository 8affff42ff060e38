// Arbitrary JSON text as an employment reply, through every reader the request screens use on each request, and
// the same bytes as a staff row's id sets (its text and its bitmask form). Nothing may fail: every reader has its
// fallback, and an id set survives its stored forms unchanged.
#include "database/idlists.h"
#include "locale/translations.h"
#include "staff/employmentrequest.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::staff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<qint64> ids = tolvane::db::parseIdList(QString::fromUtf8(bytes));
    if (tolvane::db::parseIdList(tolvane::db::formatIdList(ids)) != ids)
        std::abort();
    const QList<qint64> set = tolvane::db::idsFromBitmask(bytes);
    if (tolvane::db::idsFromBitmask(tolvane::db::bitmaskFromIds(set)) != set)
        std::abort();

    const nlohmann::json reply = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded())
        return 0;
    static const auto translations = tolvane::locale::Translations::identity();
    for (const char *key : {"requests", "users", "farms"}) {
        for (const nlohmann::json &request : mapsOfReply(reply, key)) {
            (void)requestStatus(request);
            (void)isApplication(request);
            (void)employeeName(request);
            (void)locationText(presentValue(request, "location"), QStringLiteral("-"));
            (void)salaryText(request, QStringLiteral("Not specified"), true);
            (void)requestIdOf(request);
            (void)listField(request, "skills");
            (void)listField(request, "days_of_week");
            (void)shiftRangeText(request, QString());
            (void)farmActionsFor(request);
            (void)isManagerRequest(request);
            (void)statusLabelKey(requestStatus(request));
            for (const char *time : {"created_at", "responded_at", "start_date", "shift_start"}) {
                if (const nlohmann::json *value = presentValue(request, time)) {
                    (void)formatDateTimeOrNA(*value, *translations);
                    (void)timeOfDayText(*value);
                    (void)valueText(*value);
                }
            }
        }
    }
    return 0;
}
