/*
 * Turns the fields gathered by the report wizard into the JSON map sent to the server, or into a
 * translatable reason why that cannot be done. buildReportMap checks the farm and the kind, writes
 * the common keys, then lets the switch or a helper add the kind's own keys and pick the create
 * event. Through the value helpers an empty text, type or quantity becomes null and an empty
 * amount of money 0. Those helpers throw UnsavedType or UnconvertibleUnit from inside the nested
 * calls, and buildReportMap catches both, so a half-filled map is dropped rather than returned.
 */
#include "reports/reportmap.h"

#include "reports/inventorycategories.h"

#include "database/daynumbers.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"
#include "reports/reportunits.h"
#include "reports/transferanswers.h"
#include "reports/transferrules.h"

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {

namespace {

/// A type chosen in the picker but never saved on the server has no id to send.
struct UnsavedType {};

// Keeps two cases apart: no choice is sent as null, while a choice whose id is 0 or below stops
// the whole report through the exception. Sending null for both would lose the user's choice
// without a word.
json typeIdOf(const std::optional<db::TypeRow> &type)
{
    if (!type)
        return nullptr;
    if (type->typeId <= 0)
        throw UnsavedType{};
    return type->typeId;
}

json textOf(const std::optional<QString> &text)
{
    // Both arms have to be json, as a string and a null pointer share no type the conditional
    // operator could return.
    return text ? json(text->toStdString()) : json(nullptr);
}

/// A quantity in a unit the conversion table lacks: the report is refused rather than sent at a guessed factor.
struct UnconvertibleUnit {
    QString unit;
};

json baseOf(const std::optional<double> &value, const QString &unit)
{
    if (!value)
        return nullptr;
    // A unit that cannot be converted travels in the exception, so buildReportMap can name it in
    // its message. 2.5 entered in "kg" becomes 2500 grams.
    const std::optional<qint64> base = reportQuantityToBase(unit, *value);
    if (!base)
        throw UnconvertibleUnit{unit};
    return *base;
}

/// Money travels rounded to cents; an amount never entered is 0.
double moneyOf(const std::optional<double> &amount)
{
    // 12.346 gives 1234.6, rounds to 1235 and is sent as 12.35.
    return amount ? std::round(*amount * 100.0) / 100.0 : 0.0;
}

json idsOf(const std::vector<qint64> &ids)
{
    // Starting from an array makes an empty selection travel as [], where a default json value
    // would stay null until the first push_back.
    json list = json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return list;
}

/// An inventory quantity goes in the unit its page showed it in (the category rules' one).
json inventoryQuantityOf(const DataReportWizardState &s)
{
    if (!s.inventoryQuantity)
        return nullptr;
    const std::optional<qint64> base = inventoryQuantityToBase(*s.inventoryQuantity, inventoryUnitOf(s));
    return base ? json(*base) : json(nullptr);
}

// Adds the product keys and returns the event that carries them. Sales and remittances share the
// sales event; a collection, or no chosen type, goes out with the general one and without any
// money keys.
sync::ReportCreateEvent addProduct(json &map, const DataReportWizardState &s)
{
    const QString type = s.produceReportType.value_or(QString());
    std::optional<db::TypeRow> product = s.selectedProduceType;
    map["productTypeId"] = typeIdOf(product);
    // Written as null first, so the key is present even when no quantity was entered.
    map["produceQuantity"] = nullptr;
    if (s.produceQuantity) {
        const std::optional<qint64> base = produceQuantityToBase(product, *s.produceQuantity, s.units);
        // Only products measured by weight, volume, area or length can get here, since counted
        // produce is merely rounded. For those productUnitLabel returns the farm's unit symbol
        // without asking the translations, so the identity table is enough.
        if (!base)
            throw UnconvertibleUnit{productUnitLabel(product, s.units, *locale::Translations::identity())};
        map["produceQuantity"] = *base;
    }
    map["produceReportType"] = textOf(s.produceReportType);
    if (type == u"sales"_s) {
        map["paymentStatus"] = textOf(s.paymentStatus);
        map["paidAmount"] = moneyOf(s.paidAmount);
        map["totalAmount"] = moneyOf(s.totalAmount);
        map["buyerName"] = textOf(s.buyerName);
        map["buyerContact"] = textOf(s.buyerContact);
        map["createFinanceTransaction"] = s.createFinanceTransaction;
        return sync::ReportCreateEvent::CreateProduceSalesReport;
    }
    // A remittance refers to a pending sale by its id, so it carries the amount paid but no total,
    // buyer or payment status.
    if (type == u"remit_payment"_s) {
        map["selectedPendingSaleId"] = s.selectedPendingSaleId ? json(*s.selectedPendingSaleId) : json(nullptr);
        map["paidAmount"] = moneyOf(s.paidAmount);
        map["createFinanceTransaction"] = s.createFinanceTransaction;
        return sync::ReportCreateEvent::CreateProduceSalesReport;
    }
    return sync::ReportCreateEvent::CreateFeedProduceWeightReport;
}

// Gives no event when the health type is none of the three, which buildReportMap reports as
// "validation.selectHealthType". The key realReportType names the concrete report, because
// reportType is "Health" for all of them.
std::optional<sync::ReportCreateEvent> addHealth(json &map, const DataReportWizardState &s)
{
    if (s.healthReportType == u"illness"_s) {
        map["realReportType"] = "Illness";
        map["illnessTypeId"] = typeIdOf(s.selectedIllnessType);
        map["affectedAnimalIds"] = idsOf(s.illnessAnimalIds);
        map["illnessName"] = s.selectedIllnessType ? json(s.selectedIllnessType->typeName.toStdString()) : json(nullptr);
        map["symptoms"] = textOf(s.symptoms);
        map["illnessCount"] = s.illnessCount;
        return sync::ReportCreateEvent::CreateIllnessReport;
    }
    if (s.healthReportType == u"mortality"_s) {
        map["realReportType"] = "Mortality";
        map["mortalityCauseId"] = typeIdOf(s.selectedMortalityCause);
        map["affectedAnimalIds"] = idsOf(s.mortalityAnimalIds);
        // This count is optional, so one never entered is sent as 0.
        map["mortalityCount"] = s.mortalityCount.value_or(0);
        return sync::ReportCreateEvent::CreateMortalityReport;
    }
    if (s.healthReportType == u"medication"_s) {
        map["realReportType"] = "Medication";
        map["medicationId"] = typeIdOf(s.selectedMedicationType);
        // dosageUnitLabel builds on the same dosageUnit, so the number is converted in the unit
        // shown beside it: 0.5 in "L" is sent as 500.
        map["dosage"] = baseOf(s.dosage, dosageUnit(s.selectedMedicationType, s.units));
        return sync::ReportCreateEvent::CreateMedicationApplication;
    }
    return std::nullopt;
}

// Writes the item keys for one of three cases (stock added, an item typed by hand, a stock row),
// then the keys common to all actions, then those of transfers. The order matters for the
// locations: the entered texts are written first and the later lines replace them where the
// report's own place applies.
void addInventory(json &map, const DataReportWizardState &s)
{
    const QString action = s.inventoryAction.value_or(QString());
    if (action == u"add"_s) {
        map["itemTypeId"] = typeIdOf(s.selectedItemType);
        map["itemName"] = s.selectedItemType ? json(s.selectedItemType->typeName.toStdString()) : json(nullptr);
    } else if (transfersCustomItem(s)) {
        // An item not in stock goes by the name and type typed for it: there is no stock row to take from.
        map["itemTypeId"] = nullptr;
        map["itemName"] = textOf(s.customItemName);
        map["customItemType"] = textOf(s.customItemType);
    } else {
        // Without a chosen item this is an empty map: the type id then comes from
        // selectedItemType, the name is null and no inventoryId is written.
        const QVariantMap item = s.selectedInventoryItem.value_or(QVariantMap{});
        // The stock row's own type id wins. A row whose id is absent or null falls back to the
        // type chosen in the picker.
        if (item.contains(u"itemTypeId"_s) && !item.value(u"itemTypeId"_s).isNull())
            map["itemTypeId"] = item.value(u"itemTypeId"_s).toLongLong();
        else
            map["itemTypeId"] = typeIdOf(s.selectedItemType);
        map["itemName"] = item.contains(u"itemName"_s) ? json(item.value(u"itemName"_s).toString().toStdString())
                                                       : json(nullptr);
        // The stock row the quantity leaves: two places may hold the same item.
        if (item.contains(u"inventoryId"_s))
            map["inventoryId"] = item.value(u"inventoryId"_s).toLongLong();
    }
    map["quantity"] = inventoryQuantityOf(s);
    map["action"] = textOf(s.inventoryAction);
    map["fromLocation"] = textOf(s.fromLocation);
    map["toLocation"] = textOf(s.toLocation);
    // Stock added is kept at the report's place.
    if (action == u"add"_s && !s.toLocation)
        map["toLocation"] = s.scopeName ? json(s.scopeName->toStdString()) : json("Farm");
    // The keys for handler, delivery and transfer status belong to the two transfer actions alone.
    if (action != u"transfer"_s && action != u"update_transfer_status"_s)
        return;
    // A transfer leaves from the report's place, which the server knows by kind and id.
    if (action == u"transfer"_s && s.scopeType && s.scopeId)
        map["fromLocation"] = internalDestination(*s.scopeType, *s.scopeId).toStdString();
    TransferChoices choices;
    choices.handlerKind = s.handlerKind;
    choices.handlerName = s.handlerName;
    choices.handlerContact = s.handlerContact;
    choices.requireDeliveryConfirmation = s.requireDeliveryConfirmation;
    choices.generatedDeliveryCode = s.generatedDeliveryCode;
    choices.initialStatus = s.initialStatus;
    // Only a change to an existing transfer has a movement to name; otherwise the field keeps its
    // default.
    if (s.selectedTransfer)
        choices.movementId = s.selectedTransfer->movementId;
    choices.transferAction = s.transferAction;
    choices.newLocation = s.newLocation;
    choices.enteredDeliveryCode = s.enteredDeliveryCode;
    addTransferKeys(map, choices);
}

void addVisit(json &map, const DataReportWizardState &s)
{
    const QString mode = s.visitorMode.value_or(QString());
    map["visitorMode"] = textOf(s.visitorMode);
    // Signing out needs only the visit's id, so the visitor's type, name and purpose are left out
    // of the map altogether rather than sent as null.
    if (mode == u"signout_admitted"_s) {
        map["visitId"] = s.selectedVisitId ? json(*s.selectedVisitId) : json(nullptr);
        return;
    }
    // An admitted scheduled visitor is sent with the activity's id in addition to the visitor keys
    // below.
    if (mode == u"admit_scheduled"_s)
        map["activityId"] = s.selectedScheduledActivityId ? json(*s.selectedScheduledActivityId) : json(nullptr);
    map["visitorTypeId"] = typeIdOf(s.selectedVisitorType);
    map["visitorName"] = textOf(s.visitorName);
    map["visitPurpose"] = textOf(s.visitPurpose);
}

} // namespace

qint64 reporterStaffId(std::span<const farm::StaffSummary> staff, const std::optional<QString> &userId)
{
    const std::optional<farm::StaffSummary> own = ownStaffRecord(staff, userId);
    return own ? own->staffId : 0;
}

bool hasServerOperation(const DataReportWizardState &state)
{
    return state.kind != WizardKind::Other;
}

std::variant<ReportRequest, ReportMapError> buildReportMap(const DataReportWizardState &s,
                                                           std::optional<qint64> farmId, qint64 reporter)
{
    // This check stays ahead of the map, which reads the farm id without testing it again.
    if (!farmId)
        return ReportMapError{u"validation.noFarmSelected"_s};
    if (!hasServerOperation(s))
        return ReportMapError{u"validation.unsupportedReportType"_s, true, {{u"type"_s, s.reportKind}}};
    const QTime time = s.reportDate.time();
    json map = json::object();
    map["farmId"] = *farmId;
    // The zone passed is the report date's own, the one its clock time is read in, so the day and
    // the seconds below describe the same local moment.
    map["reportDate"] = db::dayNumberFromDate(s.reportDate, s.reportDate.timeZone());
    // Seconds since midnight: 14:05:30 gives 50400 + 300 + 30 = 50730.
    map["reportTime"] = time.hour() * 3600 + time.minute() * 60 + time.second();
    map["scopeType"] = textOf(s.scopeType);
    map["scopeId"] = s.scopeId ? json(*s.scopeId) : json(nullptr);
    map["reportedBy"] = reporter > 0 ? reporter : 1;
    map["notes"] = textOf(s.notes);
    map["reportType"] = kindInfo(s.kind).reportType.toStdString();
    try {
        switch (s.kind) {
        case WizardKind::Feed:
            map["feedTypeId"] = typeIdOf(s.selectedFeedType);
            map["feedQuantity"] = baseOf(s.feedQuantity, s.units.weight);
            map["waterVolume"] = baseOf(s.waterVolume, s.units.volume);
            // Feed, weight and product collection reports share this event; the reportType key
            // written above tells them apart.
            return ReportRequest{sync::ReportCreateEvent::CreateFeedProduceWeightReport, std::move(map)};
        case WizardKind::Weight:
            map["avgWeight"] = baseOf(s.averageWeight, s.units.weight);
            return ReportRequest{sync::ReportCreateEvent::CreateFeedProduceWeightReport, std::move(map)};
        case WizardKind::Product: {
            const sync::ReportCreateEvent event = addProduct(map, s);
            return ReportRequest{event, std::move(map)};
        }
        case WizardKind::Health: {
            const std::optional<sync::ReportCreateEvent> event = addHealth(map, s);
            if (!event)
                return ReportMapError{u"validation.selectHealthType"_s};
            return ReportRequest{*event, std::move(map)};
        }
        case WizardKind::Cleaning:
            map["sanitationTypeId"] = typeIdOf(s.selectedCleaningType);
            return ReportRequest{sync::ReportCreateEvent::CreateDailySanitationStatus, std::move(map)};
        case WizardKind::Inventory:
            addInventory(map, s);
            return ReportRequest{sync::ReportCreateEvent::CreateInventoryUpdate, std::move(map)};
        case WizardKind::Visit:
            addVisit(map, s);
            return ReportRequest{sync::ReportCreateEvent::CreateFarmVisit, std::move(map)};
        case WizardKind::Other:
            break;
        }
    } catch (const UnsavedType &) {
        return ReportMapError{u"validation.customTypeNotSaved"_s};
    } catch (const UnconvertibleUnit &e) {
        return ReportMapError{locale::UnitConversion::refusalKey(), true, {{u"unit"_s, e.unit}}};
    }
    // Only the kind Other breaks out of the switch, and hasServerOperation has already turned it
    // away. The return still gives the function a result on that path.
    return ReportMapError{u"validation.unsupportedReportType"_s, true, {{u"type"_s, s.reportKind}}};
}

} // namespace tolvane::reports
