#pragma once

#include "farm/operationoutcome.h"
#include "finance/financeoperationscontroller.h"
#include "finance/screens/financescreenservices.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
namespace tolvane::ui { class AdaptiveLabel; }
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The pieces the finance screens are built of: the page frame and top bar, cards of tappable rows, round
// badges and the messages at the bottom.
namespace tolvane::finance::widgets {

/// An amount on one line that never loses a digit: where it has no room it shrinks to two thirds of `font`'s
/// size, then shows `compact` (the compact number, "USD 12.35M") instead of being cut.
ui::AdaptiveLabel *amountLabel(const QString &full, const QString &compact, const QFont &font, const QColor &colour,
                               QWidget *parent = nullptr);
/// `moneyText`'s compact form: the sign, the currency code and the compact number ("-USD 1.25k").
QString compactMoneyWithCode(double amount, const QString &currency);
/// An amount as it is shown: its currency, then the number with two decimals ("KES 1,250.00"); the sign in
/// front for a negative amount.
QString moneyText(double amount, const QString &currency);

/// How wide the finance pages' content grows in a wide window.
inline constexpr int MaxContentWidth = 720;

/// Keeps what `page`'s layout holds at most `maxWidth` wide, in the middle of a wider page: its side margins
/// grow with the page's width beyond that. In a narrow window nothing changes.
void keepReadableWidth(QWidget *page, int maxWidth = MaxContentWidth);
/// `inner` in a row of `parent` that keeps it at most `maxWidth` wide and in the middle.
QWidget *centred(QWidget *inner, QWidget *parent, int maxWidth = MaxContentWidth);
/// Gives a text field the finance forms' look: rounded, padded, of a comfortable height. A field already made read-only
/// looks like plain muted text, without frame or fill, and takes no focus.
void styleField(QLineEdit *field);

/// A thin line between rows of a card.
QWidget *divider(QWidget *parent);

/// Paints `page` on the window background.
void paintBackground(QWidget *page, const QColor &colour);

/// A top bar: a back arrow that closes `page` (unless `back` is off), the title and, when given, `trailing`
/// at its end.
QWidget *topBar(QWidget *page, const QString &title, QWidget *trailing = nullptr, int titleSize = 18, bool back = true);

/// A bold heading above a card.
QLabel *sectionHeading(const QString &text, QWidget *parent);

/// A card: a rounded frame whose rows are separated by thin dividers when `divided`.
class Card final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)
public:
    explicit Card(QWidget *parent = nullptr, bool divided = true);
    void addRow(QWidget *row);

private:
    QVBoxLayout *m_layout;
    bool m_divided;
    int m_rows = 0;
};

/// A tappable row: an icon, a title over a subtitle, an optional trailing widget and a chevron.
class Tile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tile)
public:
    Tile(const QString &icon, const QString &title, QWidget *parent = nullptr, bool chevron = true);

    void setSubtitle(const QString &text, bool placeholder = false);
    QString subtitle() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QHBoxLayout *rowLayout() const { return m_row; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_row;
    QLabel *m_title;
    QLabel *m_subtitle;
};

/// A form's own area: a press on it that is not on a field takes the keyboard focus away, and goes no further.
class FocusDropArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusDropArea)
public:
    explicit FocusDropArea(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

/// A row that is one tap target as a whole.
class TapRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapRow)
public:
    TapRow(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

/// What a screen shows when it has nothing to list: a large icon, a bold heading, a hint and, when given, a
/// button, centred.
QWidget *emptyState(QWidget *parent, const QString &icon, const QColor &iconColour, const QString &heading,
                    const QString &hint, QPushButton *button = nullptr);

/// A circle of `diameter` in `colour`, holding `icon` in `iconColour` when given.
QLabel *roundBadge(const QColor &colour, int diameter, const QString &icon = {}, const QColor &iconColour = Qt::white,
                   QWidget *parent = nullptr);

/// A message at the bottom of the window for the finance screens' time; `colour` none keeps the default.
void showMessage(QWidget *context, const FinanceScreenServices &services, const QString &text,
                 std::optional<QColor> colour = std::nullopt);

/// A flat button showing one icon, `size` pixels, in `colour`.
QPushButton *iconButton(const QString &icon, const QColor &colour, int size = 24, QWidget *parent = nullptr);

/// A filled full-width button.
QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent);

/// A notice box: tinted with `colour`, an info icon, the text and, when given, a full-width button under it.
QWidget *noticeBox(const QColor &colour, const QString &text, QPushButton *button, QWidget *parent);

/// The share of the navigator's width a centred dialog takes: nine tenths, but no more than `maxWidth`.
double dialogWidthShare(const QWidget *navigator, int maxWidth = 460);

/// A centred question with a cancel button and a red confirm button: true for confirm; cancel, a tap
/// outside it or no navigator give false. `name` is the dialog's object name.
QCoro::Task<bool> confirm(QWidget *context, QString name, QString title, QString message, QString cancelText,
                          QString confirmText);

/// Runs `event` and waits for its own outcome. When it takes longer than the services' notice time,
/// `lateText` is shown once (the caller keeps its button disabled until the outcome arrives).
template<typename Event>
QCoro::Task<farm::OperationOutcome> runWithNotice(const FinanceScreenServices &services, QWidget *context, Event event,
                                                  QString lateText)
{
    QPointer<QTimer> timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(services.timings.outcomeNotice));
    const FinanceScreenServices *shown = &services;
    QObject::connect(timer, &QTimer::timeout, context,
                     [context, shown, lateText] { showMessage(context, *shown, lateText, QColor(0xf4, 0x43, 0x36)); });
    timer->start();
    farm::OperationOutcome outcome = co_await services.operations.run(std::move(event));
    if (timer)
        timer->deleteLater();
    co_return outcome;
}

} // namespace tolvane::finance::widgets
