#pragma once

#include "ui/appdialogs.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tolvane::ui {

class AppDialogFrame;

/// "Discard Changes?": a centred dialog with "Cancel" (false) and "Discard" (true, in the error colour).
class DiscardChangesDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscardChangesDialog)
public:
    explicit DiscardChangesDialog(const DiscardTexts &texts, QWidget *parent = nullptr);

    /// Shows the dialog over the navigator of `context`: true for "Discard"; "Cancel", a tap outside it,
    /// Escape or no navigator give false.
    static QCoro::Task<bool> ask(QWidget *context, DiscardTexts texts);

    /// The close action of a frame (its close button, and a tap outside a dismissible frame): nothing while
    /// the frame is not on top; closes at once without `confirmDiscard`; otherwise asks, and closes on
    /// "Discard" only while the frame is still shown and still on top. Errors keep the frame open.
    /// Completes with whether the frame closed.
    static QCoro::Task<bool> confirmBeforeLeaving(AppDialogFrame *frame);

    /// A wizard's own close request: runs `close` at once when nothing was entered, else after the dialog's
    /// "Discard" over `owner`. `*asking` (a flag of the owner) is set while the dialog is on show, and a request
    /// meanwhile does nothing; an owner deleted meanwhile is left alone.
    static QCoro::Task<> closeUnlessKept(QWidget *owner, bool entered, bool *asking, std::function<void()> close,
                                         DiscardTexts texts);
};

} // namespace tolvane::ui
