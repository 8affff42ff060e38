#pragma once

#include "farmdesign/farmdesign.h"
#include "farmdesign/locationentry.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane::farmdesign {

/// The location step: the farm's place name, its latitude and longitude and its time zone, typed in. What is
/// typed goes into `typed` as it changes (the wizard keeps it, so stepping back loses nothing, even input that
/// cannot be written yet); the step starts from it, or from the design when nothing was typed.
class FarmLocationStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmLocationStep)
public:
    FarmLocationStep(const CreateFarmServices &services, FarmDesign &design, std::optional<LocationInput> &typed,
                     std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);

    /// Continue: checks the input, writes it into the design, then moves on.
    void onContinue();

    QLineEdit *placeField() const { return m_place; }
    QLineEdit *latitudeField() const { return m_latitude; }
    QLineEdit *longitudeField() const { return m_longitude; }
    /// The first entry stands for "no time zone" (the server then keeps UTC).
    QComboBox *timezoneBox() const { return m_timezone; }
    QLabel *problemLabel() const { return m_problem; }
    QPushButton *continueButton() const { return m_continue; }

private:
    QWidget *buildForm();
    LocationInput shownInput() const;

    CreateFarmServices m_services;
    FarmDesign &m_design;
    std::optional<LocationInput> &m_typed;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    QLineEdit *m_place = nullptr;
    QLineEdit *m_latitude = nullptr;
    QLineEdit *m_longitude = nullptr;
    QComboBox *m_timezone = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::farmdesign
