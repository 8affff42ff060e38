#pragma once

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::locale {

/// A country of the phone number's dial-code choice.
struct Country {
    QString name;     ///< English short name
    QString isoCode;  ///< ISO 3166-1 alpha-2
    QString flag;     ///< the two regional indicator symbols of isoCode
    QString dialCode; ///< "+" and the country calling code

    bool operator==(const Country &) const = default;
};

/// The 77 countries in alphabetical order of their names.
const std::vector<Country> &countryCatalogue();
/// The "US" entry, the choice of a new form.
std::optional<Country> defaultCountry();
/// The flag emoji of a two-letter code; an empty text for anything else.
QString flagEmoji(const QString &isoCode);

} // namespace tolvane::locale
