#pragma once

#include "ui/cards/listcardframe.h"

#include <optional>

class QComboBox;

namespace tolvane::dashboard {

struct InventoryItem;

/// The analytics dashboard's "inventory_info" card: the farm's stock items in a drop-down and the details of
/// the chosen one (category, quantity, place, cost, expiry, stock level, notes and a stock bar), coloured where
/// stock runs low or expiry is near. The choice is kept by item across data changes.
class InventoryInfoCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InventoryInfoCard)
public:
    explicit InventoryInfoCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    /// The item whose details are shown; none while the list is empty.
    std::optional<qint64> selectedId() const { return m_selectedId; }
    /// The drop-down, or nullptr in the empty view.
    QComboBox *itemChooser() const { return m_chooser; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    void addDetails(QVBoxLayout *rows, const InventoryItem *item);

    std::optional<qint64> m_selectedId;
    /// The farm the choice was made on: another farm's items start from their first.
    std::optional<qint64> m_choiceFarm;
    QComboBox *m_chooser = nullptr;
};

} // namespace tolvane::dashboard
