#include "ui/pickers/timepicker.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int CellSize = 44;
/// How far below the window's top the sheet starts.
constexpr double SheetTopOffset = 300;

QPushButton *cell(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedSize(CellSize, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(engine::look::textFont(engine::look::TextStyle::Body));
    return button;
}

QString cellStyle(bool selected)
{
    const QString background = selected ? engine::look::Primary.name() : u"transparent"_s;
    return u"QPushButton { border-radius: 18px; color: %1; background: %2; border: 1px solid %3; }"
           u"QPushButton:hover { border: 1px solid #66ffffff; }"_s.arg(
               engine::look::OnSurface.name(), background, selected ? background : engine::look::Outline.name());
}

QLabel *caption(const QString &text)
{
    return engine::look::textLabel(text, engine::look::textFont(engine::look::TextStyle::Label), engine::look::Muted);
}

} // namespace

TimePickerSheet::TimePickerSheet(const locale::Translations &translations, QTime initial, QWidget *parent)
    : QWidget(parent), m_time(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(8, 0))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(caption(translations.translate(u"timePicker.selectTime"_s)));

    auto *headlineRow = new QHBoxLayout;
    auto *earlier = new QPushButton;
    earlier->setObjectName(u"minuteEarlier"_s);
    earlier->setIcon(engine::look::icon(u"remove"_s, 22, engine::look::OnSurface));
    auto *later = new QPushButton;
    later->setObjectName(u"minuteLater"_s);
    later->setIcon(engine::look::icon(u"add"_s, 22, engine::look::OnSurface));
    for (QPushButton *step : {earlier, later}) {
        step->setFixedSize(40, 40);
        step->setCursor(Qt::PointingHandCursor);
        step->setStyleSheet(u"QPushButton { border: none; border-radius: 20px; background: #22ffffff; }"_s);
    }
    connect(earlier, &QPushButton::clicked, this, [this] { stepMinute(-1); });
    connect(later, &QPushButton::clicked, this, [this] { stepMinute(1); });
    m_headline = engine::look::textLabel({}, engine::look::font(32, QFont::Bold), engine::look::OnSurface);
    m_headline->setObjectName(u"timeHeadline"_s);
    m_headline->setAlignment(Qt::AlignCenter);
    headlineRow->addWidget(earlier);
    headlineRow->addWidget(m_headline, 1);
    headlineRow->addWidget(later);
    layout->addLayout(headlineRow);

    layout->addWidget(caption(translations.translate(u"timePicker.hour"_s)));
    auto *hours = new QGridLayout;
    hours->setSpacing(4);
    for (int hour = 0; hour < 24; ++hour) {
        QPushButton *button = cell(u"%1"_s.arg(hour, 2, 10, QChar(u'0')), u"hour"_s);
        connect(button, &QPushButton::clicked, this, [this, hour] { selectHour(hour); });
        hours->addWidget(button, hour / 6, hour % 6, Qt::AlignCenter);
        m_hours.push_back(button);
    }
    layout->addLayout(hours);

    layout->addWidget(caption(translations.translate(u"timePicker.minute"_s)));
    auto *minutes = new QGridLayout;
    minutes->setSpacing(4);
    for (int step = 0; step < 12; ++step) {
        const int minute = step * 5;
        QPushButton *button = cell(u"%1"_s.arg(minute, 2, 10, QChar(u'0')), u"minute"_s);
        connect(button, &QPushButton::clicked, this, [this, minute] { selectMinute(minute); });
        minutes->addWidget(button, step / 6, step % 6, Qt::AlignCenter);
        m_minutes.push_back(button);
    }
    layout->addLayout(minutes);
    layout->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(translations.translate(u"common.cancel"_s));
    m_cancel->setObjectName(u"Text"_s);
    m_cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    m_confirm = new QPushButton(translations.translate(u"datePicker.confirm"_s));
    m_confirm->setObjectName(u"Filled"_s);
    m_confirm->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    connect(m_cancel, &QPushButton::clicked, this, &TimePickerSheet::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &TimePickerSheet::confirm);
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    layout->addLayout(actions);
    refresh();
}

QAbstractButton *TimePickerSheet::hourButton(int hour) const
{
    return hour >= 0 && hour < int(m_hours.size()) ? m_hours[std::size_t(hour)] : nullptr;
}

QAbstractButton *TimePickerSheet::minuteButton(int minute) const
{
    return minute >= 0 && minute < 60 && minute % 5 == 0 ? m_minutes[std::size_t(minute / 5)] : nullptr;
}

QAbstractButton *TimePickerSheet::confirmButton() const { return m_confirm; }
QAbstractButton *TimePickerSheet::cancelButton() const { return m_cancel; }

void TimePickerSheet::selectHour(int hour)
{
    if (hour < 0 || hour > 23)
        return;
    m_time = QTime(hour, m_time.minute());
    refresh();
}

void TimePickerSheet::selectMinute(int minute)
{
    if (minute < 0 || minute > 59)
        return;
    m_time = QTime(m_time.hour(), minute);
    refresh();
}

void TimePickerSheet::stepMinute(int delta)
{
    selectMinute(((m_time.minute() + delta) % 60 + 60) % 60);
}

void TimePickerSheet::confirm() { AppDialogs::close(this, m_time); }

void TimePickerSheet::cancel() { AppDialogs::close(this); }

void TimePickerSheet::refresh()
{
    m_headline->setText(m_time.toString(u"HH:mm"_s));
    for (int hour = 0; hour < int(m_hours.size()); ++hour)
        m_hours[std::size_t(hour)]->setStyleSheet(cellStyle(hour == m_time.hour()));
    for (int step = 0; step < int(m_minutes.size()); ++step)
        m_minutes[std::size_t(step)]->setStyleSheet(cellStyle(step * 5 == m_time.minute()));
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const locale::Translations &translations,
                                                 QTime initial)
{
    auto *sheet = new TimePickerSheet(translations, initial);
    co_return co_await AppDialogs::show<QTime>(sheet, context, SheetTopOffset);
}

} // namespace tolvane::ui
