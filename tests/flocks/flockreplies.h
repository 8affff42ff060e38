#pragma once

// Server replies the flock tests script: a success carrying a list of rows encoded as the farm server encodes
// them (a protobuf list message in base64 under its table's key).

#include "devserver/proto/type.pb.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QByteArray>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tolvane::test {

inline nlohmann::json listReply(const char *key, const google::protobuf::Message &list, const char *message)
{
    const std::string bytes = list.SerializeAsString();
    return nlohmann::json{{"success", true},
                          {"message", message},
                          {key, QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString()}};
}

/// The reply to creating one custom type of the farm.
inline nlohmann::json createdTypeReply(qint64 id, const char *name, const char *category, const char *detail,
                                       std::optional<double> secondaryDetail = std::nullopt,
                                       qint64 farmId = SelectorFarm::kFarm)
{
    devserver::TypeList list;
    auto *type = list.add_items();
    type->set_type_id(id);
    type->set_type_name(name);
    type->set_type_type(category);
    type->set_detail(detail);
    if (secondaryDetail)
        type->set_secondary_detail(*secondaryDetail);
    type->set_is_system(false);
    type->set_farm_id(farmId);
    return listReply("types", list, "Type created successfully");
}

} // namespace tolvane::test
