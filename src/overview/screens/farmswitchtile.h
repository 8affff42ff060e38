#pragma once

#include "engine/stateholder.h"
#include "farm/farmdatastates.h"
#include "net/authstates.h"
#include "overview/farmswitch.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::overview {

/// What the switch-farm dialog works with.
struct FarmSwitchServices {
    const engine::StateHolder<farm::FarmDataState> &farmData;
    engine::StateHolder<net::AuthState> &auth;
    std::shared_ptr<const locale::Translations> translations;
    /// Asks the server for the user's farm list again (FarmsRequested); may be empty.
    std::function<void()> requestFarms;
    /// Pushes the farm creation wizard over `context`; may be empty.
    std::function<void(QWidget *context)> createFarm;
    /// Shows the outcome of the switch on the application on screen once the server answered.
    Notify notify;
    /// The longest wait for the selection's answer.
    engine::Duration settle{std::chrono::seconds(30)};
};

/// The body of the switch-farm dialog: the farms the user owns as cards, the open one marked, a choice, and
/// after a confirmation the selection of the chosen farm. It follows the farm data: a progress area while it
/// loads, an error area when it failed, and the way to create a farm when the user owns none.
class FarmSwitchTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmSwitchTile)
public:
    explicit FarmSwitchTile(FarmSwitchServices services, QWidget *parent = nullptr);
    ~FarmSwitchTile() override;

    enum class Body { Loading, Error, NoFarms, Farms };
    Body body() const { return m_body; }
    const std::optional<farm::FarmSummary> &chosenFarm() const { return m_chosen; }
    /// The farm row's id of the loaded data; none while not loaded.
    std::optional<qint64> currentFarmId() const;
    QPushButton *switchButton() const { return m_switch; }
    /// Whether a selection was sent; the tile sends no second one.
    bool switching() const { return m_switching; }

    /// Makes the farm with this id the choice (a tap on its card).
    void choose(qint64 farmId);
    /// The switch button: asks for confirmation, then selects the chosen farm.
    QCoro::Task<> confirmSwitch();

private:
    void selectCurrentFarm();
    void rebuild();
    void updateSwitchButton();
    void startSwitch();
    QWidget *farmCard(const farm::FarmSummary &farm, std::optional<qint64> current);
    QWidget *messageArea(int height, const QString &icon, const QColor &colour, const QString &text);
    QWidget *noFarmsArea();
    QString translate(const QString &key) const;

    FarmSwitchServices m_services;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QPushButton *m_switch = nullptr;
    Body m_body = Body::Loading;
    std::optional<farm::FarmSummary> m_chosen;
    bool m_switching = false;
    bool m_confirming = false;
};

} // namespace tolvane::overview

namespace tolvane::overview {
/// The switch-farm sheet over the navigator of `context`, with a tile of `services` as its body; completes
/// when the sheet closed.
QCoro::Task<> showFarmSwitcher(QWidget *context, FarmSwitchServices services);
} // namespace tolvane::overview
