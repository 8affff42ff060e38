#pragma once

#include "flocks/screens/flockscreenservices.h"

#include <QtCore/QDate>
#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// Small building blocks the flock pages share: buttons, headings, cards, the back/continue bar, the access
// gate and dates in the current language.
namespace tolvane::flocks::widgets {

QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent, const QString &icon = {});
QPushButton *outlinedButton(const QString &text, QWidget *parent, const QString &icon = {});
QPushButton *textButton(const QString &text, const QColor &colour, QWidget *parent, const QString &icon = {});

/// A bold heading over a dimmed line (the line is left out when empty).
QWidget *heading(const QString &title, const QString &subtitle, QWidget *parent);

/// A rounded card on the card colour, with a vertical layout of its own.
class Card final : public QFrame {
public:
    explicit Card(QWidget *parent, int spacing = 8);
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

/// "common.back" and a continue button side by side, running `onBack` and `onNext`.
struct BackContinue {
    QWidget *bar = nullptr;
    QPushButton *back = nullptr;
    QPushButton *next = nullptr;
};
BackContinue backContinueBar(const locale::Translations &t, QWidget *parent, std::function<void()> onBack,
                             std::function<void()> onNext);

/// When feature `code` is denied, fills `layout` with the no-access panel and answers true.
bool showDeniedPanel(const FlockScreenServices &services, QVBoxLayout *layout, qint64 code, const QString &titleKey,
                     const QString &messageKey);

/// `date` with its year as the current language writes it ("Dec 7, 2026"): every flock screen shows a day in
/// this one form, so the wizard's steps and their review read alike.
QString formatDate(const QDate &date, const locale::Translations &t);

/// A label of `text` in `colour` on a tint of it (a banner, a note box).
QFrame *tintedBox(const QString &icon, const QString &text, const QColor &colour, QWidget *parent);

/// Removes every item of `layout` and its widgets (a list being rebuilt); defined once with the management
/// widgets, where the widgets leave the tree at once and are deleted once their events end.
void clearLayout(QLayout *layout);

/// A centred "loading" column while the farm data is not there.
QWidget *loadingView(const locale::Translations &t, QWidget *parent);

} // namespace tolvane::flocks::widgets
