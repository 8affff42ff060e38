#pragma once

// What one member of a farm is sent of its rows: the one rule behind the full sync, the incremental sync, the
// change notifications and the read routes. The screens hide what a role may not see; a hostile client or anyone
// reading the local database file must not have it in the first place.
//
// The owner sees every row. A manager sees the whole farm, the accounts and transactions only with finance
// access. Any other member sees the farm-level rows, the rows of their scope (the places, flocks and animals
// assigned to them, and what stands in those places), no accounts or transactions, and of other staff members
// only their name and role.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <google/protobuf/repeated_field.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tolvane::devserver {

class DevServer;
class FarmStore;
class Staff;

class FarmVisibility
{
public:
    /// How much of the view to work out: which tables and marks only (cheap, for change notifications), or the
    /// rows too.
    enum class Detail { Tables, Rows };
    /// The view of the user whose tokens carry `userId` ("_id") on `farmId`; nullopt when they are no member.
    /// With Detail::Tables visiblePayload() must not be asked.
    static std::optional<FarmVisibility> of(DevServer &server, FarmStore &store, const QString &userId,
                                            qint64 farmId, Detail detail = Detail::Rows);

    /// Every row of every table, as stored: nothing to decode or trim.
    bool seesEverything() const { return m_finance && m_wholeFarm && m_allStaff; }
    bool hasFinanceAccess() const { return m_finance; }
    bool seesWholeFarm() const { return m_wholeFarm; }
    /// Whether any row of the table may reach this member (accounts and transactions need finance access).
    bool seesTable(const std::string &tableKey) const;
    /// Whether a place of `kind` ("Building", "Section", "Coop", "Flock", "Animal") lies in the member's scope: a
    /// report, visit or activity on it reaches them. The farm itself (any other kind) lies only in a whole-farm
    /// member's.
    bool placeInScope(const std::string &kind, qint64 id) const { return placeVisible(kind, id); }

    /// A stored row of `tableKey` as this member may be sent it: nullopt when hidden from them, else its
    /// payload, with the fields they may not see cleared.
    std::optional<QByteArray> visiblePayload(const std::string &tableKey, const QByteArray &payload) const;

    /// When the member's access (role, finance access, scope, suspension) last changed, in the clock of the
    /// farm's marks; nullopt when it never did while they were a member.
    std::optional<qint64> accessChangedAt() const { return m_accessChangedAt; }
    /// The mark a request names as this member's rows are read from it: every row (none) when their access
    /// changed after it, as rows written before may have come into their view since.
    std::optional<qint64> effectiveSince(std::optional<qint64> since) const;

    /// What the member's access rests on (the membership's role and their own staff row); empty for a user who
    /// is no member. Two different values mean their access changed.
    static std::string accessFingerprint(DevServer &server, FarmStore &store, const QString &userId, qint64 farmId);
    /// Stamps the member's access as changed now, advancing every mark of the farm to it; returns the stamp.
    static qint64 recordAccessChange(DevServer &server, FarmStore &store, const QString &userId, qint64 farmId);

    /// The marks of FarmStore::entitySyncsJson() as the member is told them: those of tables hidden from them
    /// left out, or told at the access stamp when there is one (so a copy made before is emptied).
    nlohmann::json visibleMarks(nlohmann::json entitySyncs) const;
    /// The same of an encoded EntitySyncList (FarmStore::encodedMarks()).
    QByteArray visibleEncodedMarks(const QByteArray &marks) const;

private:
    FarmVisibility() = default;
    /// The sets of a member limited to parts of the farm by their staff row (none: the farm-level rows only).
    void loadScope(FarmStore &store, qint64 farmId, const Staff *own);

    bool placeVisible(const std::string &kind, qint64 id) const;
    /// The mark of a table as the member is told it; nullopt leaves it out.
    std::optional<qint64> toldMark(const std::string &tableKey, qint64 mark) const;
    bool animalVisible(qint64 id) const { return m_wholeFarm || m_animals.count(id); }
    /// Leaves in `ids` the animals the member may see; their number.
    qint64 keepVisibleAnimals(google::protobuf::RepeatedField<int64_t> &ids) const;
    /// The scope type's name ("Building") of a type id; empty for none or an unknown id.
    std::string scopeKind(qint64 typeId) const;

    bool m_finance = false;
    bool m_wholeFarm = false;
    bool m_allStaff = false;
    qint64 m_staffId = 0;
    std::string m_userId;
    /// Places the member may see: those of their scope and the places around them (their names label the
    /// scope's own places).
    std::set<qint64> m_buildings, m_sections, m_coops, m_paths, m_flocks, m_animals, m_activities;
    /// Places of the scope itself, which a report, visit or activity must name to reach the member.
    std::set<qint64> m_coveredBuildings, m_coveredSections, m_coveredCoops, m_coveredPaths;
    std::map<qint64, std::string> m_scopeKinds;
    std::optional<qint64> m_accessChangedAt;
};

} // namespace tolvane::devserver
