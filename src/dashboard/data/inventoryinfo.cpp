/*
 * Builds the inventory card's JSON list from one farm's stock rows. computeInventoryInfo loads the
 * farm and its types, then reads the newest rows and settles a unit category for each:
 * categoryOfType decides from the row's type, and guessUnitCategory from the item's name where the
 * type gives none. The category picks how the quantity is formatted. inventoryInfoSpec wraps this
 * as a dashboard job, which takes its farm id and limit from the inputs that toRequest fills in.
 */
#include "dashboard/data/inventoryinfo.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "database/daynumbers.h"
#include "database/rowqueries.h"
#include "locale/unitdisplay.h"

#include <QtCore/QHash>

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// The test is case sensitive and the words are lower case, so the text has to be lower-cased
// first.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char16_t *w) { return text.contains(QStringView(w)); });
}

/// The unit category an item's type decides; empty when its type says nothing of it.
QString categoryOfType(const db::TypeRow &type)
{
    const QString &kind = type.typeType;
    if (kind == u"weight_unit" || kind == u"volume_unit" || kind == u"count_unit")
        return kind;
    // A general item type is judged by its detail text. Feed is tested first, so a detail of "Feed
    // medication" gives "weight_unit".
    if (kind == u"item_type") {
        const QString detail = type.detail.value_or(QString()).toLower();
        if (detail.contains(u"feed"))
            return u"weight_unit"_s;
        if (detail.contains(u"medication") || detail.contains(u"medicine"))
            return u"volume_unit"_s;
        // Empty rather than a default, so that the caller goes on to guess from the item's name.
        return {};
    }
    // Items typed by a feed or a medication of the farm are stored in grams and millilitres whatever their
    // names say ("Dairy Meal" names no feed word).
    if (kind == u"feed_type")
        return u"weight_unit"_s;
    if (kind == u"medication_type")
        return u"volume_unit"_s;
    return {};
}

} // namespace

QString guessUnitCategory(const QString &itemName)
{
    const QString name = itemName.toLower();
    // The first matching group wins: "Layer vitamin solution" is a weight because "layer" is
    // tested before "solution".
    if (containsAny(name, {u"feed", u"grain", u"starter", u"grower", u"finisher", u"layer", u"mash", u"pellet"}))
        return u"weight_unit"_s;
    if (containsAny(name, {u"water", u"milk", u"medicine", u"vaccine", u"liquid", u"oil", u"syrup", u"solution"}))
        return u"volume_unit"_s;
    return u"count_unit"_s;
}

QString stockLevel(qint64 quantity)
{
    // Both bounds are exclusive: 51 is "High", 50 is "Medium" and 10 is "Low", as are zero and
    // negative quantities.
    if (quantity > 50)
        return u"High"_s;
    if (quantity > 10)
        return u"Medium"_s;
    return u"Low"_s;
}

// The limit is clamped before it is bound, so 0 or a negative limit still reads one row and 500
// reads 50.
json computeInventoryInfo(db::FarmDatabase &database, qint64 farmId, qint64 limit, const QTimeZone &zone)
{
    const std::optional<db::Farm> farm = db::selectFarmById(database, farmId);
    if (!farm)
        return json::array();
    const std::vector<db::TypeRow> types = readFarmTypes(database, farmId);
    // The map points into the types vector, which must stay unchanged while rows are being built.
    QHash<qint64, const db::TypeRow *> typeById;
    for (const db::TypeRow &t : types)
        typeById.insert(t.typeId, &t);
    // Served by local_inventories_by_created, read backwards; items added together newest id first.
    const auto rows = database
                          .customSelect(u"SELECT inventory_id, item_type_id, item_name, quantity, location, "
                                        "expiry_date, unit_cost, notes, created_at FROM inventories WHERE farm_id = ? "
                                        "ORDER BY created_at DESC, inventory_id DESC LIMIT ?"_s,
                                        {farmId, std::clamp<qint64>(limit, 1, kInventoryItemsShown)})
                          .get();
    json out = json::array();
    for (const db::sql::Row &row : rows) {
        const std::optional<qint64> typeId = rowInteger(row, 1);
        const std::optional<QString> name = rowText(row, 2);
        const qint64 quantity = rowInteger(row, 3).value_or(0);
        // A type id that is not among the farm's types gives null here: the item keeps its
        // "itemTypeId", but "itemTypeName" is null and the name decides the category.
        const db::TypeRow *type = typeId ? typeById.value(*typeId, nullptr) : nullptr;
        QString category = type ? categoryOfType(*type) : QString();
        if (category.isEmpty())
            category = guessUnitCategory(name.value_or(QString()));
        QString formatted;
        if (category == u"weight_unit")
            formatted = locale::formatWeightForDisplay(quantity, *farm, types);
        else if (category == u"volume_unit")
            formatted = locale::formatVolumeForDisplay(quantity, *farm, types);
        else
            formatted = QString::number(quantity);
        // The two dates are stored differently: expiry as a day number that needs a zone, creation
        // as a count of seconds.
        const std::optional<qint64> expiry = rowInteger(row, 5);
        const std::optional<qint64> created = rowInteger(row, 8);

        json e = json::object();
        e["inventoryId"] = rowInteger(row, 0).value_or(0);
        e["itemTypeId"] = orNull(typeId);
        e["itemTypeName"] = type ? json(type->typeName.toStdString()) : json(nullptr);
        e["unitCategory"] = category.toStdString();
        e["itemName"] = name.value_or(QString()).toStdString(); // without a name the card says so in the language
        e["quantity"] = quantity;
        e["quantityFormatted"] = formatted.toStdString();
        e["location"] = orNull(rowText(row, 4));
        e["expiryDate"] = expiry ? isoText(db::dateFromDayNumber(*expiry, zone)) : json(nullptr);
        e["unitCost"] = orNull(rowNumber(row, 6));
        e["notes"] = orNull(rowText(row, 7));
        // Taken from the stored quantity, not the formatted one, so the farm's display unit has no
        // effect on the level.
        e["status"] = stockLevel(quantity).toStdString();
        e["createdAt"] = created ? isoText(db::dateFromSecondsSince2020(*created)) : json(nullptr);
        out.push_back(std::move(e));
    }
    return out;
}

const RequestSpec &inventoryInfoSpec()
{
    // Static because each request carries a pointer to this one object.
    static const RequestSpec spec{
        .prefix = u"inventory_info"_s,
        .feature = 904,
        .throttle = Throttle::long2s,
        .bypassWords = {u"data_refresh"_s, u"refresh"_s},
        .dependsOn = {u"inventories"_s, u"types"_s, u"farms"_s},
        .dataKeys = singleKey(u"inventoryInfoData"_s),
        .job =
            [](JobContext &context) {
                // No zone is passed on, so the card's expiry days are midnight in the system's
                // zone.
                return emptyOnFailure(context.cancelled, "inventory", json::array(), [&] {
                    return computeInventoryInfo(context.database, context.inputs.farmId().value_or(0),
                                                context.inputs.integer(u"limit").value_or(kInventoryItemsShown));
                });
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestInventoryInfoData &event)
{
    // Clamping here as well gives requests for 50 and for 500 items the same inputs.
    return {&inventoryInfoSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"limit"_s, std::clamp<qint64>(event.limit, 1, kInventoryItemsShown)}},
            event.source};
}

} // namespace tolvane::dashboard
