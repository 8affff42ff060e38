/*
 * Works out which pages the report wizard shows and whether the user may leave the current one.
 * DataReportWizardState::opened sets up the state, and buildSteps derives the page list from its
 * fields on every call, so an answer can add or remove later pages. nextStep looks up the current
 * page in that list, checks it and moves on, while goBack moves back without checks. Health
 * reports keep a second index, healthStepIndex, which has to move together with currentStep.
 */
#include "reports/reportwizardstate.h"

#include <QtCore/QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

QString id(const char16_t *stepId)
{
    return QString::fromUtf16(stepId);
}

/// Money is compared in whole cents, so 0.1 + 0.2 paid of a 0.30 total is not "more than the total".
qint64 wholeCents(double amount)
{
    return std::llround(amount * 100.0);
}

bool isSale(const DataReportWizardState &s)
{
    // An unset optional is unequal to any string, so this is false before a type is chosen.
    // Similar comparisons below rely on the same rule.
    return s.produceReportType == u"sales"_s;
}

/// A sale whose status asks for amounts: set, and neither free nor unpaid.
bool isPaidSale(const DataReportWizardState &s)
{
    return s.paymentStatus && *s.paymentStatus != u"free"_s && *s.paymentStatus != u"unpaid"_s;
}

// The list grows with the answers: before a type is chosen it holds only the page that asks for
// it. A "partially_paid" sale on a farm with accounts gets type, product, quantity, amounts, buyer
// and finance transaction, in that order.
QStringList productSteps(const DataReportWizardState &s, const WizardFarmFacts &facts)
{
    QStringList list{id(steps::ProduceReportType)};
    const QString type = s.produceReportType.value_or(QString());
    if (type == u"collection"_s) {
        list << id(steps::ProductType) << id(steps::ProductQuantity);
    } else if (type == u"sales"_s) {
        list << id(steps::ProductType) << id(steps::ProductQuantity);
        // An unpaid sale gets the amounts page too; only a free one, or one without a status yet,
        // goes without. The finance page below is stricter and needs isPaidSale.
        if (s.paymentStatus && *s.paymentStatus != u"free"_s)
            list << id(steps::PaymentAmounts);
        list << id(steps::Buyer);
        if (isPaidSale(s) && facts.hasAccounts)
            list << id(steps::FinanceTransaction);
    } else if (type == u"remit_payment"_s) {
        list << id(steps::PendingSale);
        // The amount pages appear only once a sale is chosen.
        if (s.selectedPendingSaleId) {
            list << id(steps::RemittanceAmount);
            if (facts.hasAccounts)
                list << id(steps::FinanceTransaction);
        }
    }
    return list;
}

QStringList inventorySteps(const DataReportWizardState &s)
{
    QStringList list{id(steps::InventoryAction)};
    const QString action = s.inventoryAction.value_or(QString());
    if (action == u"add"_s) {
        list << id(steps::ItemTypeToAdd) << id(steps::InventoryQuantity);
    } else if (action == u"transfer"_s) {
        list << id(steps::InventoryItem) << id(steps::InventoryQuantity) << id(steps::TransferHandler)
             << id(steps::TransferOptions) << id(steps::TransferDestination);
    } else if (action == u"update_transfer_status"_s) {
        list << id(steps::PendingTransfer) << id(steps::TransferAction);
        // Until one of these two actions is chosen no page follows the choice, and buildSteps puts
        // the review right after it.
        if (s.transferAction == u"update_location"_s)
            list << id(steps::NewLocation);
        else if (s.transferAction == u"mark_delivered"_s)
            list << id(steps::DeliveryConfirmation);
    } else {
        // Taken for any other action and also before one is chosen, so the first page already has
        // the item and quantity pages behind it.
        list << id(steps::InventoryItem) << id(steps::InventoryQuantity);
    }
    return list;
}

// Without a known mode only the first page is listed. Signing out needs a single further page, the
// choice of the active visitor.
QStringList visitSteps(const DataReportWizardState &s)
{
    QStringList list{id(steps::VisitorAction)};
    const QString mode = s.visitorMode.value_or(QString());
    if (mode == u"admit_scheduled"_s)
        list << id(steps::ScheduledVisitor);
    else if (mode == u"signout_admitted"_s)
        list << id(steps::ActiveVisitor);
    else if (mode == u"create_new"_s)
        list << id(steps::VisitorType) << id(steps::VisitorDetails);
    return list;
}

/// The required and chosen animals of the assignment page.
std::pair<qint64, qint64> assignmentCounts(const DataReportWizardState &s)
{
    if (s.healthReportType.contains(u"illness"_s))
        return {s.illnessCount, qint64(s.illnessAnimalIds.size())};
    if (s.healthReportType.contains(u"mortality"_s))
        return {s.mortalityCount.value_or(0), qint64(s.mortalityAnimalIds.size())};
    return {1, qint64(s.medicationAnimalIds.size())};
}

// Returns an optional so that a check can hand the warning straight back. The parameters fill the
// placeholders of the translated text.
std::optional<StepWarning> warn(const char16_t *key, QVariantMap params = {})
{
    return StepWarning{QString::fromUtf16(key), std::move(params)};
}

// Takes a changeable state because it fills in values as well as checking them: a collection's
// empty quantity becomes 0, and a fully paid sale gets its total as the paid amount. The first
// checks go by the page's id, the one for amounts by its position.
std::optional<StepWarning> productCheck(DataReportWizardState &s, const QString &page)
{
    if (page == id(steps::ProduceReportType) && !s.produceReportType)
        return warn(u"validation.selectReportType");
    const bool collection = s.produceReportType == u"collection"_s;
    if (page == id(steps::ProductType) && (collection || isSale(s)) && !s.selectedProduceType)
        return warn(u"validation.selectProductType");
    if (page == id(steps::ProductQuantity)) {
        if (isSale(s)) {
            // Written as "not above 0", which refuses NaN as well as zero and negative numbers; a
            // plain "<= 0" would let NaN through.
            if (!s.produceQuantity || !(*s.produceQuantity > 0))
                return warn(u"validation.enterValidQuantity");
            if (!s.paymentStatus)
                return warn(u"validation.selectPaymentStatus");
        } else if (collection && !s.produceQuantity) {
            s.produceQuantity = 0.0; // a collection of nothing is a valid report
        }
    }
    // Position 3 is the amounts page of a paid sale, after report type (0), product (1) and
    // quantity (2).
    if (s.currentStep >= 3 && isSale(s) && isPaidSale(s) && !s.buyerName) {
        // Compared in cents, a total of 0.004 counts as 0 and is refused.
        if (!s.totalAmount || wholeCents(*s.totalAmount) <= 0)
            return warn(u"validation.enterTotalAmount");
        if (s.paymentStatus == u"fully_paid"_s) {
            // Any amount entered earlier is overwritten, so paid and total agree.
            s.paidAmount = s.totalAmount;
        } else if (s.paymentStatus == u"partially_paid"_s) {
            if (!s.paidAmount || wholeCents(*s.paidAmount) <= 0)
                return warn(u"validation.enterPaidAmount");
            // With a total of 100.00, a payment of 100.004 is 10000 cents and passes, while 100.01
            // is 10001 cents and is refused.
            if (wholeCents(*s.paidAmount) > wholeCents(*s.totalAmount))
                return warn(u"validation.paidAmountExceedsTotal");
        }
    }
    return std::nullopt;
}

// Gives the warning for the current page of stock being added or taken. Both transfer actions
// leave at once without a warning.
std::optional<StepWarning> inventoryCheck(const DataReportWizardState &s, const QString &page)
{
    const QString action = s.inventoryAction.value_or(QString());
    if (action == u"transfer"_s || action == u"update_transfer_status"_s)
        return std::nullopt;
    if (action == u"add"_s) {
        if ((page == id(steps::ItemTypeToAdd) || page == id(steps::InventoryQuantity)) && !s.selectedItemType)
            return warn(u"validation.selectItemTypeFirst");
        return std::nullopt;
    }
    if (page == id(steps::InventoryItem) && !s.selectedInventoryItem)
        return warn(u"validation.selectInventoryItemFirst");
    if (page == id(steps::InventoryQuantity) && (!s.inventoryQuantity || !(*s.inventoryQuantity > 0)))
        return warn(u"validation.enterValidQuantity");
    return std::nullopt;
}

} // namespace

// Looks for a kind's word anywhere in the text, minding upper and lower case, and the first match
// in table order wins. "Feed Report" is Feed, and a text with both "Weight" and "Product" is
// Weight. A text with none of the words is Other.
WizardKind wizardKindOf(const QString &kindText)
{
    static const std::pair<const char16_t *, WizardKind> order[] = {
        {u"Feed", WizardKind::Feed},         {u"Weight", WizardKind::Weight},       {u"Product", WizardKind::Product},
        {u"Health", WizardKind::Health},     {u"Cleaning", WizardKind::Cleaning}, {u"Inventory", WizardKind::Inventory},
        {u"Visit", WizardKind::Visit},
    };
    for (const auto &[text, kind] : order) {
        if (kindText.contains(QString::fromUtf16(text)))
            return kind;
    }
    return WizardKind::Other;
}

const WizardKindInfo &kindInfo(WizardKind kind)
{
    // In the order of the enumeration.
    static const WizardKindInfo table[] = {
        {u"dataReporting.titles.feedReport"_s, 401, u"dataReporting.messages.feedReportingDesc"_s,
          u"dataReporting.features.feedReporting"_s, u"Feed"_s},
        {u"dataReporting.titles.weightReport"_s, 403, u"dataReporting.messages.weightReportingDesc"_s,
          u"dataReporting.features.weightReporting"_s, u"Weight"_s},
        {u"dataReporting.titles.productionReport"_s, 405, u"dataReporting.messages.productionReportingDesc"_s,
          u"dataReporting.features.productionReporting"_s, u"Product"_s},
        {u"dataReporting.titles.healthReport"_s, 403, u"dataReporting.messages.healthReportingDesc"_s,
          u"dataReporting.features.healthReporting"_s, u"Health"_s},
        {u"dataReporting.titles.cleaningReport"_s, 402, u"dataReporting.messages.cleaningReportingDesc"_s,
          u"dataReporting.features.cleaningReporting"_s, u"Cleaning"_s},
        {u"dataReporting.titles.inventoryReport"_s, 407, u"dataReporting.messages.inventoryReportingDesc"_s,
          u"dataReporting.features.inventoryReporting"_s, u"Inventory"_s},
        {u"dataReporting.titles.visitReport"_s, 406, u"dataReporting.messages.visitReportingDesc"_s,
          u"dataReporting.features.visitReporting"_s, u"Visit"_s},
        {u"dataReporting.titles.generalReport"_s, 408, u"dataReporting.messages.generalReportingDesc"_s,
          u"dataReporting.features.generalReporting"_s, QString()},
    };
    // The enumeration value is the index, so a new kind needs its row at the same position. A row
    // out of place would give a kind another's titles and, through reportType, the wrong name in
    // the report map. The table is static, so the returned reference stays valid.
    return table[static_cast<int>(kind)];
}

DataReportWizardState DataReportWizardState::opened(const QString &kindText, std::optional<QString> scopeType,
                                                    std::optional<qint64> scopeId, std::optional<QString> scopeName,
                                                    const QDateTime &reportDate)
{
    DataReportWizardState state;
    state.reportKind = kindText;
    state.kind = wizardKindOf(kindText);
    state.hasLocation = scopeType.has_value();
    state.scopeType = std::move(scopeType);
    state.scopeId = scopeId;
    // The whole farm has no location name of its own.
    if (state.scopeType != u"Farm"_s)
        state.scopeName = std::move(scopeName);
    // buildReportMap takes both the day and the seconds of day from this date, so an invalid one
    // is replaced by the present moment.
    state.reportDate = reportDate.isValid() ? reportDate : QDateTime::currentDateTime();
    return state;
}

// Lists the health pages without the review. nextStep also calls it directly, with healthStepIndex
// as the position. The count decides the rest: an illness count of 3 leads to the animals and the
// illness type, a count of 0 to the ZeroCount page instead.
QStringList healthSteps(const DataReportWizardState &s)
{
    QStringList list{id(steps::HealthType)};
    if (s.healthReportType == u"illness"_s) {
        list << id(steps::IllnessCount);
        if (s.illnessCount != 0)
            list << id(steps::AnimalAssignment) << id(steps::IllnessType);
        else
            list << id(steps::ZeroCount);
    } else if (s.healthReportType == u"mortality"_s) {
        list << id(steps::MortalityCount);
        // A count not entered yet is treated as 0.
        if (s.mortalityCount.value_or(0) != 0)
            list << id(steps::AnimalAssignment) << id(steps::CauseOfDeath);
        else
            list << id(steps::ZeroCount);
    } else if (s.healthReportType == u"medication"_s) {
        list << id(steps::Medication) << id(steps::Dosage);
    }
    return list;
}

// The review is added after the switch, so it is the last page of every kind and the list has at
// least two entries.
QStringList buildSteps(const DataReportWizardState &s, const WizardFarmFacts &facts)
{
    QStringList list;
    switch (s.kind) {
    case WizardKind::Feed:
        list << id(steps::FeedType) << id(steps::FeedQuantity) << id(steps::WaterIntake);
        break;
    case WizardKind::Weight:
        list << id(steps::AverageWeight);
        break;
    case WizardKind::Product:
        list = productSteps(s, facts);
        break;
    case WizardKind::Health:
        list = healthSteps(s);
        break;
    case WizardKind::Cleaning:
        list << id(steps::CleaningType);
        break;
    case WizardKind::Inventory:
        list = inventorySteps(s);
        break;
    case WizardKind::Visit:
        list = visitSteps(s);
        break;
    case WizardKind::Other:
        list << id(steps::Notes);
        break;
    }
    list << id(steps::Review);
    return list;
}

// Collects the pages a kind can show by running buildSteps over sample states and keeping each
// page once. A page that depends on a field not varied here would be missing, so a new branch in
// the step functions needs its sample here.
QStringList possibleSteps(WizardKind kind)
{
    DataReportWizardState s;
    s.kind = kind;
    // Accounts are switched on, or the finance transaction page would never turn up.
    const WizardFarmFacts withAccounts{true};
    QStringList all;
    const auto add = [&all, &s, &withAccounts] {
        for (const QString &step : buildSteps(s, withAccounts)) {
            if (!all.contains(step))
                all << step;
        }
    };
    // The first run has no answers yet and already brings in the review. For kinds with branches
    // the review therefore stands ahead of pages added later, and the result is a set of pages
    // rather than the order of a walk.
    add();
    switch (kind) {
    case WizardKind::Product:
        for (const char16_t *type : {u"collection", u"sales", u"remit_payment"}) {
            s.produceReportType = QString::fromUtf16(type);
            // This status gives a sale both its amounts and finance pages, and the sale id below
            // opens the remittance pages. Types that do not read these fields are unaffected.
            s.paymentStatus = u"partially_paid"_s;
            s.selectedPendingSaleId = 1;
            add();
        }
        break;
    case WizardKind::Health:
        for (const char16_t *type : {u"illness", u"mortality", u"medication"}) {
            s.healthReportType = QString::fromUtf16(type);
            // Both counts are run at 0 and then at 1, which yields the ZeroCount page and then the
            // animal and cause pages.
            s.illnessCount = 0;
            s.mortalityCount = 0;
            add();
            s.illnessCount = 1;
            s.mortalityCount = 1;
            add();
        }
        break;
    case WizardKind::Inventory:
        for (const char16_t *action : {u"add", u"remove", u"transfer", u"update_transfer_status"}) {
            s.inventoryAction = QString::fromUtf16(action);
            // Only "update_transfer_status" reads this field. The other actions give the same list
            // twice, and add drops the repeats.
            for (const char16_t *transfer : {u"update_location", u"mark_delivered"}) {
                s.transferAction = QString::fromUtf16(transfer);
                add();
            }
        }
        break;
    case WizardKind::Visit:
        for (const char16_t *mode : {u"admit_scheduled", u"signout_admitted", u"create_new"}) {
            s.visitorMode = QString::fromUtf16(mode);
            add();
        }
        break;
    default:
        break;
    }
    return all;
}

// Returns the warning that keeps the user on the page, or none when the page is accepted. None is
// also the answer on the last page, where the position stays as it is.
std::optional<StepWarning> nextStep(DataReportWizardState &s, const WizardFarmFacts &facts)
{
    const QStringList before = buildSteps(s, facts);
    // A position outside the list gives an empty string here instead of failing.
    const QString page = before.value(s.currentStep);
    std::optional<StepWarning> warning;
    switch (s.kind) {
    case WizardKind::Health:
        if (healthSteps(s).value(s.healthStepIndex) == id(steps::AnimalAssignment)) {
            const auto [required, selected] = assignmentCounts(s);
            // With 3 ill animals and 2 chosen the warning carries selected 2 and required 3.
            // Choosing more than required passes.
            if (selected < required)
                warning = warn(u"validation.mustSelectAllAnimals",
                               {{u"selected"_s, selected}, {u"required"_s, required}});
        }
        break;
    case WizardKind::Inventory:
        warning = inventoryCheck(s, page);
        break;
    case WizardKind::Product:
        warning = productCheck(s, page);
        break;
    default:
        break;
    }
    if (warning)
        return warning;
    // The list is counted anew after the checks, since productCheck may have written to the state.
    const auto count = buildSteps(s, facts).size();
    // Stops at the review, the last entry.
    if (s.currentStep < qsizetype(count) - 1) {
        ++s.currentStep;
        if (s.kind == WizardKind::Health)
            ++s.healthStepIndex;
    }
    return std::nullopt;
}

// Moves one page back and keeps all answers; false means the first page was already showing.
bool goBack(DataReportWizardState &s)
{
    if (s.currentStep <= 0)
        return false;
    --s.currentStep;
    // Undoes the matching step of nextStep. Were the two indexes to drift apart, the animal check
    // would run on the wrong page.
    if (s.kind == WizardKind::Health && s.healthStepIndex > 0)
        --s.healthStepIndex;
    return true;
}

// Gives the translation key of a page's title. The animal assignment page is the one whose title
// depends on the state, so it is handled apart from the table.
QString stepTitleKey(const QString &stepId, const DataReportWizardState &s)
{
    static const QHash<QString, QString> titles{
        {id(steps::CleaningType), u"selectCleaningType"_s},
        {id(steps::FeedType), u"selectFeedType"_s},
        {id(steps::FeedQuantity), u"enterFeedQuantity"_s},
        {id(steps::WaterIntake), u"enterWaterQuantity"_s},
        {id(steps::AverageWeight), u"enterWeight"_s},
        {id(steps::ProduceReportType), u"selectReportType"_s},
        {id(steps::ProductType), u"selectProductType"_s},
        {id(steps::ProductQuantity), u"enterProductQuantity"_s},
        {id(steps::PaymentAmounts), u"enterPaymentDetails"_s},
        {id(steps::Buyer), u"enterBuyerDetails"_s},
        {id(steps::FinanceTransaction), u"financeTransaction"_s},
        {id(steps::PendingSale), u"selectPendingSale"_s},
        {id(steps::RemittanceAmount), u"enterPaymentDetails"_s},
        {id(steps::HealthType), u"selectHealthType"_s},
        {id(steps::IllnessCount), u"enterIllnessCount"_s},
        {id(steps::MortalityCount), u"enterMortalityCount"_s},
        {id(steps::IllnessType), u"selectIllnessType"_s},
        {id(steps::CauseOfDeath), u"selectCauseOfDeath"_s},
        {id(steps::ZeroCount), u"noAnimalsToAssign"_s},
        {id(steps::Medication), u"selectMedicationType"_s},
        {id(steps::Dosage), u"enterDosage"_s},
        {id(steps::InventoryAction), u"selectInventoryAction"_s},
        {id(steps::ItemTypeToAdd), u"selectItemType"_s},
        {id(steps::InventoryItem), u"selectInventoryItem"_s},
        {id(steps::InventoryQuantity), u"enterInventoryQuantity"_s},
        {id(steps::TransferHandler), u"selectTransferHandler"_s},
        {id(steps::TransferOptions), u"transferOptions"_s},
        {id(steps::TransferDestination), u"selectInventoryLocation"_s},
        {id(steps::PendingTransfer), u"selectPendingTransfer"_s},
        {id(steps::TransferAction), u"selectTransferAction"_s},
        {id(steps::NewLocation), u"selectInventoryLocation"_s},
        {id(steps::DeliveryConfirmation), u"confirmDelivery"_s},
        {id(steps::VisitorAction), u"selectVisitType"_s},
        {id(steps::ScheduledVisitor), u"selectVisitor"_s},
        {id(steps::ActiveVisitor), u"selectVisitor"_s},
        {id(steps::VisitorType), u"selectVisitorType"_s},
        {id(steps::VisitorDetails), u"enterVisitorDetails"_s},
        {id(steps::Notes), u"enterData"_s},
        {id(steps::Review), u"reviewConfirm"_s},
    };
    if (stepId == id(steps::AnimalAssignment)) {
        return s.healthReportType == u"mortality"_s ? u"dataReporting.steps.selectDeceasedAnimals"_s
                                                    : u"dataReporting.steps.selectAffectedAnimals"_s;
    }
    // The table holds only the last part of each key: the review becomes
    // "dataReporting.steps.reviewConfirm". An id without an entry gets the general "enterData"
    // title.
    return u"dataReporting.steps."_s + titles.value(stepId, u"enterData"_s);
}


} // namespace tolvane::reports
