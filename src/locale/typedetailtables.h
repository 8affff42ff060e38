// The recognised details of seeded types per category and their translation keys: the detail lower-cased,
// exactly as it then reads, and the key of its display text.
#pragma once

#include "locale/typenametables.h"

#include <array>

namespace tolvane::locale::typedetails {

using typenames::NameKey;

// displayNameForTypeField scans these rows for the "transaction_category" type. The words keep
// their underscores because the lookup only lower-cases: "Feed_Type" matches, "Feed Type" does not
// and is shown as stored. The array size must follow the rows: too small a number does not
// compile, too large a one compiles and leaves entries without a row at the end.
inline constexpr std::array<NameKey, 15> kTransactionCategory{{
    {"produce_type", "transactionCategoryDetails.produce_type"},
    {"animal_type", "transactionCategoryDetails.animal_type"},
    {"feed_type", "transactionCategoryDetails.feed_type"},
    {"medication_type", "transactionCategoryDetails.medication_type"},
    {"item_type", "transactionCategoryDetails.item_type"},
    {"service_income", "transactionCategoryDetails.service_income"},
    {"other_revenue", "transactionCategoryDetails.other_revenue"},
    {"funding_investments", "transactionCategoryDetails.funding_investments"},
    {"space_equipment", "transactionCategoryDetails.space_equipment"},
    {"payroll_labor", "transactionCategoryDetails.payroll_labor"},
    {"supplies_materials", "transactionCategoryDetails.supplies_materials"},
    {"operational_services", "transactionCategoryDetails.operational_services"},
    {"financial_charges", "transactionCategoryDetails.financial_charges"},
    {"administrative", "transactionCategoryDetails.administrative"},
    {"capital_expenses", "transactionCategoryDetails.capital_expenses"},
}};

// The same three words as in kCropCategory, under a key group of their own, so a language can word
// the two differently. A new word has to be added to both if both categories use it.
inline constexpr std::array<NameKey, 3> kCropType{{
    {"annual", "cropTypeDetails.annual"},
    {"seasonal", "cropTypeDetails.seasonal"},
    {"perennial", "cropTypeDetails.perennial"},
}};

// Row order has no effect on the result, here or in the other tables, as long as no word appears
// twice in one table; the first match would win.
inline constexpr std::array<NameKey, 3> kCropCategory{{
    {"annual", "cropCategoryDetails.annual"},
    {"perennial", "cropCategoryDetails.perennial"},
    {"seasonal", "cropCategoryDetails.seasonal"},
}};

// Used for the "mortality_cause_type" type. Any detail other than "attack" finds no row and is
// shown as stored.
inline constexpr std::array<NameKey, 1> kMortalityCause{{
    {"attack", "mortalityCauseTypeDetails.attack"},
}};

// The whole detail is compared, not a part of it: "Tool" matches "tool", "tools" does not.
inline constexpr std::array<NameKey, 6> kItemType{{
    {"consumable", "itemTypeDetails.consumable"},
    {"healthcare", "itemTypeDetails.healthcare"},
    {"tool", "itemTypeDetails.tool"},
    {"output", "itemTypeDetails.output"},
    {"livestock", "itemTypeDetails.livestock"},
    {"disposal", "itemTypeDetails.disposal"},
}};

// "both" is a stored word with its own text; it is not put together from the other two rows.
inline constexpr std::array<NameKey, 3> kCleaningType{{
    {"both", "cleaningTypeDetails.both"},
    {"structures", "cleaningTypeDetails.structures"},
    {"animals", "cleaningTypeDetails.animals"},
}};

// Some words, "viral" among them, also stand in kMedicationType with another key, so a detail can
// only be looked up once its category is known. "custom" is a detail like the others and says
// nothing about who made the type: the details of types that are not system ones are returned
// before this table is reached.
inline constexpr std::array<NameKey, 7> kIllnessType{{
    {"viral", "illnessTypeDetails.viral"},
    {"bacterial", "illnessTypeDetails.bacterial"},
    {"parasitic", "illnessTypeDetails.parasitic"},
    {"general", "illnessTypeDetails.general"},
    {"nutritional", "illnessTypeDetails.nutritional"},
    {"environmental", "illnessTypeDetails.environmental"},
    {"custom", "illnessTypeDetails.custom"},
}};

// The first part of a key is the group in the language file and the second the text in it, so a
// new row needs a text under "activityTypeDetails" as well.
inline constexpr std::array<NameKey, 2> kActivityType{{
    {"necessary", "activityTypeDetails.necessary"},
    {"optional", "activityTypeDetails.optional"},
}};

/// The unit kinds a produce type is measured in; the custom type form stores the same keys.
inline constexpr std::array<NameKey, 3> kProduceType{{
    {"weight_unit", "produceTypeDetails.weight_unit"},
    {"volume_unit", "produceTypeDetails.volume_unit"},
    {"count_unit", "produceTypeDetails.count_unit"},
}};

// A stored pair is matched as one string: "respiratory,digestive" has a row, but the same pair
// with a blank after the comma does not, nor does "respiratory" alone. Keys have "_" where the
// words have a comma or a blank.
inline constexpr std::array<NameKey, 9> kMedicationType{{
    {"viral", "medicationTypeDetails.viral"},
    {"nutritional", "medicationTypeDetails.nutritional"},
    {"parasitic", "medicationTypeDetails.parasitic"},
    {"bacterial", "medicationTypeDetails.bacterial"},
    {"digestive", "medicationTypeDetails.digestive"},
    {"fungal", "medicationTypeDetails.fungal"},
    {"endocrine", "medicationTypeDetails.endocrine"},
    {"respiratory,digestive", "medicationTypeDetails.respiratory_digestive"},
    {"pain relief", "medicationTypeDetails.pain_relief"},
}};

// Here the details are whole sentences and the keys name the state they describe. A sentence has
// to match to the letter apart from its case, so rewording the stored text without changing its
// row makes it appear untranslated.
inline constexpr std::array<NameKey, 5> kPaymentStatus{{
    {"payment received in full", "paymentStatusDetails.fully_paid"},
    {"partial payment received", "paymentStatusDetails.partially_paid"},
    {"no payment received yet", "paymentStatusDetails.unpaid"},
    {"free distribution/sample", "paymentStatusDetails.free"},
    {"payment fully received and verified with transaction", "paymentStatusDetails.paid_and_verified"},
}};

// "Currently being transferred" is lower-cased, matches the second row and reads as the text of
// "movementStatusDetails.in_transit".
inline constexpr std::array<NameKey, 5> kMovementStatus{{
    {"transfer pending initiation", "movementStatusDetails.pending_initiation"},
    {"currently being transferred", "movementStatusDetails.in_transit"},
    {"successfully delivered", "movementStatusDetails.delivered"},
    {"reported as lost", "movementStatusDetails.lost"},
    {"transfer cancelled", "movementStatusDetails.cancelled"},
}};

// Serves the details of "flock_type" only. The details of animal and feed types are looked up
// among the flock names of typenames::kFlockType instead, a different table with the same name.
inline constexpr std::array<NameKey, 13> kFlockType{{
    {"poultry birds", "flockTypeDetails.poultry_birds"},
    {"swine livestock", "flockTypeDetails.swine_livestock"},
    {"cattle livestock", "flockTypeDetails.cattle_livestock"},
    {"caprine livestock", "flockTypeDetails.caprine_livestock"},
    {"aquatic animals", "flockTypeDetails.aquatic_animals"},
    {"ovine livestock", "flockTypeDetails.ovine_livestock"},
    {"lagomorph livestock", "flockTypeDetails.lagomorph_livestock"},
    {"canine animals", "flockTypeDetails.canine_animals"},
    {"equine animals", "flockTypeDetails.equine_animals"},
    {"insect colonies", "flockTypeDetails.insect_colonies"},
    {"insect larvae", "flockTypeDetails.insect_larvae"},
    {"plant cultivation", "flockTypeDetails.plant_cultivation"},
    {"plantation trees", "flockTypeDetails.plantation_trees"},
}};

} // namespace tolvane::locale::typedetails
