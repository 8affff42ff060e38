#pragma once

// The pieces the structure editor and the building panel are made of: cards with a tap and a long press,
// group headers, count chips and the page bar.

#include "engine/timings.h"
#include "farmdesign/designops.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::farmdesign {

/// A card that is one target: a tap, and a long press (held 500 ms, or the right mouse button).
class PressCard : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PressCard)
public:
    explicit PressCard(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *m_hold;
    bool m_held = false;
};

/// What a card shows: its kind's icon (or, in management mode, an existing/new dot), the name, and chips.
struct CardLook {
    QString icon;
    QColor colour;
    QString name;
    bool managementMode = false;
    bool isExisting = false;
    bool chevron = false;
};

/// A card frame with the first row laid out; add the chips to the returned layout.
PressCard *designItemCard(const CardLook &look, const locale::Translations &t, QVBoxLayout **chips, QWidget *parent);
/// A rounded chip: `text` in `colour` on a 10 % tint with a 30 % border.
QLabel *countChip(const QString &text, const QColor &colour, QWidget *parent);
/// "Existing" / "New" (or the given texts) in blue or green.
QLabel *existingBadge(bool isExisting, const QString &existingText, const QString &newText, QWidget *parent);

/// A tinted bar with an icon, a title and a chevron (up while open); a tap flips the group.
PressCard *groupHeader(const QString &icon, const QColor &colour, const QString &title, bool collapsed, QWidget *parent);

/// The bar above a group of more than 12 items: "n of m" and Previous / Next as the window allows.
QWidget *paginationBar(PageWindow window, int count, const locale::Translations &t, std::function<void(PageWindow)> onMove,
                       QWidget *parent);

/// Lays `cards` out two to a row.
QGridLayout *twoColumnGrid();

// The icons of the structure kinds.
inline const QString BuildingIcon = QStringLiteral("domain");
inline const QString SectionIcon = QStringLiteral("view_quilt");
inline const QString CoopIcon = QStringLiteral("grid_view");

} // namespace tolvane::farmdesign
