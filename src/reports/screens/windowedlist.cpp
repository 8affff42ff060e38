/*
 * Keeps widgets only for the rows of a moving window and stands in for the others with two
 * spacers, one above and one below. Scrolling and new rows both end in `build()`, which remakes
 * the window's widgets and resizes the spacers. The layout order is fixed: spacer, built rows,
 * spacer, stretch.
 */
#include "reports/screens/windowedlist.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

WindowedList::WindowedList(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(u"WindowedList"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_content = new QWidget;
    m_content->setObjectName(u"WindowedListContent"_s);
    m_content->setAttribute(Qt::WA_StyledBackground, false);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    m_before = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_after = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_rows->addItem(m_before);
    m_rows->addItem(m_after);
    m_rows->addStretch(1);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowedList::onScrolled);
}

// A negative count becomes 0. The window stays where it was, even if the list is now shorter.
void WindowedList::setRows(int count, RowFactory factory)
{
    m_count = std::max(0, count);
    m_factory = std::move(factory);
    build();
}

void WindowedList::rebuildRows()
{
    build();
}

QWidget *WindowedList::row(int index) const
{
    if (index < m_window.start || index >= std::min(m_window.end, m_count))
        return nullptr;
    // `m_built` starts at the window's first row: with a window from 20, index 25 is entry 5.
    const std::size_t at = std::size_t(index - m_window.start);
    return at < m_built.size() ? m_built[at] : nullptr;
}

void WindowedList::build()
{
    const int keep = verticalScrollBar()->value();
    for (QWidget *built : m_built)
        delete built;
    m_built.clear();
    // Clamped, as the window may reach past the end. With 100 rows and a window of 20 to 60, the
    // spacers stand for 20 and 40 rows.
    const int start = std::min(m_window.start, m_count);
    const int end = std::min(m_window.end, m_count);
    m_before->changeSize(0, start * kRowSlotHeight, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_after->changeSize(0, (m_count - end) * kRowSlotHeight, QSizePolicy::Minimum, QSizePolicy::Fixed);
    for (int i = start; i < end; ++i) {
        QWidget *row = m_factory ? m_factory(i) : nullptr;
        // A placeholder keeps one widget per index, which `row()` relies on.
        if (!row)
            row = new QWidget;
        m_rows->insertWidget(1 + (i - start), row);
        m_built.push_back(row);
    }
    // A spacer's `changeSize()` takes effect only once its layout is invalidated.
    m_rows->invalidate();
    m_content->adjustSize();
    verticalScrollBar()->setValue(keep);
}

void WindowedList::onScrolled(int value)
{
    if (const auto moved = movedRowWindow(m_window, value, viewport()->height())) {
        m_window = *moved;
        build();
    }
    // Read after `build()`, which may have changed the range.
    const int maximum = verticalScrollBar()->maximum();
    Q_EMIT scrolled(maximum > 0 ? double(verticalScrollBar()->value()) / maximum : 1.0);
}

} // namespace tolvane::reports
