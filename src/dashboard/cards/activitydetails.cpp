/*
 * Lists what a details card shows for one activity as label, value and colour rows, and supplies
 * the status, date and notes rules behind them. activityDetailRows drives the rest: it lower-cases
 * the activity type, adds the rows common to all types around a block chosen by that type, and
 * takes colours and texts from the helpers above it. Status colour and status text both start from
 * the same CompletionStatus value, so they cannot disagree. Nothing is kept between calls except
 * the compiled note patterns.
 */
#include "dashboard/cards/activitydetails.h"

#include "dashboard/cards/datareportrules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "farm/activityitems.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <QtCore/QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Shared by types, priorities, statuses and single rows, so changing one value recolours all of
// them. Each is packed with full alpha: 0x38, 0x8E, 0x3C becomes 0xFF388E3C.
constexpr quint32 Green = opaqueRgb(0x38, 0x8E, 0x3C);
constexpr quint32 Blue = opaqueRgb(0x19, 0x76, 0xD2);
constexpr quint32 Orange = opaqueRgb(0xF5, 0x7C, 0x00);
constexpr quint32 Red = opaqueRgb(0xD3, 0x2F, 0x2F);
constexpr quint32 Purple = opaqueRgb(0x7B, 0x1F, 0xA2);
constexpr quint32 Grey = opaqueRgb(0x61, 0x61, 0x61);

// Gives the accent for the first rows of a card and for the item row of an unlisted type. Types
// not named here, such as transfer or visitation, come out grey.
quint32 typeColour(const QString &activityType)
{
    const QString t = activityType.toLower();
    if (t == u"feeding")
        return Green;
    if (t == u"watering")
        return Blue;
    if (t == u"cleaning" || t == u"sanitation")
        return Purple;
    if (t == u"healthcheck" || t == u"medication" || t == u"vaccination")
        return Red;
    if (t == u"productioncollection")
        return Orange;
    return Grey;
}

// Unlisted words fall to grey, including the "Normal" that activityDetailRows puts in for an empty
// priority.
quint32 priorityColourOf(const QString &priority)
{
    const QString p = priority.toLower();
    if (p == u"critical" || p == u"urgent")
        return Red;
    if (p == u"high")
        return Orange;
    if (p == u"medium")
        return Blue;
    if (p == u"low")
        return Green;
    return Grey;
}

} // namespace

// Only a full 100 counts as completed: 99.9 is still in progress. Zero, negative values and NaN,
// which fails both comparisons, give not started.
CompletionStatus completionStatusOf(double p)
{
    if (p >= 100)
        return CompletionStatus::completed;
    if (p > 0)
        return CompletionStatus::inProgress;
    return CompletionStatus::notStarted;
}

// The switch has no default label, so compilers that check enum switches can point out a status
// added later. notStarted leaves by the common return at the end.
quint32 completionStatusColour(CompletionStatus status)
{
    switch (status) {
    case CompletionStatus::completed:
        return Green;
    case CompletionStatus::inProgress:
        return Blue;
    case CompletionStatus::notStarted:
        break;
    }
    return Grey;
}

QString completionStatusText(CompletionStatus status, const locale::Translations &t)
{
    switch (status) {
    case CompletionStatus::completed:
        return t.translate(u"activity.status.completed"_s);
    case CompletionStatus::inProgress:
        return t.translate(u"activity.status.inProgress"_s);
    case CompletionStatus::notStarted:
        break;
    }
    return t.translate(u"activity.status.notStarted"_s);
}

// Tests go from the highest bound down, and the first match wins; in another order 80 would be
// caught by the bound at 50. NaN fails them all and turns red.
quint32 detailsProgressColour(double p)
{
    if (p >= 100)
        return Green;
    if (p >= 75)
        return opaqueRgb(0x7C, 0xB3, 0x42);
    if (p >= 50)
        return opaqueRgb(0xFB, 0x8C, 0x00);
    if (p >= 25)
        return Orange;
    return opaqueRgb(0xE5, 0x39, 0x35);
}

// Uses the date and time as the QDateTime carries them, with no time zone conversion, so the
// caller decides which zone is shown. The clock has 24 hours.
QString formatCompletionDateTime(const QDateTime &at, const locale::Translations &t)
{
    return locale::dateText(at.date(), locale::DateForm::MonthDayYear, t) + u' ' + t.translate(u"common.at"_s) + u' ' +
           at.time().toString(u"HH:mm"_s);
}

// Each labelled pattern removes from its label to the end of the line, newline included, so no
// blank line remains. "From: Barn A\nTo: Barn B\nKeep calm" becomes "Keep calm". Quantity takes
// only the label and digits, so words after the number stay. Matching is case-sensitive.
QString cleanActivityNotes(const QString &notes)
{
    // Static, so the expressions are built on the first call and reused afterwards.
    static const QRegularExpression patterns[] = {
        QRegularExpression(u"Administration:\\s*.+?(?:\\n|$)"_s), QRegularExpression(u"Visitor:\\s*.+?(?:\\n|$)"_s),
        QRegularExpression(u"From:\\s*.+?(?:\\n|$)"_s),           QRegularExpression(u"To:\\s*.+?(?:\\n|$)"_s),
        QRegularExpression(u"Item:\\s*.+?(?:\\n|$)"_s),           QRegularExpression(u"Quantity:\\s*\\d+"_s)};
    QString text = notes;
    for (const QRegularExpression &pattern : patterns)
        text.remove(pattern);
    return text.trimmed();
}

std::vector<DetailRow> activityDetailRows(const DueActivity &a, const locale::Translations &t,
                                          const farm::FarmDataFields *farm)
{
    const QString type = a.activityType.toLower();
    const quint32 colour = typeColour(a.activityType);
    const std::optional<QString> name = a.valueTypeName && !a.valueTypeName->isEmpty()
                                            ? std::optional<QString>(locale::translateTypeName(*a.valueTypeName, t))
                                            : std::nullopt;
    const NoteFields &n = a.noteFields;
    const auto present = [](const std::optional<QString> &v) { return v && !v->isEmpty(); };
    std::vector<DetailRow> rows;
    // An absent value means no row, which lets the branches below pass optional values without
    // testing them. An empty but present string still makes a row, hence the `present` checks at
    // the calls.
    const auto add = [&](const char16_t *word, const std::optional<QString> &value, quint32 c) {
        if (value)
            rows.push_back({u"activity.details.fields."_s + QString::fromUtf16(word), *value, c});
    };
    const auto weight = [&](std::optional<double> v) {
        return v ? std::optional<QString>(scheduleWeightText(*v, farm)) : std::nullopt;
    };
    const auto volume = [&](std::optional<double> v) {
        return v ? std::optional<QString>(scheduleVolumeText(*v, farm)) : std::nullopt;
    };
    add(u"target", shownScopeName(a.scopeName, t), colour);
    add(u"activityType", translatedActivityType(a.activityType, t), colour);
    if (type == u"feeding") {
        add(u"feedType", name, Green);
        add(u"feedQuantity", weight(a.reportedValue), Blue);
        // Water is an extra in a feeding, so zero is left out; for a watering the reported value
        // is the volume itself and is shown even at zero.
        add(u"waterVolume", a.waterVolume && *a.waterVolume > 0 ? volume(a.waterVolume) : std::nullopt, Blue);
    } else if (type == u"watering") {
        add(u"waterVolume", volume(a.reportedValue), Blue);
    } else if (type == u"medication" || type == u"vaccination") {
        add(u"medicationType", name, Red);
        add(u"dosage", volume(a.reportedValue), Blue);
        add(u"administrationMethod", present(n.administrationMethod) ? n.administrationMethod : std::nullopt, Purple);
    } else if (type == u"productioncollection") {
        add(u"produceType", name.value_or(t.translate(u"activity.production.collectItems"_s)), Orange);
    } else if (type == u"cleaning" || type == u"sanitation") {
        add(u"cleaningType", name, Purple);
    } else if (type == u"visitation") {
        add(u"visitorType", name, opaqueRgb(0x00, 0x79, 0x6B));
        add(u"visitorName", present(n.visitorName) ? n.visitorName : std::nullopt, Green);
    } else if (type == u"transfer") {
        add(u"itemName", present(n.itemName) ? n.itemName : std::nullopt, opaqueRgb(0x30, 0x3F, 0x9F));
        // The quantity read from the notes comes first. Only without it is the reported value
        // used, cut to a whole number rather than rounded: 12.9 gives 12.
        std::optional<qint64> count = n.transferQuantity;
        if (!count && a.reportedValue)
            count = qint64(std::trunc(*a.reportedValue));
        add(u"transferCount",
            count ? std::optional<QString>(QString::number(*count) + u' ' + t.translate(u"general.items"_s)) : std::nullopt,
            Blue);
        add(u"fromLocation", present(n.fromScopeName) ? n.fromScopeName : std::nullopt, Orange);
        add(u"toLocation", present(n.toScopeName) ? n.toScopeName : std::nullopt, Green);
    } else if (type == u"weightmonitoring") {
        add(u"targetWeight", weight(a.reportedValue), Blue);
    } else if (type == u"healthcheck" || type == u"mortalitycheck" || type == u"illnesscheck") {
        add(u"checkType", translatedActivityType(a.activityType, t), Red);
    } else {
        add(u"itemType", name, colour);
        // Nothing is known about the unit for an unlisted type, so the bare number is shown with
        // one decimal: 3 reads 3.0.
        add(u"quantity", a.reportedValue ? std::optional<QString>(QString::number(*a.reportedValue, 'f', 1)) : std::nullopt,
            Blue);
    }
    const CompletionStatus status = completionStatusOf(a.completionPercentage);
    add(u"status", completionStatusText(status, t), completionStatusColour(status));
    // Filled in before the lookup so that the text and the colour both work from the same word. A
    // priority without a translation is shown as it was given.
    const QString priority = a.priority.isEmpty() ? u"Normal"_s : a.priority;
    const QString priorityKey = u"priorityTypes."_s + priority.toLower();
    const QString priorityText = t.translate(priorityKey);
    add(u"priority", priorityText == priorityKey ? priority : priorityText, priorityColourOf(priority));
    // Orange marks what is still open: no staff here, and no planned or actual time in the rows
    // below.
    add(u"staff", present(a.staffName) ? *a.staffName : t.translate(u"activity.details.values.unassigned"_s),
        present(a.staffName) ? Green : Orange);
    const std::optional<QDateTime> expected = a.expectedExecutionTime();
    add(u"expectedCompletion",
        expected ? formatCompletionDateTime(*expected, t) : t.translate(u"activity.details.values.notScheduled"_s),
        expected ? Blue : Orange);
    const std::optional<QDateTime> actual = a.actualCompletionTime();
    add(u"actualCompletion", actual ? formatCompletionDateTime(*actual, t) : t.translate(u"activity.details.values.notCompleted"_s),
        actual ? Green : Orange);
    // Any one of these fields being set, even to an empty string, drops the notes row.
    // transferQuantity is not among them: "Quantity: 12\nFragile" still gets a row, reading
    // "Fragile".
    const bool labelled = n.administrationMethod || n.visitorName || n.fromScopeName || n.toScopeName || n.itemName;
    if (a.notes && !a.notes->trimmed().isEmpty() && !labelled) {
        // Added directly because `add` has no way to set the stacked flag, which puts the label
        // above the text.
        rows.push_back({u"activity.details.fields.notes"_s, cleanActivityNotes(*a.notes), opaqueRgb(0x1E, 0x88, 0xE5), true});
    }
    return rows;
}

} // namespace tolvane::dashboard
