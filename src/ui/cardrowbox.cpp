/*
 * Wraps one row in a column without margins; the layout makes the box its parent, and a null row
 * leaves the box empty.
 */
#include "ui/cardrowbox.h"

#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

CardRowBox::CardRowBox(QWidget *row, QWidget *parent) : QWidget(parent), m_row(row)
{
    setObjectName(u"CardRowBox"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_row)
        layout->addWidget(m_row);
}

} // namespace tolvane::ui
