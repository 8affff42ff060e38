#include "activities/stockloader.h"

#include "database/rowqueries.h"
#include "engine/background.h"
#include "farm/inventorybylocation.h"
#include "farm/owndatabase.h"
#include "reports/inventorycategories.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

namespace {

/// A stock item's member as the transfer pages read it: numbers stay numbers, a missing value is null.
json memberJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.isNull() ? json(nullptr) : json(value.toString().toStdString());
    }
}

/// The category word the unit and label rules read ("feed", "medicine", ...): the item type's own name when it
/// is one, else by the type's category ("feed_type" -> "feed"), as the report wizard reads stock.
QString categoryOf(const QString &typeName, const QString &typeType)
{
    QString category = reports::stockItemCategory(typeName, typeType);
    if (category.endsWith(u"_type"_s)) {
        category.chop(5);
        if (category == u"medication"_s)
            category = u"medicine"_s;
        else if (category == u"produce"_s)
            category = u"product"_s;
    }
    return category;
}

} // namespace

StockGroups groupStock(std::span<const db::Inventory> rows, std::span<const db::TypeRow> types)
{
    QHash<qint64, QString> names;
    QHash<QString, QString> categories;
    for (const db::TypeRow &type : types) {
        names.insert(type.typeId, type.typeName);
        categories.insert(type.typeName, categoryOf(type.typeName, type.typeType));
    }
    StockGroups groups;
    for (auto &[typeName, items] : farm::groupInStockByType(std::vector<db::Inventory>(rows.begin(), rows.end()), names)) {
        std::vector<StockItem> converted;
        converted.reserve(std::size_t(items.size()));
        for (const QVariant &item : items) {
            json member = json::object();
            const QVariantMap fields = item.toMap();
            for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
                member[field.key().toStdString()] = memberJson(field.value());
            member["category"] = categories.value(typeName, typeName).toStdString();
            converted.push_back(std::move(member));
        }
        groups.emplace_back(typeName, std::move(converted));
    }
    return groups;
}

QCoro::Task<StockGroups> loadInventoryByLocation(farm::FarmDataState state, db::FarmDatabaseOptions database)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->selectedFarmId)
        co_return StockGroups{};
    const qint64 farmId = *loaded->selectedFarmId;
    auto job = [database = std::move(database), farmId]() {
        try {
            return farm::withOwnDatabase(database, [farmId](db::FarmDatabase &db) { return db::inStockInventories(db, farmId); });
        } catch (const std::exception &e) {
            throw farm::DatabaseJobError(QString::fromUtf8(e.what()));
        }
    };
    const std::vector<db::Inventory> rows = co_await engine::runInBackground(std::move(job));
    co_return groupStock(rows, *loaded->types);
}

QString itemCategoryUnit(const std::optional<QString> &category, const FarmUnits &units)
{
    const QString lower = category.value_or(QString()).toLower();
    if (lower == u"feed"_s || lower == u"product"_s || lower == u"waste"_s)
        return units.weight.value_or(u"kg"_s);
    if (lower == u"medicine"_s)
        return units.volume.value_or(u"mL"_s);
    return u"units"_s;
}

QString itemCategoryQuantityLabel(const std::optional<QString> &category)
{
    static const QHash<QString, QString> labels{
        {u"feed"_s, u"labels.feedWeight"_s},           {u"medicine"_s, u"labels.medicineVolume"_s},
        {u"equipment"_s, u"labels.equipmentCount"_s},  {u"product"_s, u"labels.productWeight"_s},
        {u"animal"_s, u"labels.numberOfAnimals"_s},    {u"waste"_s, u"labels.wasteWeight"_s},
    };
    return labels.value(category.value_or(QString()).toLower(), u"labels.quantity"_s);
}

} // namespace tolvane::activities
