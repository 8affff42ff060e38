#pragma once

#include "engine/clock.h"
#include "access/versionstatus.h"

#include <qcoro/qcorotask.h>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::access {


/// When a version warning of each level was last shown, in the key store entry "version_warning_history"
/// (a JSON object: level name -> local ISO time), so the warning survives restarts without nagging.
class VersionWarningHistory {
public:
    static constexpr char16_t StorageKey[] = u"version_warning_history";

    VersionWarningHistory(settings::SecureStorage &storage, const engine::Clock &clock);

    /// Whether the level's interval has passed since it was last shown. True when it never was and whenever
    /// the history cannot be read; never fails.
    QCoro::Task<bool> shouldShow(VersionWarningLevel level);
    /// Records now as the level's last showing. An entry that cannot be decoded is left as it is; never fails.
    QCoro::Task<> recordShown(VersionWarningLevel level);

private:
    settings::SecureStorage &m_storage;
    const engine::Clock &m_clock;
};

} // namespace tolvane::access
