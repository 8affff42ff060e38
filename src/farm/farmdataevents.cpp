/*
 * Renders the two refresh events as one line of text; a missing source reads "null", while an
 * empty one stays blank.
 */
#include "farm/farmdataevents.h"

using namespace Qt::StringLiterals;

namespace tolvane::farm {

QString describe(const RefreshData &event)
{
    return u"RefreshData(source: "_s + event.source.value_or(u"null"_s) + u')';
}

QString describe(const RefreshDataSelective &event)
{
    return u"RefreshDataSelective(tables: "_s + event.tables.join(u", "_s) + u", source: "_s + event.source + u')';
}

} // namespace tolvane::farm
