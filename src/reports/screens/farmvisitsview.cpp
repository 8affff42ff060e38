/*
 * Shows the farm's visits as cards under two filters and a sort choice, or a no-access panel
 * without feature 906. A new choice runs requestVisits(), which notes the request's inputs in
 * m_asked and posts it to the dashboard store; the watch on the store's entry then calls render().
 * render() accepts the entry only if its inputs equal m_asked, keeps the result in m_visits and
 * lets buildCard() make cards from it by index. Until a matching result arrives, the previous list
 * stays on show.
 */
#include "reports/screens/farmvisitsview.h"

#include "access/accesscontroller.h"
#include "dashboard/cards/visitrules.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/carddatawatch.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "reports/reportlists.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/windowedlist.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;
using nlohmann::json;

namespace tolvane::reports {

namespace {

constexpr double VisitsSheetTopOffset = 80;
// One fixed key serves whatever farm and filters were asked for, so the key alone cannot tell
// which question an entry answers; render() compares the inputs for that.
const QString AllVisitsKey = u"allFarmVisitInfoData"_s;

/// A small grey caption over its value.
QWidget *captionValue(const QString &caption, const QString &value, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(1);
    column->addWidget(passive(look::textLabel(caption, look::font(10, QFont::Medium), QColor(0x75, 0x75, 0x75), block)));
    QLabel *text = passive(look::textLabel(value, look::font(12), look::OnSurface, block));
    // Values in the grid and the notes share this name; the duration is told apart by a name on
    // its block instead.
    text->setObjectName(u"VisitValue"_s);
    column->addWidget(text);
    return block;
}

// Colour and text are both derived from the raw status, so the translated text plays no part in
// choosing the colour.
QLabel *statusChip(const QString &status, const locale::Translations &t, QWidget *parent)
{
    const QColor colour = rowColour(dashboard::visitStatusColour(status));
    QLabel *chip =
        passive(look::textLabel(dashboard::visitStatusText(status, t), look::font(10, QFont::Bold), colour, parent));
    chip->setObjectName(u"VisitStatusChip"_s);
    chip->setWordWrap(false);
    // The border takes the chip's own colour at 0.3 opacity, stronger than the 0.1 passed for the
    // tint, and is filled in before tint() gets the style text.
    tint(chip, colour, 0.1, 8, u"border: 1px solid %1; padding: 2px 8px;"_s.arg(cssColour(colour, 0.3)));
    return chip;
}

} // namespace

// Builds two stacks, one inside the other: the outer one switches between the no-access panel and
// the content, the inner one between the empty panel and the list. The content widget has to exist
// before the drop-downs, which take it as their parent.
FarmVisitsFullView::FarmVisitsFullView(ReportScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"FarmVisitsFullView"_s);
    const locale::Translations &t = *m_services.translations;
    m_stack = new QStackedLayout(this);
    m_noAccess = listMessagePanel(u"lock"_s, look::Muted, t.translate(u"farmVisit.info.fullView.noAccess.title"_s),
                                  t.translate(u"farmVisit.info.fullView.noAccess.message"_s), this);
    m_noAccess->setObjectName(u"FarmVisitsNoAccess"_s);
    m_stack->addWidget(m_noAccess);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_type = dropDown(u"visitorTypeFilter"_s, {{u"All", u"farmVisit.info.filter.allVisitorTypes"},
                                                {u"Veterinarian", u"farmVisit.info.filter.veterinarian"},
                                                {u"Inspector", u"farmVisit.info.filter.inspector"},
                                                {u"Supplier", u"farmVisit.info.filter.supplier"},
                                                {u"Buyer", u"farmVisit.info.filter.buyer"},
                                                {u"Consultant", u"farmVisit.info.filter.consultant"}});
    m_purpose = dropDown(u"purposeFilter"_s, {{u"All", u"farmVisit.info.filter.allPurposes"},
                                              {u"Health Check", u"farmVisit.info.filter.healthCheck"},
                                              {u"Inspection", u"farmVisit.info.filter.inspection"},
                                              {u"Delivery", u"farmVisit.info.filter.delivery"},
                                              {u"Consultation", u"farmVisit.info.filter.consultation"},
                                              {u"Maintenance", u"farmVisit.info.filter.maintenance"}});
    m_sort = dropDown(u"sortChoice"_s, {{u"Date", u"farmVisit.info.sort.date"},
                                        {u"Visitor", u"farmVisit.info.sort.visitor"},
                                        {u"Type", u"farmVisit.info.sort.type"},
                                        {u"Duration", u"farmVisit.info.sort.duration"}});
    // Connected after the boxes are filled: adding the first item to a combo box changes its index
    // from -1 to 0, which would otherwise start a request while the other boxes are still missing.
    for (QComboBox *box : {m_type, m_purpose, m_sort}) {
        filters->addWidget(box, 1);
        // The list keeps its scroll position: only the result of the new choice replaces its rows.
        connect(box, &QComboBox::currentIndexChanged, this, &FarmVisitsFullView::requestVisits);
    }
    column->addLayout(filters);
    m_lists = new QStackedLayout;
    m_empty = listMessagePanel(u"calendar_today"_s, look::Muted, t.translate(u"farmVisit.info.fullView.empty.title"_s),
                               t.translate(u"farmVisit.info.fullView.empty.message"_s), m_content);
    m_empty->setObjectName(u"FarmVisitsEmpty"_s);
    m_lists->addWidget(m_empty);
    m_list = new WindowedList(m_content);
    m_lists->addWidget(m_list);
    column->addLayout(m_lists, 1);
    m_stack->addWidget(m_content);

    // Taken as the baseline for onFarmDataChanged(), so that a state change that leaves farm and
    // generation alone sends no request.
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    if (m_services.dashboard) {
        // The key does not depend on the farm, so this watch needs no new key when another farm is
        // selected.
        m_watch = new dashboard::CardDataWatch(*m_services.dashboard, {AllVisitsKey}, this);
        connect(m_watch, &dashboard::CardDataWatch::changed, this, &FarmVisitsFullView::render);
    }
    connect(&m_services.farmData, &engine::StateHolderBase::stateChanged, this, &FarmVisitsFullView::onFarmDataChanged);
    connect(&m_services.access, &engine::StateHolderBase::stateChanged, this, &FarmVisitsFullView::render);
    // requestVisits() returns early when there is no store, loaded farm or access, and then draws
    // nothing. The render() after it makes sure one of the panels is chosen in that case too.
    requestVisits();
    render();
}

FarmVisitsFullView::~FarmVisitsFullView() = default;

// Fills a box from pairs of value and translation key, shown in the order given. The translated
// text is what the user sees, while the fixed value is stored as item data for requestVisits():
// "Health Check" is sent in whatever language the label appears.
QComboBox *FarmVisitsFullView::dropDown(const QString &name,
                                        std::initializer_list<std::pair<const char16_t *, const char16_t *>> values)
{
    auto *box = new QComboBox(m_content);
    box->setObjectName(name);
    box->setMinimumHeight(36);
    // Ignoring the width hint lets the equal stretch in the filter row share the width evenly, so
    // a long translation does not squeeze the other boxes.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (const auto &[value, key] : values)
        box->addItem(m_services.translations->translate(QString::fromUtf16(key)), QString::fromUtf16(value));
    return box;
}

bool FarmVisitsFullView::showsNoAccess() const
{
    return m_stack->currentWidget() == m_noAccess;
}

bool FarmVisitsFullView::showsEmptyPanel() const
{
    // The inner stack keeps its current panel while the no-access panel covers it, so the outer
    // stack has to be asked first.
    return !showsNoAccess() && m_lists->currentWidget() == m_empty;
}

int FarmVisitsFullView::visitCount() const
{
    // The list keeps its rows behind the no-access panel; they are not counted as shown.
    return showsNoAccess() ? 0 : m_list->rowCount();
}

// Sends the current choices to the store. It serves the boxes, the farm data and the constructor,
// and reads the boxes at the time of the call, so a refresh after a farm change keeps the user's
// filters.
void FarmVisitsFullView::requestVisits()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!m_services.dashboard || !loaded || !loaded->selectedFarmId || !m_services.access.hasFeatureAccess(906))
        return;
    dashboard::RequestAllFarmVisitData event{*loaded->selectedFarmId, m_type->currentData().toString(),
                                             m_purpose->currentData().toString(), m_sort->currentData().toString()};
    // The inputs are worked out from the event while it is still whole, as the next line moves it
    // away. They are set before the request is added, so a render() set off by the store already
    // compares with the new question.
    m_asked = toRequest(event, m_services.dashboard->requestContext()).inputs;
    QCoro::connect(m_services.dashboard->add(std::move(event)), this, [] {});
    // The store may already hold a result for these inputs, which then shows without waiting for a
    // change signal.
    render();
}

void FarmVisitsFullView::onFarmDataChanged()
{
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    // Compared before the members are overwritten. A new farm and a new generation are treated
    // alike here, since both need the same request.
    const bool changed = fields.selectedFarmId != m_farmId || fields.generation != m_generation;
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    // Visits reported here or on another device show while the list is open.
    if (changed)
        requestVisits();
}

// Chooses the panel and replaces the rows when a fitting result is there. It runs on store
// changes, access changes and after requests, so it must cope with being called when nothing
// relevant has changed.
void FarmVisitsFullView::render()
{
    // Access comes first: without it the data is not looked at, and m_visits keeps what was shown
    // before.
    if (!m_services.access.hasFeatureAccess(906)) {
        m_stack->setCurrentWidget(m_noAccess);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    const json *visits = nullptr;
    // m_asked is unset until a request has gone out; before that no entry can be matched to a
    // question.
    if (m_services.dashboard && m_asked && farm::isFarmDataLoaded(m_services.farmData.state())) {
        const dashboard::DashboardDataState &state = m_services.dashboard->state();
        const auto entry = state.entries.constFind(AllVisitsKey);
        // After a switch from "Supplier" to "Buyer" the entry may still hold the suppliers'
        // answer; its inputs differ from m_asked, so it is passed over. hasValue is tested before
        // the value is touched.
        if (entry != state.entries.cend() && entry->hasValue && entry->inputs == *m_asked && entry->value->is_array())
            visits = &entry->value.get();
        if (visits) {
            if (m_visits.isSameAs(entry->value))
                return; // the same list: nothing to redraw
            // The cards are built later and by index, so buildCard() reads this member and not the
            // local pointer into the store's state. It has to be set before setRows().
            m_visits = entry->value;
        }
    }
    if (!visits) {
        // Before the first result for these choices the list that was shown stays; no result at all is empty.
        if (!m_visits->is_array() || m_visits->empty()) {
            // Reached when no list has been taken over yet (the held value is then not an array)
            // or the last one had no visits. A list with cards is left alone.
            m_list->setRows(0, {});
            m_lists->setCurrentWidget(m_empty);
        }
        return;
    }
    // An empty result is set as well, with 0 rows, so that visitCount() agrees with the empty
    // panel.
    m_list->setRows(int(visits->size()), [this](int index) { return buildCard(index); });
    m_lists->setCurrentWidget(visits->empty() ? m_empty : static_cast<QWidget *>(m_list));
}

// Makes the card of one visit, or returns null when the index lies outside m_visits or the entry
// cannot be read as a visit.
QWidget *FarmVisitsFullView::buildCard(int index)
{
    const json &visits = m_visits.get();
    if (index < 0 || std::size_t(index) >= visits.size())
        return nullptr;
    const std::optional<FarmVisitItem> item = FarmVisitItem::fromMap(visits[std::size_t(index)], index);
    if (!item)
        return nullptr;
    const locale::Translations &t = *m_services.translations;
    auto *card = new QFrame;
    card->setObjectName(u"VisitCard"_s);
    card->setStyleSheet(look::cardStyle(card->objectName()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    const QColor colour = rowColour(visitorTypeColor(item->visitorType));
    QLabel *badge = passive(look::iconLabel(visitorTypeIcon(item->visitorType), 20, colour, card));
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    tint(badge, colour, 0.1, 8);
    header->addWidget(badge);
    const QString visitor =
        item->visitorName.isEmpty() ? t.translate(u"farmVisit.info.unknownVisitor"_s) : item->visitorName;
    QLabel *name = passive(look::textLabel(visitor, look::font(14, QFont::Bold), look::OnSurface, card));
    name->setObjectName(u"VisitorName"_s);
    name->setWordWrap(false);
    header->addWidget(name, 1);
    header->addWidget(statusChip(item->status, t, card));
    column->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(captionValue(t.translate(u"farmVisit.info.details.visitorType"_s),
                                 dashboard::visitorTypeLabel(item->visitorType, t), card), 0, 0);
    const QString purpose = item->purpose.isEmpty() ? t.translate(u"farmVisit.info.generalVisit"_s) : item->purpose;
    grid->addWidget(captionValue(t.translate(u"farmVisit.info.details.purpose"_s), purpose, card), 0, 1);
    // The moment of arrival when it is known; else the visit's day alone (a day has no time of its own).
    const QDateTime arrival = item->arrivalTime ? QDateTime::fromSecsSinceEpoch(*item->arrivalTime).toLocalTime() : QDateTime();
    // Whether an arrival is set decides, not its value, so 0 counts as a known time. The seconds
    // are turned into local time first: 45000 reads 12:30 in a UTC zone and 13:30 one hour east,
    // and near midnight the day shifts along with it.
    const QString when = item->arrivalTime
                             ? locale::dateText(arrival.date(), locale::DateForm::MonthDayYear, t) + u' ' +
                                   arrival.time().toString(u"HH:mm"_s)
                             : locale::dateText(item->visitDate.date(), locale::DateForm::MonthDayYear, t);
    grid->addWidget(captionValue(t.translate(u"farmVisit.info.details.visitDate"_s), when, card), 1, 0);
    QWidget *duration = captionValue(t.translate(u"farmVisit.info.details.duration"_s),
                                     dashboard::visitDurationLabel(item->durationMinutes, t), card);
    duration->setObjectName(u"VisitDuration"_s);
    grid->addWidget(duration, 1, 1);
    // Equal stretch on both columns lines up the left and right captions across the two rows.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Notes made of nothing but white space add no block; other notes are shown as they are, with
    // their outer spaces kept.
    if (item->notes && !item->notes->trimmed().isEmpty())
        column->addWidget(captionValue(t.translate(u"farmVisit.info.details.notes"_s), *item->notes, card));
    return card;
}

QCoro::Task<> showFarmVisitsFullView(QWidget *context, ReportScreenServices services)
{
    // The header reads the translations from `services`, so it is made before the move into the
    // view.
    QWidget *header = listSheetHeader(u"people"_s, look::Primary, services.translations->translate(u"farmVisit.info.dialog.title"_s),
                                      u"closeFarmVisits"_s, *services.translations);
    auto *view = new FarmVisitsFullView(std::move(services));
    co_await showListSheet(context, view, header, VisitsSheetTopOffset);
}

} // namespace tolvane::reports
