#pragma once

#include <QtWidgets/QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>

class QProgressBar;
class QShortcut;
class QVBoxLayout;

namespace tolvane::ui {

/// A scrolling list that refreshes when pulled down at its top (`PullGesture`: a mouse drag or a wheel turn
/// past the top), or on F5 / Ctrl+R while it is shown. One pull at a time; the spinner shows until the refresh completes.
class PullToRefreshArea final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullToRefreshArea)
public:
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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> run();

    std::function<QCoro::Task<>()> m_refresh;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QProgressBar *m_spinner;
    QList<QShortcut *> m_shortcuts;
    bool m_refreshing = false;
};

} // namespace tolvane::ui
