#pragma once

// The pieces the scheduling pages are drawn with: question and instruction texts, buttons, badges, the role and
// priority colours.

#include <QtGui/QColor>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QLabel;
class QVBoxLayout;
class QPushButton;
class QWidget;

namespace tolvane::engine { class TapFrame; }
namespace tolvane::activities {

/// The page's question (16 pt, bold) and its instruction (14 pt, secondary colour), as plain text.
QLabel *questionLabel(const QString &text);
QLabel *instructionLabel(const QString &text);
/// A full-width filled button.
QPushButton *filledButton(const QString &text, const QColor &colour);
/// An icon of the icon font by name, in `colour`.
QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour);
/// A circle of `diameter` in `colour` holding an icon in white.
QLabel *roundIcon(const QString &icon, const QColor &colour, int diameter, int iconSize);
/// A centred, turning progress ring.
QWidget *progressRing();
/// A centred icon, a bold line and a grey one: what a page shows when there is nothing to choose.
QWidget *emptyView(const QString &icon, const QString &title, const QString &text);
/// A tinted box with an icon and a text.
QWidget *noticeBox(const QString &icon, const QColor &colour, const QString &text);

/// Fills `page` with a scrolling column (16 of margin) that starts with the page's question and instruction,
/// and returns the column for the rest; the instruction's label goes to `instruction` when given.
QVBoxLayout *scrollingPage(QWidget *page, const QString &question, const QString &instruction,
                           QLabel **instructionLabelOut = nullptr);
/// A card to tap: a round icon (none when `icon` is empty), a title, lines under it and a chevron.
engine::TapFrame *choiceCard(const QString &name, const QString &icon, const QColor &colour, const QString &title,
                             const QStringList &lines = {});

/// The badge colour and icon of a staff role, compared in lower case ("owner", "manager", "vet", ...).
QColor staffRoleColor(const QString &role);
QString staffRoleIcon(const QString &role);
/// Green for "low", blue for "normal", orange for "high", red for "urgent" (lower-cased); blue otherwise.
QColor priorityChipColour(const QString &priority);

} // namespace tolvane::activities
