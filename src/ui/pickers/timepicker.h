#pragma once

#include <QtCore/QTime>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// A time of day to pick: the chosen time large at the top, the 24 hours and the minutes in steps of five to tap,
/// a minute back and forward for the minutes between, "common.cancel" and "datePicker.confirm". It closes the
/// sheet it lies in with the confirmed QTime (seconds 0), or without a value on cancel.
class TimePickerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimePickerSheet)
public:
    TimePickerSheet(const locale::Translations &translations, QTime initial, QWidget *parent = nullptr);

    QTime selectedTime() const { return m_time; }
    /// The button of an hour (0-23) or of a minute step (0, 5, ... 55); nullptr for any other value.
    QAbstractButton *hourButton(int hour) const;
    QAbstractButton *minuteButton(int minute) const;
    QAbstractButton *confirmButton() const;
    QAbstractButton *cancelButton() const;

    void selectHour(int hour);
    void selectMinute(int minute);
    /// Moves the minute by `delta` within the hour (59 + 1 gives 0 of the same hour).
    void stepMinute(int delta);
    void confirm();
    void cancel();

private:
    void refresh();

    QTime m_time;
    QLabel *m_headline;
    std::vector<QPushButton *> m_hours;
    std::vector<QPushButton *> m_minutes;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

/// Shows the time picker as a sheet over `context`; completes with the confirmed time, or none.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const locale::Translations &translations,
                                                 QTime initial);

} // namespace tolvane::ui
