/*
 * Turns the wizard's collected state into an ordered list of title and value pairs, with titles
 * translated and amounts given their unit. A small collector appends each pair and drops optional
 * answers that were never given, so most branches can hand over fields without testing them first.
 * The list starts with the report's title and place, then one branch per kind adds its own rows,
 * with helpers for transfer handlers, transfer updates and finance booking. The state is only
 * read, and rows come out in the order they were added. Because the state can still hold answers
 * from choices since changed, branches test the deciding choice before they show what depends on
 * it.
 */
#include "reports/reviewsummary.h"

#include "reports/inventorycategories.h"

#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"
#include "reports/reportunits.h"
#include "reports/transferanswers.h"
#include "reports/transferrules.h"

#include <QtCore/QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

// Fixed notation with one decimal, whatever the size: 12 gives "12.0" and 3.14 gives "3.1".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Collects the rows in call order. The title keys are UTF-16 literals, translated as a row is
// added; values must arrive ready to show.
class Pairs {
public:
    // Keeps a reference only, so the translations must outlive the collector.
    explicit Pairs(const locale::Translations &t) : m_t(t) {}
    void add(const char16_t *titleKey, const QString &value)
    {
        m_pairs.append({m_t.translate(QString::fromUtf16(titleKey)), value});
    }
    // Adds nothing when no type was chosen, so callers need no check of their own.
    void type(const char16_t *titleKey, const std::optional<db::TypeRow> &type)
    {
        if (type)
            add(titleKey, locale::localizedTypeName(*type, m_t));
    }
    // Leaves the row out only when no value was entered: an entered 0 is shown, as "0.0 kg" for a
    // weight. The value is not converted, so the unit must be the one it was entered in.
    void amount(const char16_t *titleKey, const std::optional<double> &value, const QString &unit)
    {
        if (value)
            add(titleKey, oneDecimal(*value) + u' ' + unit);
    }
    // An empty text counts as not given, the same as none.
    void text(const char16_t *titleKey, const std::optional<QString> &value)
    {
        if (value && !value->isEmpty())
            add(titleKey, *value);
    }
    // Moves the list out, so it is called once, after the last row is added.
    QList<QPair<QString, QString>> take() { return std::move(m_pairs); }

private:
    const locale::Translations &m_t;
    QList<QPair<QString, QString>> m_pairs;
};

/// Who carries a new transfer: "Myself" (with the reporter's name when known), the staff member, or the outside
/// carrier with their phone.
std::optional<QString> handlerText(const DataReportWizardState &s, const locale::Translations &t)
{
    // Missing and empty answers are folded together here, so the tests below need only one form.
    const QString kind = s.handlerKind.value_or(QString());
    const QString name = s.handlerName.value_or(QString());
    if (kind == u"self"_s)
        return name.isEmpty() ? t.translate(u"transfer.handler.self"_s)
                              : t.translate(u"transfer.handler.self"_s) + u" ("_s + name + u')';
    // Without a name a staff member or outside carrier gives no text, and the caller then leaves
    // the whole row out; "self" was answered above because it reads well without a name.
    if (name.isEmpty())
        return std::nullopt;
    // Only an outside carrier's contact is shown; for staff the name stands alone even if a
    // contact is held.
    const QString contact = s.handlerContact.value_or(QString());
    return kind == u"external"_s && !contact.isEmpty() ? name + u" - "_s + contact : name;
}

/// The inventory action by its text; a status update names the step taken too ("Update transfer: Mark as
/// Delivered").
QString inventoryActionText(const DataReportWizardState &s, const locale::Translations &t)
{
    // Dereferences the action unchecked: the caller must have made sure one was chosen.
    QString text = t.translate(u"dataReporting.inventoryActions."_s + s.inventoryAction->toLower());
    static const QHash<QString, QString> transferActions{
        {u"update_location"_s, u"transfer.action.updateLocation"_s},
        {u"mark_delivered"_s, u"transfer.action.markDelivered"_s},
        {u"report_lost"_s, u"transfer.action.reportLost"_s},
    };
    // A step missing from the table yields an empty key, and the raw step text is passed along as
    // the alternative.
    if (s.inventoryAction == u"update_transfer_status"_s && s.transferAction)
        text += u": "_s + locale::translateOr(t, transferActions.value(*s.transferAction), *s.transferAction);
    return text;
}

/// The open transfer a status update is for (its item and quantity in the unit its category counts in) and
/// what the step taken carries: the new place or the code typed at delivery.
void transferUpdate(Pairs &pairs, const DataReportWizardState &s)
{
    if (s.selectedTransfer) {
        const PendingTransfer &transfer = *s.selectedTransfer;
        if (transfer.itemTypeName)
            pairs.add(u"labels.itemName", *transfer.itemTypeName);
        if (transfer.quantity) {
            // The unit follows from the item's category, worked out from its type name and
            // category text; a missing one goes in as empty text. The farm's weight and volume
            // units are the ones offered.
            const QString unit = unitForInventoryCategory(
                stockItemCategory(transfer.itemTypeName.value_or(QString()), transfer.itemTypeCategory.value_or(QString())),
                {s.units.weight, s.units.volume});
            pairs.add(u"labels.quantity", locale::stockInUnitText(*transfer.quantity, unit) + u' ' + unit);
        }
    }
    // The new place and the typed code are each tied to their own step, so a place entered before
    // switching to "mark_delivered" does not show up.
    if (s.transferAction == u"update_location"_s)
        pairs.text(u"labels.newLocation", s.newLocation);
    if (s.transferAction == u"mark_delivered"_s && s.enteredDeliveryCode)
        pairs.add(u"transfer.deliveryCode", QString::number(*s.enteredDeliveryCode));
}

/// Whether the sale or remittance is booked as income: shown only where the farm's accounts offered the choice.
void financeBooking(Pairs &pairs, const DataReportWizardState &s, const WizardFarmFacts &facts,
                    const locale::Translations &t)
{
    // Asks the page list itself instead of repeating its conditions, so the row appears exactly
    // when the finance page is part of the report. The facts must be those the wizard ran with, or
    // the two can disagree.
    if (!buildSteps(s, facts).contains(QString::fromUtf16(steps::FinanceTransaction)))
        return;
    pairs.add(u"product.titles.financeTracking",
              t.translate(s.createFinanceTransaction ? u"product.finance.createTransaction"_s
                                                     : u"product.finance.skipTransaction"_s));
}

} // namespace

// Builds the rows for the report's kind from the state as it stands, without checking that the
// answers are complete: missing ones mostly just leave their row out.
QList<QPair<QString, QString>> reviewSummary(const DataReportWizardState &s, const locale::Translations &t,
                                             const WizardFarmFacts &facts)
{
    Pairs pairs(t);
    pairs.add(u"labels.reportType", t.translate(kindInfo(s.kind).titleKey));
    // A missing and an empty place name both read as the whole farm.
    pairs.add(u"labels.location", s.scopeName && !s.scopeName->isEmpty() ? *s.scopeName : t.translate(u"labels.farmWide"_s));
    switch (s.kind) {
    case WizardKind::Feed:
        pairs.type(u"labels.feedType", s.selectedFeedType);
        pairs.amount(u"labels.feedQuantity", s.feedQuantity, s.units.weight);
        pairs.amount(u"labels.waterIntake", s.waterVolume, s.units.volume);
        break;
    case WizardKind::Weight:
        pairs.amount(u"labels.averageWeight", s.averageWeight, s.units.weight);
        break;
    case WizardKind::Product: {
        const QString currency = s.units.currency.isEmpty() ? u"USD"_s : s.units.currency;
        // Rounds to cents, halves away from zero, and always prints two decimals: 0.125 gives "USD
        // 0.13" and 12.5 gives "USD 12.50". The stated return type makes the joined text a real
        // QString before its temporaries go, even where string building is lazy.
        const auto money = [&currency](double amount) -> QString {
            return currency + u' ' + QString::number(std::round(amount * 100.0) / 100.0, 'f', 2);
        };
        // Comparing an optional with a text is false when nothing was chosen, so no separate check
        // is needed. A remittance takes its product from the pending sale, and leaves before the
        // rows for collections and sales.
        if (s.produceReportType == u"remit_payment"_s) {
            // A key absent from the map gives a null variant, so this covers both a missing and a
            // null name.
            if (s.selectedPendingSale && !s.selectedPendingSale->value(u"produce_type_name"_s).isNull())
                pairs.add(u"labels.productType", s.selectedPendingSale->value(u"produce_type_name"_s).toString());
            if (s.paidAmount)
                pairs.add(u"product.labels.remittanceAmount", money(*s.paidAmount));
            financeBooking(pairs, s, facts, t);
            break;
        }
        pairs.type(u"labels.productType", s.selectedProduceType);
        const QString unit = productUnitLabel(s.selectedProduceType, s.units, t);
        // Pieces are rounded to a whole number, so 12 eggs read "12 pieces" and not "12.0 pieces";
        // other units keep one decimal.
        if (s.produceQuantity) {
            const QString value = unit == u"pieces"_s ? QString::number(std::llround(*s.produceQuantity))
                                                      : oneDecimal(*s.produceQuantity);
            pairs.add(u"labels.quantity", value + u' ' + unit);
        }
        // A collection stops at its quantity. Payment and buyer answers left from an earlier
        // choice of sale stay hidden.
        if (s.produceReportType == u"sales"_s) {
            if (s.paymentStatus)
                pairs.add(u"product.labels.paymentStatus", t.translate(u"paymentStatusTypes."_s + *s.paymentStatus));
            if (s.totalAmount)
                pairs.add(u"product.labels.totalAmount", money(*s.totalAmount));
            if (s.paidAmount)
                pairs.add(u"product.labels.paidAmount", money(*s.paidAmount));
            pairs.text(u"product.labels.buyerName", s.buyerName);
            financeBooking(pairs, s, facts, t);
        }
        break;
    }
    case WizardKind::Health:
        if (s.healthReportType == u"illness"_s) {
            pairs.add(u"labels.healthIssue", t.translate(u"dataReporting.healthTypes.illness"_s));
            // The count goes in twice: once as the number, once to pick the word form that fits
            // it. It is not optional, so the row appears for 0 as well.
            pairs.add(u"labels.affectedAnimals",
                      QString::number(s.illnessCount) + u' ' + locale::translateCount(t, u"units.animals"_s, s.illnessCount));
            pairs.type(u"labels.illnessType", s.selectedIllnessType);
        } else if (s.healthReportType == u"mortality"_s) {
            // A count never entered shows as 0, as the health pages count it.
            pairs.add(u"labels.mortality", QString::number(s.mortalityCount.value_or(0)) + u' '
                                               + locale::translateCount(t, u"words.deaths"_s, s.mortalityCount.value_or(0)));
            pairs.type(u"labels.cause", s.selectedMortalityCause);
        } else if (s.healthReportType == u"medication"_s) {
            pairs.type(u"labels.medication", s.selectedMedicationType);
            pairs.amount(u"labels.dosage", s.dosage, dosageUnitLabel(s.selectedMedicationType, s.units, t));
        }
        break;
    case WizardKind::Cleaning:
        pairs.type(u"labels.cleaningType", s.selectedCleaningType);
        break;
    case WizardKind::Inventory:
        if (s.inventoryAction)
            pairs.add(u"labels.action", inventoryActionText(s, t));
        if (s.inventoryAction == u"update_transfer_status"_s) {
            // Its item and quantity are the open transfer's, not those another action's pages left behind.
            transferUpdate(pairs, s);
            break;
        }
        // The order decides which item is named: a typed-in one first, then the chosen stock
        // entry, and otherwise the item type. "add" skips the stock entry even if one is still
        // held.
        if (transfersCustomItem(s)) {
            pairs.text(u"labels.itemName", s.customItemName);
            pairs.text(u"labels.itemType", s.customItemType);
        } else if (s.inventoryAction != u"add"_s && s.selectedInventoryItem) {
            // The stock item taken from, by its own name.
            pairs.add(u"labels.itemName", s.selectedInventoryItem->value(u"itemName"_s).toString());
        } else {
            pairs.type(u"labels.itemType", s.selectedItemType);
        }
        if (s.inventoryQuantity) {
            // A count is whole: "3 units", not "3.0 units".
            const QString unit = inventoryUnitOf(s);
            const QString amount = allowsDecimalInventoryQuantity(unit) ? oneDecimal(*s.inventoryQuantity)
                                                                        : QString::number(qint64(*s.inventoryQuantity));
            pairs.add(u"labels.quantity", amount + u' ' + unit);
        }
        if (s.inventoryAction == u"transfer"_s) {
            // The places travel as "Coop:4" and "external|address|receiver|contact"; the review names them.
            if (s.fromLocation)
                pairs.add(u"labels.from", s.scopeName && !s.scopeName->isEmpty() ? *s.scopeName
                                                                                 : t.translate(u"labels.currentLocation"_s));
            // Tested before the plain case, since an outside destination also fills this field.
            // "external|Depot|Office|123" reads "Depot (Office)"; the contact is not shown.
            if (isExternalDestination(s.toLocation)) {
                const ExternalDestination to = parseExternalDestination(s.toLocation);
                pairs.add(u"labels.to", to.receiver.isEmpty() ? to.address : to.address + u" ("_s + to.receiver + u')');
            } else if (s.toLocation) {
                // Without a place from the selector there is no label to build, so the stored
                // "Kind:id" text is shown as it is.
                pairs.add(u"labels.to", s.destinationScopeType ? chosenDestinationLabel(s) : *s.toLocation);
            }
            if (const std::optional<QString> handler = handlerText(s, t))
                pairs.add(u"dataReporting.titles.selectTransferHandler", *handler);
            // Both are needed: a code drawn earlier stays hidden once confirmation is switched
            // off.
            if (s.requireDeliveryConfirmation && s.generatedDeliveryCode)
                pairs.add(u"transfer.deliveryCode", QString::number(*s.generatedDeliveryCode));
        }
        break;
    case WizardKind::Visit:
        if (s.visitorMode == u"signout_admitted"_s) {
            // The visitor who leaves, as the sign-out list showed them; the other branches' fields stay unshown.
            if (s.selectedAdmittedVisit) {
                const AdmittedVisit &visit = *s.selectedAdmittedVisit;
                if (visit.visitorTypeName)
                    pairs.add(u"labels.visitorType",
                              locale::localizedTypeName(*visit.visitorTypeName, u"visitor_type"_s, false, t));
                // This row is added even without a name, so the person signing someone out still
                // sees an entry.
                pairs.add(u"labels.visitorName",
                          visit.visitorName.value_or(t.translate(u"dataReporting.labels.unknownVisitor"_s)));
                pairs.text(u"labels.visitPurpose", visit.purpose);
            }
            break;
        }
        // Shared by scheduled and new visitors, and by a visit with no mode chosen yet.
        pairs.type(u"labels.visitorType", s.selectedVisitorType);
        pairs.text(u"labels.visitorName", s.visitorName);
        pairs.text(u"labels.visitPurpose", s.visitPurpose);
        break;
    case WizardKind::Other:
        // The only kind whose notes are shown. Up to 50 UTF-16 units appear whole; 51 or more are
        // cut to the first 50 plus three dots.
        if (s.notes && !s.notes->isEmpty())
            pairs.add(u"labels.notes", s.notes->size() > 50 ? s.notes->left(50) + u"..."_s : *s.notes);
        break;
    }
    return pairs.take();
}

} // namespace tolvane::reports
