#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::app {

/// One farm of a session's farm list, as the farm picker shows it. Each value is read under its snake_case key
/// and, when that is missing or null, under its camelCase key.
struct FarmEntry {
    /// Nullopt when missing or not a whole number (such an entry cannot be chosen).
    std::optional<qint64> farmId;
    QString name;
    QString farmType;
    QString role;
    /// Only the JSON value true counts.
    bool isOwner = false;
    bool operator==(const FarmEntry &) const = default;
};

FarmEntry farmEntryFrom(const nlohmann::json &farm);

} // namespace tolvane::app
