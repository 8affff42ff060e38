/*
 * Turns farm summaries and database rows into one StaffRecord shape, decides who may manage whom,
 * and finds members in the summary list. Both factories end in the same optional fields and id
 * lists, so the role rules work alike on either source. canManageMember reads a record through
 * memberRole, which fills in a missing role first. The lookups return copies and fall back to a
 * placeholder, so callers always get a summary to show.
 */
#include "staff/staffmember.h"

#include "database/idlists.h"
#include "locale/translations.h"
#include "staff/sessionfarm.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace {

// A QSet has no dependable order, so the ids are sorted to give equal sets equal lists.
QList<qint64> sorted(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

farm::StaffSummary placeholder(qint64 staffId, QString name)
{
    farm::StaffSummary summary;
    summary.staffId = staffId;
    summary.name = std::move(name);
    summary.isWholeFarmAssigned = true;
    summary.hasFinanceAccess = false;
    return summary;
}

} // namespace

StaffRecord StaffRecord::fromSummary(const farm::StaffSummary &summary)
{
    StaffRecord record;
    record.staffId = summary.staffId;
    // An empty text stays unset in the record, so "no account" has one form here and
    // canManageMember does not take it for a real user id.
    if (!summary.userId.isEmpty())
        record.userId = summary.userId;
    record.name = summary.name;
    if (!summary.role.isEmpty())
        record.role = summary.role;
    record.isActive = summary.isActive;
    record.hasFinanceAccess = summary.hasFinanceAccess;
    record.isWholeFarmAssigned = summary.isWholeFarmAssigned;
    record.buildingIds = sorted(summary.assigned.buildingIds);
    record.sectionIds = sorted(summary.assigned.sectionIds);
    record.coopIds = sorted(summary.assigned.coopIds);
    record.flockIds = sorted(summary.assigned.flockIds);
    record.animalIds = sorted(summary.assigned.animalIds);
    return record;
}

StaffRecord StaffRecord::fromRow(const db::Staff &row)
{
    StaffRecord record;
    record.staffId = row.staffId;
    record.userId = row.userId;
    record.name = row.name;
    record.role = row.role;
    record.isActive = row.isActive;
    record.hasFinanceAccess = row.hasFinanceAccess;
    record.isWholeFarmAssigned = row.isWholeFarmAssigned;
    // Row lists are texts and go through positiveIds, which keeps their order; only the sets of a
    // summary are sorted.
    record.buildingIds = positiveIds(row.assignedBuildingIds);
    record.sectionIds = positiveIds(row.assignedSectionIds);
    record.coopIds = positiveIds(row.assignedCoopIds);
    record.flockIds = positiveIds(row.assignedFlockIds);
    record.animalIds = positiveIds(row.assignedAnimalIds);
    return record;
}

QString StaffRecord::memberRole() const
{
    return role && !role->isEmpty() ? *role : u"Worker"_s;
}

bool StaffRecord::memberIsManager() const
{
    return isManagerRole(memberRole());
}

QList<qint64> positiveIds(const std::optional<QString> &text)
{
    QList<qint64> ids;
    if (!text)
        return ids;
    // Each piece trimmed, as the decoder may have stored "3, 5".
    QStringList pieces;
    for (const QString &piece : text->split(u','))
        pieces << piece.trimmed();
    // Drops zero and negative ids after parsing: "4,0,4" leaves 4 and 4, as repeats are not
    // removed here.
    for (const qint64 id : db::parseIdList(pieces.join(u',')))
        if (id > 0)
            ids << id;
    return ids;
}

bool canManageMember(const QString &viewerRole, const QString &viewerUserId, const StaffRecord &member,
                     const QString &farmOwnerId)
{
    const QString role = member.memberRole();
    // Once the owner's id is known, only the account decides: a member without a userId never
    // equals it, and the role text is ignored. Without that id, the role text is all there is to
    // go by.
    const bool ownersRow = farmOwnerId.isEmpty() ? isOwnerRole(role) : member.userId == farmOwnerId;
    // Comes before the viewer's role is looked at, so even an owner is refused here. An empty
    // viewerUserId matches nobody, which keeps an unknown viewer from being taken for the member.
    if (ownersRow || (member.userId && !viewerUserId.isEmpty() && *member.userId == viewerUserId))
        return false;
    if (isOwnerRole(viewerRole))
        return true;
    // The owner check on the member still matters here: a row that says "Owner" but belongs to
    // another account than farmOwnerId gets past ownersRow. A member with no role counts as
    // "Worker", so a manager may manage them.
    return isManagerRole(viewerRole) && !isManagerRole(role) && !isOwnerRole(role);
}

quint32 roleColour(const QString &role)
{
    switch (access::readRole(role).kind) {
    case access::RoleKind::Manager:
        return 0x2196f3;
    case access::RoleKind::Owner:
        return 0x4caf50;
    default:
        break;
    }
    // Reached by roles that are neither manager nor owner; roleKey singles out workers, and the
    // rest share the last colour.
    return access::roleKey(role) == u"worker"_s ? 0xff9800 : 0x9c27b0;
}

farm::StaffSummary ownSummary(const std::vector<farm::StaffSummary> &staff, const QString &userId)
{
    const auto it = std::find_if(staff.begin(), staff.end(), [&](const auto &s) { return s.userId == userId; });
    return it != staff.end() ? *it : placeholder(-1, QString());
}

farm::StaffSummary summaryForStaffId(const std::vector<farm::StaffSummary> &staff, qint64 staffId,
                                     const locale::Translations &t)
{
    const auto it = std::find_if(staff.begin(), staff.end(), [&](const auto &s) { return s.staffId == staffId; });
    return it != staff.end()
        ? *it
        : placeholder(staffId, t.translate(u"activity.details.values.staffNumber"_s, {{u"id"_s, QString::number(staffId)}}));
}

farm::StaffSummary summaryForUserId(const std::vector<farm::StaffSummary> &staff, const QString &userId,
                                    const locale::Translations &t)
{
    const auto it = std::find_if(staff.begin(), staff.end(), [&](const auto &s) { return s.userId == userId; });
    if (it != staff.end())
        return *it;
    // The account id is put back into the placeholder, so a caller can still tell which user the
    // unknown name stands for.
    farm::StaffSummary unknown = placeholder(0, t.translate(u"common.unknown"_s));
    unknown.userId = userId;
    return unknown;
}

} // namespace tolvane::staff
