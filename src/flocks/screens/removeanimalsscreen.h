#pragma once

#include "flocks/screens/flockmanagementservices.h"
#include "locale/translations.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane::ui { class EntitySelector; }
namespace tolvane::flocks {

/// Removing chosen animals from one flock: the flock's own animals in the embedded entity selector (at most as
/// many as it has), narrowed by a structure when asked, a confirmation, then the removal. Remove stays disabled
/// until that removal's own outcome arrives; a success closes the screen, anything else keeps the selection.
class RemoveAnimalsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoveAnimalsScreen)
public:
    RemoveAnimalsScreen(FlockManagementServicesPtr services, farm::FlockSummary flock,
                        std::vector<farm::AnimalSummary> animals, QWidget *parent = nullptr);

    /// The flock's animals among those given.
    qsizetype flockAnimalCount() const { return qsizetype(m_flockAnimals.size()); }
    const std::vector<qint64> &selectedIds() const { return m_selected; }
    bool removing() const { return m_removing; }
    QPushButton *removeButton() const { return m_remove; }
    ui::EntitySelector *selector() const { return m_selector; }

    void setSelection(std::vector<qint64> ids);
    void setFilter(std::optional<QString> type, std::optional<qint64> id, std::optional<QString> name);
    /// Asks for confirmation, then removes.
    QCoro::Task<> confirmRemoval();
    QCoro::Task<> submitRemoval();

private:
    void refresh();
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;

    FlockManagementServicesPtr m_services;
    farm::FlockSummary m_flock;
    /// The farm the flock was chosen on: animal ids count per farm, so they name other animals on another.
    std::optional<qint64> m_farmId;
    std::vector<farm::AnimalSummary> m_flockAnimals;
    std::vector<qint64> m_selected;
    bool m_removing = false;
    std::optional<QString> m_filterType;
    std::optional<qint64> m_filterId;
    std::optional<QString> m_filterName;
    QLabel *m_selectedLine = nullptr;
    QWidget *m_filterChip = nullptr;
    QLabel *m_filterText = nullptr;
    ui::EntitySelector *m_selector = nullptr;
    QLabel *m_countChip = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace tolvane::flocks
