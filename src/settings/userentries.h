#pragma once

// Entries of the preferences store that belong to one user (the saved QR codes, the guide's reading progress)
// are kept under "<base>_<user id>", so the next user signed in on this device never sees them. Before they were
// kept per device under "<base>" alone; the first user signed in after the upgrade takes that entry.

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace tolvane::settings {

class PreferencesStore;

/// "<base>_<userId>".
QString userEntryKey(const QString &base, const QString &userId);

/// Moves the device's entry under `base`, when there is one, to `userId`'s own key: the first user to get here
/// after the upgrade takes what the device had saved, and nobody after them sees it. A user who already has an
/// entry of their own keeps it, and the device's entry goes either way. Does nothing without a user; never throws.
QCoro::Task<> adoptDeviceEntry(PreferencesStore &preferences, QString base, QString userId);

} // namespace tolvane::settings
