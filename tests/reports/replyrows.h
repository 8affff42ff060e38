#pragma once

// Entity lists of scripted farm API replies: rows of a devserver protobuf list with every singular field set.

#include <QtCore/QByteArray>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

namespace tolvane::test {

/// Every singular field of a row filled, so each decodes into a complete local row; the farm is 7.
inline void fill(google::protobuf::Message &row, qint64 id)
{
    using FD = google::protobuf::FieldDescriptor;
    const auto *descriptor = row.GetDescriptor();
    const auto *reflection = row.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FD *field = descriptor->field(i);
        if (field->is_repeated())
            continue;
        switch (field->cpp_type()) {
        case FD::CPPTYPE_INT64:
            reflection->SetInt64(&row, field, field->name() == "farm_id" ? 7 : id);
            break;
        case FD::CPPTYPE_INT32:
            reflection->SetInt32(&row, field, int(id));
            break;
        case FD::CPPTYPE_DOUBLE:
            reflection->SetDouble(&row, field, 1.5);
            break;
        case FD::CPPTYPE_BOOL:
            reflection->SetBool(&row, field, true);
            break;
        case FD::CPPTYPE_STRING:
            reflection->SetString(&row, field, field->name().ends_with("_json") ? "{}" : "x");
            break;
        default:
            break;
        }
    }
}

/// The base64 list of `count` rows with the ids first, first + 1, ...
template<typename List>
nlohmann::json rows(int count, qint64 first = 1)
{
    List list;
    for (int i = 0; i < count; ++i)
        fill(*list.add_items(), first + i);
    const std::string bytes = list.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

} // namespace tolvane::test
