/*
 * Supplies the definitions for the farm table and the four tables of places inside a farm.
 */
#include "database/rows/structuretables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(Farm, FarmsCompanion)
TOLVANE_TABLE_DEFINE(Building, BuildingsCompanion)
TOLVANE_TABLE_DEFINE(Section, SectionsCompanion)
TOLVANE_TABLE_DEFINE(Coop, CoopsCompanion)
TOLVANE_TABLE_DEFINE(Path, PathsCompanion)

} // namespace tolvane::db
