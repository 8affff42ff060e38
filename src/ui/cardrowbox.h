#pragma once

#include <QtWidgets/QWidget>

namespace tolvane::ui {

/// The plain box around a dashboard card's row: no spacing, colour or border of its own.
class CardRowBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardRowBox)
public:
    /// Takes ownership of `row`.
    explicit CardRowBox(QWidget *row, QWidget *parent = nullptr);

    QWidget *row() const { return m_row; }

private:
    QWidget *m_row;
};

} // namespace tolvane::ui
