#pragma once

// What the details step offers and checks: the 17 farm types, the structural systems each type offers, the
// farm name's rules, and the display name of a type id.

#include "farmdesign/farmdesign.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <span>

namespace tolvane::locale { class Translations; }

namespace tolvane::farmdesign {

struct FarmTypeOption {
    QString id;
    QString nameKey;
    QString descriptionKey;
    /// A Material icon name.
    QString icon;
    /// 0xAARRGGBB.
    quint32 colour = 0;
};

/// The farm types in their fixed order.
std::span<const FarmTypeOption> farmTypeOptions();
const FarmTypeOption *findFarmType(const QString &id);

/// The translation keys of the structural systems `typeId` offers, in order; every list ends with "organic".
QStringList structuralOptionKeys(const QString &typeId);

using Translate = std::function<QString(const QString &key)>;

/// The option map for `typeId`: every offered label (translated) unticked, except labels `previous` ticked,
/// which keep their tick.
StructuralSystems optionsForType(const QString &typeId, const StructuralSystems &previous, const Translate &translate);

/// The translated name of a known type id; an unknown id as it is; empty for empty.
QString farmTypeDisplayName(const QString &typeId, const Translate &translate);
/// A farm's type as a screen shows it: the offered type's name, else the server's type ("Livestock") by the
/// table, else the type as the farm named it; empty for none.
QString farmTypeText(const QString &typeId, const locale::Translations &t);

constexpr int MinFarmNameLength = 2;
constexpr int MaxFarmNameLength = 100;
/// The key of the message a farm name gets, empty when it is valid: required, too short or too long (the
/// server refuses names over 100 characters, so the form says so first). Measured after trimming.
QString farmNameProblem(const QString &name);
/// The names of the ticked options, in order, joined by ", "; "None selected" in the language of `t` when none
/// is ticked.
QString tickedSystemsText(const StructuralSystems &systems, const locale::Translations &t);

} // namespace tolvane::farmdesign
