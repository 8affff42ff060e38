#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>

#include <functional>
#include <optional>

class QShortcut;
class QWidget;

namespace tolvane::ui {

/// Lets the pages of a tabbed screen change the ways a desktop offers besides a tap on the tab bar: a sideways
/// drag with the mouse, a sideways swipe on a touchpad (its horizontal wheel), and the keyboard's Ctrl+Tab /
/// Ctrl+Shift+Tab and Ctrl+PgDown / Ctrl+PgUp while the pages show. A drag steps one page at most; in a
/// right-to-left layout the directions turn round. A drag that starts on a button stays the button's.
class PageSwipe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSwipe)
public:
    /// How far a drag must go sideways (and more sideways than up or down) before it turns the page.
    static constexpr int DragDistance = 80;
    /// How much of a sideways wheel turn makes a page.
    static constexpr int WheelDistance = 240;

    /// Watches `area` (the pages), which owns the watcher. `step(+1)` asks for the next page, `step(-1)` for
    /// the previous one; the caller keeps them within its pages.
    PageSwipe(QWidget *area, std::function<void(int)> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void turn(int towardsEnd);

    QWidget *m_area;
    std::function<void(int)> m_step;
    std::optional<QPointF> m_pressedAt;
    int m_wheel = 0;
    QList<QShortcut *> m_shortcuts;
};

} // namespace tolvane::ui
