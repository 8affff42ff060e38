#pragma once

#include "engine/datepick.h"

#include <QtCore/QDate>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

class AdaptiveLabel;

struct DateRange {
    QDate start{};
    QDate end{};
    bool operator==(const DateRange &) const = default;
};

struct DatePickerOptions {
    /// The date the picker opens on (moved into the selectable range).
    QDate initial{};
    /// The first and last dates that may be picked.
    QDate first{};
    QDate last{};
    /// Pick a start and an end date instead of one date.
    bool range = false;
    /// The end the range picker opens with (with `initial` as the start).
    std::optional<QDate> initialEnd{};
    /// The key of the line above the chosen dates, when the caller says what to pick ("Select date range"
    /// or "Select date" otherwise).
    std::optional<QString> helpKey{};
    /// The keys of the two buttons, when the caller names its own ("common.cancel" and "datePicker.confirm"
    /// otherwise).
    std::optional<QString> cancelKey{};
    std::optional<QString> confirmKey{};
};

/// A month grid to pick a date, or a start and end date, from: previous and next month, days outside the
/// selectable range disabled, "common.cancel" and "datePicker.confirm". It closes the sheet it lies in with
/// the confirmed QDate (or DateRange), or without a value on cancel.
class DatePickerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerSheet)
public:
    DatePickerSheet(const locale::Translations &translations, DatePickerOptions options, QWidget *parent = nullptr);

    const DatePickerOptions &options() const { return m_options; }
    /// The first day of the month on show.
    QDate shownMonth() const { return m_month; }
    /// The chosen date (the range's start in range mode).
    std::optional<QDate> selectedDate() const { return m_start; }
    std::optional<QDate> selectedEnd() const { return m_end; }
    /// The button of `date` when its month is on show, else nullptr.
    QAbstractButton *dayButton(QDate date) const;
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    QAbstractButton *confirmButton() const;
    QAbstractButton *cancelButton() const;

    /// Shows the month of `date`, kept within the months of the selectable range.
    void showMonth(QDate date);
    /// What a tap on a day does: in range mode the first tap sets the start, the next (on or after it) the end.
    void selectDay(QDate date);
    void confirm();
    void cancel();

private:
    void rebuild();
    void updateHeadline();
    bool selectable(QDate date) const { return date >= m_options.first && date <= m_options.last; }

    const locale::Translations &m_translations;
    DatePickerOptions m_options;
    QDate m_month;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    AdaptiveLabel *m_headline;
    QLabel *m_monthLabel;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
    QGridLayout *m_grid;
    std::vector<QPushButton *> m_days;
};

/// Shows the date picker as a sheet over `context`; completes with the confirmed date, or none.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, const locale::Translations &translations,
                                                 DatePickerOptions options);
/// The same for a start and end date.
QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget *context, const locale::Translations &translations,
                                                          DatePickerOptions options);
/// The disease filter's date picking through `showDatePicker` over `context`. The translations must outlive
/// every pick.
engine::DatePickFn datePickerOver(QWidget *context, const locale::Translations &translations);

} // namespace tolvane::ui
