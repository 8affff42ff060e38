#pragma once

// What every overview batch job reads first: its arguments, the scope's animals (narrowed to what a limited
// member may see) and the farm's scope type ids, each read once per job.

#include "dashboard/data/requestspec.h"
#include "farm/scopeaccess.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The arguments of one overview batch job, read from its request inputs.
struct OverviewJobArgs {
    qint64 farmId = 0;
    /// The scope as the card sent it ("Farm", "Building", "Section", "Coop", "Flock", "Animal", "AllAssigned").
    QString scope;
    qint64 scopeId = 0;
    QStringList keys;
    /// The card's range as farm days, both included.
    qint64 startDay = 0;
    qint64 endDay = 0;
    /// Today on the farm: the week figures (risk, financial health) end here.
    qint64 today = 0;
    /// The signed-in member's scope; none for the whole farm.
    std::optional<farm::StaffScope> worker;
    QDateTime now;

    /// The scope in lower case, "allassigned" read as the member's part of the farm ("farm").
    QString kind() const;
    static OverviewJobArgs from(const JobContext &context);
};

/// One animal of a scope, with the columns the overview reads.
struct ScopeAnimal {
    qint64 id = 0;
    std::optional<qint64> flockId;
    std::optional<qint64> pathId;
    std::optional<qint64> typeId;
    bool alive = true;
    bool healthy = false;
    std::optional<qint64> birthDay;
    bool vaccinated = false;
    bool quarantined = false;
};

/// The scope lookups of one job, on the job's database; each is read once and kept.
class ScopeSelection {
public:
    ScopeSelection(db::FarmDatabase &database, const OverviewJobArgs &args);

    /// The id the farm's catalogue gives a scope-type name ("Coop", ...), exact; none when it has none.
    std::optional<qint64> scopeTypeId(const QString &name);
    /// The farm's paths: path id -> its place.
    const QHash<qint64, farm::PathPlace> &paths();
    /// The farm's flocks: flock id -> the paths its animals stand on.
    const QHash<qint64, QSet<qint64>> &flockPaths();
    /// What the member may see (everything without a scope).
    const farm::ScopeAccess &access();
    /// The animals of the job's scope that the member may see, in one statement.
    const std::vector<ScopeAnimal> &animals();
    /// The animals of another scope ("Building", 3), without the member's narrowing: the places a scope shares
    /// its reports with count all their animals.
    std::vector<ScopeAnimal> animalsOf(const QString &kind, qint64 id);
    /// The ids of `animals()`.
    const QSet<qint64> &animalIds();
    /// The farm row's primary produce; 0 when the farm row is missing.
    qint64 primaryProduce();

    db::FarmDatabase &database;
    const OverviewJobArgs &args;

private:
    std::optional<QHash<QString, qint64>> m_scopeTypes;
    std::optional<QHash<qint64, farm::PathPlace>> m_paths;
    std::optional<QHash<qint64, QSet<qint64>>> m_flockPaths;
    std::optional<farm::ScopeAccess> m_access;
    std::optional<std::vector<ScopeAnimal>> m_animals;
    std::optional<QSet<qint64>> m_animalIds;
    std::optional<qint64> m_primaryProduce;
};

/// What one unit of a produce or feed costs, and how many stored base units (grams, millilitres, counts) that
/// unit holds: feed is priced per kilogram, weighed or measured produce per kilogram or litre, counted produce
/// per piece.
struct UnitPrice {
    double perUnit = 0;
    double basePerUnit = 1;

    /// The money value of a stored quantity.
    double valueOf(double baseQuantity) const { return baseQuantity / basePerUnit * perUnit; }
};

/// The farm's prices: a produce type's (secondary detail, else 50) / 100, a feed type's (else 30) / 100, each per
/// its unit, and the transaction categories that count as operating expenses.
struct OverviewPrices {
    QHash<qint64, UnitPrice> produce, feed;
    QSet<qint64> operatingCategories;
    /// Animal type id -> its name in lower case.
    QHash<qint64, QString> animalTypes;

    /// A stored quantity of produce `type` at its price; a type outside the farm's list counts 0.5 a piece.
    double produceValue(qint64 type, double baseQuantity) const;
    /// A stored quantity of feed `type` at its price; a type outside the farm's list costs 0.3 a kilogram.
    double feedCost(qint64 type, double baseQuantity) const;
    /// Grams of feed of any type at the mean of the farm's feed prices (0.3 a kilogram without any).
    double meanFeedCost(double grams) const;
};
OverviewPrices readOverviewPrices(db::FarmDatabase &database, qint64 farmId);

/// Whether the member's scope allows the overview of this scope: always for the farm (its figures are then
/// narrowed to the member's part); a place, flock or animal only when the member sees it.
bool overviewScopeVisible(const std::optional<farm::StaffScope> &worker, const QString &scope, qint64 scopeId,
                          const farm::FarmDataFields &farmData);

/// A percentage text of the overview: the ratio x 100 with one decimal and "%"; "0%" for a denominator <= 0.
QString overviewPercentText(double numerator, double denominator);

} // namespace tolvane::dashboard
