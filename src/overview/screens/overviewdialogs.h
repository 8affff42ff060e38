#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace tolvane::overview {

/// A confirmation box: a title row (an icon in its colour and the title), the caller's content, and two
/// buttons. The confirm button closes the box with true; it takes one press only, so a double tap confirms
/// once. Cancel closes it with false.
class ConfirmBox final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmBox)
public:
    ConfirmBox(const QString &icon, const QColor &colour, const QString &title, const QString &cancelLabel,
               const QString &confirmLabel, const QColor &confirmColour, QWidget *parent = nullptr);

    /// Where the content goes, between the title and the buttons.
    QVBoxLayout *body() const { return m_body; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QVBoxLayout *m_body;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

/// Shows `box` in the middle of the context's navigator (a tap outside closes it) and completes with whether
/// it was confirmed; false without a navigator.
QCoro::Task<bool> askToConfirm(QWidget *context, ConfirmBox *box);

/// A box of `text` in bold `colour` on a light tint of it, for the warning or the name a confirmation names.
QWidget *tintedNote(const QString &text, const QColor &colour, const QString &icon = {}, QWidget *parent = nullptr);

} // namespace tolvane::overview
