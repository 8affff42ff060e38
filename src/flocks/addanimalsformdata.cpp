/*
 * Puts a form record back to its starting values in place; a field added to the record needs its
 * own line here, or its old value survives a reset.
 */
#include "flocks/addanimalsformdata.h"

namespace tolvane::flocks {

void AddAnimalsFormData::reset()
{
    flockName.clear();
    dateAtDayOld.reset();
    useIndividualDates = false;
    flockType.clear();
    animalType.clear();
    genetics.clear();
    flockDetails.clear();
    totalNumberOfFlock = 0;
    flockTypeId.reset();
    animalTypeId.reset();
    isCustomFlockType = false;
    isCustomAnimalType = false;
    customFlockTypes.clear();
    customAnimalTypes.clear();
    primaryProduceId.reset();
    needsPrimaryProduce = false;
}

} // namespace tolvane::flocks
