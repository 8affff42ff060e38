/*
 * Turns the short row a test case writes into the full row a decoder's result is compared with.
 * asWholeRecord copies the row, the row type selects a WholeRecord specialization, and its
 * complete step sets listed columns to null where they are still absent. sameColumns in
 * wirebytes.h applies this to the expected row alone and then compares with ==, so the decoded row
 * is judged as it came. A column that no specialization lists stays absent unless the case sets
 * it. No state is kept between calls, and completing a row twice gives the same result as once.
 */
#pragma once

// What a decoder gives for a whole record beyond the fields it reads: the nullable columns of its fields without
// a default, null where the record leaves them out. Expected rows are written with the columns a case sets;
// the comparison adds these.

#include "wire/entitydecoders.h"

namespace tolvane::test {

// Fallback for row types without a specialization. The row passes through unchanged, so a new
// companion type compiles without an entry here, but its cases must then write out the null
// columns themselves. A specialization has to be declared before the first use that would
// instantiate this one for the same type.
template<typename Row>
struct WholeRecord {
    // Deliberately empty, with the same signature as the specializations so that asWholeRecord can
    // call it for all row types.
    static void complete(Row &) {}
};

// Pattern for the specializations that follow: list the columns whose expected value is null when
// the record lacks the field. A nullable column added to the table also needs a check here, or the
// expected row leaves it absent while the decoder gives null.
template<>
struct WholeRecord<db::AccountsCompanion> {
    static void complete(db::AccountsCompanion &row)
    {
        // The check comes first so that what a case wrote survives: currencyId = 5 stays 5, and an
        // explicit null stays null. Assigning without the check would wipe the expected value and
        // make the comparison fail for a correct decoder.
        if (row.currencyId.isAbsent())
            row.currencyId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Date, time, both values and their type are checked one by one, so a case that sets just
// reportedValue still expects null for secondaryValue and valueType.
template<>
struct WholeRecord<db::ActivityCompletionsCompanion> {
    static void complete(db::ActivityCompletionsCompanion &row)
    {
        if (row.completionDate.isAbsent())
            row.completionDate = db::sql::null;
        if (row.completionTime.isAbsent())
            row.completionTime = db::sql::null;
        if (row.reportedValue.isAbsent())
            row.reportedValue = db::sql::null;
        if (row.secondaryValue.isAbsent())
            row.secondaryValue = db::sql::null;
        if (row.valueType.isAbsent())
            row.valueType = db::sql::null;
        if (row.reportedBy.isAbsent())
            row.reportedBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Among the longer lists. It shares reportedValue, secondaryValue and valueType with the
// completions above, but the two specializations are independent: a change to one table's columns
// does not carry over to the other.
template<>
struct WholeRecord<db::ActivityMastersCompanion> {
    static void complete(db::ActivityMastersCompanion &row)
    {
        if (row.pathId.isAbsent())
            row.pathId = db::sql::null;
        if (row.staffIds.isAbsent())
            row.staffIds = db::sql::null;
        if (row.expectedExecutionDate.isAbsent())
            row.expectedExecutionDate = db::sql::null;
        if (row.expectedExecutionTime.isAbsent())
            row.expectedExecutionTime = db::sql::null;
        if (row.expectedCompletionTime.isAbsent())
            row.expectedCompletionTime = db::sql::null;
        if (row.reportedValue.isAbsent())
            row.reportedValue = db::sql::null;
        if (row.secondaryValue.isAbsent())
            row.secondaryValue = db::sql::null;
        if (row.valueType.isAbsent())
            row.valueType = db::sql::null;
        if (row.repeatFrequency.isAbsent())
            row.repeatFrequency = db::sql::null;
        if (row.repeatEndDate.isAbsent())
            row.repeatEndDate = db::sql::null;
        // An absent note becomes null, not an empty string. A case that expects empty text has to
        // set it.
        if (row.notes.isAbsent())
            row.notes = db::sql::null;
        if (row.createdBy.isAbsent())
            row.createdBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Both quantity maps are listed here, unlike in the specialization for
// FeedProduceWeightReportsCompanion. The day-zero case in weight_test.cpp relies on this: it sets
// animalId, reportDate and farmId, and the maps, weight and waterVolume become null here.
template<>
struct WholeRecord<db::AnimalFeedProduceWeightDirectsCompanion> {
    static void complete(db::AnimalFeedProduceWeightDirectsCompanion &row)
    {
        if (row.feedQuantities.isAbsent())
            row.feedQuantities = db::sql::null;
        // Sets null, not 0: a decoded weight of 0 is expected to be unset as well, so a sent 0 and
        // a missing weight give the same row.
        if (row.weight.isAbsent())
            row.weight = db::sql::null;
        if (row.produceQuantities.isAbsent())
            row.produceQuantities = db::sql::null;
        if (row.waterVolume.isAbsent())
            row.waterVolume = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// birthDate can be missing from a record and is then null, unlike reportDate in the weight
// records, which their cases expect as 0.
template<>
struct WholeRecord<db::AnimalsCompanion> {
    static void complete(db::AnimalsCompanion &row)
    {
        if (row.birthDate.isAbsent())
            row.birthDate = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// The order of the checks does not matter, since each one reads and writes its own column;
// overallCapacity could stand first with the same result.
template<>
struct WholeRecord<db::BuildingsCompanion> {
    static void complete(db::BuildingsCompanion &row)
    {
        if (row.pathId.isAbsent())
            row.pathId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.overallCapacity.isAbsent())
            row.overallCapacity = db::sql::null;
    }
};

// Same three columns as for sections further down. Other columns of a coop row stay as the case
// wrote them, so one that a decoder always sets must be named in the case.
template<>
struct WholeRecord<db::CoopsCompanion> {
    static void complete(db::CoopsCompanion &row)
    {
        if (row.pathId.isAbsent())
            row.pathId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Just one column is completed. createdAt and updatedAt are not touched for this row type, so a
// case that expects them set, even to null, has to say so.
template<>
struct WholeRecord<db::DailyHealthStatusesCompanion> {
    static void complete(db::DailyHealthStatusesCompanion &row)
    {
        if (row.affectedAnimalsIds.isAbsent())
            row.affectedAnimalsIds = db::sql::null;
    }
};

// Buildings, sections, coops and animals each have an id column and a bitmask column. The two are
// completed separately: a case that gives cleanedCoopsIds and no bitmask expects the ids together
// with a null bitmask.
template<>
struct WholeRecord<db::DailySanitationStatusesCompanion> {
    static void complete(db::DailySanitationStatusesCompanion &row)
    {
        if (row.scopeTypeId.isAbsent())
            row.scopeTypeId = db::sql::null;
        if (row.cleanedBuildingsIds.isAbsent())
            row.cleanedBuildingsIds = db::sql::null;
        if (row.cleanedBuildingsBitmask.isAbsent())
            row.cleanedBuildingsBitmask = db::sql::null;
        if (row.cleanedSectionsIds.isAbsent())
            row.cleanedSectionsIds = db::sql::null;
        if (row.cleanedSectionsBitmask.isAbsent())
            row.cleanedSectionsBitmask = db::sql::null;
        if (row.cleanedCoopsIds.isAbsent())
            row.cleanedCoopsIds = db::sql::null;
        if (row.cleanedCoopsBitmask.isAbsent())
            row.cleanedCoopsBitmask = db::sql::null;
        if (row.cleanedAnimalsIds.isAbsent())
            row.cleanedAnimalsIds = db::sql::null;
        if (row.cleanedAnimalsBitmask.isAbsent())
            row.cleanedAnimalsBitmask = db::sql::null;
        // Null stands for a record that names nobody. An expected id of 0 would be a different
        // value and has to be written in the case.
        if (row.cleanedBy.isAbsent())
            row.cleanedBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// The JSON columns are completed to null as well, not to an empty object or array, so a case that
// expects such text must set it.
template<>
struct WholeRecord<db::DataReportsCompanion> {
    static void complete(db::DataReportsCompanion &row)
    {
        if (row.reportedByStaffId.isAbsent())
            row.reportedByStaffId = db::sql::null;
        if (row.rawDataJson.isAbsent())
            row.rawDataJson = db::sql::null;
        if (row.affectedRowsJson.isAbsent())
            row.affectedRowsJson = db::sql::null;
        if (row.activityCompletionsJson.isAbsent())
            row.activityCompletionsJson = db::sql::null;
        // Here a missing reportDate is null. The weight report rows do not complete theirs, and
        // their cases write reportDate = 0 instead; the same column name follows a different rule
        // in each table.
        if (row.reportDate.isAbsent())
            row.reportDate = db::sql::null;
        if (row.reportTime.isAbsent())
            row.reportTime = db::sql::null;
        // The deletion columns are independent of one another: a case with deletionStatus set and
        // no deletionError expects a null error, and deletedAt is null unless the case gives it.
        if (row.deletionStatus.isAbsent())
            row.deletionStatus = db::sql::null;
        if (row.deletionError.isAbsent())
            row.deletionError = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.deletedAt.isAbsent())
            row.deletedAt = db::sql::null;
    }
};

// Both scopeTypeId and scopeIds may be null here, whereas a feed and produce report completes its
// scope type but not its scopeId.
template<>
struct WholeRecord<db::FarmVisitsCompanion> {
    static void complete(db::FarmVisitsCompanion &row)
    {
        if (row.visitorTypeId.isAbsent())
            row.visitorTypeId = db::sql::null;
        if (row.visitorContact.isAbsent())
            row.visitorContact = db::sql::null;
        if (row.purpose.isAbsent())
            row.purpose = db::sql::null;
        if (row.scopeTypeId.isAbsent())
            row.scopeTypeId = db::sql::null;
        if (row.scopeIds.isAbsent())
            row.scopeIds = db::sql::null;
        // Arrival and departure are separate checks, so a visit with an arrival and no departure
        // is expected with departureTime null.
        if (row.arrivalTime.isAbsent())
            row.arrivalTime = db::sql::null;
        if (row.departureTime.isAbsent())
            row.departureTime = db::sql::null;
        if (row.authorizedBy.isAbsent())
            row.authorizedBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// createdAt is completed but updatedAt is not mentioned, so the usual pair of checks must not be
// assumed for this type.
template<>
struct WholeRecord<db::FarmWidgetInsightsCompanion> {
    static void complete(db::FarmWidgetInsightsCompanion &row)
    {
        if (row.sessionId.isAbsent())
            row.sessionId = db::sql::null;
        if (row.computedData.isAbsent())
            row.computedData = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
    }
};

// The longest list in this header. With this many columns, a case can name the few it is about and
// leave the rest to this function.
template<>
struct WholeRecord<db::FarmsCompanion> {
    static void complete(db::FarmsCompanion &row)
    {
        if (row.structuralSystem.isAbsent())
            row.structuralSystem = db::sql::null;
        if (row.location.isAbsent())
            row.location = db::sql::null;
        if (row.ventilationDetails.isAbsent())
            row.ventilationDetails = db::sql::null;
        if (row.livestockCount.isAbsent())
            row.livestockCount = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.secondaryProduceIds.isAbsent())
            row.secondaryProduceIds = db::sql::null;
        // The units are completed to null, not to a default unit. Each has its own check, so
        // setting weightUnit leaves the other units null.
        if (row.weightUnit.isAbsent())
            row.weightUnit = db::sql::null;
        if (row.volumeUnit.isAbsent())
            row.volumeUnit = db::sql::null;
        if (row.temperatureUnit.isAbsent())
            row.temperatureUnit = db::sql::null;
        if (row.areaUnit.isAbsent())
            row.areaUnit = db::sql::null;
        if (row.lengthUnit.isAbsent())
            row.lengthUnit = db::sql::null;
        if (row.currencyId.isAbsent())
            row.currencyId = db::sql::null;
        if (row.deletedAt.isAbsent())
            row.deletedAt = db::sql::null;
        // The analysis columns do not depend on each other: a date without a status or session id
        // is completed with nulls for those two.
        if (row.lastAiAnalysisDate.isAbsent())
            row.lastAiAnalysisDate = db::sql::null;
        if (row.lastAiAnalysisStatus.isAbsent())
            row.lastAiAnalysisStatus = db::sql::null;
        if (row.aiAnalysisSessionId.isAbsent())
            row.aiAnalysisSessionId = db::sql::null;
    }
};

// feedQuantities and produceQuantities are left alone, as are reportDate, scopeId and farmId, so a
// case has to set them. That is why the bare row in weight_test.cpp spells out two null maps and
// three zeros.
template<>
struct WholeRecord<db::FeedProduceWeightReportsCompanion> {
    static void complete(db::FeedProduceWeightReportsCompanion &row)
    {
        if (row.scopeTypeId.isAbsent())
            row.scopeTypeId = db::sql::null;
        if (row.feedAnimalCount.isAbsent())
            row.feedAnimalCount = db::sql::null;
        if (row.waterVolume.isAbsent())
            row.waterVolume = db::sql::null;
        if (row.animalCount.isAbsent())
            row.animalCount = db::sql::null;
        // The bare report sends an average of 0 and its row omits avgWeight, so the null set here
        // is what the decoder's result is checked against.
        if (row.avgWeight.isAbsent())
            row.avgWeight = db::sql::null;
        if (row.reportTime.isAbsent())
            row.reportTime = db::sql::null;
        if (row.reportedBy.isAbsent())
            row.reportedBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// A count or rate of 0 written in a case is a set value and stays 0; null is filled in just where
// the case is silent.
template<>
struct WholeRecord<db::FlocksCompanion> {
    static void complete(db::FlocksCompanion &row)
    {
        if (row.flockName.isAbsent())
            row.flockName = db::sql::null;
        if (row.currentAnimalCount.isAbsent())
            row.currentAnimalCount = db::sql::null;
        if (row.deathRate.isAbsent())
            row.deathRate = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// itemTypeId, unitCost and expiryDate become null when left out. Other inventory columns are not
// completed, so the case supplies whatever its decoder sets for them.
template<>
struct WholeRecord<db::InventoriesCompanion> {
    static void complete(db::InventoriesCompanion &row)
    {
        if (row.itemTypeId.isAbsent())
            row.itemTypeId = db::sql::null;
        if (row.location.isAbsent())
            row.location = db::sql::null;
        if (row.expiryDate.isAbsent())
            row.expiryDate = db::sql::null;
        if (row.unitCost.isAbsent())
            row.unitCost = db::sql::null;
        if (row.notes.isAbsent())
            row.notes = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Source, destination and external receiver are completed without regard to each other, so a
// movement with just a source expects nulls on the destination side. No rule that one of them must
// be present is applied here.
template<>
struct WholeRecord<db::ItemMovementsCompanion> {
    static void complete(db::ItemMovementsCompanion &row)
    {
        if (row.itemTypeId.isAbsent())
            row.itemTypeId = db::sql::null;
        if (row.quantity.isAbsent())
            row.quantity = db::sql::null;
        if (row.fromScopeTypeId.isAbsent())
            row.fromScopeTypeId = db::sql::null;
        if (row.fromScopeId.isAbsent())
            row.fromScopeId = db::sql::null;
        if (row.toScopeTypeId.isAbsent())
            row.toScopeTypeId = db::sql::null;
        if (row.toScopeId.isAbsent())
            row.toScopeId = db::sql::null;
        if (row.externalDestinationName.isAbsent())
            row.externalDestinationName = db::sql::null;
        if (row.externalReceiverName.isAbsent())
            row.externalReceiverName = db::sql::null;
        if (row.externalReceiverContact.isAbsent())
            row.externalReceiverContact = db::sql::null;
        if (row.deliveryVerificationCode.isAbsent())
            row.deliveryVerificationCode = db::sql::null;
        if (row.statusId.isAbsent())
            row.statusId = db::sql::null;
        if (row.movedBy.isAbsent())
            row.movedBy = db::sql::null;
        if (row.notes.isAbsent())
            row.notes = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.createdBy.isAbsent())
            row.createdBy = db::sql::null;
    }
};

// Ids and bitmasks come in separate columns for animals, buildings, sections and coops. Naming
// sectionIds in a case does not imply a sectionBitmask; the latter is still expected as null.
template<>
struct WholeRecord<db::MedicationApplicationsCompanion> {
    static void complete(db::MedicationApplicationsCompanion &row)
    {
        if (row.medicationId.isAbsent())
            row.medicationId = db::sql::null;
        if (row.dosage.isAbsent())
            row.dosage = db::sql::null;
        if (row.treatedAnimalsIds.isAbsent())
            row.treatedAnimalsIds = db::sql::null;
        if (row.treatedAnimalsBitmask.isAbsent())
            row.treatedAnimalsBitmask = db::sql::null;
        if (row.administeredBy.isAbsent())
            row.administeredBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.buildingIds.isAbsent())
            row.buildingIds = db::sql::null;
        if (row.sectionIds.isAbsent())
            row.sectionIds = db::sql::null;
        if (row.coopIds.isAbsent())
            row.coopIds = db::sql::null;
        if (row.buildingBitmask.isAbsent())
            row.buildingBitmask = db::sql::null;
        if (row.sectionBitmask.isAbsent())
            row.sectionBitmask = db::sql::null;
        if (row.coopBitmask.isAbsent())
            row.coopBitmask = db::sql::null;
    }
};

// Affected animals can be given as ids or as a bitmask; whichever the case leaves out is expected
// as null, not as an empty list or mask.
template<>
struct WholeRecord<db::MortalityReportsCompanion> {
    static void complete(db::MortalityReportsCompanion &row)
    {
        if (row.affectedAnimalsIds.isAbsent())
            row.affectedAnimalsIds = db::sql::null;
        if (row.affectedAnimalsBitmask.isAbsent())
            row.affectedAnimalsBitmask = db::sql::null;
        if (row.notes.isAbsent())
            row.notes = db::sql::null;
        if (row.reportedBy.isAbsent())
            row.reportedBy = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Each level of the path is nullable by itself: a case with buildingId = 4 and nothing else
// expects null for sectionId and coopId.
template<>
struct WholeRecord<db::PathsCompanion> {
    static void complete(db::PathsCompanion &row)
    {
        if (row.buildingId.isAbsent())
            row.buildingId = db::sql::null;
        if (row.sectionId.isAbsent())
            row.sectionId = db::sql::null;
        if (row.coopId.isAbsent())
            row.coopId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// The buyer's name and contact, the payment status and transactionIds are all nullable, so a case
// for a sale needs to name just those it sends.
template<>
struct WholeRecord<db::ProduceSalesCompanion> {
    static void complete(db::ProduceSalesCompanion &row)
    {
        if (row.produceTypeId.isAbsent())
            row.produceTypeId = db::sql::null;
        if (row.paymentStatusId.isAbsent())
            row.paymentStatusId = db::sql::null;
        if (row.buyerName.isAbsent())
            row.buyerName = db::sql::null;
        if (row.buyerContact.isAbsent())
            row.buyerContact = db::sql::null;
        if (row.transactionIds.isAbsent())
            row.transactionIds = db::sql::null;
        if (row.notes.isAbsent())
            row.notes = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

template<>
struct WholeRecord<db::SectionsCompanion> {
    static void complete(db::SectionsCompanion &row)
    {
        if (row.pathId.isAbsent())
            row.pathId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// Each assignment column is completed to null when missing. Null and an empty list are different
// values here, so a case expecting the latter must write it.
template<>
struct WholeRecord<db::StaffsCompanion> {
    static void complete(db::StaffsCompanion &row)
    {
        if (row.userId.isAbsent())
            row.userId = db::sql::null;
        if (row.role.isAbsent())
            row.role = db::sql::null;
        if (row.contact.isAbsent())
            row.contact = db::sql::null;
        if (row.skills.isAbsent())
            row.skills = db::sql::null;
        if (row.assignedBuildingIds.isAbsent())
            row.assignedBuildingIds = db::sql::null;
        if (row.assignedSectionIds.isAbsent())
            row.assignedSectionIds = db::sql::null;
        if (row.assignedCoopIds.isAbsent())
            row.assignedCoopIds = db::sql::null;
        if (row.assignedFlockIds.isAbsent())
            row.assignedFlockIds = db::sql::null;
        if (row.assignedAnimalIds.isAbsent())
            row.assignedAnimalIds = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
    }
};

// toAccountId is completed to null, so a transaction without a receiving account needs no mention
// of it in its case. produceSalesIds likewise becomes null rather than an empty list.
template<>
struct WholeRecord<db::TransactionsCompanion> {
    static void complete(db::TransactionsCompanion &row)
    {
        if (row.toAccountId.isAbsent())
            row.toAccountId = db::sql::null;
        if (row.subcategory.isAbsent())
            row.subcategory = db::sql::null;
        if (row.labelId.isAbsent())
            row.labelId = db::sql::null;
        if (row.paymentMethodId.isAbsent())
            row.paymentMethodId = db::sql::null;
        if (row.orderId.isAbsent())
            row.orderId = db::sql::null;
        if (row.createdAt.isAbsent())
            row.createdAt = db::sql::null;
        if (row.updatedAt.isAbsent())
            row.updatedAt = db::sql::null;
        if (row.description.isAbsent())
            row.description = db::sql::null;
        if (row.produceSalesIds.isAbsent())
            row.produceSalesIds = db::sql::null;
        if (row.createdBy.isAbsent())
            row.createdBy = db::sql::null;
    }
};

// detail alone is completed; the remaining columns have to match what the case wrote.
template<>
struct WholeRecord<db::TypesCompanion> {
    static void complete(db::TypesCompanion &row)
    {
        if (row.detail.isAbsent())
            row.detail = db::sql::null;
    }
};

/// `row` as its decoder gives it for a whole record that carries the columns `row` sets.
template<typename Row>
Row asWholeRecord(Row row)
{
    // Row is deduced from a by-value parameter, so const and references are stripped and the
    // matching specialization is found even when sameColumns passes a const reference.
    WholeRecord<Row>::complete(row);
    // The row is a copy, so the caller's case table keeps its short form and can be reused for
    // both the item and the list decoder.
    return row;
}

} // namespace tolvane::test
