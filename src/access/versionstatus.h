#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

/// How soon the running client version will be switched off, and so how insistent its warning is.
enum class VersionWarningLevel { urgent, soon, normal };

/// "version_urgent", "version_soon", "version_normal": the names the warning history is kept under.
QString versionWarningLevelName(VersionWarningLevel level);

/// The "versionStatus" claim of the access token, as far as the version warning reads it.
struct VersionStatus {
    static constexpr char16_t ScheduledDeactivation[] = u"scheduled_deactivation";

    QString status;
    bool showWarning = false;
    std::optional<qint64> daysUntilDeactivation;
    std::optional<QString> message;

    /// Reads the claim. Absent and null members are absent; throws std::invalid_argument when `json` is not
    /// an object or a member has the wrong type.
    static VersionStatus fromJson(const nlohmann::json &json);
    /// A status that asks for the warning at all: scheduled deactivation with "showWarning" true.
    bool wantsWarning() const { return showWarning && status == QStringView(ScheduledDeactivation); }

    bool operator==(const VersionStatus &) const = default;
};

/// urgent for 3 days or fewer (negative included), soon for 4 to 7, normal for more or when unknown.
VersionWarningLevel versionWarningLevel(const VersionStatus &status);

/// Whether a warning of `level` last shown `elapsedMs` ago is due again: 6 whole hours for urgent, 24 for
/// soon, 3 whole days for normal.
bool versionWarningDue(VersionWarningLevel level, qint64 elapsedMs);

/// The texts of the warning dialog for `status` at `level`.
struct VersionWarningText {
    QString title;
    QString message;
};
VersionWarningText versionWarningText(const VersionStatus &status, VersionWarningLevel level,
                                      const locale::Translations &t);

} // namespace tolvane::access
