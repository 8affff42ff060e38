/*
 * Encodes small entity lists with libprotobuf and takes encoded ones apart again. The builders
 * fill a list; the two JSON forms share one serialization and differ only in how they wrap its
 * bytes. The reader goes the other way and cuts a list into its items without decoding them.
 */
#include "support/server/protolists.h"

#include "devserver/farmstore.h"

#include <QtCore/QByteArray>

#include <google/protobuf/io/coded_stream.h>

#include <stdexcept>

namespace tolvane::test {

namespace {

QByteArray bytesOf(const google::protobuf::Message &list)
{
    const std::string bytes = list.SerializeAsString();
    // The size is passed along because encoded bytes may contain zeros, where a C string would
    // end.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

std::vector<std::string> listItemsOf(const std::string &bytes)
{
    std::vector<std::string> items;
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const quint8 *>(bytes.data()), int(bytes.size()));
    while (const quint32 tag = in.ReadTag()) {
        std::string item;
        quint32 length = 0;
        // Field 1 with wire type 2 has the tag (1 << 3) | 2 = 10, so the bytes 0a 02 08 01 yield
        // one item, 08 01. Another field, or an item cut short of its stated length, throws.
        if (tag != ((1u << 3) | 2u) || !in.ReadVarint32(&length) || !in.ReadString(&item, int(length)))
            throw std::runtime_error("not an encoded list");
        items.push_back(std::move(item));
    }
    return items;
}

nlohmann::json base64List(const google::protobuf::Message &list)
{
    return bytesOf(list).toBase64().toStdString();
}

nlohmann::json bufferList(const google::protobuf::Message &list)
{
    return devserver::bufferJson(bytesOf(list));
}

devserver::BuildingList buildingList(qint64 farmId, const std::vector<qint64> &ids)
{
    devserver::BuildingList list;
    for (const qint64 id : ids) {
        devserver::Building *b = list.add_items();
        b->set_building_id(id);
        b->set_building_name("Barn " + std::to_string(id));
        b->set_farm_id(farmId);
    }
    return list;
}

devserver::AnimalList animalList(qint64 farmId, const std::vector<qint64> &ids)
{
    devserver::AnimalList list;
    for (const qint64 id : ids) {
        devserver::Animal *a = list.add_items();
        a->set_animal_id(id);
        a->set_flock_id(1);
        a->set_farm_id(farmId);
    }
    return list;
}

} // namespace tolvane::test
