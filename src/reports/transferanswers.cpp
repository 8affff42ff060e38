#include "reports/transferanswers.h"

#include "reports/transferrules.h"

using namespace Qt::StringLiterals;

namespace tolvane::reports {

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

void chooseTransferItemSource(DataReportWizardState &state, bool customItem)
{
    state.useCustomItem = customItem;
    state.selectedInventoryItem.reset();
    state.customItemName.reset();
    state.customItemType.reset();
}

bool canContinueTransferItem(const DataReportWizardState &state)
{
    if (!state.useCustomItem)
        return state.selectedInventoryItem.has_value();
    return state.customItemName && !state.customItemName->isEmpty() && state.customItemType
           && !state.customItemType->isEmpty();
}

bool transfersCustomItem(const DataReportWizardState &state)
{
    return state.inventoryAction == u"transfer"_s && state.useCustomItem;
}

std::optional<farm::StaffSummary> ownStaffRecord(std::span<const farm::StaffSummary> staff,
                                                 const std::optional<QString> &userId)
{
    if (!userId || userId->isEmpty())
        return std::nullopt;
    for (const farm::StaffSummary &entry : staff) {
        if (entry.userId == *userId)
            return entry;
    }
    return std::nullopt;
}

void chooseSelfHandler(DataReportWizardState &state, const std::optional<farm::StaffSummary> &own)
{
    state.handlerKind = u"self"_s;
    state.handlerName = own && !own->name.isEmpty() ? std::optional<QString>(own->name) : std::nullopt;
    state.handlerContact.reset();
}

void chooseStaffHandler(DataReportWizardState &state, const farm::StaffSummary &member)
{
    state.handlerKind = u"staff"_s;
    state.handlerName = member.name;
    state.handlerContact.reset();
}

void chooseExternalHandler(DataReportWizardState &state, const QString &name, const QString &contact)
{
    state.handlerKind = u"external"_s;
    state.handlerName = name;
    state.handlerContact = contact;
}

std::optional<ExternalPerson> externalPersonEntry(const QString &name, const QString &contact)
{
    const QString person = name.trimmed();
    const QString phone = contact.trimmed();
    if (person.isEmpty() || phone.isEmpty())
        return std::nullopt;
    return ExternalPerson{person, phone};
}

void setDeliveryConfirmation(DataReportWizardState &state, bool required)
{
    state.requireDeliveryConfirmation = required;
    state.generatedDeliveryCode = required ? std::optional<qint64>(generateDeliveryCode()) : std::nullopt;
}

std::optional<QString> transferOrigin(const DataReportWizardState &state)
{
    if (!state.scopeType || !state.scopeId)
        return std::nullopt;
    return internalDestination(*state.scopeType, *state.scopeId);
}

std::optional<QString> chooseInternalDestination(DataReportWizardState &state, const QString &kind, qint64 id,
                                                 const QString &name)
{
    if (state.scopeType == kind && state.scopeId == id)
        return u"validation.cannotTransferToSameLocation"_s;
    state.destinationScopeType = kind;
    state.destinationScopeId = id;
    state.destinationScopeName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    state.fromLocation = transferOrigin(state);
    state.toLocation = internalDestination(kind, id);
    return std::nullopt;
}

void chooseInternalMode(DataReportWizardState &state)
{
    if (!isExternalDestination(state.toLocation))
        return;
    // The place picked before the external form was opened is still shown as chosen, so it is the
    // destination again rather than none.
    if (state.destinationScopeType && state.destinationScopeId)
        state.toLocation = internalDestination(*state.destinationScopeType, *state.destinationScopeId);
    else
        state.toLocation.reset();
}

void chooseExternalMode(DataReportWizardState &state)
{
    if (!isExternalDestination(state.toLocation))
        state.toLocation = formatExternalDestination({}, {}, {});
    state.fromLocation = transferOrigin(state);
}

void editExternalDestination(DataReportWizardState &state, const QString &address, const QString &receiver,
                             const QString &contact)
{
    state.toLocation = formatExternalDestination(address, receiver, contact);
}

bool externalDestinationComplete(const DataReportWizardState &state)
{
    const ExternalDestination parts = parseExternalDestination(state.toLocation);
    return !parts.address.trimmed().isEmpty() && !parts.receiver.trimmed().isEmpty();
}

QString chosenDestinationLabel(const DataReportWizardState &state)
{
    if (state.destinationScopeName && !state.destinationScopeName->isEmpty())
        return *state.destinationScopeName;
    return state.destinationScopeType.value_or(QString()) + u" #"_s
           + QString::number(state.destinationScopeId.value_or(0));
}

} // namespace tolvane::reports
