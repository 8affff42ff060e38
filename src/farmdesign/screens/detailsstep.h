#pragma once

#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tolvane::engine { class TapFrame; }
namespace tolvane::farmdesign {

/// The details step: the farm's name, its type from the 17 offered, and the structural systems that type
/// offers (optional ticks that survive a change of type where the new type offers the same label).
class FarmDetailsStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmDetailsStep)
public:
    FarmDetailsStep(const CreateFarmServices &services, FarmDesign &design, std::function<void()> onNext,
                    std::function<void()> onBack, QWidget *parent = nullptr);

    void selectFarmType(const QString &id);
    /// The trimmed name is set and a type is chosen.
    bool canContinue() const;
    /// Continue: checks the name, writes name, type and systems into the design, then moves on.
    void onContinue();
    void setSystemsExpanded(bool expanded);

    const StructuralSystems &options() const { return m_options; }
    QString selectedType() const { return m_type; }
    bool systemsExpanded() const { return m_expanded; }
    /// Null when the no-access panel stands in for the form.
    QLineEdit *nameField() const { return m_name; }
    QLabel *nameError() const { return m_nameError; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *backButton() const { return m_back; }
    engine::TapFrame *typeCard(const QString &id) const;
    /// Hidden until a type is chosen.
    QWidget *systemsCard() const { return m_systemsCard; }
    QList<QCheckBox *> systemBoxes() const;

private:
    QWidget *buildForm();
    void styleTypeCards();
    void rebuildSystems();
    void refresh();

    CreateFarmServices m_services;
    FarmDesign &m_design;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    QString m_type;
    StructuralSystems m_options;
    bool m_expanded = false;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_back = nullptr;
    std::map<QString, engine::TapFrame *> m_typeCards;
    QWidget *m_systemsCard = nullptr;
    QLabel *m_systemsSummary = nullptr;
    QLabel *m_systemsChevron = nullptr;
    QWidget *m_systemsBody = nullptr;
    QVBoxLayout *m_systemsRows = nullptr;
};

} // namespace tolvane::farmdesign
