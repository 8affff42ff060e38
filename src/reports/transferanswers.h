#pragma once

// What the pages of a new transfer write into the wizard: the item (from stock or typed in), who carries it,
// whether the receiver confirms it with a code, and where it goes (a place of the farm or an outside address).
// The pages call these and redraw; nothing here touches a screen.

#include "farm/farmsummaries.h"
#include "reports/reportwizardstate.h"

#include <QtCore/QString>

#include <optional>
#include <span>

namespace tolvane::reports {

/// A text field's value as the transfer pages keep it: trimmed, none when only blanks remain.
std::optional<QString> trimmedOrNone(const QString &text);

// The item.

/// The transfer item page's two rows: either one clears the chosen stock item and both custom texts, also
/// when it was already chosen.
void chooseTransferItemSource(DataReportWizardState &state, bool customItem);
/// Whether the transfer item page may move on: a stock item chosen, or a custom item with name and type.
bool canContinueTransferItem(const DataReportWizardState &state);
/// The transfer is of an item typed in rather than taken from stock.
bool transfersCustomItem(const DataReportWizardState &state);

// The handler.

/// The signed-in user's own staff record: the first whose user id is the user's; none without one.
std::optional<farm::StaffSummary> ownStaffRecord(std::span<const farm::StaffSummary> staff,
                                                 const std::optional<QString> &userId);
/// The user carries it: named after the own staff record (none without one).
void chooseSelfHandler(DataReportWizardState &state, const std::optional<farm::StaffSummary> &own);
void chooseStaffHandler(DataReportWizardState &state, const farm::StaffSummary &member);
void chooseExternalHandler(DataReportWizardState &state, const QString &name, const QString &contact);

/// What the external person dialog's save gives: both texts trimmed, none unless both have something.
struct ExternalPerson {
    QString name;
    QString contact;
    friend bool operator==(const ExternalPerson &, const ExternalPerson &) = default;
};
std::optional<ExternalPerson> externalPersonEntry(const QString &name, const QString &contact);

// The options.

/// The delivery confirmation switch: on draws a new four-digit code every time, off drops the code.
void setDeliveryConfirmation(DataReportWizardState &state, bool required);

// The destination.

/// The report's own place as a transfer leaves it ("Coop:4"); none for a report without one.
std::optional<QString> transferOrigin(const DataReportWizardState &state);
/// A place picked in the destination selector. The report's own place is refused: the warning's key is
/// returned and nothing changes. Otherwise the place is kept and becomes the destination ("Coop:4").
std::optional<QString> chooseInternalDestination(DataReportWizardState &state, const QString &kind, qint64 id,
                                                 const QString &name);
/// Back to a place of the farm: the place last picked (when there is one) is the destination again.
void chooseInternalMode(DataReportWizardState &state);
/// To an outside address: an external destination is kept, anything else starts as three empty parts.
void chooseExternalMode(DataReportWizardState &state);
/// A change in one of the external form's three fields.
void editExternalDestination(DataReportWizardState &state, const QString &address, const QString &receiver,
                             const QString &contact);
/// The external form may move on: address and receiver are there.
bool externalDestinationComplete(const DataReportWizardState &state);
/// The picked place as the page names it: its name, or "Coop #4" without one.
QString chosenDestinationLabel(const DataReportWizardState &state);

} // namespace tolvane::reports
