#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// An employment request as the server sends it, kept as the decoded map: the readers below give each key's
// shown value with its fallback. A key that is missing and a key that holds null read alike.
namespace tolvane::locale { class Translations; }

namespace tolvane::staff {

/// A JSON value's text form: a text as it is, a number or flag as JSON writes it, "" for null.
QString valueText(const nlohmann::json &value);
/// The key's value when present and not null.
const nlohmann::json *presentValue(const nlohmann::json &map, const char *key);
/// The key's text form when present and not null (a non-text value gives its text form).
std::optional<QString> textOf(const nlohmann::json &map, const char *key);
QString textOr(const nlohmann::json &map, const char *key, const QString &fallback);

/// "status", else "pending".
QString requestStatus(const nlohmann::json &request);
/// An application: "initiated_by" (else "employee") is "employee".
bool isApplication(const nlohmann::json &request);
/// The worker's shown name: "employee_user_alias", else "employee_username", else `fallback` (the screen's
/// word for a person without a name, from its table).
QString employeeName(const nlohmann::json &request, const QString &fallback = QString());
/// A farm's place: a text as it is; of a map its "address", else its "city"; else `fallback`.
QString locationText(const nlohmann::json *location, const QString &fallback);
/// `notSpecified` without "salary_amount"; else the currency (default "USD"), a space and the amount as it
/// came, and " / " and the frequency when `withFrequency` and one is given, in `t`'s language when given.
QString salaryText(const nlohmann::json &request, const QString &notSpecified, bool withFrequency = false,
                   const locale::Translations *t = nullptr);

/// The words of a request's fixed choices in the language, for the codes the request carries: a task
/// ("Health Check"), a work day ("Monday", named as Qt's locale of the language names it), a shift type
/// ("full-day") or a salary frequency ("monthly"). A value outside the choices reads as it came.
QString employmentTaskText(const QString &task, const locale::Translations &t);
QString workDayText(const QString &day, const locale::Translations &t);
QString shiftTypeText(const QString &shift, const locale::Translations &t);
QString salaryFrequencyText(const QString &frequency, const locale::Translations &t);
/// The request's "request_id" as an integer (a JSON integer or decimal text); none for anything else, so an
/// action on such a record sends nothing.
std::optional<qint64> requestIdOf(const nlohmann::json &request);

namespace roleCodes {
/// The role a request that names none offers.
inline const QString Worker = QStringLiteral("Worker");
} // namespace roleCodes

/// The maps under `key` of a reply ("requests", "farms", "users"): missing or null is none; anything but a list of
/// maps throws (`ownFailure`, the server's reply could not be read), so the load counts as failed.
std::vector<nlohmann::json> mapsOfReply(const nlohmann::json &reply, const char *key);

/// An ISO-8601 date and time as "Mar 5, 2025 - 2:30 PM" as parsed; "N/A" when it does not parse; a value that
/// is not a text as its text form.
QString formatDateTimeOrNA(const nlohmann::json &value, const locale::Translations &t);
/// The list under `key`: a list as it is, or a text holding a JSON list; each item by its text form. Empty for
/// anything else.
QStringList listField(const nlohmann::json &map, const char *key);
/// A shift time in seconds after midnight (an integer, or a text holding one; an unreadable text is 0) as
/// "8:05 AM"; "N/A" for another kind of value or a time outside the day.
QString timeOfDayText(const nlohmann::json &value);
/// The start and end of the shift as "8:00 AM - 5:00 PM"; `notSpecified` when either is missing.
QString shiftRangeText(const nlohmann::json &request, const QString &notSpecified);

/// The colour of a status (0xRRGGBB), by exact match: pending orange, accepted blue, admitted green, rejected red,
/// anything else grey.
quint32 statusColour(const QString &status);
/// The label key of a status ("myEmployment.status.pending", ...; "withdrawn" too), none for the others.
std::optional<QString> statusLabelKey(const QString &status);

/// What the farm's requests screen offers on a request.
struct FarmActions {
    bool accept = false; ///< a pending application
    bool reject = false; ///< pending or accepted
    bool admit = false;  ///< accepted
};
FarmActions farmActionsFor(const nlohmann::json &request);

/// A manager request: the offered role names a manager by the role rule (access::isManagerRole), so the
/// application form's "Farm Manager" and the offer form's "Manager" both count, as on the server.
bool isManagerRequest(const nlohmann::json &request);

} // namespace tolvane::staff
