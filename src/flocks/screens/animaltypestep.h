/*
 * Declares the page widget that keeps a flock's available animal types and the current choice,
 * offers both for reading, and reports the choice through a callback once it is confirmed.
 */
#pragma once

#include "database/rows/typerow.h"
#include "farm/farmsummaries.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace tolvane::flocks {

class AnimalTypeGrid;
class AnimalTypeTile;

/// The first page of adding animals to a flock: which of the flock type's animal (crop, tree) types the new
/// animals are, or a custom one typed in a dialog. The choice goes to `onSelected`.
class AnimalTypeStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalTypeStep)
public:
    using Selected = std::function<void(const QString &name, std::optional<qint64> typeId)>;

    AnimalTypeStep(FlockServicesPtr services, farm::FlockSummary flock, std::function<void()> onBack,
                   Selected onSelected, QWidget *parent = nullptr);
    ~AnimalTypeStep() override;

    // Empty until farm data has loaded, and also when the flock's type id is not among the loaded
    // types.
    const QString &flockTypeName() const { return m_flockTypeName; }
    const std::vector<db::TypeRow> &animalTypes() const { return m_animalTypes; }
    const QString &selectedAnimalType() const { return m_selectedAnimalType; }
    // Null when the page shows the denied panel instead of its content.
    QPushButton *continueButton() const { return m_continue; }
    std::vector<AnimalTypeTile *> tiles() const;

    void selectAnimalType(const db::TypeRow &row);
    void applyCustomAnimalType(const QString &name);
    QCoro::Task<> openCustomAnimalTypeDialog();
    void confirm();

private:
    QString tr(const QString &key) const;
    void build();
    void loadTypes();
    void rebuild();
    void refresh();

    FlockServicesPtr m_services;
    farm::FlockSummary m_flock;
    std::function<void()> m_onBack;
    Selected m_onSelected;
    QString m_flockTypeName;
    std::vector<db::TypeRow> m_animalTypes;
    QString m_selectedAnimalType;
    // Set only for a listed type; empty for a custom name and while nothing is chosen.
    std::optional<qint64> m_selectedAnimalTypeId;

    // Children in the Qt widget tree, which deletes them. They stay null when access is denied, so
    // methods callable from outside must check before using them.
    QWidget *m_loading = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_flockIcon = nullptr;
    QLabel *m_flockTypeLine = nullptr;
    AnimalTypeGrid *m_grid = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::flocks
