#pragma once

#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <optional>
#include <span>
#include <vector>

// Which of a farm's types are flock types and which animal (crop, tree) types belong to one of them, the texts
// that follow the flock type, and the rule for names of new types.
namespace tolvane::flocks {

/// A new type's name is 2 to 50 characters after trimming (the local table keeps at most 50).
inline constexpr int MinTypeNameLength = 2;
inline constexpr int MaxTypeNameLength = 50;

enum class NameCheck { Valid, Empty, TooShort };
NameCheck checkTypeName(const QString &text);

/// The "flock_type" rows, in list order.
std::vector<db::TypeRow> flockTypesOf(std::span<const db::TypeRow> types);
/// The "animal_type" rows whose detail is `flockTypeName` exactly (case included), in list order.
std::vector<db::TypeRow> animalTypesOf(std::span<const db::TypeRow> types, const QString &flockTypeName);
/// The "flock_type" row with `id`, none when there is none.
std::optional<db::TypeRow> flockTypeWithId(std::span<const db::TypeRow> types, std::optional<qint64> id);

/// The heading over the animal types of a flock type and the title of its custom type dialog: crops and trees
/// have their own (any letter case), every other flock type the animal ones.
struct FlockTypeTexts {
    QString headingKey;
    QString customTitleKey;
};
FlockTypeTexts flockTypeTexts(const QString &flockTypeName);

/// `text` with the first letter of every word in capitals, as the type name fields write it.
QString capitaliseWords(const QString &text);

} // namespace tolvane::flocks
