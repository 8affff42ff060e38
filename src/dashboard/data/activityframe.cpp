/*
 * Loads a farm's activity masters, completions, types, staff and places from SQLite into memory,
 * then turns ids, measures and notes into the words that lists show. Masters arrive filtered for
 * the viewer and sorted by due day, and completions are folded into one record per activity and
 * day, so looking one up needs no further query. The name lookups fill in a fixed order: types and
 * staff, then the index over them, then places and animals, which need the scope kinds from that
 * index. The index holds positions in the type and staff vectors, so those must not be reordered
 * or shortened afterwards. An id that finds no name yields a fallback word, an empty text or none
 * rather than an error.
 */
#include "dashboard/data/activityframe.h"

#include "dashboard/data/jobreads.h"
#include "database/columnselect.h"
#include "database/idlists.h"
#include "farm/farmsummaries.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// Returns the farm's masters that the viewer sees, ordered by expected execution day and then by
// activity id. Masters without a day come first, because a missing day sorts as the smallest
// number.
std::vector<ActivityMasterEntry> readActivityMasters(db::FarmDatabase &database, qint64 farmId,
                                                     const ActivityViewer &viewer)
{
    const auto &t = database.activityMasters();
    // Read straight from the statement: a value object for each of sixteen columns of a few thousand masters
    // cost as much as SQLite's own stepping. Each column keeps the reading of its storage class the values gave:
    // a whole number only from an integer, a measure from a real or an integer, texts and bits as stored.
    const auto integer = [](sqlite3_stmt *s, int column) -> std::optional<qint64> {
        // The storage class is tested before the value is fetched, since SQLite would otherwise
        // convert: a text "12" would read as 12, and NULL as 0. Here both give none.
        if (sqlite3_column_type(s, column) != SQLITE_INTEGER)
            return std::nullopt;
        return qint64(sqlite3_column_int64(s, column));
    };
    const auto text = [](sqlite3_stmt *s, int column) -> std::optional<QString> {
        if (sqlite3_column_type(s, column) != SQLITE_TEXT)
            return std::nullopt;
        // The text is fetched before its byte count, so that the count belongs to the UTF-8 form
        // just produced. Passing the count also keeps a text that contains a zero byte whole.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(s, column));
    };
    std::vector<ActivityMasterEntry> read;
    // The numbers passed to the readers below are positions in this column list, counted from 0.
    // Adding or moving a column here means renumbering every read after it.
    db::selectColumnsStep(
        database, t,
        {t.activityId(), t.activityTypeId(), t.scopeTypeId(), t.scopeId(), t.staffIds(), t.expectedExecutionDate(),
         t.expectedExecutionTime(), t.expectedCompletionTime(), t.priorityId(), t.reportedValue(), t.secondaryValue(),
         t.valueType(), t.repeatFrequency(), t.repeatEndDate(), t.notes(), t.createdAt()},
        t.farmId().eq(farmId), [&](sqlite3_stmt *s) {
            // The staff list is parsed first, so a master hidden from the viewer is dropped before
            // an entry is made or its other columns are read. The raw text is kept as well,
            // because the row stores it beside the parsed ids.
            std::optional<QString> staffText = text(s, 4);
            QList<qint64> staff = db::parseIdList(staffText);
            if (!viewer.sees(staff))
                return;
            ActivityMasterEntry &entry = read.emplace_back();
            db::ActivityMaster &m = entry.row;
            m.activityId = integer(s, 0).value_or(0);
            m.activityTypeId = integer(s, 1);
            m.scopeTypeId = integer(s, 2);
            m.scopeId = integer(s, 3).value_or(0);
            if (staffText)
                m.staffIds = std::move(*staffText);
            m.expectedExecutionDate = integer(s, 5);
            m.expectedExecutionTime = integer(s, 6);
            m.expectedCompletionTime = integer(s, 7);
            m.priorityId = integer(s, 8);
            switch (sqlite3_column_type(s, 9)) {
            case SQLITE_FLOAT:
                m.reportedValue = sqlite3_column_double(s, 9);
                break;
            case SQLITE_INTEGER:
                m.reportedValue = double(sqlite3_column_int64(s, 9));
                break;
            default:
                break;
            }
            m.secondaryValue = integer(s, 10);
            m.valueType = integer(s, 11);
            // SQLite hands back a null pointer for a blob of length zero. Building the empty array
            // from "" keeps an empty blob distinct from NULL, which leaves the field at its
            // default.
            if (sqlite3_column_type(s, 12) == SQLITE_BLOB) {
                const int size = sqlite3_column_bytes(s, 12);
                m.repeatFrequency = size > 0 ? QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 12)), size)
                                             : QByteArray("");
            }
            m.repeatEndDate = integer(s, 13);
            m.notes = text(s, 14);
            m.createdAt = integer(s, 15);
            m.farmId = farmId;
            entry.staffIds = std::move(staff);
        });
    // Positions are sorted instead of the entries, so each wide entry is moved only once, into its
    // final place.
    std::vector<std::size_t> order(read.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const qint64 da = read[a].row.expectedExecutionDate.value_or(std::numeric_limits<qint64>::min());
        const qint64 db_ = read[b].row.expectedExecutionDate.value_or(std::numeric_limits<qint64>::min());
        return da != db_ ? da < db_ : read[a].row.activityId < read[b].row.activityId;
    });
    std::vector<ActivityMasterEntry> out;
    out.reserve(read.size());
    for (const std::size_t i : order)
        out.push_back(std::move(read[i]));
    return out;
}

// Folds one completion row into the record of its activity and day, which the first such row
// creates. Rows of 80 and -10 add 70 to the plain sum and 80 to the non-negative one, and count as
// two rows.
void ActivityCompletions::add(qint64 activityId, qint64 day, qint64 percentage, std::optional<qint64> packedTime)
{
    DayCompletion &c = m_byActivityDay[{activityId, day}];
    ++c.rows;
    c.sum += percentage;
    c.nonNegativeSum += std::max<qint64>(percentage, 0);
    // Rows arrive in no set order, so the latest time is kept by comparison and not by taking the
    // last row. A row without a time still counts in the sums.
    if (packedTime && *packedTime > c.latestTime)
        c.latestTime = *packedTime;
}

// Reads the completions of both end days and all days between them. A reversed range gives an
// empty result without a query.
ActivityCompletions ActivityCompletions::read(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                              qint64 lastDay)
{
    ActivityCompletions out;
    if (lastDay < firstDay)
        return out;
    const auto rows = database
                          .customSelect(u"SELECT parent_activity_id, completion_date, completion_percentage, "
                                        "completion_time FROM activity_completions WHERE farm_id = ? AND "
                                        "completion_date BETWEEN ? AND ?"_s,
                                        {farmId, firstDay, lastDay})
                          .get();
    // The row count is an upper bound, since several rows of one activity and day share a record.
    out.m_byActivityDay.reserve(rows.size());
    for (const db::sql::Row &row : rows) {
        const qint64 *activity = row.at(0).integer();
        const qint64 *day = row.at(1).integer();
        const qint64 *percentage = row.at(2).integer();
        // A row without an activity or a day has no key and is left out, while one without a
        // whole-number percentage counts as a completion of 0.
        if (activity && day)
            out.add(*activity, *day, percentage ? *percentage : 0, rowInteger(row, 3));
    }
    return out;
}

// Returns null when the activity has no completion row on that day, which differs from a record
// whose sum is 0. The pointer leads into this object's own map, so it must not outlive the object.
const DayCompletion *ActivityCompletions::find(qint64 activityId, qint64 day) const
{
    const auto it = m_byActivityDay.find({activityId, day});
    return it == m_byActivityDay.end() ? nullptr : &it->second;
}

std::vector<ActivityStaff> readActivityStaff(db::FarmDatabase &database, qint64 farmId)
{
    std::vector<ActivityStaff> out;
    for (const db::sql::Row &row :
         database.customSelect(u"SELECT staff_id, name, role FROM staffs WHERE farm_id = ? ORDER BY staff_id"_s, {farmId})
             .get())
        out.push_back({rowInteger(row, 0).value_or(0), rowText(row, 1).value_or(QString()), rowText(row, 2)});
    return out;
}

ActivityLookups::ActivityLookups(std::vector<db::TypeRow> types, std::vector<ActivityStaff> staff)
    : m_types(std::move(types)), m_staff(std::move(staff))
{
    // The maps are built from the members, not the parameters, which have been moved from by now.
    index();
}

void ActivityLookups::index()
{
    // Walked backwards so that the first of several rows with one id is the one kept.
    for (int i = int(m_types.size()) - 1; i >= 0; --i) {
        m_typeByIdAndCategory[{m_types[i].typeId, m_types[i].typeType}] = i;
        // The key here is the id alone, so when two categories share an id, the row that stands
        // first in the list answers for both. The map above keeps them apart.
        m_typeById[m_types[i].typeId] = i;
    }
    for (int i = int(m_staff.size()) - 1; i >= 0; --i)
        m_staffById[m_staff[i].staffId] = i;
    for (auto it = m_typeByIdAndCategory.cbegin(); it != m_typeByIdAndCategory.cend(); ++it) {
        // Scope names are stored in lower case because the code that picks a place table compares
        // with "coop", "flock" and the like. A type named "Coop" therefore matches.
        if (it.key().second == u"scope_type"_s)
            m_scopeKinds.insert(it.key().first, m_types[std::size_t(*it)].typeName.toLower());
    }
}

// Collects the scope ids the given masters name, by kind, so that place and animal reads can be
// limited to what is needed. A caller that already holds the farm's types can pass them in and
// save that read.
ActivityLookups ActivityLookups::read(db::FarmDatabase &database, qint64 farmId,
                                      const std::vector<const ActivityMasterEntry *> &masters,
                                      std::optional<std::vector<db::TypeRow>> types)
{
    ActivityLookups out;
    out.m_types = types ? std::move(*types) : readFarmTypes(database, farmId);
    out.m_staff = readActivityStaff(database, farmId);
    // This must run before the loop below: scopeTypeName answers from the map built here, and
    // without it every master would be of kind "unknown" and no ids would be collected.
    out.index();
    QSet<qint64> buildings, sections, coops, flocks, animals;
    for (const ActivityMasterEntry *master : masters) {
        const QString kind = out.scopeTypeName(master->row.scopeTypeId);
        const qint64 id = master->row.scopeId;
        if (kind == u"building"_s)
            buildings.insert(id);
        else if (kind == u"section"_s)
            sections.insert(id);
        else if (kind == u"coop"_s)
            coops.insert(id);
        else if (kind == u"flock"_s)
            flocks.insert(id);
        else if (kind == u"animal"_s)
            animals.insert(id);
    }
    // Places are named as the pickers and tiles name them, so two "A wing" read apart here too.
    PlaceLabelSet places =
        readPlaceLabelSet(database, farmId, {!buildings.isEmpty(), !sections.isEmpty(), !coops.isEmpty()});
    out.m_buildings = std::move(places.buildings);
    out.m_sections = std::move(places.sections);
    out.m_coops = std::move(places.coops);
    out.m_flocks = readNamesById(database, "flocks", "flock_id", "flock_name", farmId, flocks);
    if (!animals.isEmpty()) {
        // The ids travel as one JSON text that json_each unpacks, so the statement has two
        // parameters however many animals there are. Animals no longer alive are not read, and
        // their labels use the general word "Animal".
        for (const db::sql::Row &row :
             database
                 .customSelect(u"SELECT animal_id, animal_type_id FROM animals WHERE farm_id = ? AND is_alive = 1 "
                               "AND animal_id IN (SELECT value FROM json_each(?))"_s,
                               {farmId, idListParameter(animals)})
                 .get()) {
            // A living animal without a type is stored with an empty one, which animalWord treats
            // like an animal that was not found.
            if (const auto id = rowInteger(row, 0))
                out.m_animalTypes.insert(*id, rowInteger(row, 1));
        }
    }
    return out;
}

// The id must match within the given category; the same id under another category gives the
// fallback.
QString ActivityLookups::typeName(std::optional<qint64> typeId, const QString &category, const QString &fallback) const
{
    if (!typeId)
        return fallback;
    const auto it = m_typeByIdAndCategory.constFind({*typeId, category});
    return it == m_typeByIdAndCategory.cend() ? fallback : m_types[std::size_t(*it)].typeName;
}

QString ActivityLookups::priorityName(std::optional<qint64> typeId, const QString &fallback) const
{
    // A control character serves as the marker for "not found", so a miss under "priority" can be
    // told from any ordinary name. Only then is "priority_type" tried, and the caller's fallback
    // comes last.
    static const QString none = u"\u0001"_s;
    const QString name = typeName(typeId, u"priority"_s, none);
    return name != none ? name : typeName(typeId, u"priority_type"_s, fallback);
}

QString ActivityLookups::scopeTypeName(std::optional<qint64> scopeTypeId) const
{
    static const QString unknown = u"unknown"_s;
    if (!scopeTypeId)
        return unknown;
    return m_scopeKinds.value(*scopeTypeId, unknown);
}

// Compares without regard to case and returns the first match in list order, or none when the farm
// has no scope type of that name.
std::optional<qint64> ActivityLookups::scopeTypeIdNamed(const QString &name) const
{
    for (const db::TypeRow &type : m_types) {
        if (type.typeType == u"scope_type"_s && type.typeName.compare(name, Qt::CaseInsensitive) == 0)
            return type.typeId;
    }
    return std::nullopt;
}

// Searches by id across all categories, unlike typeName, and returns none rather than a fallback
// so that the caller can choose the word.
std::optional<QString> ActivityLookups::valueTypeName(std::optional<qint64> typeId) const
{
    if (!typeId)
        return std::nullopt;
    const auto it = m_typeById.constFind(*typeId);
    return it == m_typeById.cend() ? std::nullopt : std::optional<QString>(m_types[std::size_t(*it)].typeName);
}

QString ActivityLookups::placeName(const QString &scopeType, qint64 scopeId, bool *found) const
{
    // Every kind other than the first three reads the flock names, so callers must first make sure
    // the kind is one of these four, as label does.
    const QHash<qint64, QString> *names = scopeType == u"building"_s  ? &m_buildings
                                          : scopeType == u"section"_s ? &m_sections
                                          : scopeType == u"coop"_s    ? &m_coops
                                                                      : &m_flocks;
    const auto it = names->constFind(scopeId);
    *found = it != names->cend() && !it->isEmpty();
    // An empty stored name counts as not found, which lets the caller build a label from the id
    // instead of showing a blank.
    return *found ? *it : QString();
}

QString ActivityLookups::animalWord(qint64 animalId) const
{
    const auto animal = m_animalTypes.constFind(animalId);
    if (animal == m_animalTypes.cend() || !*animal)
        return u"Animal"_s;
    return typeName(*animal, u"animal_type"_s, u"Animal"_s);
}

// Builds both label styles: the stored name if there is one, otherwise a word with the id. An
// unnamed coop 7 reads "Coop #7" in the due style and "Coop 7" in the other.
QString ActivityLookups::label(std::optional<qint64> scopeTypeId, qint64 scopeId, bool dueStyle) const
{
    const QString kind = scopeTypeName(scopeTypeId);
    const QString id = QString::number(scopeId);
    // The job has no table of the user's language: its words are the English table's ("Entire Farm" is the code
    // the screens word).
    const locale::Translations &english = *locale::Translations::english();
    if (kind == u"farm"_s)
        return dueStyle ? u"Entire Farm"_s : english.translate(u"scopeTypes.farm"_s);
    if (kind == u"building"_s || kind == u"section"_s || kind == u"coop"_s || kind == u"flock"_s) {
        bool found = false;
        const QString name = placeName(kind, scopeId, &found);
        if (found)
            return name;
        // Flocks leave before the general wording below, so an unnamed one reads the same in both
        // styles.
        if (kind == u"flock"_s)
            return farm::flockDisplayName(std::nullopt, scopeId);
        QString word = kind;
        word[0] = word[0].toUpper();
        return word + (dueStyle ? u" #"_s : u" "_s) + id;
    }
    if (kind == u"animal"_s)
        return animalWord(scopeId) + u" #"_s + id;
    // Reached for a missing or unlisted scope type and for a kind not handled above. Only the
    // style that is not for due lists passes the id into the wording.
    return dueStyle ? english.translate(u"activityFigures.unknownScope"_s)
                    : english.translate(u"activityFigures.unknownScopeNumbered"_s, {{u"id"_s, id}});
}

QString ActivityLookups::scopeLabel(std::optional<qint64> scopeTypeId, qint64 scopeId) const
{
    return label(scopeTypeId, scopeId, false);
}

QString ActivityLookups::dueScopeLabel(std::optional<qint64> scopeTypeId, qint64 scopeId) const
{
    return label(scopeTypeId, scopeId, true);
}

// Gives one name per id in the same order, with an empty text for an unknown id, so positions in
// both lists still correspond.
QStringList ActivityLookups::staffNames(const QList<qint64> &staffIds) const
{
    QStringList names;
    for (const qint64 id : staffIds) {
        const auto it = m_staffById.constFind(id);
        names << (it == m_staffById.cend() ? QString() : m_staff[std::size_t(*it)].name);
    }
    return names;
}

// Looks at the first id only: if that one is unknown the result is none, even when a later id has
// a name.
std::optional<QString> ActivityLookups::firstStaffName(const QList<qint64> &staffIds) const
{
    if (staffIds.isEmpty())
        return std::nullopt;
    const auto it = m_staffById.constFind(staffIds.front());
    return it == m_staffById.cend() ? std::nullopt : std::optional<QString>(m_staff[std::size_t(*it)].name);
}

namespace {

QString oneDecimal(double v)
{
    // Rounding before formatting sends halves away from zero: 2.25 becomes 22.5, then 23, and
    // prints as "2.3". Whole numbers keep their decimal, as in "12.0".
    return QString::number(std::round(v * 10.0) / 10.0, 'f', 1);
}

QString shortest(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // A whole number gets ".0" so that it still reads as a measure: 12 gives "12.0". Texts with an
    // exponent, infinity and not-a-number are left alone, since the ending would spoil them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

} // namespace

QString animalCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? u" animal"_s : u" animals"_s);
}

MeasureLabels activityMeasureDescription(const QString &type, std::optional<double> reported,
                                         std::optional<qint64> secondary, const std::optional<QString> &valueTypeName)
{
    // The lists' own words for a measure that is not set, from the English table: the screens word the measures
    // themselves (the list job has no table of the user's language).
    const locale::Translations &english = *locale::Translations::english();
    const auto word = [&english](const char16_t *key) { return english.translate(QString::fromUtf16(key)); };
    const auto v1 = [&](const char *unit, const char16_t *otherwise) {
        return reported ? oneDecimal(*reported) + QString::fromLatin1(unit) : word(otherwise);
    };
    const auto n = [&](const char16_t *otherwise) { return secondary ? animalCountText(*secondary) : word(otherwise); };
    const auto t = [&](const char16_t *otherwise) { return valueTypeName ? *valueTypeName : word(otherwise); };
    if (type == u"Feeding"_s)
        return {v1(" kg", u"scheduleMeasures.feedAmount"), n(u"scheduleMeasures.animalCount")};
    if (type == u"Watering"_s)
        return {v1(" L", u"scheduleMeasures.waterVolume"), n(u"scheduleMeasures.animalCount")};
    if (type == u"ProductionCollection"_s)
        return {v1(" units", u"scheduleMeasures.expectedProduction"), t(u"scheduleMeasures.productionType")};
    if (type == u"WeightMonitoring"_s)
        return {v1(" kg", u"scheduleMeasures.targetWeight"), n(u"scheduleMeasures.animalCount")};
    if (type == u"Medication"_s || type == u"Vaccination"_s)
        return {v1(" ml", u"scheduleMeasures.dosage"), t(u"scheduleMeasures.medicationType")};
    if (type == u"Cleaning"_s)
        return {t(u"scheduleMeasures.cleaningType"), word(u"scheduleMeasures.completeClean")};
    if (type == u"HealthCheck"_s)
        return {word(u"scheduleMeasures.healthAssessment"), n(u"scheduleMeasures.allAnimals")};
    // The reported measure is a head count here, so it is rounded to a whole number, halves away
    // from zero: 2.5 reads "3 animals".
    if (type == u"Transfer"_s)
        return {reported ? animalCountText(std::llround(*reported)) : word(u"scheduleMeasures.transferCount"),
                t(u"scheduleMeasures.destination")};
    if (type == u"Visitation"_s)
        return {t(u"labels.visitorType"), word(u"scheduleMeasures.siteVisit")};
    // Any other type has no known unit, so both numbers are shown bare, the first with all its
    // significant digits.
    return {reported ? shortest(*reported) : word(u"scheduleMeasures.value"),
            secondary ? QString::number(*secondary) : word(u"scheduleMeasures.secondary")};
}

// Picks labelled values out of free-text notes. Each field is searched for on its own, so the
// labels may come in any order, the first match wins, and a label that is absent leaves its field
// unset.
NoteFields readNoteFields(const std::optional<QString> &notes)
{
    NoteFields out;
    if (!notes || notes->isEmpty())
        return out;
    // A label anywhere in a line; the blanks after it may run onto the next line; the value ends at a line feed
    // or at the very end of the notes.
    static const auto labelled = [](const char *label) {
        // For "Item: hay bales" followed on the next line by "To: Coop 2", the item is "hay bales"
        // and the target "Coop 2". The patterns are static, so each is compiled only once.
        QRegularExpression pattern(QString::fromLatin1(label) + u":\\s*([^\\r\\n]+?)(?:\\n|\\z)"_s);
        pattern.optimize();
        return pattern;
    };
    static const QRegularExpression administration = labelled("Administration");
    static const QRegularExpression visitor = labelled("Visitor");
    static const QRegularExpression from = labelled("From");
    static const QRegularExpression to = labelled("To");
    static const QRegularExpression item = labelled("Item");
    const auto field = [&](const QRegularExpression &pattern) -> std::optional<QString> {
        const QRegularExpressionMatch match = pattern.match(*notes);
        // The trim removes blanks before the line end. A label followed by nothing but blanks at
        // the end of the notes therefore gives an empty text, not none.
        return match.hasMatch() ? std::optional<QString>(match.captured(1).trimmed()) : std::nullopt;
    };
    out.administrationMethod = field(administration);
    out.visitorName = field(visitor);
    out.fromScopeName = field(from);
    out.toScopeName = field(to);
    out.itemName = field(item);
    static const QRegularExpression quantity(u"Quantity:\\s*(\\d+)"_s);
    if (const QRegularExpressionMatch match = quantity.match(*notes); match.hasMatch()) {
        bool ok = false;
        const qint64 value = match.captured(1).toLongLong(&ok);
        // A run of digits too long for 64 bits fails to convert and leaves the quantity unset.
        // Text after the digits is ignored, so "Quantity: 12 birds" gives 12.
        if (ok)
            out.transferQuantity = value;
    }
    return out;
}

// Turns a day number, where 0 is 1 January 2020, and a count of seconds into a local date and
// time. Seconds outside one day move the date: day 0 with 90000 seconds is 01:00 on 2 January.
QDateTime dateTimeFromDayAndSeconds(qint64 day, qint64 seconds)
{
    // Plain division rounds toward zero, so negative seconds are rounded down by hand to keep the
    // rest within 0 to 86399, as QTime needs. For -1 this gives day -1 and a rest of 86399, which
    // is 23:59:59 on the day before.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 rest = seconds - days * 86400;
    const QTime time(int(rest / 3600), int((rest % 3600) / 60), int(rest % 60));
    return QDateTime(QDate(2020, 1, 1).addDays(day + days), time);
}

} // namespace tolvane::dashboard
