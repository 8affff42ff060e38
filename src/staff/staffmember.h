#pragma once

#include "database/rows/financetables.h"
#include "farm/farmsummaries.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
#include <vector>

// A staff member as the staff screens read them: from the farm data's summary, then from the full row once it
// is found. Who may manage whom and the placeholders for members a list names but the farm data lacks.
namespace tolvane::staff {

struct StaffRecord {
    qint64 staffId = 0;
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> role;
    std::optional<bool> isActive;
    std::optional<bool> hasFinanceAccess;
    std::optional<bool> isWholeFarmAssigned;
    /// The assigned ids in their stored order (a summary's in ascending order); animals included, so a change
    /// of the places keeps them.
    QList<qint64> buildingIds, sectionIds, coopIds, flockIds, animalIds;

    static StaffRecord fromSummary(const farm::StaffSummary &summary);
    static StaffRecord fromRow(const db::Staff &row);

    /// Only false is suspended.
    bool memberIsActive() const { return isActive.value_or(true); }
    bool memberHasWholeFarm() const { return isWholeFarmAssigned.value_or(false); }
    bool memberHasFinanceAccess() const { return hasFinanceAccess.value_or(false); }
    /// The role as stored; "Worker" when there is none or it is empty.
    QString memberRole() const;
    /// "FarmManager", "Manager" or "FarmAdmin", exactly.
    bool memberIsManager() const;
};

/// The ids of an id-list text that are whole numbers above 0, in order, duplicates kept.
QList<qint64> positiveIds(const std::optional<QString> &text);

/// Whether a viewer with `viewerRole` (and account `viewerUserId`) may manage `member`: an owner every member, a
/// manager the members who are neither owners nor managers, nobody else. Nobody manages the owner's row or
/// their own: the server refuses those changes, so they are not offered. The owner's row is the row of the farm's
/// owner (`farmOwnerId`, the farm row's owner) when that is known: a row of another user that only says "Owner"
/// (stored before the server refused such roles) is a member the owner manages, as the server lets them.
bool canManageMember(const QString &viewerRole, const QString &viewerUserId, const StaffRecord &member,
                     const QString &farmOwnerId = QString());

/// The colour of a role badge (0xRRGGBB) by the lower-cased role: managers blue, workers orange, owners green,
/// others purple.
quint32 roleColour(const QString &role);

/// The signed-in user's own summary; a placeholder with staff id -1 and no name when the list lacks it.
farm::StaffSummary ownSummary(const std::vector<farm::StaffSummary> &staff, const QString &userId);
/// The member with this staff id; a placeholder named "Staff <id>" in the language of `t` when the list lacks it.
farm::StaffSummary summaryForStaffId(const std::vector<farm::StaffSummary> &staff, qint64 staffId,
                                     const locale::Translations &t);
/// The member of this user account; a placeholder with staff id 0 named "Unknown" in the language of `t` when
/// the list lacks it.
farm::StaffSummary summaryForUserId(const std::vector<farm::StaffSummary> &staff, const QString &userId,
                                    const locale::Translations &t);

} // namespace tolvane::staff
