#pragma once

// The farm visit card as data: one visit as the card lists it, the look of its visitor type and status, its
// day and length labels and the summary line of the list.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// One visit of the card's list.
struct FarmVisitItem {
    /// The place in the list, from 1.
    int position = 1;
    QString visitorName;
    QString visitorType;
    QString purpose;
    std::optional<QDateTime> visitDate;
    std::optional<qint64> durationMinutes;
    QString notes;
    QString status;

    /// A visit map of the store ("visitorName", "visitorType", "purpose", "visitDate", "duration", "notes",
    /// "status"); missing texts are empty.
    static FarmVisitItem fromMap(const nlohmann::json &visit, int position);
};

/// The visits of a stored list, numbered from 1; an empty list for anything that is not a list.
std::vector<FarmVisitItem> farmVisitItems(const nlohmann::json *value);

struct VisitorTypeLook {
    QString icon;
    quint32 colour = 0;
};
/// Veterinarian red, inspector orange, supplier blue, buyer green, consultant purple, maintenance brown, each
/// with its own icon; any other type a general visitor icon in grey.
VisitorTypeLook visitorTypeLook(const QString &visitorType);
/// The text of "farmVisit.visitorType.<type in lower case>", or the type itself without one.
QString visitorTypeLabel(const QString &visitorType, const locale::Translations &translations);

/// The status colour: scheduled blue, in_progress orange, completed green, cancelled red, else grey.
quint32 visitStatusColour(const QString &status);
/// The badge letter: the status's first character in capitals.
QString visitStatusLetter(const QString &status);
/// The status code ("Scheduled", "In_Progress", "Completed", "Cancelled", any case) in the language; another
/// code as it came.
QString visitStatusText(const QString &status, const locale::Translations &translations);

/// Today, yesterday, "3d ago" up to a week, the date ("Mar 05") before that and for visits still ahead.
QString visitDateLabel(const QDate &visitDay, const QDate &today, const locale::Translations &translations);
/// "45m", "1h", "1h 30m"; the text of "farmVisit.info.noDuration" without one.
QString visitDurationLabel(std::optional<qint64> minutes, const locale::Translations &translations);

/// "3 visits, 1 on site, 1 scheduled, 1 completed": the count and each status group above 0. Empty without
/// visits.
QString farmVisitsSummary(const std::vector<FarmVisitItem> &items, const locale::Translations &translations);

} // namespace tolvane::dashboard
