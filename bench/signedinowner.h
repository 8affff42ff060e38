#pragma once

// The signed-in farm owner of the benchmark farm, as the farm data store reads it.

#include "engine/stateholder.h"
#include "net/authstates.h"

#include <string>

namespace tolvane::bench {

inline constexpr qint64 kFarm = 1;
inline const std::string kOwner = "77";

class SignedInOwner final : public engine::StateHolder<net::AuthState> {
public:
    SignedInOwner() : StateHolder(signedIn()) {}

private:
    static net::AuthState signedIn()
    {
        net::Authenticated state;
        state.userId = QString::fromStdString(kOwner);
        state.selectedFarmId = QString::number(kFarm);
        state.farmRole = QStringLiteral("FarmOwner");
        return state;
    }
};

} // namespace tolvane::bench
