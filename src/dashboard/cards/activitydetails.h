#pragma once

// The activity details card as data: the rows it shows for one activity due today.

#include "dashboard/data/activitylists.h"
#include "farm/farmdatastates.h"

#include <QtCore/QtGlobal>

#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// An opaque colour as 0xAARRGGBB: the card rules stay free of the GUI library.
constexpr quint32 opaqueRgb(int r, int g, int b)
{
    return 0xFF000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

struct DetailRow {
    /// The label's key ("activity.details.fields.feedType").
    QString labelKey;
    QString value;
    /// 0xAARRGGBB; 0 draws in the card's own text colour.
    quint32 colour = 0;
    /// The notes: label over value.
    bool stacked = false;
    bool operator==(const DetailRow &) const = default;
};

enum class CompletionStatus { notStarted, inProgress, completed };
CompletionStatus completionStatusOf(double percentage);
/// Coloured by the status itself, never by the words of its translation.
quint32 completionStatusColour(CompletionStatus status);
QString completionStatusText(CompletionStatus status, const locale::Translations &translations);
/// The progress bar's colour: green at 100, light green from 75, orange from 50, dark orange from 25, else red.
quint32 detailsProgressColour(double percentage);
/// "Mar 5, 2025 at 14:30" in the language's form.
QString formatCompletionDateTime(const QDateTime &at, const locale::Translations &t);
/// The notes without the labelled lines the due list reads from them and without "Quantity: <digits>".
QString cleanActivityNotes(const QString &notes);

/// Every row of the card for `activity`, in order: target, type, the type's own rows, status, priority, staff,
/// expected and actual completion, and the notes when they hold more than the labelled lines.
std::vector<DetailRow> activityDetailRows(const DueActivity &activity, const locale::Translations &translations,
                                          const farm::FarmDataFields *farm);

} // namespace tolvane::dashboard
