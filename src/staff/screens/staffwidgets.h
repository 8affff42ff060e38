#pragma once

#include "staff/screens/staffscreenservices.h"
#include "ui/flowlayout.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The pieces the staff and employment screens are built of.
namespace tolvane::staff::widgets {

/// Paints `page` on the window background.
void paintPage(QWidget *page);
/// Names `page`, paints it and gives it its column without margins, for the bar and the body.
QVBoxLayout *pageLayout(QWidget *page, const QString &name);
/// The page's bar: a back arrow that closes `page`, the title and, when given, `trailing` at its end.
QWidget *pageBar(QWidget *page, const QString &title, QWidget *trailing = nullptr);
/// A rounded card whose rows go into the returned layout; tinted with `tint` (and its border) when given.
QFrame *card(QWidget *parent, QVBoxLayout **rows, std::optional<QColor> tint = std::nullopt);
/// A small rounded label in `colour` on a tint of it, with a thin border.
QLabel *pill(const QString &text, const QColor &colour, QWidget *parent, int pointSize = 11);
/// A circle tinted with `colour` holding the icon in that colour.
QLabel *roundIcon(const QString &icon, const QColor &colour, int diameter, QWidget *parent);
/// A filled (or outlined) button in `colour`.
QPushButton *button(const QString &text, const QColor &colour, bool filled, QWidget *parent, const QString &icon = {});
/// A bar-sized icon button.
QPushButton *iconButton(const QString &icon, QWidget *parent);
/// A centred view: a large icon, a bold title, a message and, when given, a button.
QWidget *messageView(QWidget *parent, const QString &icon, const QColor &iconColour, const QString &title,
                     const QString &message, QPushButton *action = nullptr);
/// A centred turning indicator.
QWidget *progressView(QWidget *parent);
/// A row with a title over a subtitle and an on/off switch at its end, added to `rows`.
QCheckBox *switchLine(QVBoxLayout *rows, QWidget *parent, const QString &title, const QString &subtitle,
                      const QString &name);
/// A label over its value, as the forms and summaries show them.
QWidget *labelledValue(const QString &label, const QString &value, QWidget *parent);
/// Shows `text` in the snack bar of the context's navigator on `colour` for the services' snack time.
void notify(QWidget *context, const StaffScreenServices &services, const QString &text, const QColor &colour);
/// The colour of a status value (the shared status colours).
QColor statusColour(const QString &status);
/// Removes and deletes every item of `layout`.
void clear(QLayout *layout);

/// A card of a list that is one tap target as a whole; its rows go into `rows()`.
class TapCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapCard)
public:
    TapCard(const QString &name, std::function<void()> onTap, QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return m_rows; }
    QFrame *frame() const { return m_frame; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    QFrame *m_frame;
    QVBoxLayout *m_rows = nullptr;
};

/// The kit's wrapping row layout, under the name these screens have always used.
using FlowLayout = ui::FlowLayout;

/// A widget of chips in a flow layout: one per text, in `colour`.
QWidget *chipFlow(const QStringList &texts, const QColor &colour, QWidget *parent);

/// The texts of a dialog that asks before an action.
struct ConfirmTexts {
    QString title;
    QString cancel;
    QString confirm;
    QColor confirmColour;
    /// The dialog's object name, for tests.
    QString name = QStringLiteral("ConfirmDialog");
};

/// A centred dialog: the title, the body the caller fills, and cancel and confirm buttons at the end.
class ConfirmDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmDialog)
public:
    explicit ConfirmDialog(const ConfirmTexts &texts, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QVBoxLayout *m_body;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

/// Shows `dialog` over the context's navigator; true when its confirm button was pressed, false for cancel or a
/// dismissal (or without a navigator).
QCoro::Task<bool> ask(QWidget *context, ConfirmDialog *dialog);
/// A dialog of a title and a message.
QCoro::Task<bool> askToConfirm(QWidget *context, const ConfirmTexts &texts, const QString &message);

} // namespace tolvane::staff::widgets
