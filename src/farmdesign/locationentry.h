#pragma once

// The plain location step: a place name, a latitude and a longitude typed by the user, and a time zone.

#include "farmdesign/farmdesign.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tolvane::farmdesign {

struct LocationInput {
    QString place;
    QString latitude;
    QString longitude;
    /// An IANA zone name; empty for none (the server then takes UTC).
    QString timezone;
};

/// The key of what is wrong with the input, empty when it can be written: both coordinates or neither,
/// latitude -90..90, longitude -180..180, decimal numbers only, and a time zone this system knows.
QString locationProblem(const LocationInput &input);

/// Writes the input into the design: the location as both coordinates with six decimals joined by ", " (empty
/// without coordinates), the place as the address (absent when blank), the time zone (absent when empty).
/// Call only when `locationProblem` is empty.
void applyLocation(FarmDesign &design, const LocationInput &input);

/// The input that shows what the design holds, so a user coming back finds it again.
LocationInput locationInputOf(const FarmDesign &design);

/// The time zones offered, sorted.
QStringList knownTimeZones();

} // namespace tolvane::farmdesign
