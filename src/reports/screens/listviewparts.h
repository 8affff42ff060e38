#pragma once

// Pieces the three list views (recent reports, farm visits, produce sales) share: the panel shown instead of an
// empty list, the delete confirmation, and the delete that says what became of it.

#include "reports/screens/offlinewidgets.h"
#include "reports/screens/reportsteps.h"

#include <QtCore/QSet>
#include <QtGui/QColor>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QWidget;

namespace tolvane::reports {

/// A colour of the row tables (0xAARRGGBB).
inline QColor rowColour(quint32 argb)
{
    return QColor::fromRgba(argb);
}

/// `label`, letting taps through to the row or button it lies on.
QLabel *passive(QLabel *label);

/// Draws `label` (an icon or a short text) in `colour` on a rounded tint of it; `extra` adds style-sheet
/// properties. A style sheet replaces the colour a label was given, so the text colour is set with it.
void tint(QLabel *label, const QColor &colour, double alpha, int radius, const QString &extra = QString());

/// The centred panel of an empty (or unavailable) list: a large icon, a title and a line.
QWidget *listMessagePanel(const QString &icon, const QColor &iconColour, const QString &title, const QString &message,
                          QWidget *parent = nullptr);

/// The texts of a delete confirmation.
struct DeleteConfirmationTexts {
    QString title;
    QString message;
    QString cancel;
    QString confirm;
};
/// Asks in a centred dialog over `context`; true only when the red confirm button was pressed.
QCoro::Task<bool> confirmDeletion(QWidget *context, DeleteConfirmationTexts texts);

/// Deletes report `reportId` of `farmId` through the data-report controller and waits for that request's own
/// outcome; a failure shows its message, worded by `translations`, in a red snack bar over `context` (while it
/// is still shown). Returns whether the server deleted it.
QCoro::Task<bool> deleteReportAndTell(QWidget *context, DataReportOperationsController &operations, qint64 reportId,
                                      qint64 farmId, std::shared_ptr<const locale::Translations> translations);

/// The deletions a list view has sent and waits for, and the road of one: the confirmation, then (with a loaded
/// farm) the delete; `redraw` runs when the waiting set changed (the rows disable their buttons), `reRequest`
/// once the list's re-request time after sending and again when the outcome came.
class ListDeletions {
public:
    bool waitsFor(qint64 reportId) const { return m_waiting.contains(reportId); }
    QCoro::Task<> confirmAndDelete(QWidget *view, const ReportScreenServices &services, qint64 reportId,
                                   DeleteConfirmationTexts texts, std::function<void()> redraw,
                                   std::function<void()> reRequest);

private:
    QSet<qint64> m_waiting;
};

/// A sheet header: an icon, the bold title and, with `closeName`, a close button of that object name.
QWidget *listSheetHeader(const QString &icon, const QColor &colour, const QString &title, const QString &closeName,
                         const locale::Translations &translations);
/// Shows `view` under `header` in a sheet over `context`; the header's close button closes it.
QCoro::Task<> showListSheet(QWidget *context, QWidget *view, QWidget *header, double topOffset);

} // namespace tolvane::reports
