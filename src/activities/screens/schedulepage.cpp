// The schedule page: the start and end of the activity, weekly repetition on chosen days with an optional last
// day, and the way on to the conflict check and the review.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"
#include "farm/activityitems.h"

#include "database/daynumbers.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "ui/pickers/datepicker.h"
#include "ui/pickers/timepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

// Sunday is 0 and Saturday 6, and the same index is used for `repeatDays` and `m_days`.
// QDate::dayOfWeek() counts differently (Monday 1 to Sunday 7), so its result cannot be used here
// as it is.
const char16_t *const DayKeys[] = {u"days.sunShort", u"days.monShort", u"days.tueShort", u"days.wedShort",
                                   u"days.thuShort", u"days.friShort", u"days.satShort"};

/// A tappable row: an icon in `colour`, a caption over a value, and an edit icon.
struct Tile {
    // Both are plain pointers into one widget tree: the label sits in the frame's layout and goes
    // with the frame.
    engine::TapFrame *frame;
    QLabel *value;
};

// The value label starts empty and is named after the tile, "startTile" giving "startTileValue";
// refresh() fills it through the pointer the page keeps.
Tile makeTile(const QString &name, const QString &icon, const QColor &colour, const QString &caption)
{
    auto *frame = new engine::TapFrame;
    frame->setObjectName(name);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setStyleSheet(engine::look::cardStyle(name));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, 24, colour));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(engine::look::textLabel(caption, engine::look::font(12), engine::look::Muted));
    QLabel *value = engine::look::textLabel({}, engine::look::font(15, QFont::Medium), engine::look::OnSurface);
    value->setObjectName(name + u"Value"_s);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(u"edit"_s, 20, engine::look::Muted));
    return {frame, value};
}

// The page keeps no answers of its own. Taps and pickers change the wizard's answers through
// update(), and refresh() writes those answers back into the widgets, so a new input needs a part
// in both.
class SchedulePage final : public SchedulingPage {
public:
    // The label and switch members have no value until the body sets them, so refresh() may run
    // only at the end, when everything it writes to exists.
    explicit SchedulePage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"schedulePage"_s);
        const locale::Translations &t = wizard.translations();
        QWidget *content = engine::look::scrollContent(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(questionLabel(t.translate(u"questions.scheduleAndTiming"_s)));
        column->addWidget(instructionLabel(t.translate(u"instructions.setActivitySchedule"_s)));

        Tile start = makeTile(u"startTile"_s, u"play_circle_outline"_s, engine::look::Green,
                              t.translate(u"labels.startTime"_s));
        Tile end = makeTile(u"endTile"_s, u"stop_circle"_s, engine::look::Red, t.translate(u"labels.endTime"_s));
        m_start = start.value;
        m_end = end.value;
        // The picker coroutine stores its result itself, which leaves the callback nothing to do.
        connect(start.frame, &engine::TapFrame::tapped, this, [this] { QCoro::connect(pickScheduleDateTime(false), this, [] {}); });
        connect(end.frame, &engine::TapFrame::tapped, this, [this] { QCoro::connect(pickScheduleDateTime(true), this, [] {}); });
        column->addWidget(start.frame);
        column->addWidget(end.frame);

        auto *repeatBox = new QWidget;
        repeatBox->setObjectName(u"repeatBox"_s);
        // Has the style sheet's box painted for a plain QWidget; the #repeatBox selector keeps the
        // border off the children.
        repeatBox->setAttribute(Qt::WA_StyledBackground);
        repeatBox->setStyleSheet(u"#repeatBox { border: 1px solid %1; border-radius: 12px; }"_s.arg(engine::look::Outline.name()));
        auto *repeatColumn = new QVBoxLayout(repeatBox);
        repeatColumn->setContentsMargins(12, 10, 12, 12);
        auto *switchRow = new QHBoxLayout;
        switchRow->addWidget(iconLabel(u"repeat"_s, 22, engine::look::Primary));
        switchRow->addWidget(engine::look::textLabel(t.translate(u"labels.repeatSchedule"_s), engine::look::font(15, QFont::Medium),
                                                     engine::look::OnSurface), 1);
        m_switch = new QCheckBox;
        m_switch->setObjectName(u"repeatSwitch"_s);
        m_switch->setCursor(Qt::PointingHandCursor);
        m_switch->setStyleSheet(u"QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px;"
                                u" background: #555555; } QCheckBox::indicator:checked { background: %1; }"_s.arg(
                                    engine::look::Primary.name()));
        // Also emitted when code changes the switch, which is why refresh() blocks its signals.
        connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { setRepeating(on); });
        switchRow->addWidget(m_switch);
        repeatColumn->addLayout(switchRow);

        m_repeatDetails = new QWidget;
        auto *details = new QVBoxLayout(m_repeatDetails);
        details->setContentsMargins(0, 8, 0, 0);
        details->setSpacing(10);
        details->addWidget(engine::look::textLabel(t.translate(u"labels.repeatOnDays"_s), engine::look::font(13),
                                                   engine::look::Muted));
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (int day = 0; day < 7; ++day) {
            auto *chip = new QPushButton(t.translate(QString::fromUtf16(DayKeys[day])));
            chip->setObjectName(u"weekday%1"_s.arg(day));
            chip->setFixedSize(38, 38);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFont(engine::look::font(11, QFont::Medium));
            // The chip is not checkable: a tap only flips the answer, for example repeatDays[3]
            // for Wednesday, and refresh() draws the result. `this->` is needed because the
            // constructor's parameter hides the wizard() method.
            connect(chip, &QPushButton::clicked, this, [this, day] {
                this->wizard().update([day](ScheduleAnswers &answers) {
                    answers.repeatDays[std::size_t(day)] = !answers.repeatDays[std::size_t(day)];
                });
            });
            chips->addWidget(chip);
            m_days[std::size_t(day)] = chip;
        }
        chips->addStretch(1);
        details->addLayout(chips);
        Tile stop = makeTile(u"repeatEndTile"_s, u"event_busy"_s, engine::look::Orange,
                             t.translate(u"labels.stopRepeatingOn"_s));
        m_repeatEnd = stop.value;
        connect(stop.frame, &engine::TapFrame::tapped, this, [this] { QCoro::connect(pickRepeatEndDate(), this, [] {}); });
        details->addWidget(stop.frame);
        repeatColumn->addWidget(m_repeatDetails);
        column->addWidget(repeatBox);

        auto *next = filledButton(t.translate(u"buttons.continueToCheck"_s), engine::look::Primary);
        next->setObjectName(u"continueToCheck"_s);
        connect(next, &QPushButton::clicked, this, [this] { continueFromSchedule(); });
        column->addSpacing(8);
        column->addWidget(next);
        column->addStretch(1);
        refresh();
    }

    // Redraws everything from the wizard's answers and changes none of them, so it can be called
    // at any time once the page is built.
    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        const locale::Translations &t = wizard().translations();
        const auto when = [&t](const QDateTime &dateTime) -> QString {
            return locale::longDateText(dateTime.date(), t) + u' ' + t.translate(u"common.at"_s) + u' '
                   + farm::formatClockTime(dateTime.time());
        };
        m_start->setText(when(answers.startDateTime));
        m_end->setText(when(answers.endDateTime));
        // Without the blocker a changed switch would call setRepeating(), and the page would
        // update the answers in the middle of drawing them.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(answers.repeats);
        m_repeatDetails->setVisible(answers.repeats);
        for (std::size_t day = 0; day < m_days.size(); ++day) {
            const bool chosen = answers.repeatDays[day];
            m_days[day]->setProperty("chosen", chosen);
            // The whole style sheet is replaced each time, so both versions must be complete. The
            // radius of 19 is half of the chip's fixed 38, which makes it a circle.
            m_days[day]->setStyleSheet(
                chosen ? u"QPushButton { border-radius: 19px; border: none; background: %1; color: white; }"_s.arg(
                             engine::look::Primary.name())
                       : u"QPushButton { border-radius: 19px; border: 1px solid %1; background: transparent; color: %1; }"_s
                             .arg(engine::look::Grey.name()));
        }
        // No end date is a valid answer and means that the repetition goes on indefinitely.
        m_repeatEnd->setText(answers.repeatEndDate ? locale::longDateText(*answers.repeatEndDate, t)
                                                   : t.translate(u"labels.noEndDateContinueIndefinitely"_s));
    }

private:
    // Switching off also drops the chosen days and the last day, so no hidden choice stays in the
    // answers. With Monday and Friday chosen, off and on again leaves no day chosen.
    void setRepeating(bool on)
    {
        wizard().update([on](ScheduleAnswers &answers) {
            answers.repeats = on;
            if (!on) {
                answers.repeatDays = {};
                answers.repeatEndDate.reset();
            }
        });
    }

    void continueFromSchedule()
    {
        // A refusal keeps the user on this page whether it is a warning or not; the flag only
        // picks orange or red for the snack bar. Without a navigator the step is still refused,
        // just without a message.
        if (const std::optional<Refusal> refusal = scheduleRefusal(wizard().answers())) {
            if (engine::Navigator *navigator = engine::Navigator::of(this))
                navigator->showSnackBar(wizard().translations().translate(refusal->key), wizard().services().timings.snack,
                                        refusal->warning ? engine::look::Orange : engine::look::Red);
            return;
        }
        wizard().goToNextStep();
    }

    // The current time on the farm's clock, or in UTC while no zone is known. The day can differ:
    // at 22:30 UTC a farm three hours ahead is already at 01:30 of the next day.
    QDateTime farmNow() const
    {
        const ScheduleAnswers &answers = wizard().answers();
        return db::nowInTimeZone(answers.farmTimezone.value_or(u"UTC"_s), wizard().services().clock);
    }

    /// The farm's time zone is read first when the wizard does not hold it yet: the pickers' bounds are the
    /// farm's days, not UTC's. False when the page went meanwhile.
    QCoro::Task<bool> farmTimezoneLoaded()
    {
        // Set up before the wait, because `this` may be deleted during it.
        QPointer<SchedulePage> self(this);
        if (!wizard().answers().farmTimezone)
            co_await wizard().loadTimezone();
        // Reads only the local guard, which is valid even when the page is gone; callers must stop
        // on false before they touch a member.
        co_return bool(self);
    }

    // Asks for the date and then the time, and stores them together: cancelling either picker
    // leaves the old value whole. `isEnd` selects which of the two moments is read and written.
    QCoro::Task<> pickScheduleDateTime(bool isEnd)
    {
        QPointer<SchedulePage> self(this);
        if (!co_await farmTimezoneLoaded())
            co_return;
        // An own reference to the services keeps the translations alive while a picker is open,
        // even if the page goes.
        const SchedulingServicesPtr services = wizard().servicesPtr();
        const QDate today = farmNow().date();
        // A copy, so the time picker further down opens with the value the date picker started
        // from.
        const QDateTime current = isEnd ? wizard().answers().endDateTime : wizard().answers().startDateTime;
        ui::DatePickerOptions options;
        options.initial = current.date();
        // A week back and a year ahead of the farm's today: on 10 May the first day offered is 3
        // May.
        options.first = today.addDays(-7);
        options.last = today.addDays(365);
        const std::optional<QDate> date = co_await ui::showDatePicker(this, *services->translations, options);
        // The page is tested after each picker, before any member is used again; an empty date
        // means that the picker gave no choice.
        if (!self || !date)
            co_return;
        const std::optional<QTime> time = co_await ui::showTimePicker(this, *services->translations, ui::TimePickerOptions{current.time()});
        if (!self || !time)
            co_return;
        // Rebuilt from hour and minute, so seconds are dropped: 07:30:45 becomes 07:30:00.
        const QDateTime picked = localDateTime(*date, QTime(time->hour(), time->minute()));
        // Only the chosen moment changes; picking a new start does not move the end along.
        wizard().update([isEnd, picked](ScheduleAnswers &answers) {
            (isEnd ? answers.endDateTime : answers.startDateTime) = picked;
        });
    }

    // Stores the last day of the repetition. Leaving the picker without a date keeps the earlier
    // answer, including having no end date.
    QCoro::Task<> pickRepeatEndDate()
    {
        QPointer<SchedulePage> self(this);
        if (!co_await farmTimezoneLoaded())
            co_return;
        const SchedulingServicesPtr services = wizard().servicesPtr();
        // A reference into the wizard, read only before the picker opens; the code after the wait
        // does not use it.
        const ScheduleAnswers &answers = wizard().answers();
        ui::DatePickerOptions options;
        // Starting at the activity's own first day keeps the picker from offering an end before
        // the beginning.
        options.first = answers.startDateTime.date();
        // Opens on the day chosen earlier, or else 30 days after the start: 1 June gives 1 July.
        options.initial = answers.repeatEndDate.value_or(options.first.addDays(30));
        options.last = farmNow().date().addDays(365);
        options.helpKey = u"labels.selectRepeatEndDate"_s;
        options.cancelKey = u"buttons.cancel"_s;
        options.confirmKey = u"buttons.ok"_s;
        const std::optional<QDate> date = co_await ui::showDatePicker(this, *services->translations, options);
        if (!self || !date)
            co_return;
        const QDate picked = *date;
        wizard().update([picked](ScheduleAnswers &changed) { changed.repeatEndDate = picked; });
    }

    // These widgets belong to the page's widget tree; the pointers serve refresh() and are not
    // deleted here.
    QLabel *m_start;
    QLabel *m_end;
    QCheckBox *m_switch;
    QWidget *m_repeatDetails;
    // Indexed like `DayKeys`, with Sunday at 0.
    std::array<QPushButton *, 7> m_days{};
    QLabel *m_repeatEnd;
};

} // namespace

// SchedulePage is local to this source, so other code gets the page through here and sees only the
// base type.
SchedulingPage *makeSchedulePage(ActivitySchedulingWizard &wizard)
{
    return new SchedulePage(wizard);
}

} // namespace tolvane::activities
