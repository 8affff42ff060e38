// The inventory reports of the data-report API: stock counted, used or added, and the transfers of items between
// places with their status. Each is a data report of its own (see reportkit.h).
#include "devserver/reportkit.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/farmstore.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using namespace reportkit;

ItemMovement movementOf(Report &report, qint64 itemTypeId, double quantity, const QString &notes)
{
    ItemMovement movement;
    const qint64 id = report.nextId("item_movements");
    movement.set_movement_id(id);
    movement.set_movement_date(report.day);
    movement.set_item_type_id(itemTypeId);
    movement.set_quantity(quantity);
    movement.set_from_scope_type_id(0);
    movement.set_to_scope_type_id(0);
    movement.set_external_destination_name(report.body.text("toLocation", MaxText).value_or(QString()).toStdString());
    movement.set_status_id(0);
    movement.set_moved_by(report.reportedBy);
    movement.set_created_by(report.reportedBy);
    movement.set_notes(notes.toStdString());
    movement.set_farm_id(report.farmId());
    movement.set_created_at(ops::rowStamp());
    movement.set_updated_at(ops::rowStamp());
    report.createdRow("item_movements", id);
    return movement;
}

Response itemMovement(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const qint64 itemType = report.typeId("itemTypeId").value_or(0);
    const ItemMovement movement = movementOf(report, itemType, report.quantity("quantity"),
                                             report.body.text("notes", MaxText).value_or(QString()));
    reply.write("item_movements", {&movement});
    return finish(report, reply, u"Item movement created"_s);
}

/// The farm's "movement_status" type of `name`; 0 when the farm has none.
qint64 movementStatus(const Report &report, const char *name)
{
    for (const Type &t : report.types)
        if (t.type_type() == "movement_status" && t.type_name() == name)
            return t.type_id();
    return 0;
}

/// A place as "Kind:id" ("Coop:4"): its scope type id and id; none for any other text.
std::optional<std::pair<qint64, qint64>> placeOf(const Report &report, const QString &text)
{
    const QStringList parts = text.split(u':');
    bool whole = false;
    const qint64 id = parts.value(1).toLongLong(&whole);
    if (parts.size() != 2 || !whole)
        return std::nullopt;
    for (const Type &t : report.types)
        if (t.type_type() == "scope_type" && QString::fromStdString(t.type_name()) == parts.front())
            return std::pair(t.type_id(), id);
    return std::nullopt;
}

/// The display name of a place of the farm by its scope type id and id; "Kind:id" when it has none.
std::string placeName(const Report &report, qint64 scopeTypeId, qint64 scopeId)
{
    std::string kind;
    for (const Type &t : report.types)
        if (t.type_id() == scopeTypeId && t.type_type() == "scope_type")
            kind = t.type_name();
    const std::string key = std::to_string(scopeId);
    std::optional<std::string> name;
    if (kind == "Building")
        if (auto row = ops::readRow<Building>(report.store(), report.farmId(), "buildings", key))
            name = row->building_name();
    if (kind == "Section")
        if (auto row = ops::readRow<Section>(report.store(), report.farmId(), "sections", key))
            name = row->section_name();
    if (kind == "Coop")
        if (auto row = ops::readRow<Coop>(report.store(), report.farmId(), "coops", key))
            name = row->coop_name();
    if (kind == "Flock")
        if (auto row = ops::readRow<Flock>(report.store(), report.farmId(), "flocks", key))
            name = row->flock_name();
    return name && !name->empty() ? *name : kind + ":" + key;
}

/// A transfer of an item typed in rather than taken from stock is marked so in its notes (the movement has no
/// field of its own for it): no stock leaves for it, and none arrives with it.
const std::string CustomItemMark = "Custom item: ";

bool isCustomItemMovement(const ItemMovement &movement)
{
    return movement.notes().rfind(CustomItemMark, 0) == 0;
}

/// The stock a status update touches: on delivery to a place of the farm the quantity arrives there (the
/// item's row at that place, made when missing); otherwise the item's first row as it stands.
std::optional<Inventory> stockAfterUpdate(Report &report, const ItemMovement &movement, bool delivered)
{
    if (isCustomItemMovement(movement))
        return std::nullopt;
    std::vector<Inventory> rows = ops::readRows<Inventory>(report.store(), report.farmId(), "inventory");
    std::erase_if(rows, [&](const Inventory &r) { return r.item_type_id() != movement.item_type_id(); });
    if (!delivered || movement.to_scope_type_id() == 0)
        return rows.empty() ? std::nullopt : std::optional<Inventory>(rows.front());
    const std::string place = placeName(report, movement.to_scope_type_id(), movement.to_scope_id());
    const std::string item = rows.empty() ? std::string("Item") : rows.front().item_name();
    auto at = std::find_if(rows.begin(), rows.end(), [&](const Inventory &r) { return r.location() == place; });
    Inventory arrived;
    if (at != rows.end()) {
        arrived = *at;
    } else {
        const qint64 id = report.nextId("inventory");
        arrived.set_inventory_id(id);
        arrived.set_item_type_id(movement.item_type_id());
        arrived.set_item_name(item);
        arrived.set_quantity(0);
        arrived.set_location(place);
        arrived.set_farm_id(report.farmId());
        arrived.set_created_at(ops::rowStamp());
    }
    arrived.set_quantity(arrived.quantity() + std::llround(movement.quantity()));
    report.changedStock(arrived, std::llround(movement.quantity()));
    arrived.set_updated_at(ops::rowStamp());
    return arrived;
}

/// A status update of an open transfer: a new place on the way, a delivery (checked against the transfer's
/// code here: every device holds the code, so only the server's check is one) or a loss.
Response updateTransferStatus(Report &report)
{
    ops::Reply reply(report.access);
    const qint64 movementId = report.body.requiredId("movementId");
    std::optional<ItemMovement> movement = ops::readRow<ItemMovement>(report.store(), report.farmId(), "item_movements",
                                                                      std::to_string(movementId));
    const qint64 pending = movementStatus(report, "pending");
    const qint64 inTransit = movementStatus(report, "in_transit");
    if (!movement || movement->status_id() == 0
        || (movement->status_id() != pending && movement->status_id() != inTransit))
        Body::refuse(u"Transfer %1 is no open transfer of this farm"_s.arg(movementId));
    report.requireRowInScope("item_movements", movementId, u"Transfer %1"_s.arg(movementId));
    const ItemMovement before = *movement;
    const QString action = report.body.text("transferAction", 50).value_or(QString());
    if (action == u"mark_delivered"_s) {
        const qint64 code = movement->delivery_verification_code();
        if (code != 0 && report.body.integer("deliveryCode") != std::optional<qint64>(code))
            Body::refuse(u"The delivery code does not match"_s);
        movement->set_status_id(movementStatus(report, "delivered"));
    } else if (action == u"report_lost"_s) {
        movement->set_status_id(movementStatus(report, "lost"));
    } else if (action == u"update_location"_s) {
        // The movement's wire form has no current place: the new place stays in the report's own record (its
        // data_reports row), which every device gets; the movement itself is only set on its way.
        if (report.body.requiredText("newLocation", 1, MaxText).trimmed().isEmpty())
            Body::refuse(u"\"newLocation\" is empty"_s);
        movement->set_status_id(inTransit ? inTransit : movement->status_id());
    } else {
        Body::refuse(u"\"transferAction\" is none of update_location, mark_delivered and report_lost"_s);
    }
    report.undo.push_back({{"table", "item_movements"}, {"id", movementId}, {"status", before.status_id()}});
    movement->set_updated_at(ops::rowStamp());
    reply.write("item_movements", {&*movement});
    if (const std::optional<Inventory> stock = stockAfterUpdate(report, *movement, action == u"mark_delivered"_s))
        reply.write("inventory", {&*stock});
    return finish(report, reply, u"Transfer updated"_s);
}

/// A transfer takes the quantity off the source stock and opens a movement with its route, its handler and,
/// when the receiver is to confirm, its delivery code.
ItemMovement transferOf(Report &report, qint64 itemType, qint64 quantity)
{
    ItemMovement movement = movementOf(report, itemType, double(quantity), u"transfer"_s);
    const QString from = report.body.text("fromLocation", MaxText).value_or(QString());
    // A limited worker moves items out of their places or into them: one end of the route lies in their scope.
    std::vector<std::pair<QString, qint64>> ends;
    if (const auto place = placeOf(report, from)) {
        report.requirePlace(from.section(u':', 0, 0), place->second, false);
        ends.emplace_back(from.section(u':', 0, 0), place->second);
        movement.set_from_scope_type_id(place->first);
        movement.set_from_scope_id(place->second);
    }
    const QString to = report.body.text("toLocation", MaxText).value_or(QString());
    movement.set_external_destination_name("");
    if (to.startsWith(u"external|"_s)) {
        const QStringList parts = to.split(u'|');
        if (parts.value(1).trimmed().isEmpty() || parts.value(2).trimmed().isEmpty())
            Body::refuse(u"An external destination needs an address and a receiver"_s);
        movement.set_external_destination_name(parts.value(1).toStdString());
        movement.set_external_receiver_name(parts.value(2).toStdString());
        movement.set_external_receiver_contact(parts.value(3).toStdString());
    } else if (const auto place = placeOf(report, to)) {
        report.requirePlace(to.section(u':', 0, 0), place->second, false);
        ends.emplace_back(to.section(u':', 0, 0), place->second);
        if (from == to)
            Body::refuse(u"A transfer cannot go to the place it comes from"_s);
        movement.set_to_scope_type_id(place->first);
        movement.set_to_scope_id(place->second);
    } else {
        Body::refuse(u"\"toLocation\" names no place"_s);
    }
    report.scope->requireAnyPlace(ends);
    const bool confirm = report.body.boolean("requireDeliveryConfirmation").value_or(false);
    const qint64 code = confirm ? report.body.integer("generatedDeliveryCode").value_or(0) : 0;
    if (confirm && (code < 1000 || code > 9999))
        Body::refuse(u"\"generatedDeliveryCode\" is no four-digit code"_s);
    movement.set_delivery_verification_code(code);
    const bool delivered = report.body.text("initialStatus", 50) == std::optional<QString>(u"delivered"_s);
    movement.set_status_id(movementStatus(report, delivered ? "delivered" : "in_transit"));
    QStringList handler;
    for (const char *key : {"handlerKind", "handlerName", "handlerContact"})
        if (const std::optional<QString> text = report.body.text(key, 100); text && !text->isEmpty())
            handler.append(*text);
    if (!handler.isEmpty())
        movement.set_notes(QString(u"Handler: "_s + handler.join(u", "_s)).toStdString());
    return movement;
}

/// A transfer of an item not in stock: no stock row to take from, so only the movement is opened. The item's
/// type, typed as text, is matched with the farm's item categories and types by name ("feed" finds Feed).
Response customTransfer(Report &report, ops::Reply &reply, const std::string &name, const QString &typeName,
                        qint64 quantity)
{
    std::set<std::string> itemCategories{"item_type"};
    for (const Type &t : report.types)
        if (t.type_type() == "item_type" && !t.detail().empty())
            itemCategories.insert(t.detail());
    qint64 itemType = 0;
    for (const Type &t : report.types) {
        if (!itemCategories.contains(t.type_type())
            || QString::fromStdString(t.type_name()).compare(typeName, Qt::CaseInsensitive) != 0)
            continue;
        if (t.type_type() == "item_type" || itemType == 0)
            itemType = t.type_id();
    }
    ItemMovement movement = transferOf(report, itemType, quantity);
    std::string notes = CustomItemMark + name + " (" + typeName.toStdString() + ")";
    if (!movement.notes().empty())
        notes += "; " + movement.notes();
    movement.set_notes(notes);
    reply.write("item_movements", {&movement});
    return finish(report, reply, u"Transfer started"_s);
}

/// Stock is kept per item and place: adding to a place that has none of the item starts a row of its own. A
/// removal or transfer names the row it takes from ("inventoryId"), or else the item's first row of that name
/// and type. Quantities are whole base units (grams, millilitres, counts).
Response inventory(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    const QString action = report.body.text("action", 50).value_or(u"add"_s);
    if (action == u"update_transfer_status"_s)
        return updateTransferStatus(report);
    ops::Reply reply(report.access);
    const qint64 itemType = report.typeId("itemTypeId").value_or(0);
    const std::string name = report.body.requiredText("itemName", 1, 100).toStdString();
    const qint64 quantity = std::llround(report.quantity("quantity"));
    const std::string place = report.body.text("toLocation", MaxText).value_or(QString()).trimmed().toStdString();
    const std::optional<qint64> inventoryId = report.body.integer("inventoryId");
    const QString customType = report.body.text("customItemType", 100).value_or(QString()).trimmed();
    if (action == u"transfer"_s && !inventoryId && !customType.isEmpty()) {
        if (quantity <= 0)
            Body::refuse(u"\"quantity\" must be above 0"_s);
        return customTransfer(report, reply, name, customType, quantity);
    }
    std::optional<Inventory> item;
    for (Inventory &stored : ops::readRows<Inventory>(report.store(), report.farmId(), "inventory")) {
        const bool same = stored.item_name() == name && stored.item_type_id() == itemType;
        const bool chosen = inventoryId ? stored.inventory_id() == *inventoryId
                                        : same && (action != u"add"_s || stored.location() == place);
        if (chosen && !item)
            item = std::move(stored);
    }
    if (inventoryId && !item)
        Body::refuse(u"Stock item %1 is no stock of this farm"_s.arg(*inventoryId));
    if (action != u"add"_s && action != u"remove"_s && action != u"transfer"_s)
        Body::refuse(u"\"action\" is none of add, remove, transfer and update_transfer_status"_s);
    if (quantity <= 0)
        Body::refuse(u"\"quantity\" must be above 0"_s);
    if (action == u"add"_s) {
        if (!item) {
            item.emplace();
            const qint64 id = report.nextId("inventory");
            item->set_inventory_id(id);
            item->set_item_type_id(itemType);
            item->set_item_name(name);
            item->set_quantity(0);
            item->set_location(place);
            item->set_farm_id(report.farmId());
            item->set_created_at(ops::rowStamp());
        }
        item->set_quantity(item->quantity() + quantity);
        report.changedStock(*item, quantity);
    } else {
        if (!item)
            Body::refuse(u"No stock of \"%1\" on this farm"_s.arg(QString::fromStdString(name)));
        if (quantity > item->quantity())
            Body::refuse(u"Only %1 of \"%2\" in stock"_s.arg(item->quantity()).arg(QString::fromStdString(name)));
        item->set_quantity(item->quantity() - quantity);
        report.changedStock(*item, -quantity);
    }
    item->set_updated_at(ops::rowStamp());
    const ItemMovement movement = action == u"transfer"_s ? transferOf(report, itemType, quantity)
                                                          : movementOf(report, itemType, double(quantity), action);
    std::vector<const google::protobuf::Message *> stock{&*item};
    // A transfer recorded as already delivered to a place of the farm is there at once.
    std::optional<Inventory> arrived;
    if (action == u"transfer"_s && movement.to_scope_type_id() != 0 && movement.status_id() != 0
        && movement.status_id() == movementStatus(report, "delivered"))
        arrived = stockAfterUpdate(report, movement, true);
    if (arrived && arrived->inventory_id() == item->inventory_id())
        item->set_quantity(item->quantity() + quantity); // the row it left is the row it reached
    else if (arrived)
        stock.push_back(&*arrived);
    reply.write("inventory", stock);
    reply.write("item_movements", {&movement});
    return finish(report, reply, action == u"transfer"_s ? u"Transfer started"_s : u"Inventory updated"_s);
}

} // namespace

namespace modules {

void inventoryreports(DevServer &server)
{
    const reportkit::Route routes[] = {
        {"POST", u"/farm/create/report/inventory"_s, &inventory},
        {"POST", u"/farm/create/movement/item"_s, &itemMovement},
    };
    reportkit::addRoutes(server, routes);
}

} // namespace modules

} // namespace tolvane::devserver
