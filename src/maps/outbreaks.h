#pragma once

#include "maps/diseasefilter.h"
#include "maps/tilemath.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tolvane::engine { class Clock; }
namespace tolvane::locale { class Translations; }

namespace tolvane::maps {

enum class OutbreakSeverity { Low, Medium, High, Critical };
enum class OutbreakStatus { Active, Contained, Resolved };

inline constexpr OutbreakSeverity kSeverities[] = {OutbreakSeverity::Low, OutbreakSeverity::Medium,
                                                   OutbreakSeverity::High, OutbreakSeverity::Critical};
inline constexpr OutbreakStatus kStatuses[] = {OutbreakStatus::Active, OutbreakStatus::Contained,
                                               OutbreakStatus::Resolved};

/// "low", ...: the filter's words.
QString severityKey(OutbreakSeverity severity);
/// "Low", ...
QString severityLabel(OutbreakSeverity severity, const locale::Translations &t);
/// 0xRRGGBB of markers, circles, chips, legend and dialog header.
quint32 severityRgb(OutbreakSeverity severity);
QString statusKey(OutbreakStatus status);
/// "Active", ...
QString statusLabel(OutbreakStatus status, const locale::Translations &t);
/// "ACTIVE OUTBREAK", "CONTAINED", "RESOLVED".
QString statusBadge(OutbreakStatus status, const locale::Translations &t);
quint32 statusRgb(OutbreakStatus status);
/// The impact circle's fill opacity: 0.8, 0.5, 0.3.
double statusOpacity(OutbreakStatus status);

/// The species the filter sheet offers, in order.
const QStringList &offeredSpecies();

struct DiseaseOutbreak {
    QString name;
    QString description;
    GeoPoint location;
    QString region;
    OutbreakSeverity severity = OutbreakSeverity::Low;
    OutbreakStatus status = OutbreakStatus::Active;
    QDateTime reportedDate;
    std::optional<QDateTime> containedDate;
    qint64 affectedFarms = 0;
    qint64 affectedAnimals = 0;
    QStringList affectedSpecies;
    QString reportedBy;
    QStringList preventionMeasures;
    double radiusKm = 0;
    bool operator==(const DiseaseOutbreak &) const = default;
};

/// Every severity and status, no species, no dates.
DiseaseFilter defaultDiseaseFilter();
/// Whether the filter shows the outbreak. A to-date takes in the whole of its day.
bool matches(const DiseaseFilter &filter, const DiseaseOutbreak &outbreak);

/// The seven worldwide samples, dated back from now.
std::vector<DiseaseOutbreak> generateSampleOutbreaks(const engine::Clock &clock);
/// Seven samples around (40.0, 20.0), seeded by the clock's milliseconds.
std::vector<DiseaseOutbreak> generateLocalOutbreaks(const engine::Clock &clock);
/// The same from a given seed and time, for tests.
std::vector<DiseaseOutbreak> localOutbreaksFor(qint64 seed, const QDateTime &now);

} // namespace tolvane::maps
