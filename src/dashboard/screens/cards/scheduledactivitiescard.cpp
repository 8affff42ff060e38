/*
 * Lays out a day's scheduled activities as rows, each with a type, a completion bar, a priority
 * and up to two clock times. On each render() the header is set, the items are read from the
 * dashboard state for the farm shown, and the rows are rebuilt along with the assistant text. With
 * no items one dimmed sample row stands in for the list, built by the same activityRow() as the
 * real ones. Requests come from the builder given at construction, so drawing and asking stay
 * independent.
 */
#include "dashboard/screens/cards/scheduledactivitiescard.h"

#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/datareportrules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "farm/activityitems.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

/// The completion bar: filled from the left to the share done, in a gradient from the completion's colour to
/// that of 20 points more.
class CompletionBar final : public QWidget {
public:
    CompletionBar(double percentage, QWidget *parent) : QWidget(parent), m_percentage(percentage)
    {
        setObjectName(u"completionBar"_s);
        setFixedHeight(5);
        setMinimumWidth(40);
    }
    // Limits the fill to the bar: 130 percent gives 1.0 and -5 gives 0.0. The colours are still
    // chosen from the unclamped percentage.
    double share() const { return std::clamp(m_percentage / 100.0, 0.0, 1.0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look::Outline);
        painter.drawRoundedRect(rect(), 2.5, 2.5);
        const double filled = share() * width();
        // At zero the outline-coloured track drawn above is all there is to see, and no gradient
        // of zero length is built.
        if (filled <= 0)
            return;
        // The gradient ends where the fill ends, not at the widget's right edge. A 200 pixel bar
        // at 25 percent fills 50 pixels, running from the colour for 25 to the colour for 45 over
        // those 50.
        QLinearGradient gradient(0, 0, filled, 0);
        gradient.setColorAt(0, ui::argb(completionColour(m_percentage)));
        gradient.setColorAt(1, ui::argb(completionColour(m_percentage + 20)));
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(0, 0, filled, height()), 2.5, 2.5);
    }

private:
    double m_percentage;
};

} // namespace

ScheduledActivitiesCard::ScheduledActivitiesCard(ui::DashboardContextPtr context, CardRequestBuilder requests,
                                                 QWidget *parent)
    : ui::ListCardFrame(std::move(context), u"RequestScheduledActivitiesData"_s, ActivityScreen,
                        u"activity.scheduled.title"_s, parent),
      m_requests(std::move(requests))
{
    setCardName(u"ScheduledActivitiesCard"_s);
    // Draws at once from what the state already holds, so the card has content before any request
    // is sent.
    render();
}

QStringList ScheduledActivitiesCard::watchedKeys() const
{
    return {QString::fromUtf16(ScheduledActivitiesKey)};
}

void ScheduledActivitiesCard::requestData()
{
    // An empty std::function throws when called, so a card built without a request builder sends
    // nothing.
    if (m_requests)
        send(m_requests(requestContext()));
}

void ScheduledActivitiesCard::render()
{
    const locale::Translations &t = texts();
    std::function<void()> viewAll;
    // The link needs the openAllActivities hook. A context without a hasFeature hook counts as
    // allowing it; with one, feature 702 must be granted. Otherwise viewAll stays empty and the
    // header receives an empty callback.
    if (context().openAllActivities && (!context().hasFeature || context().hasFeature(702)))
        viewAll = [this] { context().openAllActivities(this); };
    setHeader({}, t.translate(u"activity.scheduled.viewAll"_s), std::move(viewAll));

    const std::vector<ScheduledActivityItem> items = readScheduledActivities(context().dashboard.state(), farmShown());
    QVBoxLayout *rows = beginRows();
    if (items.empty()) {
        // The sample goes through activityRow() like a real item, so its layout matches. Fields
        // not set here keep the defaults of ScheduledActivityItem.
        ScheduledActivityItem placeholder;
        placeholder.activityType = t.translate(u"activity.scheduled.empty.noSchedule"_s);
        placeholder.scopeName = u"--"_s;
        placeholder.staffName = u"--"_s;
        placeholder.priority = u"--"_s;
        QWidget *sample = activityRow(placeholder, this);
        ui::setHalfOpacity(sample);
        rows->addWidget(sample);
        addEmptyMessage(t.translate(u"activity.scheduled.empty.message"_s), true);
        setAssistant(u"scheduled_activities"_s, t.translate(u"insights.activity.scheduled"_s), {});
        // Returning here keeps the summary and details text below for a list that has at least one
        // item.
        return;
    }
    // Only the rows are capped: with eight items five are drawn, while the summary below is still
    // built from all eight.
    for (std::size_t i = 0; i < items.size() && i < std::size_t(MaxActivitiesShown); ++i)
        rows->addWidget(activityRow(items[i], this));
    setAssistant(u"activity_scheduled"_s, scheduledActivitiesSummary(items, t),
                 t.translate(u"activity.scheduled.insight.details"_s));
}

QWidget *ScheduledActivitiesCard::activityRow(const ScheduledActivityItem &item, QWidget *parent)
{
    const locale::Translations &t = texts();
    // Colour and icon are looked up by the stored activity type, not by its translated label, so
    // they do not depend on the language.
    const quint32 typeColour = activityTypeColour(item.activityType);
    QFrame *row = ui::rowPanel(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    line->addWidget(ui::numberTile(activityTypeIcon(item.activityType), typeColour, item.number, 36, row), 0,
                    Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *type = look::textLabel(translatedActivityType(item.activityType, t), look::font(11, QFont::Bold),
                                   look::OnSurface, row);
    type->setObjectName(u"activityType"_s);
    type->setWordWrap(false);
    first->addWidget(type, 1);
    auto *bar = new CompletionBar(item.completionPercentage, row);
    // Stretch 2 against the label's 1 gives the bar two thirds of the width left over by the
    // percentage and the chip.
    first->addWidget(bar, 2, Qt::AlignVCenter);
    QLabel *percent = look::textLabel(locale::percentText(item.completionPercentage, 0), look::font(10, QFont::Bold),
                                      ui::argb(completionColour(item.completionPercentage)), row);
    percent->setObjectName(u"activityCompletion"_s);
    percent->setWordWrap(false);
    first->addWidget(percent);
    QLabel *chip = ui::tintedChip(priorityBadgeText(item.priority, t), priorityColour(item.priority), row);
    chip->setObjectName(u"activityPriority"_s);
    first->addWidget(chip);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    QLabel *scope = look::textLabel(shownScopeName(item.scopeName, t), look::font(9), look::Muted, row);
    scope->setObjectName(u"activityScope"_s);
    scope->setWordWrap(false);
    second->addWidget(scope, 3);
    QLabel *detail = look::textLabel(scheduledActivityDetail(item, loadedFarm(), t), look::font(8), look::Muted, row);
    detail->setObjectName(u"activityDetail"_s);
    detail->setWordWrap(false);
    detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(detail, 2);
    column->addLayout(second);

    auto *third = new QHBoxLayout;
    third->setSpacing(8);
    // The name is optional and may also be empty. In both cases a stretch takes its place, which
    // keeps the times at the right edge.
    if (item.staffName && !item.staffName->isEmpty()) {
        QLabel *who = look::textLabel(u"👤 "_s + *item.staffName, look::font(8), look::Muted, row);
        who->setWordWrap(false);
        third->addWidget(who, 1);
    } else {
        third->addStretch(1);
    }
    // Due and done times are independent: a row may show one, both or neither.
    if (item.expectedExecutionTime) {
        QLabel *due = look::textLabel(u"⏰ "_s + farm::formatClockTime(item.expectedExecutionTime->time()),
                                      look::font(8), look::Muted, row);
        due->setObjectName(u"activityDue"_s);
        third->addWidget(due);
    }
    if (item.actualCompletionTime) {
        QLabel *done = look::textLabel(u" ✓ "_s + farm::formatClockTime(item.actualCompletionTime->time()),
                                       look::font(8), look::Green, row);
        done->setObjectName(u"activityDone"_s);
        third->addWidget(done);
    }
    column->addLayout(third);
    line->addLayout(column, 1);
    return row;
}

} // namespace tolvane::dashboard
