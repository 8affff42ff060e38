#pragma once

#include <QtCore/QString>

namespace tolvane::overview {

/// How an animal of a type is drawn: the picture stem the type name selects ("chicken", "dairycow",
/// "merinosheep", ...; "chicken" for any name not listed) and the accent colour as 0xRRGGBB.
struct AnimalLook {
    QString picture{};
    quint32 accent = 0x009688;
    bool operator==(const AnimalLook &) const = default;
};

/// The look of a type name as shown (already translated); compared in lower case and exactly, so "Dairy Cow"
/// is a dairy cow with the teal accent and "Cow" a beef cow with the brown one.
AnimalLook animalLook(const QString &shownTypeName);

} // namespace tolvane::overview
