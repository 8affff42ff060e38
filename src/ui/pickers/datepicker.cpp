/*
 * Lets the user pick one day or a range of days from a month grid and returns the choice to an
 * awaiting caller. The sheet's state is the shown month, the start and the optional end; showMonth
 * and selectDay change it and then call rebuild(), which redraws the cells, the arrows, the
 * headline and the confirm button from that state. The two show functions fix the mode before
 * building the sheet, because the type that confirm() closes with must match the type they await.
 */
#include "ui/pickers/datepicker.h"

#include "locale/dateforms.h"
#include "locale/translations.h"
#include "ui/adaptivelabel.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int DayButtonSize = 44;
// Six rows give 42 cells. A month of 31 days can have up to 6 blank cells before it and then needs
// 37, more than the 35 of five rows.
constexpr int GridRows = 6;
/// How far below the window's top the sheet starts.
constexpr double DateSheetTopOffset = 360;

// Months are held as their first day, so they can be compared, clamped and stepped as plain dates.
QDate firstOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

QPushButton *arrowButton(const QString &icon, const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setIcon(engine::look::icon(icon, 24, engine::look::OnSurface));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { border: none; border-radius: 20px; background: transparent; }"
                          u"QPushButton:hover { background: #33ffffff; }"
                          u"QPushButton:disabled { background: transparent; }"_s);
    return button;
}

} // namespace

DatePickerSheet::DatePickerSheet(const locale::Translations &translations, DatePickerOptions options, QWidget *parent)
    : QWidget(parent), m_translations(translations), m_options(std::move(options))
{
    // std::clamp needs a lower bound that is not above the upper one, so a reversed span shrinks
    // to its first day before the bounds are used.
    if (m_options.last < m_options.first)
        m_options.last = m_options.first;
    // An invalid initial date falls back to the first day, and one outside the span moves to its
    // nearer edge: with 10 to 20 March allowed, 25 March becomes 20 March.
    const QDate initial = std::clamp(m_options.initial.isValid() ? m_options.initial : m_options.first,
                                     m_options.first, m_options.last);
    m_start = initial;
    // The end is compared with the clamped start, not the one passed in. An end that fails a
    // condition is dropped, and the range opens with just its start.
    if (m_options.range && m_options.initialEnd && *m_options.initialEnd >= initial && selectable(*m_options.initialEnd))
        m_end = m_options.initialEnd;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(10);
    const QString titleKey = m_options.helpKey.value_or(m_options.range ? u"datePicker.selectRange"_s
                                                                        : u"datePicker.selectDate"_s);
    layout->addWidget(engine::look::textLabel(m_translations.translate(titleKey), engine::look::textFont(engine::look::TextStyle::Label),
                                      engine::look::Muted));
    // One line that shrinks to fit: a longer date after a tap (or the range's end arriving) must not wrap
    // and push the month grid down under the pointer.
    m_headline = new AdaptiveLabel({}, engine::look::textFont(engine::look::TextStyle::Headline), Qt::AlignLeading | Qt::AlignVCenter,
                                       12, LabelOverflow::AutoSize);
    m_headline->setStyleSheet(u"color:%1; background:transparent;"_s.arg(engine::look::OnSurface.name()));
    m_headline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_headline->setFixedHeight(m_headline->sizeHint().height());
    m_headline->setObjectName(u"dateHeadline"_s);
    layout->addWidget(m_headline);

    auto *monthRow = new QHBoxLayout;
    m_monthLabel = engine::look::textLabel({}, engine::look::textFont(engine::look::TextStyle::Subtitle), engine::look::OnSurface);
    m_monthLabel->setObjectName(u"monthLabel"_s);
    m_previous = arrowButton(u"chevron_left"_s, u"previousMonth"_s);
    m_next = arrowButton(u"chevron_right"_s, u"nextMonth"_s);
    // m_month is a first of the month, so addMonths never shortens the day, as it would from 31
    // January. showMonth keeps the result within the allowed months.
    connect(m_previous, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    monthRow->addWidget(m_monthLabel, 1);
    monthRow->addWidget(m_previous);
    monthRow->addWidget(m_next);
    layout->addLayout(monthRow);

    m_grid = new QGridLayout;
    m_grid->setSpacing(2);
    const QLocale locale = locale::displayLocale(m_translations);
    const int firstWeekday = int(locale.firstDayOfWeek());
    for (int column = 0; column < 7; ++column) {
        // Qt numbers weekdays from 1 for Monday to 7 for Sunday. With Sunday first, column 0 gives
        // (7 - 1 + 0) % 7 + 1 = 7 and column 1 gives 1, Monday.
        const int weekday = (firstWeekday - 1 + column) % 7 + 1;
        QLabel *name = engine::look::textLabel(locale.dayName(weekday, QLocale::NarrowFormat),
                                       engine::look::textFont(engine::look::TextStyle::Caption), engine::look::Muted);
        name->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(name, 0, column);
    }
    // The buttons are made once and relabelled by rebuild(). The click handler reads the date
    // property at the time of the click, so one connection serves whatever month is shown. Row 0
    // holds the weekday names, so cell 8 lands in row 2, column 1.
    for (int cell = 0; cell < 7 * GridRows; ++cell) {
        auto *day = new QPushButton;
        day->setObjectName(u"day"_s);
        day->setFixedSize(DayButtonSize, DayButtonSize);
        day->setFont(engine::look::textFont(engine::look::TextStyle::Body));
        connect(day, &QPushButton::clicked, this, [this, day] { selectDay(day->property("date").toDate()); });
        m_grid->addWidget(day, 1 + cell / 7, cell % 7, Qt::AlignCenter);
        m_days.push_back(day);
    }
    layout->addLayout(m_grid);
    layout->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(m_translations.translate(m_options.cancelKey.value_or(u"common.cancel"_s)));
    m_cancel->setObjectName(u"Text"_s);
    m_cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    m_confirm = new QPushButton(m_translations.translate(m_options.confirmKey.value_or(u"datePicker.confirm"_s)));
    m_confirm->setObjectName(u"Filled"_s);
    m_confirm->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    connect(m_cancel, &QPushButton::clicked, this, &DatePickerSheet::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &DatePickerSheet::confirm);
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    layout->addLayout(actions);

    // Has to come last, since it leads to rebuild(), which uses the labels, arrows, day cells and
    // confirm button made above.
    showMonth(initial);
}

// Finds a day of the shown month only. Blank cells carry no date and read back as an invalid
// QDate, so without the validity test an invalid argument would match one of them.
QAbstractButton *DatePickerSheet::dayButton(QDate date) const
{
    for (QPushButton *day : m_days) {
        if (date.isValid() && day->property("date").toDate() == date)
            return day;
    }
    return nullptr;
}

QAbstractButton *DatePickerSheet::previousButton() const { return m_previous; }
QAbstractButton *DatePickerSheet::nextButton() const { return m_next; }
QAbstractButton *DatePickerSheet::confirmButton() const { return m_confirm; }
QAbstractButton *DatePickerSheet::cancelButton() const { return m_cancel; }

// Changes the view and leaves the selection alone. Clamping works on whole months: if the last day
// is 10 May, asking for June shows May.
void DatePickerSheet::showMonth(QDate date)
{
    if (!date.isValid())
        return;
    m_month = std::clamp(firstOfMonth(date), firstOfMonth(m_options.first), firstOfMonth(m_options.last));
    rebuild();
}

// In range mode a tap on or after a start that has no end yet completes the range; any other tap
// begins a new one. From a start of 10, tapping 14 gives 10 to 14, then tapping 12 leaves 12 as a
// start without an end. Tapping the start again makes a range of one day.
void DatePickerSheet::selectDay(QDate date)
{
    if (!date.isValid() || !selectable(date))
        return;
    if (!m_options.range) {
        m_start = date;
    } else if (m_start && !m_end && date >= *m_start) {
        m_end = date;
    } else {
        m_start = date;
        m_end.reset();
    }
    rebuild();
}

// A range without an end keeps the sheet open. The value's type follows the mode: a DateRange for
// a range, otherwise a QDate.
void DatePickerSheet::confirm()
{
    if (!m_start)
        return;
    if (m_options.range) {
        if (m_end)
            AppDialogs::close(this, DateRange{*m_start, *m_end});
        return;
    }
    AppDialogs::close(this, *m_start);
}

void DatePickerSheet::cancel() { AppDialogs::close(this); }

void DatePickerSheet::rebuild()
{
    const QLocale locale = locale::displayLocale(m_translations);
    m_monthLabel->setText(locale::dateText(m_month, locale::DateForm::FullMonthYear, m_translations));
    m_previous->setEnabled(m_month > firstOfMonth(m_options.first));
    m_next->setEnabled(m_month < firstOfMonth(m_options.last));

    const int firstWeekday = int(locale.firstDayOfWeek());
    // Counts the blank cells before the 1st. With Sunday first (7) and a month that starts on
    // Wednesday (3) it is (3 - 7 + 7) % 7 = 3. Adding 7 keeps the left side from going negative,
    // where % would give a negative result.
    const int lead = (m_month.dayOfWeek() - firstWeekday + 7) % 7;
    const QDate today = QDate::currentDate();
    for (int cell = 0; cell < int(m_days.size()); ++cell) {
        QPushButton *day = m_days[std::size_t(cell)];
        const QDate date = m_month.addDays(cell - lead);
        // Cells outside the month are emptied, and their date is cleared too; otherwise
        // dayButton() could still find a date left from the month shown before.
        if (date.month() != m_month.month()) {
            day->setText({});
            day->setProperty("date", QVariant());
            day->setEnabled(false);
            day->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
            continue;
        }
        day->setText(QString::number(date.day()));
        day->setProperty("date", date);
        const bool enabled = selectable(date);
        day->setEnabled(enabled);
        const bool isEnd = (m_start && date == *m_start) || (m_end && date == *m_end);
        const bool inside = m_start && m_end && date > *m_start && date < *m_end;
        QString style = u"QPushButton { border-radius: %1px; color: %2; background: %3; border: %4; }"_s;
        QColor tint = engine::look::Primary;
        tint.setAlphaF(0.25);
        QColor disabled = engine::look::OnSurface;
        disabled.setAlphaF(0.3);
        // HexArgb keeps the alpha set above; the plain name() would drop it and give an opaque
        // colour.
        const QString colour = !enabled ? disabled.name(QColor::HexArgb) : engine::look::OnSurface.name();
        const QString background = isEnd ? engine::look::Primary.name() : inside ? tint.name(QColor::HexArgb) : u"transparent"_s;
        const QString border = date == today && !isEnd ? u"1px solid %1"_s.arg(engine::look::Primary.name()) : u"none"_s;
        day->setStyleSheet(style.arg(QString::number(DayButtonSize / 2), colour, background, border)
                           + u"QPushButton:hover:!checked { border: 1px solid #66ffffff; }"_s);
    }
    updateHeadline();
}

// Also decides whether confirm can be pressed, so it must run after each change of the selection.
// An open range shows a placeholder text for its end and keeps the button disabled.
void DatePickerSheet::updateHeadline()
{
    // The day as every other date of the screens reads in this language.
    const auto dayText = [this](QDate date) { return locale::dateText(date, locale::DateForm::MonthDayYear, m_translations); };
    QString text = m_start ? dayText(*m_start) : QString();
    if (m_options.range) {
        const QString end = m_end ? dayText(*m_end) : m_translations.translate(u"datePicker.endDate"_s);
        text += u" – "_s + end;
        m_confirm->setEnabled(m_start && m_end);
    } else {
        m_confirm->setEnabled(m_start.has_value());
    }
    m_headline->setLabelText(text);
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, const locale::Translations &translations,
                                                 DatePickerOptions options)
{
    options.range = false;
    auto *sheet = new DatePickerSheet(translations, std::move(options));
    co_return co_await AppDialogs::show<QDate>(sheet, context, DateSheetTopOffset);
}

QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget *context, const locale::Translations &translations,
                                                          DatePickerOptions options)
{
    options.range = true;
    auto *sheet = new DatePickerSheet(translations, std::move(options));
    co_return co_await AppDialogs::show<DateRange>(sheet, context, DateSheetTopOffset);
}

namespace {

// A coroutine of its own, so that what it uses lives in its frame rather than in the caller's function object.
QCoro::Task<std::optional<QDate>> pickOver(QPointer<QWidget> context, const locale::Translations *translations,
                                           engine::DatePickRequest request)
{
    if (!context)
        co_return std::nullopt;
    DatePickerOptions options;
    options.initial = request.initial;
    options.first = request.first;
    options.last = request.last;
    co_return co_await showDatePicker(context, *translations, std::move(options));
}

} // namespace

// The returned function may be called long after this one. A context widget destroyed by then
// yields no date, but the translations are held by a plain pointer and must outlive the function
// and any picker it has opened.
engine::DatePickFn datePickerOver(QWidget *context, const locale::Translations &translations)
{
    QPointer<QWidget> guarded(context);
    const locale::Translations *texts = &translations;
    return [guarded, texts](engine::DatePickRequest request) { return pickOver(guarded, texts, request); };
}

} // namespace tolvane::ui
