#include "reports/reviewsummary.h"

#include "reports/inventorycategories.h"

#include "locale/translations.h"
#include "locale/typenames.h"
#include "reports/reportunits.h"
#include "reports/transferanswers.h"
#include "reports/transferrules.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

class Pairs {
public:
    explicit Pairs(const locale::Translations &t) : m_t(t) {}
    void add(const char16_t *titleKey, const QString &value)
    {
        m_pairs.append({m_t.translate(QString::fromUtf16(titleKey)), value});
    }
    void type(const char16_t *titleKey, const std::optional<db::TypeRow> &type)
    {
        if (type)
            add(titleKey, locale::localizedTypeName(*type, m_t));
    }
    void amount(const char16_t *titleKey, const std::optional<double> &value, const QString &unit)
    {
        if (value)
            add(titleKey, oneDecimal(*value) + u' ' + unit);
    }
    void text(const char16_t *titleKey, const std::optional<QString> &value)
    {
        if (value && !value->isEmpty())
            add(titleKey, *value);
    }
    QList<QPair<QString, QString>> take() { return std::move(m_pairs); }

private:
    const locale::Translations &m_t;
    QList<QPair<QString, QString>> m_pairs;
};

} // namespace

QList<QPair<QString, QString>> reviewSummary(const DataReportWizardState &s, const locale::Translations &t)
{
    Pairs pairs(t);
    pairs.add(u"labels.reportType", t.translate(kindInfo(s.kind).titleKey));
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
        const auto money = [&currency](double amount) -> QString {
            return currency + u' ' + QString::number(std::round(amount * 100.0) / 100.0, 'f', 2);
        };
        if (s.produceReportType == u"remit_payment"_s) {
            if (s.selectedPendingSale && !s.selectedPendingSale->value(u"produce_type_name"_s).isNull())
                pairs.add(u"labels.productType", s.selectedPendingSale->value(u"produce_type_name"_s).toString());
            if (s.paidAmount)
                pairs.add(u"product.labels.remittanceAmount", money(*s.paidAmount));
            break;
        }
        pairs.type(u"labels.productType", s.selectedProduceType);
        const QString unit = productUnitLabel(s.selectedProduceType, s.units, t);
        if (s.produceQuantity) {
            const QString value = unit == u"pieces"_s ? QString::number(std::llround(*s.produceQuantity))
                                                      : oneDecimal(*s.produceQuantity);
            pairs.add(u"labels.quantity", value + u' ' + unit);
        }
        if (s.produceReportType == u"sales"_s) {
            if (s.paymentStatus)
                pairs.add(u"product.labels.paymentStatus", t.translate(u"paymentStatusTypes."_s + *s.paymentStatus));
            if (s.totalAmount)
                pairs.add(u"product.labels.totalAmount", money(*s.totalAmount));
            if (s.paidAmount)
                pairs.add(u"product.labels.paidAmount", money(*s.paidAmount));
            pairs.text(u"product.labels.buyerName", s.buyerName);
        }
        break;
    }
    case WizardKind::Health:
        if (s.healthReportType == u"illness"_s) {
            pairs.add(u"labels.healthIssue", t.translate(u"dataReporting.healthTypes.illness"_s));
            pairs.add(u"labels.affectedAnimals", QString::number(s.illnessCount) + u' ' + t.translate(u"units.animals"_s));
            pairs.type(u"labels.illnessType", s.selectedIllnessType);
        } else if (s.healthReportType == u"mortality"_s) {
            pairs.add(u"labels.mortality",
                      QString::number(s.mortalityCount.value_or(0)) + u' ' + t.translate(u"words.deaths"_s));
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
            pairs.add(u"labels.action", t.translate(u"dataReporting.inventoryActions."_s + s.inventoryAction->toLower()));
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
            if (isExternalDestination(s.toLocation)) {
                const ExternalDestination to = parseExternalDestination(s.toLocation);
                pairs.add(u"labels.to", to.receiver.isEmpty() ? to.address : to.address + u" ("_s + to.receiver + u')');
            } else if (s.toLocation) {
                pairs.add(u"labels.to", s.destinationScopeType ? chosenDestinationLabel(s) : *s.toLocation);
            }
        }
        break;
    case WizardKind::Visit:
        pairs.type(u"labels.visitorType", s.selectedVisitorType);
        pairs.text(u"labels.visitorName", s.visitorName);
        pairs.text(u"labels.visitPurpose", s.visitPurpose);
        break;
    case WizardKind::Other:
        if (s.notes && !s.notes->isEmpty())
            pairs.add(u"labels.notes", s.notes->size() > 50 ? s.notes->left(50) + u"..."_s : *s.notes);
        break;
    }
    return pairs.take();
}

} // namespace tolvane::reports
