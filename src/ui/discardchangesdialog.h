#pragma once

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

namespace tolvane::ui {

class AppDialogFrame;

/// "Discard Changes?": a centred dialog with "Cancel" (false) and "Discard" (true, in the error colour).
class DiscardChangesDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscardChangesDialog)
public:
    explicit DiscardChangesDialog(QWidget *parent = nullptr);

    /// Shows the dialog over the navigator of `context`: true for "Discard"; "Cancel", a tap outside it,
    /// Escape or no navigator give false.
    static QCoro::Task<bool> ask(QWidget *context);

    /// The close action of a frame (its close button, and a tap outside a dismissible frame): nothing while
    /// the frame is not on top; closes at once without `confirmDiscard`; otherwise asks, and closes on
    /// "Discard" only while the frame is still shown and still on top. Errors keep the frame open.
    /// Completes with whether the frame closed.
    static QCoro::Task<bool> confirmBeforeLeaving(AppDialogFrame *frame);
};

} // namespace tolvane::ui
