#pragma once

// The overview's metric batches. Each takes the job's arguments and returns one member per asked key; a figure
// whose rows cannot be read gets its fixed fallback, and the other figures of the batch are still computed.

#include "dashboard/data/overviewscope.h"

#include <nlohmann/json.hpp>

namespace tolvane::dashboard {

/// The longest window in days a batch computes: longer ones are not a card's range and give the empty figures
/// instead of a year-by-year walk.
inline constexpr qint64 kLongestOverviewWindow = 3660;

/// "healthStatus", "illAnimalsCount", "deadAnimalsCount", "mortalityStatus", "illnessCount",
/// "primaryIllnessCause", "allTimeDeathRate", "healthTrend", "overallCondition", "riskScore".
nlohmann::json computeOverviewHealth(db::FarmDatabase &database, const OverviewJobArgs &args);

/// The farm's "sustainabilityScore", "financialHealth" and "operationalEfficiency" (defaults for other scopes).
nlohmann::json computeOverviewProduction(db::FarmDatabase &database, const OverviewJobArgs &args);

/// The feed, water, weight and production figures of the feed_weight batch (values rounded to three decimals;
/// "feedType" a feed type id or "--", "feedInventoryDaysRemaining" whole days).
nlohmann::json computeOverviewFeedWeight(db::FarmDatabase &database, const OverviewJobArgs &args);

/// The info batch: ages, stage, quarantine, caretakers, dates, last treatment and capacity texts.
nlohmann::json computeOverviewInfo(db::FarmDatabase &database, const OverviewJobArgs &args);
/// The activity batch: completion, sanitation and maintenance percentages ("66.7%"), the next vaccination
/// (a day, or "notScheduled"), the last vet visit (a day, or "noRecentVisits"), breeding group, staff load,
/// alerts and at most three actions; words as codes the screen words. Due days follow the activities' calendar; the rates are per due day.
nlohmann::json computeOverviewActivity(db::FarmDatabase &database, const OverviewJobArgs &args);
/// The codes of the actions an activity summary raises, in their order: a completion rate under 0.8
/// ("improveCompletionRate"), clean days under 70 % of the window ("increaseSanitation"), vaccinated animals
/// under 80 % of the scope's ("updateVaccinationRecords"). The screen counts them.
QStringList recommendActions(double completionRate, qint64 cleanDays, qint64 totalDays, qint64 vaccinated,
                             qint64 animals);
/// The code of the breeding group, which the screen words: "noAnimals", "smallGroup" (1-9), "growingFlock"
/// (10-49), "matureBreedingGroup".
QString breedingStatusForCount(qint64 animals);
/// How many animals of a type (its name, any case) one staff member looks after; 200 for other types.
double animalsPerStaffReference(const QString &typeName);
/// The stage code of an animal type (its lower-case name) at an age in days ("chick", "grower", "layer", ...),
/// which the screen words.
QString overviewProductionStage(const QString &typeName, qint64 ageDays);

/// The risk class of a week's ill and dead shares (percent of the scope's animals), before the additions.
double riskBaseScore(double illPercent, double deadPercent);
/// The runway word of a number of days: "Great", "Good", "Ok", "Bad", "Critical".
const char *financialHealthWord(qint64 days);
/// The margin class 1 to 5 of a profit margin in percent.
int sustainabilityClass(double marginPercent);

} // namespace tolvane::dashboard
