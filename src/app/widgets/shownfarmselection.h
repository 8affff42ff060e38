#pragma once

#include "sync/farmselection.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace tolvane::app {

class AppServices;
class RoleApp;

/// What the full sync reads of the signed-in application on screen: the farm its data store has loaded,
/// the farms the user owns there, whether it is still shown, and its switch-farm dialog. Made before the
/// application exists (the sync factory takes it at start), it looks the application up under `root` each
/// time it is asked.
class ShownFarmSelection final : public QObject, public sync::FarmSelectionView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShownFarmSelection)
public:
    ShownFarmSelection() = default;

    /// The root the signed-in applications are shown under (which then owns this object), and the services
    /// their dialogs use.
    void attach(QWidget *root, AppServices *services);

    std::optional<qint64> loadedFarmId() const override;
    std::vector<qint64> accessibleFarmIds() const override;
    bool isMounted() const override;
    QCoro::Task<> showSwitchFarmDialog() override;

private:
    RoleApp *shownApp() const;

    QPointer<QWidget> m_root;
    AppServices *m_services = nullptr;
};

} // namespace tolvane::app
