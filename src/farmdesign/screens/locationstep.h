#pragma once

#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane::farmdesign {

/// The location step: the farm's place name, its latitude and longitude and its time zone, typed in.
class FarmLocationStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmLocationStep)
public:
    FarmLocationStep(const CreateFarmServices &services, FarmDesign &design, std::function<void()> onNext,
                     std::function<void()> onBack, QWidget *parent = nullptr);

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

    CreateFarmServices m_services;
    FarmDesign &m_design;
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
