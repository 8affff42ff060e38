/*
 * Picks the text shown for a flock: its stored name unless that is missing or blank, else a
 * translated default carrying its id.
 */
#include "farm/farmsummaries.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::farm {

QString flockDisplayName(const std::optional<QString> &name, qint64 flockId, const locale::Translations &t)
{
    // Trimming serves only the test: " Hens " comes back with its spaces, while "  " falls through
    // to the default.
    if (name && !name->trimmed().isEmpty())
        return *name;
    return t.translate(u"flockManagement.selection.defaultFlockName"_s, {{u"id"_s, flockId}});
}

} // namespace tolvane::farm
