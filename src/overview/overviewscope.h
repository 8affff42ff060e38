#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tolvane::overview {

/// One place the overview card shows: "Farm", "Building", "Section", "Coop", "Flock", "Animal" or
/// "AllAssigned" (id -1), with its id and display name.
struct OverviewScope {
    QString type{QStringLiteral("Farm")};
    std::optional<qint64> id{};
    std::optional<QString> name{};
    bool operator==(const OverviewScope &) const = default;
};

/// "Section" for "Room" and "Coop" for "Enclosure" (names some farm types give them); other types unchanged.
QString canonicalScopeType(const QString &type);

/// The display-free state of the overview panel: the scope it shows, the date range of its figures and the
/// worker's assignment. Every scope move of the panel (chip, swipes, scans, tiles) goes through here, so the
/// rules of a move are the same whatever started it.
class OverviewPanelModel {
public:
    /// The date range runs from 7 days before `now` to `now`.
    explicit OverviewPanelModel(const QDateTime &now);

    const OverviewScope &scope() const { return m_scope; }
    bool initialised() const { return m_initialised; }
    const std::optional<farm::StaffScope> &assignedScope() const { return m_assigned; }
    const QDateTime &rangeStart() const { return m_rangeStart; }
    const QDateTime &rangeEnd() const { return m_rangeEnd; }

    /// A move from the scope chip, a swipe or a scan. Whether the scope changed. `allAssignedName` is the text
    /// an "AllAssigned" move without a name gets. For "Farm" and "AllAssigned" the data must be loaded; the
    /// farm's id is always the selected farm's. Entity ids that the loaded data does not hold are refused:
    /// a stale id from an old chip list or a code must not leave the card on a place that is gone.
    bool navigateToScope(const farm::FarmDataState &state, const QString &type, std::optional<qint64> id,
                         const std::optional<QString> &name, const QString &allAssignedName);
    /// A move from inside the card (a tile): the name comes from the loaded data. Whether the scope changed.
    bool showOverviewScope(const farm::FarmDataState &state, const QString &type, std::optional<qint64> id);
    /// The first loaded state with a selected farm sets the farm scope. Whether it did.
    bool initialiseFrom(const farm::FarmDataState &state);
    /// Takes the signed-in user's staff scope of loaded data (none for owners). Whether it changed.
    bool pickUpAssignedScope(const farm::FarmDataState &state);
    /// Takes the current name of the scope's entity from new data (a renamed place, or the farm row that
    /// arrived after the first load). "AllAssigned" keeps its name. Whether the name changed.
    bool refreshName(const farm::FarmDataState &state);
    /// Whether the range changed.
    bool setDateRange(const QDateTime &start, const QDateTime &end);

    /// The key of the card: a new key builds a new card. It names the farm and the scope only: new data of the
    /// same farm is followed in place by the card's pages and figures, so a refresh neither sends the Visual page
    /// back to its first page nor brings the swipe hint back.
    QString cardKey(qint64 farmId) const;

private:
    OverviewScope m_scope;
    bool m_initialised = false;
    std::optional<farm::StaffScope> m_assigned;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
};

/// Whether the loaded data holds the entity of a scope (any id for "Farm" and "AllAssigned").
bool scopeEntityLoaded(const farm::FarmDataLoadedState &data, const QString &type, qint64 id);

} // namespace tolvane::overview

namespace tolvane::net { struct Authenticated; }
namespace tolvane::overview {
/// The viewer's role for the no-farm view: the farm role, else the user role, else "guest" (also when
/// nobody is signed in).
QString viewerRole(const net::Authenticated *auth);
} // namespace tolvane::overview
