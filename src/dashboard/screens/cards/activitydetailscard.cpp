/*
 * Shows one of today's due activities in detail, chosen in a drop-down. list() finds the day's
 * list in the dashboard state, render() refills the selector and the rows from it, and select()
 * only changes the pick and renders again. m_pick is the memory between renderings: it names an
 * activity by id and scope rather than by position, so a new list in another order keeps the same
 * one on show. The selector lives as long as the card, while everything in m_details is rebuilt
 * each time.
 */
#include "dashboard/screens/cards/activitydetailscard.h"

#include "dashboard/cards/activitydetails.h"
#include "dashboard/cards/datareportrules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "engine/widgets/look.h"
#include "farm/activityitems.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/askassistantbutton.h"
#include "ui/cards/cardlook.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

constexpr char16_t DueKey[] = u"allScheduledActivitiesData";

// A thin bar with a grey track and a filled part for the percentage. It has no setter: render()
// makes a new one for each activity shown.
class ProgressLine final : public QWidget {
public:
    ProgressLine(double percent, QWidget *parent) : QWidget(parent), m_percent(percent) { setFixedHeight(6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(look::Outline);
        p.drawRoundedRect(rect(), 3, 3);
        // Limits the filled part to the track, so 45 fills 0.45 of the width and 130 fills just
        // the whole of it.
        const double share = std::clamp(m_percent / 100.0, 0.0, 1.0);
        // At zero only the track is left; a fill of no width is not drawn.
        if (share <= 0)
            return;
        p.setBrush(ui::argb(detailsProgressColour(m_percent)));
        p.drawRoundedRect(QRectF(0, 0, width() * share, height()), 3, 3);
    }

private:
    double m_percent;
};

} // namespace

ActivityDetailsCard::ActivityDetailsCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestAllScheduledActivitiesData"_s, ActivityScreen, parent)
{
    setObjectName(u"ActivityDetailsCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // `this->` is needed because the parameter of the same name hides the method, and the
    // parameter has already been moved from.
    column->addWidget(look::textLabel(this->context().translations->translate(u"activity.details.title"_s),
                                      look::font(18, QFont::Bold), look::OnSurface, this));
    m_selector = new QComboBox(this);
    m_selector->setObjectName(u"activityDetailsSelector"_s);
    m_selector->setMinimumHeight(40);
    // activated is sent only when the user chooses an entry. currentIndexChanged would also fire
    // while render() clears and refills the box, and would lead back into select() and render().
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { select(m_selector->itemData(index).toLongLong()); });
    column->addWidget(m_selector);
    m_details = new QVBoxLayout;
    m_details->setSpacing(10);
    column->addLayout(m_details);
    render();
}

QStringList ActivityDetailsCard::watchedKeys() const
{
    return {QString::fromUtf16(DueKey)};
}

void ActivityDetailsCard::requestData()
{
    // Needs loaded farm data, a selected farm and feature 703, or no feature hook at all;
    // otherwise no request is sent.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context().farmData.state());
    if (!loaded || !loaded->selectedFarmId || (context().hasFeature && !context().hasFeature(703)))
        return;
    // list() builds the same request to recognise the answer, so a change to the arguments here
    // has to be made there as well.
    send({toRequest(RequestAllScheduledActivitiesData{*loaded->selectedFarmId, context().clock.now()},
                    context().dashboard.requestContext())});
}

// Gives today's list for the selected farm, or nullptr without a farm, without the feature or
// without a matching entry. The pointer leads into the dashboard state, so it is fetched anew for
// each use and not kept.
const DueActivities *ActivityDetailsCard::list() const
{
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    if (!farm || (context().hasFeature && !context().hasFeature(703)))
        return nullptr;
    // Only the unfiltered list of today: the full view may hold a filtered one under the same key.
    const RequestInputs asked =
        toRequest(RequestAllScheduledActivitiesData{*farm, context().clock.now()}, context().dashboard.requestContext())
            .inputs;
    return readTypedData<DueActivities>(context().dashboard.state(), QString::fromUtf16(DueKey), &asked);
}

std::optional<qint64> ActivityDetailsCard::selectedActivityId() const
{
    return m_pick ? std::optional<qint64>(m_pick->activityId) : std::nullopt;
}

// Takes the first due activity with this id and stores its scope along with it. An unknown id, or
// no list, leaves the pick as it was; the card is drawn again in either case.
void ActivityDetailsCard::select(qint64 activityId)
{
    if (const DueActivities *due = list()) {
        for (const DueActivity &a : due->items) {
            if (a.activityId == activityId) {
                m_pick = Pick{a.activityId, a.scopeType, a.scopeId};
                break;
            }
        }
    }
    render();
}

// Rebuilds the selector and the details. Without activities it shows dashes, a message and the
// assistant button; otherwise it settles which activity is shown, fills the selector, and adds the
// detail rows and the progress line.
void ActivityDetailsCard::render()
{
    const locale::Translations &t = *context().translations;
    // Items are widgets, nested layouts or plain spacing, and each needs its own treatment. The
    // selector is not among them, which matters because select() runs inside its signal.
    while (QLayoutItem *item = m_details->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout()) {
            // The labels in a nested layout are children of the card, so deleting the layout alone
            // would leave them on screen. One level is enough, because the rows and the progress
            // line put only widgets into their layouts.
            while (QLayoutItem *inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        // For a nested layout the item is the layout itself, so this deletes it once it is empty.
        delete item;
    }
    m_rowTexts.clear();
    m_selector->clear();
    const DueActivities *due = list();
    if (!due || due->items.empty()) {
        // An empty list forgets the pick, so the next list with entries starts at its first one.
        m_pick.reset();
        m_selector->addItem(t.translate(u"activity.details.empty.noActivities"_s));
        // The only entry is a placeholder without an activity id, so it must not be selectable.
        m_selector->setEnabled(false);
        // The card keeps its shape without an activity: its rows with nothing in them, and the way to ask.
        for (const char16_t *field : {u"target", u"activityType", u"status", u"priority", u"staff",
                                      u"expectedCompletion", u"actualCompletion", u"notes"})
            addRow(DetailRow{u"activity.details.fields."_s + QString::fromUtf16(field), u"--"_s});
        m_details->addSpacing(16);
        QLabel *message = look::textLabel(t.translate(u"activity.details.empty.message"_s), look::font(12, QFont::Normal, true),
                                          QColor(0x9E, 0x9E, 0x9E), this);
        message->setObjectName(u"activityDetailsEmptyMessage"_s);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        m_details->addWidget(message);
        // Without an activity there is no insight to hand over ("no context text"): the button only opens the chat.
        std::weak_ptr<const ui::DashboardContext> weak = contextPtr();
        // The hook holds neither the context nor the card alive: it locks one and checks the other
        // at the click, and does nothing if either is gone.
        ui::AssistantHooks hooks{{}, [weak, self = QPointer<ActivityDetailsCard>(this)] {
                                     if (const auto c = weak.lock(); c && self && c->openAssistant)
                                         c->openAssistant(self);
                                 }};
        m_details->addWidget(new ui::AskAssistantButton(u"activity_details"_s,
                                                        t.translate(u"insights.activity.details"_s), QString(),
                                                        false, std::move(hooks), this));
        return;
    }
    m_selector->setEnabled(true);
    // The pick follows its activity into the new list; else the first one.
    const DueActivity *shown = &due->items.front();
    if (m_pick) {
        for (const DueActivity &a : due->items) {
            // All three parts must match, since the same activity id in another scope is a
            // different entry. A pick that is no longer in the list leaves `shown` at the first
            // one.
            if (a.activityId == m_pick->activityId && a.scopeId == m_pick->scopeId && a.scopeType == m_pick->scopeType) {
                shown = &a;
                break;
            }
        }
    }
    // Stored even when it fell back to the first entry, so that this activity stays on show if a
    // later list puts another one ahead of it.
    m_pick = Pick{shown->activityId, shown->scopeType, shown->scopeId};
    int position = 1;
    for (const DueActivity &a : due->items) {
        // Type and place go in through one arg() call, so a percent sign followed by a digit in
        // the type text is not taken for a placeholder. The number counts from 1, as in "2. type -
        // place".
        const QString text = u"%1. %2 - %3"_s.arg(position++)
                                 .arg(translatedActivityType(a.activityType, t),
                                      shownScopeName(a.scopeName, t));
        m_selector->addItem(look::icon(activityTypeIcon(a.activityType), 16, QColor::fromRgba(activityTypeColour(a.activityType))),
                            text, QVariant::fromValue(a.activityId));
        // Compared by address: `shown` points into the same list, so exactly one entry matches
        // even if two have equal texts. The entry was just added, hence the last index.
        if (&a == shown)
            m_selector->setCurrentIndex(m_selector->count() - 1);
    }
    const std::vector<DetailRow> rows = activityDetailRows(*shown, t, &farm::farmData(context().farmData.state()));
    for (const DetailRow &row : rows)
        addRow(row);
    auto *progress = new QHBoxLayout;
    progress->addWidget(look::textLabel(t.translate(u"activity.details.fields.progress"_s), look::font(12),
                                        QColor(0x75, 0x75, 0x75), this));
    // The bar takes the spare width between caption and figure, and shares detailsProgressColour()
    // with the figure so both have the same colour.
    progress->addWidget(new ProgressLine(shown->completionPercentage, this), 1, Qt::AlignVCenter);
    progress->addWidget(look::textLabel(locale::percentText(shown->completionPercentage, 1),
                                        look::font(12, QFont::Bold),
                                        ui::argb(detailsProgressColour(shown->completionPercentage)), this));
    m_details->addLayout(progress);
}

// Adds one caption and value pair to m_details and records it as text. Both labels belong to the
// card and sit in a nested layout, the shape that the clearing loop in render() expects.
void ActivityDetailsCard::addRow(const DetailRow &row)
{
    const QString label = context().translations->translate(row.labelKey);
    m_rowTexts << label + u": "_s + row.value;
    // A colour of 0 means the row has none of its own and takes the normal text colour.
    QLabel *value = look::textLabel(row.value, look::font(12, QFont::DemiBold),
                                    row.colour ? ui::argb(row.colour) : look::OnSurface, this);
    // Values can hold free text such as notes, so markup in them is shown as typed.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    QLabel *caption = look::textLabel(label, look::font(12), QColor(0x75, 0x75, 0x75), this);
    // A stacked row puts the value under its caption at full width; the others share one line, 2
    // parts caption to 3 parts value.
    if (row.stacked) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(2);
        stack->addWidget(caption);
        stack->addWidget(value);
        m_details->addLayout(stack);
        return;
    }
    auto *line = new QHBoxLayout;
    line->addWidget(caption, 2);
    // The value column keeps the row's far edge whatever the value's own script: left alone, QLabel places a
    // Latin value by its script, so in a right-to-left window "0.5 L" ended mid-card beside Arabic values.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    value->setObjectName(u"activityDetailValue"_s);
    // AlignAbsolute keeps Qt from mirroring the flag, so the side is chosen by hand: the far edge
    // is the left one in a right-to-left window and the right one otherwise.
    value->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    line->addWidget(value, 3);
    m_details->addLayout(line);
}

} // namespace tolvane::dashboard
