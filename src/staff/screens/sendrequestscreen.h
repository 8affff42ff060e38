#pragma once

#include "staff/screens/staffscreenservices.h"

#include <QtCore/QTime>
#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tolvane::staff {

/// The farm's offer to one user found by the search: role, tasks, salary, shift and work days. A sent offer
/// closes the form and the screens that led to it, back to the employing screen.
class SendEmploymentRequestScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendEmploymentRequestScreen)
public:
    static const QStringList &roles();
    static const QStringList &tasks();
    static const QStringList &currencies();
    static const QStringList &frequencies();
    static const QStringList &shiftTypes();
    static const QStringList &workDays();

    SendEmploymentRequestScreen(StaffServicesPtr services, nlohmann::json user, QWidget *parent = nullptr);

    QComboBox *roleBox() const { return m_role; }
    QComboBox *currencyBox() const { return m_currency; }
    QComboBox *frequencyBox() const { return m_frequency; }
    QComboBox *shiftTypeBox() const { return m_shiftType; }
    QLineEdit *salaryField() const { return m_salary; }
    QPushButton *sendButton() const { return m_send; }
    /// The task or work day chip with this text.
    QPushButton *chip(const QString &text) const;
    void setShift(QTime start, QTime end);
    bool submitting() const { return m_submitting; }
    bool showsForm() const;

    /// A typed amount read in the C locale: none for an empty text; `valid` false for text that is no number, or
    /// is not finite, negative or above a billion.
    static std::optional<double> parseSalary(const QString &text, bool *valid);
    QCoro::Task<> submit();

private:
    void showBody();
    QCoro::Task<> pickTime(bool start);
    QWidget *buildForm();

    StaffServicesPtr m_services;
    nlohmann::json m_user;
    QStackedWidget *m_body;
    QWidget *m_progress;
    QWidget *m_form = nullptr;
    QComboBox *m_role = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_frequency = nullptr;
    QComboBox *m_shiftType = nullptr;
    QLineEdit *m_salary = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_startTile = nullptr;
    QPushButton *m_endTile = nullptr;
    QStringList m_tasks;
    QStringList m_days;
    QTime m_start{8, 0};
    QTime m_end{17, 0};
    bool m_submitting = false;
};

} // namespace tolvane::staff
