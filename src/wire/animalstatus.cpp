/*
 * Turns the unpacked status bits into a fixed list of eight named flags, with false for those the
 * status does not carry.
 */
#include "wire/animalstatus.h"

using namespace Qt::StringLiterals;

namespace tolvane::wire {

std::array<AnimalStatusFlag, 8> decodeAnimalStatusBits(qint64 status)
{
    const detail::AnimalStatus s = detail::unfoldAnimalStatus(status);
    // Status 27 (1 + 2 + 8 + 16) sets all four carried flags.
    return {{{u"isAlive"_s, s.alive},
             {u"isHealthy"_s, s.healthy},
             {u"isQuarantined"_s, s.quarantined},
             {u"needsAttention"_s, false},
             {u"isPregnant"_s, false},
             {u"isLactating"_s, false},
             {u"isReproductiveAge"_s, false},
             {u"isVaccinated"_s, s.vaccinated}}};
}

} // namespace tolvane::wire
