#pragma once

#include "ui/selectors/selectableentity.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// The filtered entries of the selector, one card each, with whether a card is selected or disabled.
class EntityGridModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntityGridModel)
public:
    enum Role { SelectedRole = Qt::UserRole + 1, DisabledRole };
    using EntityTest = std::function<bool(const SelectableEntity &)>;

    EntityGridModel(EntityTest isSelected, EntityTest isDisabled, QObject *parent = nullptr);

    void setEntries(QList<SelectableEntity> entries);
    const SelectableEntity &entry(int row) const { return m_entries.at(row); }
    /// The selection or the maximum changed: every card repaints.
    void refreshStates();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<SelectableEntity> m_entries;
    EntityTest m_isSelected;
    EntityTest m_isDisabled;
};

/// Paints one card: the type's badge (filled with a check mark when selected), the name on up to two lines
/// and the type tag; tinted and bordered when selected, dimmed when disabled.
class EntityCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntityCardDelegate)
public:
    EntityCardDelegate(std::shared_ptr<const locale::Translations> translations, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::shared_ptr<const locale::Translations> m_translations;
};

/// The grid of cards: five to a row, rows 90 px high; Qt's view paints only the rows in sight.
class EntityGridView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntityGridView)
public:
    static constexpr int Columns = 5;
    static constexpr int RowHeight = 90;

    explicit EntityGridView(QWidget *parent = nullptr);
    /// The centre of the card of `row`, in viewport coordinates (for taps).
    QPoint cardCentre(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGrid();
};

} // namespace tolvane::ui
