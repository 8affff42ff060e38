/*
 * Supplies the definitions for the submitted reports and the two tables of feed, produce and
 * weight figures.
 */
#include "database/rows/reporttables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(DataReport, DataReportsCompanion)
TOLVANE_TABLE_DEFINE(FeedProduceWeightReport, FeedProduceWeightReportsCompanion)
TOLVANE_TABLE_DEFINE(AnimalFeedProduceWeightDirect, AnimalFeedProduceWeightDirectsCompanion)

} // namespace tolvane::db
