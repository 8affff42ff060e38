#pragma once

// The data reports card as data: the name each report is shown and counted by, the one-line detail of what it
// says, the icon and colour of its kind, its deletion countdown and the summary line of the list.

#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// The group a report's kind falls in, on the kind in lower case, first match wins: feed; health or illness;
/// mortality; production, produce, product, egg or milk; sanitation or cleaning; medication; visit; else other.
enum class ReportGroup { Feed, Health, Mortality, Produce, Sanitation, Medication, Visit, Other };
ReportGroup reportGroupOf(const QString &typeText);

/// A report kind's look: a Material Icons name and its colour.
struct ReportTypeLook {
    QString icon;
    quint32 colour = 0;
};
/// On the kind in lower case, first match wins: feed green, health or illness red, mortality dark red,
/// produce amber, sanitation or cleaning blue, medication purple, visit teal, else grey.
ReportTypeLook reportTypeLook(const QString &typeText);
/// The look of a report row, chosen by what the report is, never by its name in the language shown (a German
/// "Eierproduktion" holds no "egg"): the farm's own name of its report type as stored, else the report's kind.
ReportTypeLook reportTypeLookOf(const nlohmann::json &report, const farm::FarmDataFields *farm);

/// The kind a report is counted by: its stored type name; where the store found no type row for it
/// ("Unknown Report") the kind the report itself names ("report_type_name"); empty when neither is known.
QString reportKind(const nlohmann::json &report);

/// The name a report row shows (the card's and the list of all reports'): the farm's translated type row of
/// "report_type_id" when the farm has it, else its kind ("dataReports.kinds.<kind>" when that has a text), else
/// the text of "dataReports.unknownReport"; never the name of another type.
QString shownReportTypeName(const nlohmann::json &report, const farm::FarmDataFields *farm,
                            const locale::Translations &translations);

/// Whether the report waits for its deletion.
bool isPendingDeletion(const nlohmann::json &report);

/// The whole hours until a pending report's deletion window ends (72 hours after its creation), counted from
/// `now` so the countdown moves while the card is shown; the stored "hours_remaining" when the creation time
/// is unknown; none for a report that is not pending.
std::optional<qint64> deletionHoursLeft(const nlohmann::json &report, const QDateTime &now);

/// The detail line of a report, on the dashboard card and in the list of all reports alike: the parts of the
/// first kind whose fields it carries, joined by " • "; none without a loaded farm row and types (the units and
/// names come from them) or without parts. Amounts of a sale are in the farm's currency.
/// A scope name as the jobs give it, in the language: "Entire Farm", a place the farm's lists lack by its type
/// and id ("Animal #12", "Building 4"), an unknown scope; a place's own name as it is.
QString shownScopeName(const QString &name, const locale::Translations &translations);

std::optional<QString> reportDetailLine(const nlohmann::json &report, const farm::FarmDataFields *farm,
                                        const locale::Translations &translations);

/// "5 reports, 3 mostly Feed": the count and, when one kind is counted more than once, the most frequent
/// (ties: the one seen first). Empty for an empty list.
QString dataReportsSummary(const nlohmann::json &reports, const locale::Translations &translations);

} // namespace tolvane::dashboard
