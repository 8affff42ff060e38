#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::flocks {

/// One batch of animals at one place: the path of the farm level (1), a building, a section or a coop, how
/// many animals stand there and, with individual dates, their day of birth.
struct AssignmentEntry {
    qint64 pathId = 1;
    qint64 number = 0;
    std::optional<QDate> dateOfBirth{};
    bool operator==(const AssignmentEntry &) const = default;
};

/// The flock form record the wizard's pages (and the add-animals screen) fill in place. Its owner creates it
/// with the defaults and lends the same object to every page.
struct AddAnimalsFormData {
    QString flockName{};
    /// The general day of birth, a calendar day (sent as its local midnight); none with individual dates.
    std::optional<QDate> dateAtDayOld{};
    bool useIndividualDates = false;
    QString flockType{};
    QString animalType{};
    QString genetics{};
    std::vector<AssignmentEntry> flockDetails{};
    qint64 totalNumberOfFlock = 0;
    std::optional<qint64> flockTypeId{};
    std::optional<qint64> animalTypeId{};
    bool isCustomFlockType = false;
    bool isCustomAnimalType = false;
    std::vector<nlohmann::json> customFlockTypes{};
    std::vector<nlohmann::json> customAnimalTypes{};
    std::optional<qint64> primaryProduceId{};
    /// Whether "primaryProduceId" belongs in the request; never sent itself.
    bool needsPrimaryProduce = false;

    /// Every field back to its default; the lists are cleared in place, so holders of the record see it.
    void reset();
};

} // namespace tolvane::flocks
