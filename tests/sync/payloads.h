/*
 * Builds small entity lists for tests in two steps. The list functions fill a message and return
 * its raw protobuf bytes, and base64Payload() turns such bytes into the JSON text of a reply.
 * Between the steps a test can alter the bytes or wrap them in another form.
 */
#pragma once

// Entity list payloads as the server sends them inside a JSON reply: messages that libprotobuf encodes, in
// base64 text.

#include "devserver/proto/building.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QByteArray>

#include <nlohmann/json.hpp>

#include <string>

namespace tolvane::test {

// The size is passed along because encoded messages can contain zero bytes. The result is a copy
// and outlives the local string.
template<typename Message>
QByteArray encodeMessage(const Message &message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

inline nlohmann::json base64Payload(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

inline QByteArray buildingList(std::initializer_list<std::pair<qint64, const char *>> buildings, qint64 farmId = 1)
{
    devserver::BuildingList list;
    for (const auto &[id, name] : buildings) {
        // The list owns the added item; the pointer is only for filling it.
        auto *item = list.add_items();
        item->set_building_id(id);
        item->set_building_name(name);
        item->set_farm_id(farmId);
    }
    return encodeMessage(list);
}

inline QByteArray flockList(std::initializer_list<qint64> ids, qint64 farmId = 1)
{
    devserver::FlockList list;
    for (const qint64 id : ids) {
        auto *item = list.add_items();
        item->set_flock_id(id);
        item->set_initial_animal_count(10);
        item->set_farm_id(farmId);
    }
    return encodeMessage(list);
}

inline QByteArray typeList(std::initializer_list<qint64> ids, qint64 farmId = 1)
{
    devserver::TypeList list;
    for (const qint64 id : ids) {
        auto *item = list.add_items();
        item->set_type_id(id);
        item->set_type_name("Layer");
        item->set_type_type("flock_type");
        item->set_farm_id(farmId);
    }
    return encodeMessage(list);
}

inline QByteArray entitySyncList(std::initializer_list<std::pair<const char *, qint64>> marks, qint64 farmId = 1)
{
    devserver::EntitySyncList list;
    for (const auto &[table, stamp] : marks) {
        auto *item = list.add_items();
        item->set_entity_table(table);
        item->set_last_modified(stamp);
        item->set_farm_id(farmId);
    }
    return encodeMessage(list);
}

/// A list message whose last item has no bytes at all.
inline QByteArray withEmptyItem(QByteArray list)
{
    // 0x0a is the tag of field 1 with a length prefix (1 × 8 + 2), and the zero after it is the
    // length. Repeated items simply follow one another in the encoding, so appending adds an item.
    // The caller's bytes are untouched, as the list is a copy.
    list.append('\x0a');
    list.append('\x00');
    return list;
}

} // namespace tolvane::test
