#include "settings/farmtimezonelabel.h"

#include "settings/securestorage.h"

using namespace Qt::StringLiterals;

namespace tolvane::settings {

QCoro::Task<QString> readFarmTimezone(SecureStorage &secure)
{
    try {
        const std::optional<QString> label = co_await secure.read(u"farmTimezone"_s);
        if (label)
            co_return *label;
    } catch (const std::exception &) {
        // An unreadable key store reads as UTC.
    }
    co_return u"UTC"_s;
}

} // namespace tolvane::settings
