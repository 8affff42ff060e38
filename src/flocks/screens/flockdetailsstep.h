#pragma once

#include "flocks/addanimalsformdata.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane::flocks {

/// The wizard page that names the flock and says how its days of birth are given: one general day, or
/// individual days entered later per place. Every change goes into the record at once.
class FlockDetailsStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockDetailsStep)
public:
    /// The shortest and longest flock name, after trimming.
    static constexpr int MinNameLength = 2;
    static constexpr int MaxNameLength = 100;

    FlockDetailsStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                     std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);
    ~FlockDetailsStep() override;

    /// Whether "common.continue" is enabled: a name, and a general day or individual days.
    bool canContinue() const;
    /// The continue action: checks the name; on success writes name and genetics, then moves on.
    void submit();
    /// Opens the date picker and writes the picked day.
    QCoro::Task<> pickDateOfBirth();
    /// The first, last and opening day the picker offers.
    QDate firstPickableDate() const { return QDate(2000, 1, 1); }
    QDate lastPickableDate() const;
    QDate pickerStartDate() const;

private:
    QString tr(const QString &key) const;
    void build();
    void refresh();

    FlockServicesPtr m_services;
    std::shared_ptr<AddAnimalsFormData> m_record;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    QString m_genetics;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QCheckBox *m_individual = nullptr;
    QWidget *m_generalDate = nullptr;
    QLabel *m_dateText = nullptr;
    QWidget *m_laterNote = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::flocks
