/*
 * Lists the newest activity schedules as numbered rows, sums them up for the assistant and lets
 * the user delete one. Data comes from two entries of the dashboard state: the card's own short
 * list fills the rows, and the full list, when it is there unfiltered, feeds the summary. render()
 * rebuilds the rows and m_rows together, so the index held by a delete button matches the schedule
 * beside it. deleteRow() waits for the context's hook and then asks for the data again instead of
 * taking the row out itself.
 */
#include "dashboard/screens/cards/activeschedulescard.h"

#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "dashboard/cards/schedulelook.h"
#include "engine/widgets/look.h"
#include "farm/activityitems.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

ActiveSchedulesCard::ActiveSchedulesCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::ListCardFrame(std::move(context), u"RequestActiveActivityScheduleData"_s, ActivityScreen,
                        u"activity.activeSchedules.title"_s, parent)
{
    setCardName(u"ActiveSchedulesCard"_s);
    // The base constructor cannot reach this class's override, so the first drawing has to be
    // started here.
    render();
}

QStringList ActiveSchedulesCard::watchedKeys() const
{
    // Both entries matter: the first changes the rows, the second can change the summary while the
    // rows stay the same.
    return {QString::fromUtf16(ActiveSchedulesCardKey), QString::fromUtf16(AllActiveSchedulesKey)};
}

void ActiveSchedulesCard::requestData()
{
    send(activeSchedulesCardRequests(context().farmData.state(), context().hasFeature,
                                     context().dashboard.requestContext()));
}

void ActiveSchedulesCard::render()
{
    const locale::Translations &t = texts();
    // A context without a feature hook allows everything; with a hook, feature 707 decides.
    const bool allowed = !context().hasFeature || context().hasFeature(707);
    // Stays an empty function when the feature is denied or the context offers no full list, so
    // the header gets no action to run.
    std::function<void()> viewAll;
    if (allowed && context().openActiveSchedules)
        viewAll = [this] { context().openActiveSchedules(this); };
    setHeader({}, t.translate(u"general.view_all"_s), std::move(viewAll));

    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farmShown();
    // Reads one entry as a schedule list and gives nullptr unless it belongs to the farm now
    // shown, so rows of a farm selected earlier do not linger. With `asked` set, readTypedData()
    // also gets the request inputs to match. The entry is dereferenced only after a value was
    // found.
    const auto typed = [&](const char16_t *key, const RequestInputs *asked) -> const ActivitySchedules * {
        const ActivitySchedules *value = readTypedData<ActivitySchedules>(state, QString::fromUtf16(key), asked);
        const auto entry = state.entries.constFind(QString::fromUtf16(key));
        return value && farm && entry->farmId == *farm ? value : nullptr;
    };
    const ActivitySchedules *newest = allowed ? typed(ActiveSchedulesCardKey, nullptr) : nullptr;
    // The summary counts every schedule: the full list as the card asked for it (no filters), else the rows.
    const ActivitySchedules *all = nullptr;
    if (allowed && farm) {
        // Builds the inputs the full list has when asked for without filters, because the full
        // view can store a filtered list under the same key and its totals would be too low.
        const RequestInputs unfiltered =
            toRequest(RequestAllActiveActivitySchedulesData{*farm}, context().dashboard.requestContext()).inputs;
        all = typed(AllActiveSchedulesKey, &unfiltered);
    }
    // Cleared before the empty case returns, so a card without schedules has no rows left for
    // deleteRow() to act on.
    m_shown.clear();
    m_rows.clear();
    QVBoxLayout *rows = beginRows();
    // No data yet, another farm's data, a denied feature and an empty list all end in the same
    // message.
    if (!newest || newest->size() == 0) {
        addEmptyMessage(t.translate(u"activity.activeSchedules.empty.title"_s) + u"\n"_s +
                            t.translate(u"activity.activeSchedules.empty.message"_s),
                        false);
        setAssistant(u"active_activity_schedules"_s, t.translate(u"insights.activity.activeSchedules"_s), {});
        return;
    }
    // Stops at the shorter of the list and ActiveSchedulesShown. The position passed on counts
    // from 1, so the entry at i = 2 is shown as number 3.
    for (std::size_t i = 0; i < newest->size() && i < std::size_t(ActiveSchedulesShown); ++i) {
        m_rows.push_back(newest->at(i));
        m_shown << m_rows.back().activityId;
        rows->addWidget(scheduleRow(m_rows.back(), int(i) + 1, this));
    }
    setAssistant(u"activity_active_schedules"_s, activeSchedulesSummary(all ? *all : *newest, t),
                 t.translate(u"activity.activeSchedules.insight.details"_s));
}

// Builds one row: a numbered type tile, then three lines of text, then the delete button if the
// context can delete. `s` is used only while the row is being built; the button keeps an index
// instead of a reference, because m_rows is refilled by each render().
QWidget *ActiveSchedulesCard::scheduleRow(const ActivitySchedule &s, int position, QWidget *parent)
{
    const locale::Translations &t = texts();
    const QColor typeColour = QColor::fromRgba(dashboard::scheduleTypeColour(s.activityType));
    QFrame *row = ui::rowPanel(parent);
    row->setObjectName(u"activeScheduleRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 6, 8);
    line->setSpacing(10);
    line->addWidget(ui::numberTile(dashboard::scheduleTypeIcon(s.activityType), typeColour.rgba(), position, 36, row),
                    0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *type = look::textLabel(translatedActivityType(s.activityType, t), look::font(11, QFont::Bold),
                                   look::OnSurface, row);
    type->setWordWrap(false);
    first->addWidget(type);
    QLabel *chip =
        ui::tintedChip(priorityBadgeText(s.priority, t), dashboard::priorityBadgeColour(s.priority), row);
    chip->setObjectName(u"schedulePriority"_s);
    first->addWidget(chip);
    first->addStretch(1);
    column->addLayout(first);
    // Place and measure share the width 3 to 2, with the measure held at the right edge.
    auto *second = new QHBoxLayout;
    QLabel *scope = look::textLabel(schedulePlaceText(s, t), look::font(9), look::Muted, row);
    scope->setWordWrap(false);
    second->addWidget(scope, 3);
    QLabel *measure = look::textLabel(scheduleMeasureText(s, t, loadedFarm()), look::font(9), look::Muted, row);
    measure->setObjectName(u"scheduleMeasure"_s);
    measure->setWordWrap(false);
    measure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(measure, 2);
    column->addLayout(second);
    auto *third = new QHBoxLayout;
    QLabel *who = look::textLabel(u"👤 "_s + scheduleStaffText(s, t), look::font(8), look::Muted, row);
    who->setWordWrap(false);
    third->addWidget(who, 1);
    // Today comes from the context's clock, so the label agrees with the rest of the session and a
    // test can set the day.
    QLabel *due = look::textLabel(relativeDayLabel(dashboard::scheduleExecutionDate(s), context().clock.now().date(), t),
                                  look::font(8), look::Muted, row);
    due->setObjectName(u"scheduleDue"_s);
    third->addWidget(due);
    column->addLayout(third);
    line->addLayout(column, 1);
    if (context().deleteSchedule) {
        auto *remove = new QPushButton(look::icon(u"edit"_s, 18, look::Muted), QString(), row);
        remove->setObjectName(u"deleteScheduleButton"_s);
        remove->setFixedSize(28, 28);
        remove->setFlat(true);
        remove->setToolTip(t.translate(u"activity.activeSchedules.delete"_s));
        // Back from the shown number to the index in m_rows: row 3 deletes m_rows[2].
        const int index = position - 1;
        // Nobody waits for the task; deleteRow() deals with the outcome itself.
        connect(remove, &QPushButton::clicked, this, [this, index] {
            QCoro::Task<> deleting = deleteRow(index);
            Q_UNUSED(deleting);
        });
        line->addWidget(remove, 0, Qt::AlignTop);
    }
    return row;
}

QCoro::Task<> ActiveSchedulesCard::deleteRow(int row)
{
    // The row is checked again when the coroutine starts, so an index outside the current rows
    // does nothing.
    if (row < 0 || std::size_t(row) >= m_rows.size() || !context().deleteSchedule)
        co_return;
    // A copy, because render() may clear m_rows while the deletion is awaited.
    const ActivitySchedule schedule = m_rows[std::size_t(row)];
    if (m_deletingSchedules.contains(schedule.activityId))
        co_return;
    // Marked by activity id and not by row, since rows can move to other positions before the
    // answer arrives. A second click on the same schedule ends at the check above.
    m_deletingSchedules.insert(schedule.activityId);
    // The card may be destroyed during the wait, so members are touched afterwards only if `self`
    // is still set. `keep` holds the context, and with it the hook being run, until the coroutine
    // ends.
    QPointer<ActiveSchedulesCard> self(this);
    const ui::DashboardContextPtr keep = contextPtr();
    const bool deleted = co_await keep->deleteSchedule(this, schedule);
    if (!self)
        co_return;
    // The mark goes away on failure too, so the user can try again; only a successful deletion
    // asks for a new list.
    m_deletingSchedules.remove(schedule.activityId);
    if (deleted)
        requestData();
}

} // namespace tolvane::dashboard
