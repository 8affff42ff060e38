/*
 * Carries the location between the text a user types and the design. `locationProblem` checks the
 * input first, `applyLocation` then parses it again and stores both coordinates as one string, and
 * `locationInputOf` splits that string back into fields. Numbers are read and written in the C
 * locale, so the comma can only be the separator between the two.
 */
#include "farmdesign/locationentry.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace {

/// A plain decimal number ("-1.28", "36.8"), read in the C locale whatever the device's; none otherwise.
std::optional<double> coordinate(const QString &text)
{
    // Stricter than the number parser: "1e2", ".5", "5." and "1,5" are all refused, as are more
    // than three digits before the point.
    static const QRegularExpression decimal(u"^[+-]?[0-9]{1,3}(\\.[0-9]{1,12})?$"_s);
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString locationProblem(const LocationInput &input)
{
    const bool hasLatitude = !input.latitude.trimmed().isEmpty();
    const bool hasLongitude = !input.longitude.trimmed().isEmpty();
    // True when exactly one of the two is filled in; blanks alone count as empty.
    if (hasLatitude != hasLongitude)
        return u"farmCreation.location.bothCoordinates"_s;
    if (hasLatitude) {
        const std::optional<double> latitude = coordinate(input.latitude);
        // The limits themselves are allowed, so 90 passes and 90.5 does not. If both coordinates
        // are wrong, only the latitude is reported.
        if (!latitude || *latitude < -90 || *latitude > 90)
            return u"farmCreation.location.invalidLatitude"_s;
        const std::optional<double> longitude = coordinate(input.longitude);
        if (!longitude || *longitude < -180 || *longitude > 180)
            return u"farmCreation.location.invalidLongitude"_s;
    }
    if (!input.timezone.isEmpty() && !QTimeZone::isTimeZoneIdAvailable(input.timezone.toUtf8()))
        return u"farmCreation.location.invalidTimezone"_s;
    return {};
}

void applyLocation(FarmDesign &design, const LocationInput &input)
{
    const std::optional<double> latitude = coordinate(input.latitude);
    const std::optional<double> longitude = coordinate(input.longitude);
    // "-1.28" and "36.8" are stored as "-1.280000, 36.800000". Ranges are not checked again here,
    // and if either number does not parse the location is emptied.
    design.location = latitude && longitude
                          ? QLocale::c().toString(*latitude, 'f', 6) + u", "_s + QLocale::c().toString(*longitude, 'f', 6)
                          : QString();
    const QString place = input.place.trimmed();
    design.address = place.isEmpty() ? std::nullopt : std::optional<QString>(place);
    design.timezone = input.timezone.isEmpty() ? std::nullopt : std::optional<QString>(input.timezone);
}

LocationInput locationInputOf(const FarmDesign &design)
{
    LocationInput input;
    input.place = design.address.value_or(QString());
    const QStringList parts = design.location.split(u","_s);
    // An empty location splits into one part, so both fields stay blank.
    if (parts.size() == 2) {
        input.latitude = parts[0].trimmed();
        input.longitude = parts[1].trimmed();
    }
    input.timezone = design.timezone.value_or(QString());
    return input;
}

QStringList knownTimeZones()
{
    QStringList zones;
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds())
        zones.append(QString::fromUtf8(id));
    // Plain string order compares character codes, so the list does not depend on the device's
    // language.
    std::sort(zones.begin(), zones.end());
    zones.removeDuplicates();
    return zones;
}

} // namespace tolvane::farmdesign
