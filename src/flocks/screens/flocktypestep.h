#pragma once

#include "database/rows/typerow.h"
#include "flocks/addanimalsformdata.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane::flocks {

class AnimalTypeGrid;
class AnimalTypeTile;

/// The wizard page that says what the flock is: one of the farm's flock types, then one of its animal (crop,
/// tree) types, either of them possibly a new custom type typed in a dialog. The drop-down tells flock types
/// apart by id, so a custom type named like a system one stays its own.
class FlockTypeStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockTypeStep)
public:
    /// The drop-down entry that opens the custom flock type dialog.
    static constexpr qint64 CustomFlockEntry = -1;

    FlockTypeStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record, std::function<void()> onNext,
                  std::function<void()> onBack, QWidget *parent = nullptr);
    ~FlockTypeStep() override;

    const std::vector<db::TypeRow> &flockTypes() const { return m_flockTypes; }
    const std::vector<db::TypeRow> &animalTypes() const { return m_animalTypes; }
    const QString &selectedFlockType() const { return m_selectedFlockType; }
    const QString &selectedAnimalType() const { return m_selectedAnimalType; }
    std::optional<qint64> selectedAnimalTypeId() const { return m_selectedAnimalTypeId; }
    QComboBox *flockTypeBox() const { return m_box; }
    QPushButton *continueButton() const { return m_continue; }
    std::vector<AnimalTypeTile *> tiles() const;

    /// The drop-down's choice: a listed flock type by id, or `CustomFlockEntry`.
    void selectFlockType(qint64 typeId);
    void selectAnimalType(const db::TypeRow &row);
    /// Applies a custom flock type and its animal type, as the dialog hands them over.
    void applyCustomFlockType(const QString &flockName, const QString &animalName);
    void applyCustomAnimalType(const QString &name);
    QCoro::Task<> openCustomFlockTypeDialog();
    QCoro::Task<> openCustomAnimalTypeDialog();
    /// The continue action: writes the animal type into the record, then moves on.
    void confirmSelection();

private:
    QString tr(const QString &key) const;
    void build();
    /// Reads the flock types (and the chosen one's animal types) from the farm data once it is loaded.
    void loadTypes();
    void refresh();
    void rebuildGrid();
    void fillBox();

    FlockServicesPtr m_services;
    std::shared_ptr<AddAnimalsFormData> m_record;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    QString m_selectedFlockType;
    std::optional<qint64> m_selectedFlockTypeId;
    QString m_selectedAnimalType;
    std::optional<qint64> m_selectedAnimalTypeId;
    std::vector<db::TypeRow> m_flockTypes;
    std::vector<db::TypeRow> m_animalTypes;
    bool m_typesRead = false;

    QWidget *m_loading = nullptr;
    QWidget *m_content = nullptr;
    QComboBox *m_box = nullptr;
    QLabel *m_flockDetail = nullptr;
    QWidget *m_animalSection = nullptr;
    AnimalTypeGrid *m_animalGrid = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::flocks
