#pragma once

#include "flocks/screens/flockmanagementservices.h"
#include "flocks/trackedproduce.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QPushButton;
class QVBoxLayout;

namespace tolvane::flocks {

/// The farm's tracked produce: the primary and secondary produce with their unit, price and kind, a filter by
/// kind, adding a produce in either role, removing a secondary one, making one primary and editing one. Every
/// change waits for its own outcome: the list moves once the server answered and the farm data follows; a
/// refusal is told in red with the controller's text and nothing moves. `onChanged` runs after each change the
/// server took.
class TrackedProduceScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackedProduceScreen)
public:
    TrackedProduceScreen(FlockManagementServicesPtr services, std::function<void()> onChanged = {},
                         QWidget *parent = nullptr);

    const std::vector<ProduceOption> &options() const { return m_options; }
    bool loading() const { return m_loading; }
    /// A change of this screen is on its way to the server.
    bool busy() const { return m_busy; }
    const QString &filter() const { return m_filter; }
    void setFilter(const QString &filter);
    /// The card of a shown option, or nullptr.
    QWidget *card(qint64 typeId) const;

    QCoro::Task<> showAddProduceFlow();
    /// What the add flow does with the type picked (or defined) in the picker.
    QCoro::Task<> onProduceTypePicked(db::TypeRow type);
    QCoro::Task<> setPrimaryProduce(qint64 typeId);
    QCoro::Task<> addSecondaryProduce(qint64 typeId);
    QCoro::Task<> confirmRemoval(ProduceOption option);
    QCoro::Task<> removeSecondaryProduce(qint64 typeId);
    QCoro::Task<> editProduce(ProduceOption option);
    QCoro::Task<> saveProduceEdit(ProduceOption option, QString name, QString unit, double cents);

Q_SIGNALS:
    void rebuilt();

private:
    void loadProduceOptions();
    void followFarmData();
    void rebuild();
    QWidget *buildCard(const ProduceOption &option, QWidget *parent);
    /// The unit a card shows: the farm's own unit for a unit kind ("weight_unit" -> "kg").
    QString shownUnit(const QString &unit) const;
    /// Sends a change of the secondary list (none: nothing to change) and says `doneKey` once it was taken.
    QCoro::Task<> changeSecondary(std::optional<nlohmann::json> settings, QString doneKey);
    /// Sends the farm settings change and waits for its outcome; true when the server took it.
    QCoro::Task<bool> sendSettings(nlohmann::json settings);
    void setBusy(bool busy);
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::function<void()> m_onChanged;
    std::vector<ProduceOption> m_options;
    /// The farm's weight and volume units the list was built with ("kg|L").
    QString m_shownUnits;
    bool m_loading = true;
    bool m_busy = false;
    QString m_filter;
    QButtonGroup *m_segments = nullptr;
    QPushButton *m_add = nullptr;
    QVBoxLayout *m_list = nullptr;
};

/// The tracked produce screen in the shared dialog frame under "overviewOptions.farmSettings.trackedProduce".
QCoro::Task<> showTrackedProduceScreen(QWidget *context, FlockManagementServicesPtr services,
                                       std::function<void()> onChanged = {});

} // namespace tolvane::flocks
