/*
 * Builds the sheet that picks an hour and a minute, and the helpers that format a time of day for
 * a locale. The chosen time lives in `m_hour` (0-23, in 12-hour mode too) and `m_minute`; the
 * boxes and the AM and PM buttons only display it. Steps, half-day taps and setTime change those
 * two numbers and then call refresh, while typing changes them at once and leaves the box text
 * alone until editing finishes. Confirming closes the sheet with the time made from the two
 * numbers, which the awaiting showTimePicker returns.
 */
#include "ui/pickers/timepicker.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtGui/QIntValidator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::ui {

namespace {

constexpr double TimeSheetTopOffset = 420;

// The button has no parent yet; it gets one when the grid it is put in joins the sheet's layout.
QPushButton *stepButton(const QString &icon, const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setIcon(look::icon(icon, 28, look::OnSurface));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(56, 40);
    button->setCursor(Qt::PointingHandCursor);
    // The radius is half the fixed height of 40, which rounds the ends fully.
    button->setStyleSheet(u"QPushButton { border: none; border-radius: 20px; background: transparent; }"
                          u"QPushButton:hover { background: #33ffffff; }"_s);
    return button;
}

/// A value box that also takes typed digits.
QLineEdit *valueBox(const QString &name, int top)
{
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(look::font(28, QFont::Medium));
    box->setFixedWidth(84);
    box->setMaxLength(2);
    // The box owns the validator, so both go together.
    box->setValidator(new QIntValidator(0, top, box));
    box->setStyleSheet(u"QLineEdit { background: #262626; border: none; border-radius: 8px; padding: 6px; color: white; }"_s);
    return box;
}

} // namespace

// An "a" in either case marks an AM/PM pattern. Without one, a lone lower-case "h" decides: "h:mm"
// is 12-hour, "HH:mm" is not.
bool isTwelveHourFormat(const QString &pattern)
{
    return pattern.contains(u'a', Qt::CaseInsensitive) || (pattern.contains(u'h') && !pattern.contains(u'H'));
}

QString shortTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The two-digit forms must go first: removing ":s" from "HH:mm:ss" would leave "HH:mms".
    for (const QString &seconds : {u":ss"_s, u".ss"_s, u":s"_s})
        format.remove(seconds);
    return format.trimmed();
}

QString timeOfDayText(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, shortTimeFormat(locale));
}

TimePickerSheet::TimePickerSheet(const locale::Translations &translations, TimePickerOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(u"TimePickerSheet"_s);
    // An invalid start time opens the picker at midnight.
    const QTime initial = m_options.initial.isValid() ? m_options.initial : QTime(0, 0);
    m_hour = initial.hour();
    m_minute = initial.minute();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(12);
    auto *title = look::textLabel(translations.translate(m_options.titleKey), look::textFont(look::TextStyle::Title),
                                  look::OnSurface, this);
    title->setObjectName(u"timePickerTitle"_s);
    column->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    m_hourLabel = valueBox(u"timePickerHour"_s, m_options.twelveHour ? 12 : 23);
    m_minuteLabel = valueBox(u"timePickerMinute"_s, 59);
    // textEdited fires for the user's typing only, so the setText calls in refresh do not come
    // back here.
    connect(m_hourLabel, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int typed = text.toInt(&ok);
        // An emptied box is no number and keeps the last hour.
        if (!ok)
            return;
        // The typed hour stays in the current half of the day: at 15:00, "4" gives 16 and "12"
        // gives 12, while in the morning "12" gives 0. Typing "11" at 15:00 passes through 13 on
        // its way to 23.
        if (m_options.twelveHour)
            m_hour = (typed % 12) + (m_hour >= 12 ? 12 : 0);
        else
            m_hour = std::clamp(typed, 0, 23);
    });
    connect(m_minuteLabel, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int typed = text.toInt(&ok);
        if (ok)
            m_minute = std::clamp(typed, 0, 59);
    });
    // A typed value is shown in its two-digit form once the box is left.
    connect(m_hourLabel, &QLineEdit::editingFinished, this, &TimePickerSheet::refresh);
    connect(m_minuteLabel, &QLineEdit::editingFinished, this, &TimePickerSheet::refresh);
    auto *hourUp = stepButton(u"keyboard_arrow_up"_s, u"hourUp"_s);
    auto *hourDown = stepButton(u"keyboard_arrow_down"_s, u"hourDown"_s);
    auto *minuteUp = stepButton(u"keyboard_arrow_up"_s, u"minuteUp"_s);
    auto *minuteDown = stepButton(u"keyboard_arrow_down"_s, u"minuteDown"_s);
    connect(hourUp, &QPushButton::clicked, this, [this] { stepHour(1); });
    connect(hourDown, &QPushButton::clicked, this, [this] { stepHour(-1); });
    connect(minuteUp, &QPushButton::clicked, this, [this] { stepMinute(1); });
    connect(minuteDown, &QPushButton::clicked, this, [this] { stepMinute(-1); });
    grid->addWidget(hourUp, 0, 0, Qt::AlignCenter);
    grid->addWidget(m_hourLabel, 1, 0);
    grid->addWidget(hourDown, 2, 0, Qt::AlignCenter);
    auto *colon = new QLabel(u":"_s);
    colon->setFont(look::font(28, QFont::Medium));
    grid->addWidget(colon, 1, 1, Qt::AlignCenter);
    grid->addWidget(minuteUp, 0, 2, Qt::AlignCenter);
    grid->addWidget(m_minuteLabel, 1, 2);
    grid->addWidget(minuteDown, 2, 2, Qt::AlignCenter);
    // Only this mode creates the two half-day buttons; otherwise `m_am` and `m_pm` stay null, so
    // code that uses them must test `twelveHour` first.
    if (m_options.twelveHour) {
        auto *halves = new QVBoxLayout;
        auto *am = new QPushButton(u"AM"_s);
        auto *pm = new QPushButton(u"PM"_s);
        am->setObjectName(u"timePickerAm"_s);
        pm->setObjectName(u"timePickerPm"_s);
        for (QPushButton *half : {am, pm}) {
            half->setCheckable(true);
            half->setCursor(Qt::PointingHandCursor);
            halves->addWidget(half);
        }
        connect(am, &QPushButton::clicked, this, [this] { setAfternoon(false); });
        connect(pm, &QPushButton::clicked, this, [this] { setAfternoon(true); });
        m_am = am;
        m_pm = pm;
        grid->addLayout(halves, 1, 3);
    }
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(grid);
    centred->addStretch(1);
    column->addLayout(centred);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(translations.translate(m_options.cancelKey));
    cancelButton->setObjectName(u"timePickerCancel"_s);
    cancelButton->setStyleSheet(look::textButtonStyle(look::Primary));
    auto *confirmButton = new QPushButton(translations.translate(m_options.confirmKey));
    confirmButton->setObjectName(u"timePickerConfirm"_s);
    confirmButton->setStyleSheet(look::textButtonStyle(look::Primary));
    connect(cancelButton, &QPushButton::clicked, this, &TimePickerSheet::cancel);
    connect(confirmButton, &QPushButton::clicked, this, &TimePickerSheet::confirm);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    m_cancel = cancelButton;
    m_confirm = confirmButton;
    column->addLayout(buttons);
    column->addStretch(1);
    // Must come after the boxes and half-day buttons exist, since it writes to them.
    refresh();
}

void TimePickerSheet::setTime(QTime time)
{
    // An invalid time would give -1 for hour and minute, so the current time is kept instead.
    if (!time.isValid())
        return;
    m_hour = time.hour();
    m_minute = time.minute();
    refresh();
}

void TimePickerSheet::stepHour(int delta)
{
    // The remainder of a negative number is negative in C++, hence the added 24: from 0 a step of
    // -1 gives -1, then 23. Steps run over the full day, so going from 11 to 12 also switches AM
    // to PM.
    m_hour = ((m_hour + delta) % 24 + 24) % 24;
    refresh();
}

void TimePickerSheet::stepMinute(int delta)
{
    // Wraps within the hour: from 59 a step of 1 gives 0 and leaves the hour as it is.
    m_minute = ((m_minute + delta) % 60 + 60) % 60;
    refresh();
}

void TimePickerSheet::setAfternoon(bool afternoon)
{
    // Moves by half a day only when the half changes: 9 becomes 21 for PM, and 21 stays 21.
    if (afternoon != (m_hour >= 12))
        m_hour = (m_hour + 12) % 24;
    // Needed even when the hour stays the same: a click toggles a checkable button by itself, so
    // tapping the active half would leave it unchecked.
    refresh();
}

void TimePickerSheet::refresh()
{
    int shown = m_hour;
    if (m_options.twelveHour) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        shown = m_hour % 12 == 0 ? 12 : m_hour % 12;
        m_am->setChecked(m_hour < 12);
        m_pm->setChecked(m_hour >= 12);
        for (QAbstractButton *half : {m_am, m_pm})
            half->setStyleSheet(look::chipStyle(look::Primary, half->isChecked()));
    }
    m_hourLabel->setText(QString::number(shown).rightJustified(2, u'0'));
    m_minuteLabel->setText(QString::number(m_minute).rightJustified(2, u'0'));
}

void TimePickerSheet::confirm()
{
    // The numbers already follow each valid keystroke, so the boxes need not be read again.
    AppDialogs::close(this, time());
}

void TimePickerSheet::cancel()
{
    AppDialogs::close(this);
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const locale::Translations &translations,
                                                 TimePickerOptions options)
{
    auto *sheet = new TimePickerSheet(translations, std::move(options));
    // The QTime asked for here must match the type confirm passes to close; cancel passes no
    // value, which arrives as an empty optional.
    co_return co_await AppDialogs::show<QTime>(sheet, context, TimeSheetTopOffset);
}

} // namespace tolvane::ui
