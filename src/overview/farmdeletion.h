#pragma once

#include "farm/operationoutcome.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::locale {
class Translations;
}

namespace tolvane::overview {

/// One farm of the session's farm list.
struct UserFarm {
    qint64 farmId = 0;
    QString name;
    bool operator==(const UserFarm &) const = default;
};

/// The farms of a session's list in their order: the id under "farm_id" or "farmId" (a whole number, or a
/// text of one), the name under "name", "farm_name" or "farmName". Entries without a usable id are left out.
std::vector<UserFarm> userFarmsOf(const std::vector<nlohmann::json> &farms);

/// What follows a farm's deletion.
struct DeletionFollowUp {
    enum class Kind {
        SwitchTo, ///< select `next`, the first remaining farm of the list
        SignOut,  ///< no farm is left
        Stay,     ///< the deleted farm was no longer the selected one: only say so
    };
    Kind kind = Kind::Stay;
    std::optional<UserFarm> next;
    /// The green text once the follow-up is done.
    QString doneText;
    /// The red text when the switch to `next` fails.
    QString switchFailedText;
};

/// The follow-up of deleting `deletedId` ("name"), given the farm selected when the deletion was confirmed
/// (ids compare by their decimal text) and the session's farms.
DeletionFollowUp followUpAfterDeletion(qint64 deletedId, const QString &deletedName,
                                       const std::optional<QString> &selectedAtConfirmation,
                                       const std::vector<UserFarm> &farms, const locale::Translations &t);

/// How the deletion's own outcome is shown, and whether the flow moves on to the follow-up.
struct DeletionReport {
    enum class Tone { None, Success, Warning, Failure };
    /// What is shown before the follow-up (None: nothing; the follow-up tells).
    Tone tone = Tone::None;
    QString text;
    bool moveOn = false;
};

/// A success moves on silently. A failure after the server had deleted the farm (the local removal failed)
/// moves on too, with a warning: the farm is gone and must not stay selected. Other failures and refusals
/// stay, with "Failed to delete farm: ..." or "Access denied: ...".
DeletionReport reportOfDeletion(const farm::OperationOutcome &outcome, const QString &deletedName,
                                const locale::Translations &t);

} // namespace tolvane::overview
