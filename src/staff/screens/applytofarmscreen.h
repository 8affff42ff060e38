/*
 * Declares the form widget through which a worker applies to a farm, together with its limits for
 * message and skills, accessors to its input widgets, and the coroutines that pick a date and send
 * the application. The skills and the start date are kept in members of their own, beside the
 * widgets that hold the other input.
 */
#pragma once

#include "staff/screens/staffscreenservices.h"

#include <QtCore/QDate>
#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvane::staff {

/// A worker's application to a farm found by the farm search: desired role, message, skills, expected salary
/// and availability. Closes with true once sent.
class ApplyToFarmScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplyToFarmScreen)
public:
    // Defined in employmentchoices.cpp as a list of its own, not shared with
    // SendEmploymentRequestScreen::roles(): this one has "Farm Manager" and "Veterinarian" where
    // that one has "Manager" and "Vet".
    static const QStringList &roleOptions();
    static constexpr int MaxMessageLength = 2000;
    static constexpr int MaxSkills = 20;
    static constexpr int MaxSkillLength = 50;

    ApplyToFarmScreen(StaffServicesPtr services, nlohmann::json farm, QWidget *parent = nullptr);

    QComboBox *roleBox() const { return m_role; }
    QPlainTextEdit *messageField() const { return m_message; }
    QLineEdit *skillField() const { return m_skill; }
    QLineEdit *salaryField() const { return m_salary; }
    QCheckBox *immediatelySwitch() const { return m_immediately; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *dateBox() const { return m_date; }
    const QStringList &skills() const { return m_skills; }
    QString validationText() const;
    void setAvailableFrom(std::optional<QDate> date);

    void addSkill();
    nlohmann::ordered_json applicationBody(qint64 farmId) const;
    QCoro::Task<> pickAvailableDate();
    QCoro::Task<> submitApplication();

private:
    void showSkills();
    void showAvailability();

    StaffServicesPtr m_services;
    nlohmann::json m_farm;
    // The widget pointers from here to m_submit have no default value, so the constructor must set
    // each one before an accessor hands it out.
    QComboBox *m_role;
    QPlainTextEdit *m_message;
    QLabel *m_validation;
    QLineEdit *m_skill;
    QWidget *m_skillChips;
    QLineEdit *m_salary;
    QCheckBox *m_immediately;
    QPushButton *m_date;
    QPushButton *m_submit;
    QStringList m_skills;
    std::optional<QDate> m_from;
    bool m_submitting = false;
};

} // namespace tolvane::staff
