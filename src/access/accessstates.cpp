/*
 * The variant's index picks the name, so the list must keep the order of the alternatives in
 * AccessState.
 */
#include "access/accessstates.h"

using namespace Qt::StringLiterals;

namespace tolvane::access {

QString accessStateName(const AccessState &state)
{
    static const QString names[] = {u"AccessInitial"_s, u"AccessMapsLoading"_s, u"AccessMapsLoaded"_s,
                                    u"AccessMapsFailed"_s};
    return names[state.index()];
}

} // namespace tolvane::access
