#pragma once

#include <QtCore/QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::sync {

/// What the full sync reads of the farm data store's loaded state and of the screens: the farm loaded now,
/// the farms the user may open, and the switch-farm dialog. The signed-in application provides it.
class FarmSelectionView {
public:
    virtual ~FarmSelectionView() = default;
    /// The farm selected in the loaded state; none while not loaded.
    virtual std::optional<qint64> loadedFarmId() const = 0;
    /// The accessible farm ids of the loaded state; empty while not loaded.
    virtual std::vector<qint64> accessibleFarmIds() const = 0;
    /// Whether the signed-in screens are still shown.
    virtual bool isMounted() const = 0;
    /// Opens the switch-farm dialog and completes when it closed.
    virtual QCoro::Task<> showSwitchFarmDialog() = 0;
};

} // namespace tolvane::sync
