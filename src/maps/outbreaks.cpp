/*
 * Supplies the disease map's outbreak records and the rule that decides which of them a filter
 * shows. Severity and status each have a short key, which is both the word a filter holds and the
 * last part of a translation key, so labels, filtering and defaults depend on the same strings.
 * The default filter is built from those keys, and matches compares each outbreak against them.
 * The records are built in code: a fixed worldwide list and a seeded local list, both dated back
 * from the time they are given.
 */
#include "maps/outbreaks.h"

#include "locale/translations.h"

#include "engine/clock.h"

using namespace Qt::StringLiterals;

namespace tolvane::maps {

// The last enumerator leaves the switch and takes the final return, so there is a result on every
// path. With no default case, compilers can warn when an enumerator is added without a case here;
// until it has one, it would be returned as "critical".
QString severityKey(OutbreakSeverity severity)
{
    switch (severity) {
    case OutbreakSeverity::Low: return u"low"_s;
    case OutbreakSeverity::Medium: return u"medium"_s;
    case OutbreakSeverity::High: return u"high"_s;
    case OutbreakSeverity::Critical: break;
    }
    return u"critical"_s;
}

// Builds the key from the filter word, so High looks up "outbreakMap.severity.high". Renaming a
// word in severityKey means renaming the translation entry too.
QString severityLabel(OutbreakSeverity severity, const locale::Translations &t)
{
    return t.translate(u"outbreakMap.severity."_s + severityKey(severity));
}

// Red is the high byte and there is no alpha: 0xff9800 is red 255, green 152, blue 0. Code that
// needs transparency has to add it itself.
quint32 severityRgb(OutbreakSeverity severity)
{
    switch (severity) {
    case OutbreakSeverity::Low: return 0x4caf50;
    case OutbreakSeverity::Medium: return 0xff9800;
    case OutbreakSeverity::High: return 0xf44336;
    case OutbreakSeverity::Critical: break;
    }
    return 0x9c27b0;
}

// These words are what DiseaseFilter::statuses holds, and they end the keys of both statusLabel
// and statusBadge, so a new status needs an entry in each of the two translation groups.
QString statusKey(OutbreakStatus status)
{
    switch (status) {
    case OutbreakStatus::Active: return u"active"_s;
    case OutbreakStatus::Contained: return u"contained"_s;
    case OutbreakStatus::Resolved: break;
    }
    return u"resolved"_s;
}

QString statusLabel(OutbreakStatus status, const locale::Translations &t)
{
    return t.translate(u"outbreakMap.status."_s + statusKey(status));
}

// Shares its last key part with statusLabel but reads the "badge" group, so the two wordings can
// differ for one status: Active gives "outbreakMap.badge.active" here.
QString statusBadge(OutbreakStatus status, const locale::Translations &t)
{
    return t.translate(u"outbreakMap.badge."_s + statusKey(status));
}

quint32 statusRgb(OutbreakStatus status)
{
    switch (status) {
    case OutbreakStatus::Active: return 0xe53935;
    case OutbreakStatus::Contained: return 0xfb8c00;
    case OutbreakStatus::Resolved: break;
    }
    return 0x43a047;
}

// The further an outbreak is from active, the fainter its circle. The value is a fraction from 0
// to 1, not a percentage or a byte.
double statusOpacity(OutbreakStatus status)
{
    switch (status) {
    case OutbreakStatus::Active: return 0.8;
    case OutbreakStatus::Contained: return 0.5;
    case OutbreakStatus::Resolved: break;
    }
    return 0.3;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The filter sheet shows these names untranslated and puts the same strings in the
// filter, where matches compares them whole and with case.
const QStringList &offeredSpecies()
{
    static const QStringList species{u"Cattle"_s, u"Pigs"_s,    u"Chickens"_s, u"Sheep"_s,     u"Goats"_s,
                                     u"Turkeys"_s, u"Ducks"_s, u"Geese"_s,    u"Wild Boar"_s};
    return species;
}

// Every severity and status has to be listed, because matches takes an empty list of either as
// "show nothing". An empty species list means the opposite, no restriction, and so do unset dates,
// which is why those stay untouched here.
DiseaseFilter defaultDiseaseFilter()
{
    DiseaseFilter filter;
    for (OutbreakSeverity severity : kSeverities)
        filter.severities.append(severityKey(severity));
    for (OutbreakStatus status : kStatuses)
        filter.statuses.append(statusKey(status));
    return filter;
}

// Each test can only reject, and an outbreak is shown when none does. The severity and status
// tests come first and are plain lookups of the key in the filter's list.
bool matches(const DiseaseFilter &filter, const DiseaseOutbreak &outbreak)
{
    if (!filter.severities.contains(severityKey(outbreak.severity)))
        return false;
    if (!filter.statuses.contains(statusKey(outbreak.status)))
        return false;
    // One shared species is enough: a filter of "Pigs" shows an outbreak that lists "Pigs" and
    // "Wild Boar". Once a species is chosen, an outbreak that lists none is hidden, since none_of
    // is true for an empty range.
    if (!filter.species.isEmpty()
        && std::none_of(outbreak.affectedSpecies.cbegin(), outbreak.affectedSpecies.cend(),
                        [&](const QString &s) { return filter.species.contains(s); }))
        return false;
    // Both sides are brought to local time so that "the same day" means the day on the user's
    // calendar. The from-date is compared as an instant and is inclusive: a report at exactly that
    // moment stays.
    const QDateTime reported = outbreak.reportedDate.toLocalTime();
    if (filter.startDate && reported < filter.startDate->toLocalTime())
        return false;
    // The picked to-date is the start of its day; outbreaks reported later that day belong to it too.
    if (filter.endDate && reported.date() > filter.endDate->toLocalTime().date())
        return false;
    return true;
}

namespace {

// The initialiser is positional, so its order must follow the fields of DiseaseOutbreak. Swapping
// two fields of the same type there, such as affectedFarms and affectedAnimals, would still
// compile and silently swap the data. Text and lists come in by value and are moved on, which
// spares a second copy.
DiseaseOutbreak sample(QString name, QString description, GeoPoint at, QString region, OutbreakSeverity severity,
                       OutbreakStatus status, QDateTime reported, std::optional<QDateTime> contained, qint64 farms,
                       qint64 animals, QStringList species, QString by, QStringList measures, double km)
{
    return DiseaseOutbreak{std::move(name), std::move(description), at,      std::move(region), severity,
                           status,          std::move(reported),    std::move(contained), farms, animals,
                           std::move(species), std::move(by),       std::move(measures), km};
}

} // namespace

// Between them the seven entries cover each severity, each status and each name in offeredSpecies,
// so any single chip of the filter sheet has something to find. Keep that in mind when removing or
// changing one.
std::vector<DiseaseOutbreak> generateSampleOutbreaks(const engine::Clock &clock)
{
    // Steps back by calendar days at the same local time of day. In the entries below, the active
    // ones have no contained date, and the others have one later than their report, as in reported
    // 12 days ago and contained 3 days ago.
    auto daysAgo = [&clock](int days) { return clock.now().toLocalTime().addDays(-days); };
    using S = OutbreakSeverity;
    using T = OutbreakStatus;
    std::vector<DiseaseOutbreak> list;
    list.push_back(sample(u"Avian Influenza H5N1"_s,
                          u"Highly pathogenic avian influenza outbreak affecting poultry farms across the region."_s,
                          {40.7128, -74.006}, u"Northeast United States"_s, S::Critical, T::Active, daysAgo(5),
                          std::nullopt, 15, 45000, {u"Chickens"_s, u"Turkeys"_s, u"Ducks"_s},
                          u"USDA Animal Health Services"_s,
                          {u"Quarantine affected areas"_s, u"Enhanced biosecurity protocols"_s,
                           u"Restrict poultry movement"_s, u"Disinfection procedures"_s},
                          25));
    list.push_back(sample(u"African Swine Fever"_s,
                          u"ASF outbreak detected in wild boar population, risk of transmission to domestic pigs."_s,
                          {52.52, 13.405}, u"Central Europe"_s, S::High, T::Contained, daysAgo(12), daysAgo(3), 8, 1200,
                          {u"Pigs"_s, u"Wild Boar"_s}, u"European Food Safety Authority"_s,
                          {u"Culling of affected animals"_s, u"Movement restrictions"_s, u"Double fencing installation"_s,
                           u"Wild boar population control"_s},
                          15));
    list.push_back(sample(u"Foot and Mouth Disease"_s,
                          u"FMD outbreak in cattle herds, implementing emergency vaccination program."_s,
                          {-34.6118, -58.396}, u"Pampas Region"_s, S::Medium, T::Contained, daysAgo(8), daysAgo(1), 23,
                          3500, {u"Cattle"_s, u"Sheep"_s}, u"SENASA Argentina"_s,
                          {u"Emergency vaccination"_s, u"Movement controls"_s, u"Quarantine zones"_s,
                           u"Enhanced surveillance"_s},
                          30));
    list.push_back(sample(u"Newcastle Disease"_s,
                          u"Virulent Newcastle disease affecting backyard poultry in rural areas."_s,
                          {13.7563, 100.5018}, u"Southeast Asia"_s, S::Medium, T::Active, daysAgo(3), std::nullopt, 45,
                          8500, {u"Chickens"_s, u"Ducks"_s, u"Geese"_s}, u"Thai Department of Livestock"_s,
                          {u"Vaccination campaign"_s, u"Biosecurity training"_s, u"Movement monitoring"_s,
                           u"Early detection programs"_s},
                          20));
    list.push_back(sample(u"Rift Valley Fever"_s,
                          u"RVF outbreak following heavy rainfall, affecting livestock and posing zoonotic risk."_s,
                          {-1.2921, 36.8219}, u"East Africa"_s, S::High, T::Active, daysAgo(7), std::nullopt, 67, 12000,
                          {u"Cattle"_s, u"Sheep"_s, u"Goats"_s}, u"Kenya Veterinary Services"_s,
                          {u"Vector control measures"_s, u"Livestock vaccination"_s, u"Human health surveillance"_s,
                           u"Safe handling protocols"_s},
                          35));
    list.push_back(sample(u"Lumpy Skin Disease"_s,
                          u"First detection of LSD in cattle, implementing emergency response measures."_s,
                          {-27.4698, 153.0251}, u"Queensland"_s, S::Critical, T::Active, daysAgo(2), std::nullopt, 12, 2800,
                          {u"Cattle"_s}, u"Australian Department of Agriculture"_s,
                          {u"Immediate quarantine"_s, u"Movement standstill"_s, u"Vector control"_s,
                           u"Tracing investigations"_s},
                          50));
    list.push_back(sample(u"Classical Swine Fever"_s,
                          u"CSF outbreak successfully contained and eradicated through coordinated response."_s,
                          {51.1657, 10.4515}, u"Lower Saxony"_s, S::Low, T::Resolved, daysAgo(45), daysAgo(10), 5, 850,
                          {u"Pigs"_s}, u"German Animal Health Service"_s,
                          {u"Stamping out policy"_s, u"Surveillance zones"_s, u"Disinfection protocols"_s,
                           u"Wildlife monitoring"_s},
                          10));
    return list;
}

// Everything that varies comes from the seed and the loop index, so equal arguments give equal
// lists. Names, regions, species and descriptions are fixed for each position.
std::vector<DiseaseOutbreak> localOutbreaksFor(qint64 seed, const QDateTime &now)
{
    struct Row {
        QString name, region;
        QStringList species;
        QString description;
    };
    // The loop below runs to 7 and indexes this table directly, so the number of rows and that
    // bound must change together.
    static const Row rows[] = {
        {u"Regional Avian Influenza"_s, u"Local Region"_s, {u"Chicken"_s, u"Duck"_s},
         u"Local outbreak detected in nearby farming community. Enhanced monitoring and biosecurity measures recommended."_s},
        {u"Local Foot & Mouth"_s, u"Nearby District"_s, {u"Cattle"_s, u"Goat"_s},
         u"Regional disease control authorities have confirmed cases in the area. Immediate action required."_s},
        {u"Community Swine Fever"_s, u"Adjacent County"_s, {u"Pig"_s},
         u"Community-wide health alert issued. Farmers advised to implement strict quarantine measures."_s},
        {u"Area Newcastle Disease"_s, u"Surrounding Area"_s, {u"Chicken"_s, u"Turkey"_s},
         u"Area surveillance program detected early signs. Preventive measures being implemented."_s},
        {u"Regional Parasite Outbreak"_s, u"Regional Zone"_s, {u"Cattle"_s, u"Sheep"_s},
         u"Local veterinary services report increased cases. Enhanced monitoring protocols activated."_s},
        {u"Local Respiratory Infection"_s, u"Community Area"_s, {u"Chicken"_s, u"Duck"_s, u"Goose"_s},
         u"Regional health assessment shows concerning trends. Immediate intervention recommended."_s},
        {u"Community Digestive Issues"_s, u"Local District"_s, {u"Pig"_s, u"Cattle"_s},
         u"Community health initiative identifies potential outbreak. Coordinated response underway."_s},
    };
    static const QStringList measures[] = {
        {u"Quarantine established"_s, u"Enhanced biosecurity protocols"_s, u"Veterinary monitoring increased"_s,
         u"Movement restrictions implemented"_s},
        {u"Vaccination program initiated"_s, u"Feed quality controls enhanced"_s, u"Water source monitoring"_s,
         u"Regular health screenings"_s},
        {u"Isolation procedures active"_s, u"Disinfection protocols enforced"_s, u"Staff training conducted"_s,
         u"Emergency response ready"_s},
    };
    // The remainder in C++ takes the sign of the dividend, so a negative seed would give negative
    // indexes into kSeverities and kStatuses. Adding the divisor and reducing again keeps the
    // result from 0 to by - 1: for -1 and 360 it gives 359.
    auto mod = [](qint64 value, qint64 by) { return ((value % by) + by) % by; };
    const QDateTime local = now.toLocalTime();
    std::vector<DiseaseOutbreak> list;
    for (int i = 0; i < 7; ++i) {
        const qint64 bearing = mod(seed + 7 * i, 360);
        // The distance is a whole number from 10 to 199. With seed 0 and i = 1 it is 1000 mod 190
        // = 50, plus 10, so 60, and the offset below becomes 0.54 degrees.
        const double distance = double(mod(seed + 1000 * i, 190) + 10);
        const double offset = distance * 0.009;
        // The bearing only chooses a direction: below 180 gives +1, above 180 gives -1. The same
        // signed offset goes to latitude and longitude, so the points lie on a diagonal through
        // (40.0, 20.0), at most 1.791 degrees away on each axis. For the offset of 0.54 with seed
        // 0, the point is (40.54, 20.54).
        const double sign = double(bearing) * (3.14159 / 180.0) < 3.14159 ? 1.0 : -1.0;
        const auto status = kStatuses[mod(seed + 3 * i, 3)];
        const Row &row = rows[i];
        DiseaseOutbreak outbreak;
        outbreak.name = row.name;
        outbreak.description = row.description;
        outbreak.location = {40.0 + sign * offset, 20.0 + sign * offset};
        outbreak.region = row.region;
        // Neighbouring positions take neighbouring severities, so any four in a row cover all
        // four.
        outbreak.severity = kSeverities[mod(seed + i, 4)];
        outbreak.status = status;
        // The report lies 0 to 29 days back and the containment 0 to 9. Because 30 is a multiple
        // of 10, the second number is the first one modulo 10, so containment is never dated
        // before the report: 27 days ago pairs with 7 days ago. Changing either divisor can break
        // this.
        outbreak.reportedDate = local.addDays(-mod(seed + i, 30));
        if (status != OutbreakStatus::Active)
            outbreak.containedDate = local.addDays(-mod(seed + i, 10));
        // The added constants keep the figures above zero: 2 to 16 farms, 50 to 549 animals and,
        // below, a radius of 5 to 24 km.
        outbreak.affectedFarms = mod(seed + i, 15) + 2;
        outbreak.affectedAnimals = mod(seed + 10 * i, 500) + 50;
        outbreak.affectedSpecies = row.species;
        outbreak.reportedBy = u"Regional Disease Control Center"_s;
        outbreak.preventionMeasures = measures[i % 3];
        outbreak.radiusKm = double(mod(seed + i, 20) + 5);
        list.push_back(std::move(outbreak));
    }
    return list;
}

// The clock is read once, so the seed and the dates come from the same instant. As the seed is in
// milliseconds, calls at different moments usually give different lists.
std::vector<DiseaseOutbreak> generateLocalOutbreaks(const engine::Clock &clock)
{
    const QDateTime now = clock.now();
    return localOutbreaksFor(now.toMSecsSinceEpoch(), now);
}

} // namespace tolvane::maps
