/*
 * Finds the name to show for a kind and an id in the loaded farm data. `scopeEntityName` picks the
 * lookup by kind: farms and animals have their own helpers here, places go to `farm::PlaceNames`,
 * and a flock is searched in its list. The lookups differ when nothing matches: a farm falls back
 * to a translated word and an animal to its number, while a flock gives no name.
 */
#include "qr/scopeentityname.h"

#include "farm/placenames.h"
#include "locale/translations.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

// The result points into `items`, so it must not be used after the list changes or goes away.
template<typename Item>
const Item *byId(const std::vector<Item> &items, qint64 id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const Item &item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

QString farmName(const farm::FarmDataLoadedState &data, qint64 id, const locale::Translations *t)
{
    // The selected farm is read only from the loaded farm record, other farms from the owned list.
    // An id found in neither still gets the translated word, so the result is not empty for want
    // of a match.
    QString name;
    if (data.selectedFarmId == id) {
        if (data.farm)
            name = data.farm->farmName;
    } else {
        const auto farm = std::find_if(data.ownedFarms->begin(), data.ownedFarms->end(),
                                       [id](const farm::FarmSummary &row) { return row.farmId == id; });
        if (farm != data.ownedFarms->end())
            name = farm->farmName;
    }
    return name.isEmpty() ? locale::Translations::translateOrEnglish(t, u"farm.farm"_s) : name;
}

std::optional<QString> animalName(const farm::FarmDataLoadedState &data, qint64 id, const locale::Translations *t)
{
    const farm::AnimalSummary *animal = byId(*data.animals, id);
    if (!animal)
        return u"#"_s + QString::number(id);
    // Animal 12 of type "Hen" reads "Hen #12", and without a type the translated unknown word
    // takes the place of "Hen". A type id whose row is not loaded gives no name at all, whereas an
    // animal that is not loaded gives "#12".
    QString typeName = locale::Translations::translateOrEnglish(t, u"common.unknown"_s);
    if (animal->typeId) {
        const db::TypeRow *type = data.animalTypeRow(*animal);
        if (!type)
            return std::nullopt;
        typeName = type->typeName;
    }
    if (typeName.isEmpty())
        return u"#"_s + QString::number(id);
    return typeName + u" #"_s + QString::number(id);
}

} // namespace

std::optional<QString> scopeEntityName(const farm::FarmDataLoadedState &data, const QString &kind,
                                       std::optional<qint64> id, const locale::Translations *t)
{
    if (!id)
        return std::nullopt;
    if (kind == u"Farm")
        return farmName(data, *id, t);
    if (const std::optional<farm::PlaceNames::Kind> place = farm::PlaceNames::kindOf(kind))
        return farm::PlaceNames(data).find(*place, *id);
    if (kind == u"Flock") {
        const farm::FlockSummary *flock = byId(*data.flocks, *id);
        if (!flock)
            return std::nullopt;
        return farm::flockDisplayName(*flock);
    }
    if (kind == u"Animal")
        return animalName(data, *id, t);
    return std::nullopt;
}

} // namespace tolvane::qr
