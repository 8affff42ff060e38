#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tolvane::engine { class TapFrame; }

namespace tolvane::reports {

/// A wizard page's frame: its title (bold, centred) and the line under it, in a column the caller adds to
/// (the widget's layout is a QVBoxLayout). An empty line is left out.
QWidget *stepPage(const QString &title, const QString &line);

/// A box tinted in `colour`, added to the page's column; the returned column is the caller's to fill.
QVBoxLayout *tintedBox(QWidget *page, const QString &name, const QColor &colour);

/// One card of a choice list: a coloured round icon, a title and lines, and at its end a check mark when
/// chosen, else a forward arrow (or nothing, when `arrow` is off).
engine::TapFrame *choiceCard(const QString &name, const QString &icon, const QColor &colour, const QString &title,
                             const QStringList &lines, bool chosen, QWidget *parent, bool arrow = true);

/// The full-width button that ends a page; greyed while disabled.
QPushButton *fullWidthButton(const QString &text, const QColor &colour, const QString &name, QWidget *page);

/// A row chosen by a radio mark: the mark, an optional icon, a title and a line under it. `setRadioChosen`
/// moves its mark.
engine::TapFrame *radioRow(const QString &name, const QString &icon, const QString &title, const QString &line,
                           const QColor &colour, QWidget *parent);
void setRadioChosen(engine::TapFrame *row, bool chosen);

/// The bottom row of a dialog, its "buttons.cancel" on the right, added to `column`; `cancelled` runs on it.
QHBoxLayout *dialogActions(QVBoxLayout *column, QWidget *dialog, const QString &cancelText,
                           std::function<void()> cancelled);

/// A labelled one-line field added to `column`: the label over an optional leading icon and the line.
QLineEdit *labelledField(QVBoxLayout *column, QWidget *parent, const QString &name, const QString &label,
                         const QString &hint, const QString &icon = {}, const QString &value = {});

/// Takes everything out of `layout` (nested layouts too) and deletes its widgets after their events, so a
/// list may be rebuilt from one of its own buttons.
void clearLayout(QLayout *layout);

} // namespace tolvane::reports
