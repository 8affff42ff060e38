#pragma once

#include "settings/settingscontroller.h"
#include "engine/stateholder.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <variant>
#include <vector>

namespace tolvane::settings {
class SecureStorage;
}

namespace tolvane::settings {

struct LoadPreferencesEvent {};

struct PreferencesInitial {
    bool operator==(const PreferencesInitial &) const = default;
};
struct PreferencesLoaded {
    /// Quantity ("weight", "volume", "temperature", "area") to unit symbol, in that order.
    std::vector<std::pair<QString, QString>> units;
    nlohmann::json extra = nlohmann::json::object();
    ThemeMode themeMode = ThemeMode::System;
    QString language;
    QString dateFormat;
    QString timeFormat;
    qint64 preferredProduceId = 1;
    bool operator==(const PreferencesLoaded &) const = default;
};
using PreferencesState = std::variant<PreferencesInitial, PreferencesLoaded>;

/// Display preferences of the signed-in user. Nothing in the application loads it today, so it stays in its
/// initial state (and the currency lookups then show the currency code); loading reads the key-store entries.
class PreferencesController final : public engine::StateHolder<PreferencesState> {
public:
    explicit PreferencesController(settings::SecureStorage &secure);

private:
    QCoro::Task<> onLoad(const LoadPreferencesEvent &, Emitter &emit);
    settings::SecureStorage &m_secure;
};

} // namespace tolvane::settings
