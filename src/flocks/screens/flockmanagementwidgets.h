#pragma once

#include "engine/widgets/look.h"
#include "flocks/screens/flockmanagementservices.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "engine/widgets/tapframe.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The pieces the flock management and catalogue screens are built of: banners, cards, tinted icons, search
// fields, the centred decision dialog and the messages at the bottom.
namespace tolvane::engine { class Navigator; }
namespace tolvane::farm { struct OperationOutcome; }
namespace tolvane::locale { class Translations; }
namespace tolvane::flocks::widgets {

/// "$" and the stored hundredths with two decimals ("$2.50").
QString dollars(double cents);

/// `colour` at `alpha` (0 to 1) as a style-sheet colour.
QString tint(const QColor &colour, double alpha);

/// What a label in the icon font shows for the Material icon `name`: its glyph, or the name itself, which the
/// font draws as its ligature.
QString iconText(const QString &name);

/// A label showing the Material icon `name` in `colour`: its glyph, or the font's ligature of a name the look's
/// table does not list.
QLabel *materialIconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent);

/// An icon glyph centred on a rounded square tinted with `colour`.
QLabel *tintedIcon(const QString &icon, const QColor &colour, int box, int glyph, QWidget *parent);

/// A rounded card; its layout is the caller's.
QWidget *card(QWidget *parent, const QString &objectName = QStringLiteral("FlockCard"));

/// A tappable flock entry of the picker and the deletion list: a tinted icon, the flock's shown name over a count
/// line (named "FlockAnimalCount"), and "ID: " with the id above a chevron.
engine::TapFrame *flockEntry(QWidget *parent, const QString &objectName, const QString &icon, const QColor &colour,
                             const QString &name, const QString &countText, qint64 flockId);

/// A page's top banner: a back control running `onBack`, a tinted icon and the title.
QWidget *banner(QWidget *parent, const QString &icon, const QColor &colour, const QString &title,
                std::function<void()> onBack);

/// The header of a bottom sheet: an icon (none: left out), the title and a control that closes the sheet.
QWidget *sheetHeader(const QString &icon, const QColor &colour, const QString &title,
                     const std::optional<QString> &subtitle = std::nullopt);

/// The options of a bottom sheet of these screens: `header` over it, the services' slide.
ui::AppDialogOptions sheetOptions(const FlockManagementServices &services, QWidget *header = nullptr);

/// The settings form `make` builds, or the no-access panel in its place where the signed-in role may not change
/// the farm's settings: told when the form opens, not by a refusal after its first change.
QWidget *settingsFormOrPanel(const FlockManagementServices &services, const std::function<QWidget *()> &make);

/// How far below the window's top a sheet over `context` starts: `share` of the window's height.
double sheetTop(QWidget *context, double share);

/// A scrolling list filling the rest of `layout` under `owner`; returns the list's own layout, whose rows the
/// caller adds.
QVBoxLayout *scrollingList(QWidget *owner, QVBoxLayout *layout, int spacing);

/// A turning progress indicator, centred.
QWidget *progress(QWidget *parent);

/// A single-line search field with a search icon and `hint`.
QLineEdit *searchField(const QString &hint, QWidget *parent);

/// A centred icon over a title and, when given, a subtitle.
QWidget *emptyState(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle = {});

/// A small rounded badge with `text` in `colour`.
QLabel *badge(const QString &text, const QColor &colour, QWidget *parent);

/// Deletes every item of `layout` (its widgets later).
void clearLayout(QLayout *layout);

/// A widget on the navigator's current page, for opening what other features own: they look for the navigator
/// above their context, which the navigator itself is not. Null without a navigator.
QWidget *pageOf(engine::Navigator *navigator);

/// A message at the bottom of the window, in the colour of its kind, for `duration`.
void showMessage(QWidget *context, const QString &text, engine::look::SnackKind kind, engine::Duration duration);

/// The message of a change's own outcome: `success` in green; an access denial's "privy.messages.accessDenied" in
/// orange; a failure as `failurePrefix`, ": " and the controller's text, in red.
void showOutcome(QWidget *context, const farm::OperationOutcome &outcome, const QString &success,
                 const QString &failurePrefix, const locale::Translations &t, engine::Duration duration);

/// One button of a decision dialog.
struct DialogAction {
    QString label;
    QColor colour = engine::look::Primary;
    bool filled = false;
};

/// What a decision dialog shows: a title row (icon in `iconColour`, title), the body widgets (the dialog
/// takes them), then the actions in a row at the end.
struct DecisionDialog {
    QString icon;
    QColor iconColour = engine::look::Primary;
    QString title;
    std::vector<QWidget *> body;
    std::vector<DialogAction> actions;
    QString objectName = QStringLiteral("DecisionDialog");
};

/// Shows `dialog` centred over the context's navigator and completes with the index of the action pressed, or
/// none when it was dismissed (or the context has no navigator).
QCoro::Task<std::optional<int>> decide(QWidget *context, DecisionDialog dialog);

/// A body text of a dialog.
QLabel *bodyText(const QString &text, QWidget *parent = nullptr, const QColor &colour = engine::look::OnSurface);
/// A tinted notice block: an icon with a bold line, and a smaller line under it when given.
QWidget *notice(const QColor &colour, const QString &icon, const QString &text, const QString &detail = {},
                QWidget *parent = nullptr);

} // namespace tolvane::flocks::widgets
