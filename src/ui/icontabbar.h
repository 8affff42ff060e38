#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QTabBar>

namespace tolvane::ui {

/// Where a tab's icon and label stand when they are centred in `area` as one piece, `spacing` apart: the icon
/// first in the reading direction (at the label's left left to right, at its right right to left). A label
/// wider than what is left keeps the icon whole and is given the rest.
struct IconLabelPlacement {
    QRect icon;
    QRect label;
};
IconLabelPlacement placeIconBesideLabel(const QRect &area, int iconSize, int labelWidth, int spacing,
                                        Qt::LayoutDirection direction);

/// A row of tabs that each show an icon of the icon font beside their label, the pair centred in the tab and
/// mirrored as a whole right to left, with a line under the current tab in `accent`. (A style sheet's tabs put
/// the icon at the tab's edge and the label in the middle, and right to left they drift to opposite ends.)
class IconTabBar final : public QTabBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconTabBar)
public:
    explicit IconTabBar(const QColor &accent, const QColor &muted, QWidget *parent = nullptr);

    /// Adds a tab showing the icon named `iconName` (as the icon font names it) beside `label`.
    int addIconTab(const QString &iconName, const QString &label);

    static constexpr int IconSize = 18;
    static constexpr int Spacing = 6;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent, m_muted;
};

} // namespace tolvane::ui
