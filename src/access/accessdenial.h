#pragma once

#include "engine/stateholder.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <variant>

namespace tolvane::access {

/// What an operation controller's access-denied state tells the user: the feature code, the operation's
/// title ("Farm Creation") and the role the operation requires (none while no access map is loaded).
struct AccessDenial {
    qint64 featureCode = 0;
    QString title;
    std::optional<QString> requiredRole;
    bool operator==(const AccessDenial &) const = default;
};

/// One operation controller as the global deny listeners watch it: the holder and a reading of its current
/// state that yields the denial when that state is its access-denied state.
struct DenialSource {
    QPointer<engine::StateHolderBase> holder;
    std::function<std::optional<AccessDenial>()> currentDenial;
};

/// The source of a controller whose states are a variant holding `Denied`, a state with the fields
/// `featureCode`, `title` and `requiredRole`.
template<typename Denied, typename Holder>
DenialSource denialSource(Holder &holder)
{
    QPointer<engine::StateHolderBase> guard(&holder);
    return DenialSource{guard, [guard, &holder]() -> std::optional<AccessDenial> {
                            if (!guard)
                                return std::nullopt;
                            const auto *denied = std::get_if<Denied>(&holder.state());
                            if (!denied)
                                return std::nullopt;
                            return AccessDenial{denied->featureCode, denied->title, denied->requiredRole};
                        }};
}

} // namespace tolvane::access
