#pragma once

#include "locale/translations.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale {

/// The display name of a type entry: seeded types (isSystem) are translated through a key of their category,
/// types that users created keep their names. Any row type with `typeName`, `typeType` and `isSystem` fits.
QString localizedTypeName(const QString &typeName, const QString &typeType, bool isSystem, const Translations &t);

template<typename TypeEntry>
QString localizedTypeName(const TypeEntry &type, const Translations &t)
{
    return localizedTypeName(type.typeName, type.typeType, static_cast<bool>(type.isSystem), t);
}

// Translators of one category for a bare name (no isSystem test).
QString localizedItemTypeName(const QString &name, const Translations &t);
QString localizedActivityTypeName(const QString &name, const Translations &t);
QString localizedProduceTypeName(const QString &name, const Translations &t);
QString localizedFeedTypeName(const QString &name, const Translations &t);
QString localizedAnimalTypeName(const QString &name, const Translations &t);
QString localizedFlockTypeName(const QString &name, const Translations &t);
QString localizedVisitorTypeName(const QString &name, const Translations &t);

/// The text shown under a type's name for its `detail`: the details of seeded types are translated through a
/// table of their category, details users typed are shown as typed, no detail gives an empty text. A produce
/// type's detail is the unit kind it is measured in, which the app itself chooses even for types users make,
/// so it is translated whatever the type's origin.
QString displayNameForTypeField(const std::optional<QString> &detail, const QString &typeType, bool isSystem,
                                const Translations &t);

template<typename TypeEntry>
QString displayNameForTypeField(const TypeEntry &type, const Translations &t)
{
    return displayNameForTypeField(type.detail, type.typeType, static_cast<bool>(type.isSystem), t);
}

/// The display name of a bare type name of unknown category: the first of the animal, activity, feed and
/// produce translators that knows it, else the name.
QString translateTypeName(const QString &name, const Translations &t);

} // namespace tolvane::locale
