#pragma once

#include <QtGui/QColor>
#include <QtCore/QString>

#include <memory>

class QLabel;
class QWidget;

namespace tolvane::locale { class Translations; }

// Small pieces the overview's screens, menus and sheets share.
namespace tolvane::overview {

/// A widget holding a centred, running progress bar between two stretches.
QWidget *progressArea(QWidget *parent, const QString &objectName = {});

/// The text that draws a Material icon: its glyph from the shared table, else its name, which the icon font
/// draws as its ligature.
QString iconText(const QString &name);

/// A label showing one icon in `colour`, for any name the icon font knows.
QLabel *iconOf(const QString &name, int pixelSize, const QColor &colour, QWidget *parent);

/// An icon in `colour` on a square tinted with it, `size` pixels wide.
QLabel *tintedIconBox(const QString &icon, const QColor &colour, int size, QWidget *parent);

/// The top offset of a sheet `share` of the window of `context` high.
double sheetOffset(const QWidget *context, double share);

/// The table, or the identity table when there is none.
const locale::Translations &textsOr(const std::shared_ptr<const locale::Translations> &translations);

} // namespace tolvane::overview
