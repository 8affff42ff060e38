#pragma once

#include "reports/reportlists.h"

#include <QtWidgets/QScrollArea>

#include <functional>
#include <vector>

class QSpacerItem;
class QVBoxLayout;

namespace tolvane::reports {

/// A scrolling list of many rows of which only those in the visible-row window are widgets: the rows before
/// and after it are room of 80 px each, so a thousand reports cost some forty widgets. The window follows the
/// scroll position in steps (`movedRowWindow`); the scroll position stays where it is when the rows change.
class WindowedList final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowedList)
public:
    /// Builds the row of one index, parented by the list.
    using RowFactory = std::function<QWidget *(int index)>;

    explicit WindowedList(QWidget *parent = nullptr);

    /// Shows `count` rows made by `factory`; the rows in the window are built again.
    void setRows(int count, RowFactory factory);
    /// Builds the rows in the window again (after what they show changed, the count unchanged).
    void rebuildRows();

    int rowCount() const { return m_count; }
    const RowWindow &window() const { return m_window; }
    /// The row widgets that exist now, in index order.
    const std::vector<QWidget *> &builtRows() const { return m_built; }
    /// The built row of `index`; nullptr outside the window.
    QWidget *row(int index) const;

Q_SIGNALS:
    /// The scroll position changed: `fraction` is its share of the maximum (1 at the end; 1 too when nothing
    /// scrolls).
    void scrolled(double fraction);

private:
    void onScrolled(int value);
    void build();

    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QSpacerItem *m_before = nullptr;
    QSpacerItem *m_after = nullptr;
    RowFactory m_factory;
    int m_count = 0;
    RowWindow m_window{};
    std::vector<QWidget *> m_built;
};

} // namespace tolvane::reports
