#pragma once

#include <QtWidgets/QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>

class QProgressBar;
class QShortcut;
class QVBoxLayout;

namespace tolvane::dashboard {

/// A scrolling list that refreshes when pulled down at its top: a mouse drag or a wheel turn past the top, or
/// F5 / Ctrl+R while it is shown. One pull at a time; the spinner shows until the refresh completes.
class PullToRefreshArea final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullToRefreshArea)
public:
    /// How far a drag or the wheel must go past the top before it counts as a pull.
    static constexpr int PullDistance = 80;
    static constexpr int WheelDistance = 240;

    explicit PullToRefreshArea(std::function<QCoro::Task<>()> refresh, QWidget *parent = nullptr);

    /// The column the list's items go in.
    QVBoxLayout *column() const { return m_column; }
    QWidget *content() const { return m_content; }
    bool isRefreshing() const { return m_refreshing; }
    QProgressBar *spinner() const { return m_spinner; }

    /// Refreshes unless a refresh runs already.
    void pull();

Q_SIGNALS:
    void refreshed();

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> run();
    bool atTop() const;

    std::function<QCoro::Task<>()> m_refresh;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QProgressBar *m_spinner;
    QList<QShortcut *> m_shortcuts;
    bool m_refreshing = false;
    int m_wheel = 0;
    std::optional<QPoint> m_pressedAt;
};

} // namespace tolvane::dashboard
