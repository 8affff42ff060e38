#pragma once

// Small pieces the farm creation and design screens share: icons by name, tinted icon boxes, cards, the
// confirmation dialog and a snack bar with one action.

#include "engine/timings.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tolvane::farmdesign {

// The colours of the structure kinds and of new and existing items.
inline const QColor BuildingColour{0x21, 0x96, 0xf3};
inline const QColor SectionColour{0xff, 0x98, 0x00};
inline const QColor CoopColour{0x9c, 0x27, 0xb0};

QColor fromArgb(quint32 argb);

/// `text` cut at a word with an ellipsis so that it fits `lines` lines of `width` pixels in `font`.
QString elideToLines(const QString &text, const QFont &font, int width, int lines);

/// A label drawing the Material icon `name` (by its code point where the shared table knows it, else by the
/// font's ligature of the name).
QLabel *designIcon(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// The icon in a rounded box tinted with its colour.
QWidget *tintedIconBox(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// A rounded card frame; lay its content out on it.
QFrame *designCard(const QString &objectName, QWidget *parent = nullptr);
/// An icon box beside a bold title and a muted description.
QWidget *iconRow(const QString &icon, const QColor &colour, const QString &title, const QString &description,
                 QWidget *parent = nullptr);

/// A flat 40 x 40 icon button of a screen's app bar; `tooltip` is shown as plain text.
QPushButton *appBarButton(const QString &icon, const QColor &colour, const QString &tooltip, const QString &name,
                          QWidget *parent);

/// The bold title and the muted subtitle a step opens with.
void addStepHeading(QVBoxLayout *column, const QString &title, const QString &subtitle, QWidget *parent);

/// Back (outlined) and Continue (filled, twice as wide) along the bottom of a step, named `prefix` + "Back" /
/// "Continue".
struct StepButtons {
    QPushButton *back = nullptr;
    QPushButton *next = nullptr;
};
StepButtons addStepButtons(QVBoxLayout *column, const QString &backText, const QString &nextText, const QString &prefix,
                           QWidget *parent);

struct ConfirmTexts {
    QString title;
    QString message;
    QString cancel;
    QString confirm;
    QColor confirmColour;
    /// An icon beside the title; none when empty.
    QString icon;
    QColor iconColour;
    /// A boxed note under the message, with its icon, in `noteColour`; none when empty.
    QString note;
    QString noteIcon;
    QColor noteColour;
};

/// A centred alert over the navigator of `context`: true when the user confirms; cancel, Escape, a tap
/// outside or no navigator give false.
QCoro::Task<bool> askConfirmation(QWidget *context, ConfirmTexts texts);

/// A red message along the bottom of a screen with one action, which hides after its time. A tap on the
/// message reaches what lies under it; only the action takes its own taps.
class ActionSnack final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionSnack)
public:
    explicit ActionSnack(QWidget *parent);

    /// An empty `actionText` shows the message without an action.
    void show(const QString &text, const QString &actionText, std::function<void()> action, engine::Duration duration);
    void dismiss();
    QString text() const;
    QPushButton *actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *m_text;
    QPushButton *m_action;
    QTimer *m_timer;
    std::function<void()> m_onAction;
};

} // namespace tolvane::farmdesign
