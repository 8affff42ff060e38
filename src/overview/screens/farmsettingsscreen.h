#pragma once

#include "overview/screens/overviewmenuservices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace tolvane::overview {

/// The hub of the selected farm's settings: the tracked produce types, the measurement units and the default
/// item prices, each a tile that opens its screen. It sends nothing itself; the screens save their own
/// changes. Guarded by feature 110; a progress indicator until the farm data is loaded.
class FarmSettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmSettingsScreen)
public:
    explicit FarmSettingsScreen(MenuServicesPtr services, QWidget *parent = nullptr);

    enum class View { Denied, Loading, Groups };
    View view() const { return m_view; }
    /// How often the groups were built; the units and tracked-produce screens rebuild them after a change.
    int builds() const { return m_builds; }

    /// The three settings, in their order.
    enum class Setting { TrackedProduce, Units, ItemPrices };
    /// Opens the screen of a setting, as its tile does.
    void openSetting(Setting setting);

private:
    void rebuild();
    QWidget *groupsView();

    MenuServicesPtr m_services;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    View m_view = View::Loading;
    int m_builds = 0;
};

} // namespace tolvane::overview
