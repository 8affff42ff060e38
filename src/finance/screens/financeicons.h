#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtCore/QString>

class QLabel;
class QWidget;

// The Material icons the finance screens draw, by the names the icon font gives them. The kit's table holds
// what the shared screens use; the finance icons (banks, wallets, category symbols) are added here.
namespace tolvane::finance::icons {

/// The glyph of `name` (mirrored for right-to-left where it points along the text); empty when unknown.
QString glyph(const QString &name);
/// A label showing the icon in `colour`.
QLabel *label(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// The icon for a button.
QIcon icon(const QString &name, int pixelSize, const QColor &colour);

} // namespace tolvane::finance::icons
