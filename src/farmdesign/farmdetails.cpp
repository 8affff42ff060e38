/*
 * Holds the fixed table of farm types and derives from it what the details step offers and shows.
 * A type id leads to translation keys, and the caller's translator turns those into text.
 * Structural system ticks are stored under the translated label, not the key, so carrying them
 * from one type to the next depends on both maps being made in the same language.
 */
#include "farmdesign/farmdetails.h"

#include "locale/translations.h"

#include "locale/textforms.h"

#include <array>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace {

// Both keys come from the camel-case name: "poultryFarm" gives
// "farmCreation.farmTypes.poultryFarm" and "farmCreation.farmTypes.poultryFarmDesc". The id is
// passed separately because its capitals differ.
FarmTypeOption option(const char16_t *id, const char16_t *camel, const char16_t *icon, quint32 colour)
{
    const QString name = QString::fromUtf16(camel);
    return FarmTypeOption{QString::fromUtf16(id), u"farmCreation.farmTypes."_s + name,
                          u"farmCreation.farmTypes.%1Desc"_s.arg(name), QString::fromUtf16(icon), colour};
}

// Standard palette colours; the shared animal and plant icons as the catalogue has them.
constexpr quint32 Orange = 0xffff9800, Pink = 0xffe91e63, Blue = 0xff2196f3, Brown = 0xff795548, Grey = 0xff9e9e9e,
                  Green = 0xff4caf50, White = 0xffffffff, Amber = 0xffffc107, DeepOrange = 0xffff5722,
                  Teal = 0xff009688;

// Built on the first call and kept until the program ends, so the span and the pointers handed out
// below stay valid. The array size has to follow the list: too many entries fail to compile, but
// too few would leave a blank entry with an empty id at the end.
const std::array<FarmTypeOption, 17> &catalogue()
{
    static const std::array<FarmTypeOption, 17> types = {
        option(u"PoultryFarm", u"poultryFarm", u"egg", Orange),
        option(u"PigFarming", u"pigFarming", u"pets", Pink),
        option(u"CowHerding", u"cowHerding", u"grass", Blue),
        option(u"FishFarming", u"fishFarming", u"set_meal", Blue),
        option(u"GoatFarming", u"goatFarming", u"pets", Brown),
        option(u"SheepFarming", u"sheepFarming", u"pets", Grey),
        option(u"RabbitFarming", u"rabbitFarming", u"pets", Grey),
        option(u"DogFarming", u"dogFarming", u"pets", Brown),
        option(u"HorseFarming", u"horseFarming", u"pets", Brown),
        option(u"CropFarming", u"cropFarming", u"agriculture", Green),
        option(u"DairyFarming", u"dairyFarming", u"local_drink", White),
        option(u"OrganicFarming", u"organicFarming", u"eco", Green),
        option(u"MixedFarming", u"mixedFarming", u"category", Green),
        option(u"BeeFarming", u"beeFarming", u"hive", Amber),
        option(u"MaggotFarming", u"maggotFarming", u"bug_report", DeepOrange),
        option(u"PlantationFarming", u"plantationFarming", u"park", Green),
        option(u"AquaponicsFarming", u"aquaponicsFarming", u"eco", Teal),
    };
    return types;
}

QString systemKey(const char16_t *name)
{
    return u"farmCreation.structureTypes."_s + QString::fromUtf16(name);
}

} // namespace

std::span<const FarmTypeOption> farmTypeOptions()
{
    return catalogue();
}

// The match is exact and case-sensitive; an id outside the table gives null, which callers use to
// tell offered types from others.
const FarmTypeOption *findFarmType(const QString &id)
{
    for (const FarmTypeOption &type : catalogue())
        if (type.id == id)
            return &type;
    return nullptr;
}

QStringList structuralOptionKeys(const QString &typeId)
{
    const struct {
        QStringList ids;
        std::vector<const char16_t *> options;
    } rows[] = {
        {{u"PoultryFarm"_s}, {u"freeRange", u"deepLitters", u"batteryCages"}},
        {{u"PigFarming"_s}, {u"freeRange", u"indoorHousing", u"outdoorPasture"}},
        {{u"CowHerding"_s, u"DairyFarming"_s}, {u"freeRange", u"dairyBarns", u"pastureGrazing"}},
        {{u"FishFarming"_s, u"AquaponicsFarming"_s}, {u"pondCulture", u"cageCulture", u"recirculatingSystems"}},
        {{u"GoatFarming"_s, u"SheepFarming"_s}, {u"freeRange", u"barnHousing", u"pastureGrazing"}},
        {{u"CropFarming"_s, u"OrganicFarming"_s, u"PlantationFarming"_s}, {u"greenhouse", u"openField", u"hydroponic"}},
    };
    // The choice for types without a row, such as "RabbitFarming", and for unknown ids. With
    // "organic" added below they get three keys, while a type with a row gets four.
    std::vector<const char16_t *> chosen = {u"freeRange", u"indoorHousing"};
    for (const auto &row : rows) {
        if (row.ids.contains(typeId)) {
            chosen = row.options;
            break;
        }
    }
    QStringList keys;
    for (const char16_t *name : chosen)
        keys.append(systemKey(name));
    keys.append(systemKey(u"organic"));
    return keys;
}

// Going from "PoultryFarm" to "GoatFarming" with free range and deep litter ticked keeps the free
// range tick, since both types offer that label, and drops deep litter, which goats don't have.
// Two keys translated to the same label would share one entry.
StructuralSystems optionsForType(const QString &typeId, const StructuralSystems &previous, const Translate &translate)
{
    StructuralSystems options;
    for (const QString &key : structuralOptionKeys(typeId)) {
        const QString label = translate(key);
        const bool *earlier = previous.find(label);
        // `find` gives null when the earlier type did not offer this label, so the pointer is
        // tested before the tick is read.
        options.set(label, earlier && *earlier);
    }
    return options;
}

QString farmTypeDisplayName(const QString &typeId, const Translate &translate)
{
    if (typeId.isEmpty())
        return {};
    if (const FarmTypeOption *type = findFarmType(typeId))
        return translate(type->nameKey);
    return typeId;
}

// Offered types are tried first. For others the id is lower-cased to form the key, so "Livestock"
// is looked up as "overview.farmType.livestock", with the id itself handed over as the fallback.
QString farmTypeText(const QString &typeId, const locale::Translations &t)
{
    if (findFarmType(typeId))
        return farmTypeDisplayName(typeId, [&t](const QString &key) { return t.translate(key); });
    // The server's own farm types ("Livestock") read in the language too; a type a farm made shows as itself.
    return locale::translateOr(t, u"overview.farmType."_s + typeId.toLower(), typeId);
}

// Blank is tested before short, since an empty name would also fail the minimum and get the wrong
// message. " A " trims to 1 and is too short; 2 and 100 pass and 101 is too long. `size` counts
// UTF-16 units, so many emoji count as two.
QString farmNameProblem(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"farmCreation.details.farmNameRequired"_s;
    if (trimmed.size() < MinFarmNameLength)
        return u"farmCreation.details.farmNameMinLength"_s;
    if (trimmed.size() > MaxFarmNameLength)
        return u"farmCreation.details.farmNameMaxLength"_s;
    return {};
}

// The labels were translated when the map was made, so `t` affects only the text for an empty
// choice.
QString tickedSystemsText(const StructuralSystems &systems, const locale::Translations &t)
{
    QStringList ticked;
    for (const auto &[label, on] : systems.items())
        if (on)
            ticked.append(label);
    return ticked.isEmpty() ? t.translate(u"farmCreation.review.noneSelected"_s) : ticked.join(u", "_s);
}

} // namespace tolvane::farmdesign
