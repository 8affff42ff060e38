/*
 * Turns the unit ids of the loaded farm row into the symbols the scheduling wizard shows, by
 * looking each one up among the loaded type rows.
 */
#include "activities/formloaders.h"

#include "database/rows/structuretables.h"
#include "locale/unitdisplay.h"

using namespace Qt::StringLiterals;

namespace tolvane::activities {

std::optional<FarmUnits> farmUnitsOf(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->farm)
        return std::nullopt;
    const db::Farm &farm = *loaded->farm;
    const std::span<const db::TypeRow> types(*loaded->types);
    // The lookup gets the unit's category along with its id. `value_or` puts the default in place
    // of a missing symbol, so once a farm row exists all five fields hold a text.
    const auto symbol = [&](std::optional<qint64> id, const QString &category, const QString &fallback) {
        return std::optional(locale::farmUnitSymbol(id, category, types).value_or(fallback));
    };
    return FarmUnits{symbol(farm.weightUnit, u"weight_unit"_s, u"kg"_s),
                     symbol(farm.volumeUnit, u"volume_unit"_s, u"L"_s),
                     symbol(farm.temperatureUnit, u"temperature_unit"_s, u"°C"_s),
                     symbol(farm.areaUnit, u"area_unit"_s, u"ha"_s),
                     symbol(farm.lengthUnit, u"length_unit"_s, u"m"_s)};
}

} // namespace tolvane::activities
