#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>
#include <vector>

// The events and states of AuthController. States compare by the fields that matter to the screens, so a
// snapshot that changes nothing they show is not emitted again.
namespace tolvane::net {

/// The application's lifecycle states, as the app shell reports them.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

struct CheckAuthStatus {};
struct SignOutRequested {
    /// Why the app signs the user out by itself (a translation key the sign-in screen shows); empty when the
    /// user asked for it.
    QString reasonKey{};
};
struct SelectFarm {
    qint64 farmId = 0;
};
struct AuthenticateWithoutFarm {};
struct AppLifecycleChanged {
    AppLifecycleState state = AppLifecycleState::resumed;
};

struct AuthInitial {
    bool operator==(const AuthInitial &) const = default;
};
struct AuthChecking {
    bool operator==(const AuthChecking &) const = default;
};
struct AuthLoading {
    bool operator==(const AuthLoading &) const = default;
};
struct Unauthenticated {
    /// Set after a sign-out whose tokens may have stayed in the key store (a locked or unreachable keyring):
    /// the user is told. They never sign anybody in again (SessionService's signed-out marker).
    bool tokensLeftInKeyStore = false;
    /// The sign-out's reason when the app signed the user out by itself (a translation key), else empty.
    QString reasonKey{};
    bool operator==(const Unauthenticated &) const = default;
};

struct FarmSelectionRequired {
    QString userId;
    std::optional<QString> deviceId;
    std::vector<nlohmann::json> userFarms;
    bool operator==(const FarmSelectionRequired &other) const
    {
        return userId == other.userId && userFarms == other.userFarms;
    }
};

struct SwitchingFarm {
    QString userId;
    std::vector<nlohmann::json> userFarms;
    qint64 farmId = 0;
    bool operator==(const SwitchingFarm &) const = default;
};

struct Authenticated {
    QString userId;
    std::optional<QString> deviceId;
    std::optional<QString> role;
    std::optional<nlohmann::json> selectedFarmDetails;
    std::vector<nlohmann::json> userFarms;
    std::optional<QString> selectedFarmId;
    std::optional<QString> farmRole;
    bool hasNoFarms = false;
    bool authenticatedWithoutFarm = false;
    /// Compares what the screens show; the device id and absent-versus-empty do not count.
    bool operator==(const Authenticated &other) const;
};

struct VersionExpired {
    nlohmann::json versionStatus = nlohmann::json::object();
    /// Empty when the server named none: the screen words that in the language.
    QString clientVersion;
    std::optional<nlohmann::json> downloadLinks;
    std::optional<qint64> daysUntilDeactivation;
    bool operator==(const VersionExpired &other) const
    {
        return versionStatus == other.versionStatus && clientVersion == other.clientVersion;
    }
};

using AuthState = std::variant<AuthInitial, AuthChecking, AuthLoading, Unauthenticated, FarmSelectionRequired,
                               SwitchingFarm, Authenticated, VersionExpired>;

/// The state's kind name ("Authenticated", ...), for logs and tests.
QString authStateName(const AuthState &state);

} // namespace tolvane::net
