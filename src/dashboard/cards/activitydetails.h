#pragma once

// The activity details card as data: the rows it shows for one activity due today.

#include "dashboard/data/activitylists.h"
#include "farm/farmdatastates.h"

#include <QtGui/QColor>

#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

struct DetailRow {
    /// The label's key ("activity.details.fields.feedType").
    QString labelKey;
    QString value;
    QColor colour;
    /// The notes: label over value.
    bool stacked = false;
    bool operator==(const DetailRow &) const = default;
};

enum class CompletionStatus { notStarted, inProgress, completed };
CompletionStatus completionStatusOf(double percentage);
/// Coloured by the status itself, never by the words of its translation.
QColor completionStatusColour(CompletionStatus status);
QString completionStatusText(CompletionStatus status, const locale::Translations &translations);
/// The progress bar's colour: green at 100, light green from 75, orange from 50, dark orange from 25, else red.
QColor detailsProgressColour(double percentage);
/// "Mar 05, 2025 at 14:30".
QString formatCompletionDateTime(const QDateTime &at);
/// The notes without the labelled lines the due list reads from them and without "Quantity: <digits>".
QString cleanActivityNotes(const QString &notes);

/// Every row of the card for `activity`, in order: target, type, the type's own rows, status, priority, staff,
/// expected and actual completion, and the notes when they hold more than the labelled lines.
std::vector<DetailRow> activityDetailRows(const DueActivity &activity, const locale::Translations &translations,
                                          const farm::FarmDataFields *farm);

} // namespace tolvane::dashboard
