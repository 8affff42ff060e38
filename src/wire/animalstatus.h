#pragma once

#include <QtCore/QString>

#include <array>

namespace tolvane::wire {

/// One of the eight health and life-cycle flags packed into an animal's status number.
struct AnimalStatusFlag {
    QString key; ///< "isAlive", "isHealthy", ...
    bool value = false;

    friend bool operator==(const AnimalStatusFlag &, const AnimalStatusFlag &) = default;
};

/// The flags of a status number, in the order "isAlive", "isHealthy", "isQuarantined", "needsAttention",
/// "isPregnant", "isLactating", "isReproductiveAge", "isVaccinated". Bit 0 alive, bits 1-2 health (healthy
/// when they read 1), bit 3 quarantined, bit 4 vaccinated; the status carries no other flag and bits 5 and
/// above mean nothing.
std::array<AnimalStatusFlag, 8> decodeAnimalStatusBits(qint64 status);

namespace detail {

struct AnimalStatus {
    bool alive, healthy, quarantined, vaccinated;
};
constexpr AnimalStatus unfoldAnimalStatus(qint64 status)
{
    const auto bits = static_cast<quint64>(status);
    return {(bits & 1u) != 0, ((bits >> 1) & 3u) == 1, (bits & 8u) != 0, (bits & 16u) != 0};
}

} // namespace detail
} // namespace tolvane::wire
