#pragma once

// Type names as the farm stores them, which the dashboard jobs match against or fall back to; the screens word
// them in the language by their own tables.

#include <array>

namespace tolvane::dashboard {

/// The catalogue's names of the first produce types, by id from 1.
inline constexpr std::array<const char *, 8> kUsualProduceNames{"Eggs", "Milk",     "Meat",  "Fish",
                                                                "Wool", "Feathers", "Honey", "Other"};

/// The transaction categories whose costs run the farm (its operating costs).
inline constexpr std::array<const char16_t *, 10> kOperatingCostCategories{
    u"Payroll & Labor",      u"Salaries & Wages", u"Employee Benefits",     u"Bonuses & Incentives",
    u"Contractor Fees",      u"Space & Equipment", u"Utilities",            u"Repairs & Maintenance",
    u"Operational Services", u"Veterinary Services"};

/// The activity types whose completions each activity figure counts.
inline constexpr std::array<const char *, 1> kProduceCollectionActivityTypes{"ProductionCollection"};
inline constexpr std::array<const char *, 2> kFeedingActivityTypes{"Feeding", "Watering"};
inline constexpr std::array<const char *, 2> kSanitationActivityTypes{"Cleaning", "Sanitation"};
inline constexpr std::array<const char *, 6> kHealthCheckActivityTypes{
    "HealthCheck", "MortalityCheck", "IllnessCheck", "WeightMonitoring", "Medication", "Vaccination"};

} // namespace tolvane::dashboard
