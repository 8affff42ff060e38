#pragma once

// What the data report wizard has collected so far, and the rules over it that need no screen: which pages a
// report of each kind has for the choices made, what each page checks before the wizard moves on, the step
// titles of the top bar, and the per-kind texts and feature codes.

#include "database/rows/typerow.h"
#include "reports/transferrules.h"
#include "reports/visitoroptions.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>
#include <vector>

namespace tolvane::reports {

/// The report kinds the wizard knows. `Other` stands for every kind text none of the others is found in
/// ("Medication", "Miscellaneous", ...).
enum class WizardKind { Feed, Weight, Product, Health, Cleaning, Inventory, Visit, Other };

/// The kind of a kind text, by containment in this order: "Feed", "Weight", "Product", "Health", "Cleaning",
/// "Inventory", "Visit"; the first found decides ("FeedReport" is Feed).
WizardKind wizardKindOf(const QString &kindText);

/// Per-kind texts and the feature that gates the wizard.
struct WizardKindInfo {
    /// The report title ("dataReporting.titles.feedReport").
    QString titleKey;
    qint64 featureCode;
    QString descriptionKey;
    QString featureTitleKey;
    /// The value of "reportType" in the report map ("Feed", ...); empty for a kind the server has no
    /// operation for.
    QString reportType;
};
const WizardKindInfo &kindInfo(WizardKind kind);

/// Page ids. A page of the wizard is looked up by its id in the step registry (reports/screens/reportsteps.h).
namespace steps {
inline constexpr char16_t CleaningType[] = u"cleaning_type";
inline constexpr char16_t FeedType[] = u"feed_type";
inline constexpr char16_t FeedQuantity[] = u"feed_quantity";
inline constexpr char16_t WaterIntake[] = u"water_intake";
inline constexpr char16_t AverageWeight[] = u"average_weight";
inline constexpr char16_t ProduceReportType[] = u"produce_report_type";
inline constexpr char16_t ProductType[] = u"product_type";
inline constexpr char16_t ProductQuantity[] = u"product_quantity";
inline constexpr char16_t PaymentAmounts[] = u"payment_amounts";
inline constexpr char16_t Buyer[] = u"buyer";
inline constexpr char16_t FinanceTransaction[] = u"finance_transaction";
inline constexpr char16_t PendingSale[] = u"pending_sale";
inline constexpr char16_t RemittanceAmount[] = u"remittance_amount";
inline constexpr char16_t HealthType[] = u"health_type_selection";
inline constexpr char16_t IllnessCount[] = u"illness_count";
inline constexpr char16_t MortalityCount[] = u"mortality_count";
inline constexpr char16_t AnimalAssignment[] = u"animal_assignment";
inline constexpr char16_t IllnessType[] = u"illness_selection";
inline constexpr char16_t CauseOfDeath[] = u"cause_of_death";
inline constexpr char16_t ZeroCount[] = u"zero_count_info";
inline constexpr char16_t Medication[] = u"medication_selection";
inline constexpr char16_t Dosage[] = u"dosage_input";
inline constexpr char16_t InventoryAction[] = u"inventory_action";
inline constexpr char16_t ItemTypeToAdd[] = u"item_type_to_add";
inline constexpr char16_t InventoryItem[] = u"inventory_item";
inline constexpr char16_t InventoryQuantity[] = u"inventory_quantity";
inline constexpr char16_t TransferHandler[] = u"transfer_handler";
inline constexpr char16_t TransferOptions[] = u"transfer_options";
inline constexpr char16_t TransferDestination[] = u"transfer_destination";
inline constexpr char16_t PendingTransfer[] = u"pending_transfer";
inline constexpr char16_t TransferAction[] = u"transfer_action";
inline constexpr char16_t NewLocation[] = u"new_location";
inline constexpr char16_t DeliveryConfirmation[] = u"delivery_confirmation";
inline constexpr char16_t VisitorAction[] = u"visitor_action";
inline constexpr char16_t ScheduledVisitor[] = u"scheduled_visitor";
inline constexpr char16_t ActiveVisitor[] = u"active_visitor";
inline constexpr char16_t VisitorType[] = u"visitor_type";
inline constexpr char16_t VisitorDetails[] = u"visitor_details";
inline constexpr char16_t Notes[] = u"notes";
inline constexpr char16_t Review[] = u"review";
} // namespace steps

/// The farm's display units and currency, as the quantity pages show them and the report map converts them.
struct WizardUnits {
    QString weight = QStringLiteral("kg");
    QString volume = QStringLiteral("L");
    QString temperature = QStringLiteral("°C");
    QString area = QStringLiteral("ha");
    QString length = QStringLiteral("m");
    QString currency = QStringLiteral("USD");
};

/// Everything one wizard has collected. Pages write their fields and then ask the wizard to move on.
struct DataReportWizardState {
    /// The kind text the wizard was opened with ("Feed", "Cleaning", "Miscellaneous", ...).
    QString reportKind;
    WizardKind kind = WizardKind::Other;
    /// A location was given when the wizard was opened.
    bool hasLocation = false;
    std::optional<QString> scopeType;
    std::optional<qint64> scopeId;
    /// The location's display name; none for the whole farm.
    std::optional<QString> scopeName;
    QDateTime reportDate;
    std::optional<QString> notes;
    bool isSubmitting = false;

    int currentStep = 0;
    int healthStepIndex = 0;
    /// "", "illness", "mortality" or "medication".
    QString healthReportType;

    std::optional<db::TypeRow> selectedFeedType, selectedProduceType, selectedIllnessType, selectedMedicationType,
        selectedVisitorType, selectedCleaningType, selectedMortalityCause, selectedItemType;

    /// Entered in the display unit of their page.
    std::optional<double> feedQuantity, waterVolume, averageWeight, produceQuantity, dosage;
    qint64 illnessCount = 0;
    std::optional<qint64> mortalityCount;
    std::optional<QString> symptoms;
    std::vector<qint64> illnessAnimalIds, mortalityAnimalIds, medicationAnimalIds;

    // Visits.
    /// "admit_scheduled", "signout_admitted" or "create_new".
    std::optional<QString> visitorMode;
    bool scheduledVisitorFlow = false;
    std::optional<QString> visitorName, visitPurpose;
    std::optional<qint64> selectedScheduledActivityId;
    std::optional<QVariantMap> selectedScheduledVisitor;
    std::optional<qint64> selectedVisitId;
    /// The visit being signed out, as listed when it was chosen: the review names the visitor who leaves.
    std::optional<AdmittedVisit> selectedAdmittedVisit;
    QString scheduledVisitorSearch, activeVisitorSearch;

    // Inventory and transfers.
    /// "add", "remove", "transfer" or "update_transfer_status".
    std::optional<QString> inventoryAction;
    /// The chosen stock entry (a map with "itemName", "itemTypeId", ...).
    std::optional<QVariantMap> selectedInventoryItem;
    std::optional<double> inventoryQuantity;
    /// The transfer's item was typed in ("for items not in stock") instead of chosen from stock: its name and
    /// type, each trimmed, none while blank.
    bool useCustomItem = false;
    std::optional<QString> customItemName, customItemType;
    /// "Kind:id" of the report's place, and the destination: "Kind:id" or "external|address|receiver|contact".
    std::optional<QString> fromLocation, toLocation;
    /// The place last chosen in the destination selector; kept while the external form is shown, so switching
    /// back to a place of the farm restores it.
    std::optional<QString> destinationScopeType;
    std::optional<qint64> destinationScopeId;
    std::optional<QString> destinationScopeName;
    /// The name of the chosen item category ("Feed", "Medicine", ...), which decides the quantity's unit.
    std::optional<QString> selectedItemCategory;
    /// "update_location", "mark_delivered", "report_lost", ...
    std::optional<QString> transferAction;
    /// "self", "staff" or "external", with the handler's name and contact.
    std::optional<QString> handlerKind, handlerName, handlerContact;
    /// The receiver confirms the delivery with the code drawn for it (none: no code asked).
    bool requireDeliveryConfirmation = false;
    std::optional<qint64> generatedDeliveryCode;
    /// "in_transit" or "delivered".
    std::optional<QString> initialStatus;
    /// The open transfer a status update is for, its new place and the code typed at delivery.
    std::optional<PendingTransfer> selectedTransfer;
    std::optional<QString> newLocation;
    std::optional<qint64> enteredDeliveryCode;

    // Produce collection, sales and remittances.
    /// "collection", "sales" or "remit_payment".
    std::optional<QString> produceReportType;
    /// "free", "unpaid", "partially_paid" or "fully_paid".
    std::optional<QString> paymentStatus;
    std::optional<double> paidAmount, totalAmount;
    std::optional<QString> buyerName, buyerContact;
    bool createFinanceTransaction = false;
    std::optional<qint64> selectedPendingSaleId;
    std::optional<QVariantMap> selectedPendingSale;

    WizardUnits units;

    /// A new wizard's state: the kind, the location (when given) and the report date (now when none).
    static DataReportWizardState opened(const QString &kindText, std::optional<QString> scopeType,
                                        std::optional<qint64> scopeId, std::optional<QString> scopeName,
                                        const QDateTime &reportDate);
};

/// What the page lists read besides the wizard's own fields.
struct WizardFarmFacts {
    /// The farm has at least one finance account.
    bool hasAccounts = false;
};

/// The health pages for the health type and its count (a mortality count never entered counts as 0).
QStringList healthSteps(const DataReportWizardState &state);

/// The pages of the report for the choices made so far, always ending with the review page.
QStringList buildSteps(const DataReportWizardState &state, const WizardFarmFacts &facts = {});

/// Every page a report of `kind` can come to, whatever is chosen: a kind is offered only when each of
/// them exists.
QStringList possibleSteps(WizardKind kind);

/// A check that keeps the wizard on its page: the warning's translation key and its values.
struct StepWarning {
    QString key;
    QVariantMap params;
    bool operator==(const StepWarning &) const = default;
};

/// Checks the page being left and applies the two automatic settings (a collection without a quantity gets 0,
/// a fully paid sale's paid amount its total). A warning leaves every other field as it was; without one
/// the step index (and, for a health report, the health step index) moves on unless it is the last page.
std::optional<StepWarning> nextStep(DataReportWizardState &state, const WizardFarmFacts &facts = {});

/// One page back. False on the first page: the wizard closes then.
bool goBack(DataReportWizardState &state);

/// The top bar's title key of a page, by its id: a page keeps its title wherever a report's choices place it.
QString stepTitleKey(const QString &stepId, const DataReportWizardState &state);


} // namespace tolvane::reports
