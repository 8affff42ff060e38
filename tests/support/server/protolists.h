#pragma once

// Entity lists encoded by libprotobuf, in the forms the server puts them into its JSON messages.

#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"

#include <QtCore/QtGlobal>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tolvane::test {

/// The items of an encoded list message (repeated field 1), each as its own bytes.
std::vector<std::string> listItemsOf(const std::string &bytes);

/// The list's bytes as base64 text, the usual form of a list inside a reply.
nlohmann::json base64List(const google::protobuf::Message &list);
/// The list's bytes as {"type": "Buffer", "data": [...]}.
nlohmann::json bufferList(const google::protobuf::Message &list);

/// Buildings "Barn <id>" of a farm.
devserver::BuildingList buildingList(qint64 farmId, const std::vector<qint64> &ids);
/// Animals of flock 1 of a farm.
devserver::AnimalList animalList(qint64 farmId, const std::vector<qint64> &ids);

} // namespace tolvane::test
