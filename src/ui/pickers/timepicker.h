#pragma once

#include <QtCore/QLocale>
#include <QtCore/QTime>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

struct TimePickerOptions {
    QTime initial{};
    /// Hours 1-12 with AM and PM instead of 0-23.
    bool twelveHour = false;
    QString titleKey = QStringLiteral("dialogs.selectTime.title");
    QString cancelKey = QStringLiteral("buttons.cancel");
    QString confirmKey = QStringLiteral("buttons.select");
};

/// Whether a time format pattern of the user's settings ("h:mm a", "HH:mm") shows a 12-hour clock.
bool isTwelveHourFormat(const QString &pattern);
/// The locale's short time format to the minute: its seconds, where it has any, left out.
QString shortTimeFormat(const QLocale &locale = QLocale());
/// A time of day in the locale's short format without its seconds ("08:00", "8:00 AM"): a shift or an
/// appointment is set to the minute, and some locales' short format carries seconds.
QString timeOfDayText(const QTime &time, const QLocale &locale = QLocale());

/// An hour and a minute to pick: each typed or stepped up and down (wrapping round), AM and PM in 12-hour mode,
/// cancel and confirm. It closes the sheet it lies in with the confirmed QTime (seconds 0), or without a value.
class TimePickerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimePickerSheet)
public:
    TimePickerSheet(const locale::Translations &translations, TimePickerOptions options, QWidget *parent = nullptr);

    QTime time() const { return QTime(m_hour, m_minute); }
    void setTime(QTime time);
    void stepHour(int delta);
    void stepMinute(int delta);
    /// 12-hour mode: the afternoon half of the day.
    void setAfternoon(bool afternoon);
    void confirm();
    void cancel();

    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QLineEdit *hourBox() const { return m_hourLabel; }
    QLineEdit *minuteBox() const { return m_minuteLabel; }

private:
    void refresh();

    TimePickerOptions m_options;
    int m_hour = 0;
    int m_minute = 0;
    QLineEdit *m_hourLabel;
    QLineEdit *m_minuteLabel;
    QAbstractButton *m_am = nullptr;
    QAbstractButton *m_pm = nullptr;
    QAbstractButton *m_confirm;
    QAbstractButton *m_cancel;
};

/// Shows the time picker as a sheet over `context`; completes with the confirmed time, or none.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const locale::Translations &translations,
                                                 TimePickerOptions options);

} // namespace tolvane::ui
