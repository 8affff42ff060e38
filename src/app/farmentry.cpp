/*
 * Reads one farm's JSON object into a FarmEntry, accepting snake-case or camel-case keys and
 * falling back to defaults instead of failing on missing or oddly typed values.
 */
#include "app/farmentry.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

// The snake-case key wins, but a null value under it falls through to the camel-case one. The
// pointer refers into `farm` and is valid only as long as that is.
const nlohmann::json *member(const nlohmann::json &farm, const char *snake, const char *camel)
{
    if (!farm.is_object())
        return nullptr;
    for (const char *key : {snake, camel}) {
        if (!key)
            continue;
        const auto it = farm.find(key);
        if (it != farm.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

/// Texts as they are; any other value in its JSON text form.
QString textOf(const nlohmann::json *value, const QString &fallback)
{
    if (!value)
        return fallback;
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

} // namespace

FarmEntry farmEntryFrom(const nlohmann::json &farm)
{
    FarmEntry entry;
    if (const nlohmann::json *id = member(farm, "farm_id", "farmId")) {
        if (id->is_number_integer()) {
            entry.farmId = id->get<qint64>();
        } else if (id->is_string()) {
            bool ok = false;
            // Ids sent as text count too: " 42 " gives 42, while "4a" leaves the id unset.
            const qint64 value = QString::fromStdString(id->get<std::string>()).trimmed().toLongLong(&ok);
            if (ok)
                entry.farmId = value;
        }
    }
    // A missing name or type stays empty: the card words it in the language.
    entry.name = textOf(member(farm, "farm_name", "farmName"), QString());
    entry.farmType = textOf(member(farm, "farm_type", "farmType"), QString());
    entry.role = textOf(member(farm, "role", nullptr), u"Worker"_s);
    const nlohmann::json *owner = member(farm, "is_owner", "isOwner");
    // Only a JSON true makes an owner; the number 1 or the text "true" does not.
    entry.isOwner = owner && owner->is_boolean() && owner->get<bool>();
    return entry;
}

} // namespace tolvane::app
