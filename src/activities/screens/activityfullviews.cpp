/*
 * Builds two card lists that open in a dialog: a farm's activity schedules, which can be deleted,
 * and its due activities. ActivityListView is their frame: it holds the scope filter and switches
 * between a no-access panel, an empty panel and the list. A filter choice or new farm data runs
 * request(), which sends an event to the dashboard store and remembers its inputs; the store's
 * state change runs readList(), where read() hands the stored value to the model. The delegates
 * paint from the models' own accessors, since data() returns nothing. A derived constructor must
 * have its model in place before it calls start().
 */
#include "activities/screens/activityfullviews.h"

#include "access/accesscontroller.h"
#include "activities/activityoperationscontroller.h"
#include "activities/scheduleform.h"
#include "activities/screens/scheduledeletion.h"
#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "dashboard/cards/schedulelook.h"
#include "dashboard/data/activityframe.h"
#include "dashboard/data/dashboarddatastore.h"
#include "database/daynumbers.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/activityitems.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyle>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::activities {

// ---- Shared pieces of the two views ----

namespace {

// Space left and right of a card; half of it goes above and below, so two neighbouring cards are 8
// pixels apart.
constexpr int CardMargin = 8;

// The comparison is made in lower case, so "Flock" and "flock" get the same icon. Any other text,
// the filter's "All" included, falls through to the general place icon.
QString scopeTypeIconName(const QString &scopeType)
{
    const QString t = scopeType.toLower();
    if (t == u"farm")
        return u"agriculture"_s;
    if (t == u"building")
        return u"warehouse"_s;
    if (t == u"section")
        return u"grid_view"_s;
    if (t == u"coop")
        return u"fence"_s;
    if (t == u"flock")
        return u"groups"_s;
    if (t == u"animal")
        return u"pets"_s;
    return u"place"_s;
}

/// The scope type drop-down of both views.
QComboBox *scopeTypeBox(const QString &choice, const locale::Translations &t, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(u"scopeTypeFilter"_s);
    // The value is stored as item data and the translated text is what is shown, so the choice
    // handed to chooseScopeType() does not depend on the language.
    const std::pair<const char16_t *, const char16_t *> entries[] = {
        {u"All", u"activity.activeSchedules.filter.allScopes"}, {u"Farm", u"activity.activeSchedules.filter.farm"},
        {u"Building", u"activity.activeSchedules.filter.buildings"},
        {u"Section", u"activity.activeSchedules.filter.sections"},
        {u"Coop", u"activity.activeSchedules.filter.coops"}, {u"Flock", u"activity.activeSchedules.filter.flocks"},
        {u"Animal", u"activity.activeSchedules.filter.animals"}};
    for (const auto &[value, key] : entries)
        box->addItem(t.translate(QString::fromUtf16(key)), QString::fromUtf16(value));
    // findData() gives -1 for a choice that is not listed; the lower bound of 0 then selects the
    // first entry, "All".
    box->setCurrentIndex(std::max(0, box->findData(choice)));
    box->setMinimumHeight(40);
    return box;
}

// The icon follows the picked place's type, or the drop-down's choice while no place is picked.
// The caption is likewise the place's label or the general "select" text.
QPushButton *scopeButton(const std::optional<QString> &scopeType, const QString &choice,
                         const std::optional<QString> &label, const locale::Translations &t, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(u"scopeFilterButton"_s);
    button->setIcon(look::icon(scopeTypeIconName(scopeType.value_or(choice)), 18, look::OnSurface));
    const QString text = label.value_or(t.translate(u"common.select"_s));
    // The arrow is added after the text is cut to 150 pixels, so a long label cannot push it out.
    // The tooltip carries the uncut label.
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, 150) + u"  ▾"_s);
    button->setToolTip(text);
    button->setMinimumHeight(40);
    return button;
}

// The equal stretches above and below keep the content in the middle. The lower one must stay the
// last item, because addCreateButton() inserts its button just before it. A name is needed only
// when the panel is looked up later with findChild(); an empty title leaves its label out.
QWidget *centredPanel(const QString &icon, const QString &title, const QString &message, QWidget *parent,
                      const QString &name = {})
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *column = new QVBoxLayout(panel);
    column->addStretch(1);
    auto *iconLabel = new QLabel(panel);
    iconLabel->setPixmap(look::icon(icon, 64, look::Grey).pixmap(64, 64));
    iconLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(iconLabel);
    if (!title.isEmpty()) {
        QLabel *t = look::textLabel(title, look::font(16, QFont::Bold), look::OnSurface, panel);
        t->setAlignment(Qt::AlignCenter);
        column->addWidget(t);
    }
    QLabel *m = look::textLabel(message, look::font(13), look::Muted, panel);
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    column->addWidget(m);
    column->addStretch(1);
    return panel;
}

// Uniform sizes let the view measure one row and use that size for the rest, so a list with rows
// of differing height has to switch this off. Scrolling goes by pixel because a step of one whole
// card would be a large jump. Mouse tracking delivers moves without a pressed button, which the
// schedule delegate needs for its hover circle.
QListView *cardList(QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(u"activityCardList"_s);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setStyleSheet(u"QListView { background: transparent; }"_s);
    return list;
}

/// Paints a type's icon square (10 % of its colour behind the icon in the colour).
void paintTypeSquare(QPainter &p, const QRect &square, const QString &iconName, const QColor &colour,
                     std::optional<int> number)
{
    QColor fill = colour;
    fill.setAlphaF(0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(square, 6, 6);
    // With a number the icon shrinks and moves up to make room. In a square 40 high it starts 4
    // below the top and is 18 high, which leaves 18 pixels for the number; without a number a 22
    // pixel icon is centred.
    const int iconSize = number ? 18 : 22;
    const QRect iconRect(square.center().x() - iconSize / 2, square.top() + (number ? 4 : (square.height() - iconSize) / 2),
                         iconSize, iconSize);
    look::icon(iconName, iconSize, colour).paint(&p, iconRect);
    if (number) {
        p.setPen(colour);
        p.setFont(look::font(8, QFont::Bold));
        p.drawText(QRect(square.left(), iconRect.bottom(), square.width(), square.bottom() - iconRect.bottom()),
                   Qt::AlignCenter, QString::number(*number));
    }
}

// The text in the chip's own font plus 8 pixels on either side. The font must be the one
// paintPriorityChip() draws with, since the due card uses this width to place the chip before
// painting it.
int priorityChipWidth(const QString &text)
{
    return QFontMetrics(look::font(9, QFont::Bold)).horizontalAdvance(text) + 16;
}

/// Whether the painter lays out right to left: its own direction, or the application's where it has none.
bool paintsRightToLeft(const QPainter &p)
{
    const Qt::LayoutDirection direction = p.layoutDirection();
    return direction == Qt::LayoutDirectionAuto ? QGuiApplication::layoutDirection() == Qt::RightToLeft
                                                : direction == Qt::RightToLeft;
}

/// A priority chip right-aligned at `right`; returns its left edge.
int paintPriorityChip(QPainter &p, int right, int top, const QString &text, const QColor &colour)
{
    const QFont font = look::font(9, QFont::Bold);
    const int width = priorityChipWidth(text);
    // `right` is the first column after the chip: with right 300 and width 60 the chip covers 240
    // to 299, and 240 is returned. The caller ends its title before that edge.
    const QRect chip(right - width, top, width, 22);
    QColor fill = colour, border = colour;
    fill.setAlphaF(0.1);
    border.setAlphaF(0.3);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(chip, 11, 11);
    p.setPen(colour);
    p.setFont(font);
    p.drawText(chip, Qt::AlignCenter, text);
    return chip.left();
}

// Leaves its pen and brush set on the painter, so whatever is drawn next has to choose its own.
void paintCardFrame(QPainter &p, const QRect &card)
{
    p.setPen(QPen(look::Outline, 1));
    p.setBrush(look::Card);
    p.drawRoundedRect(card, 12, 12);
}

/// A caption over its value, as the schedule cards show their details.
void paintCaptionValue(QPainter &p, const QRect &area, const QString &caption, const QString &value)
{
    p.setPen(QColor(0x75, 0x75, 0x75));
    p.setFont(look::font(9, QFont::Medium));
    // The caption takes 14 pixels from 2 below the top and the value 18 pixels from 17 below it.
    // The pair therefore ends at 35, inside the 38 high areas that the schedule card stacks 40
    // apart.
    p.drawText(QRect(area.left(), area.top() + 2, area.width(), 14), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(look::OnSurface);
    p.setFont(look::font(11));
    // Measured with the font set just before; the value is cut to the column's width so that it
    // cannot run into the neighbouring column.
    const QString shown = QFontMetrics(p.font()).elidedText(value, Qt::ElideRight, area.width());
    p.drawText(QRect(area.left(), area.top() + 17, area.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

// ---- The schedules list ----

/// The typed schedules of one stored value; rows are labelled only when shown.
class ScheduleListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    /// Takes the value stored under the key; the rows change only when the value is another one.
    void take(const dashboard::TypedValue &held, const dashboard::ActivitySchedules *schedules)
    {
        // The address of the list decides whether it is another one. The store reports many state
        // changes that leave this list alone, and resetting the model at each of them would
        // rebuild the view for nothing and throw the cache away.
        if (schedules == m_schedules)
            return;
        beginResetModel();
        // The held value and the pointer are replaced together, inside the reset, so the pointer
        // stays paired with the value it was read from. The cache is keyed by row number and would
        // otherwise show the old list's schedules under the new rows.
        m_held = held;
        m_schedules = schedules;
        m_cache.clear();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent means a question about a row's children; a flat list has none. Before a
        // first list has been taken there are no rows either.
        return parent.isValid() || !m_schedules ? 0 : int(m_schedules->size());
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    /// The row's schedule, made once while it stays among the last rows shown.
    const dashboard::ActivitySchedule &scheduleAt(int row) const
    {
        // The row must lie between 0 and rowCount() - 1. The returned reference points into the
        // cache: it ends when a later call empties the cache or when take() brings another list,
        // so a caller that keeps the schedule longer has to copy it, as deleteRow() does.
        if (auto it = m_cache.find(row); it != m_cache.end())
            return it->second;
        // The cache is emptied as a whole once it is over the limit: it can reach 201 entries, and
        // the next row not found in it starts again from one. Scrolling a long list thus never
        // gathers it entirely in memory.
        if (m_cache.size() > 200)
            m_cache.clear();
        return m_cache.emplace(row, m_schedules->at(std::size_t(row))).first->second;
    }

private:
    dashboard::TypedValue m_held;
    const dashboard::ActivitySchedules *m_schedules = nullptr;
    mutable std::unordered_map<int, dashboard::ActivitySchedule> m_cache;
};

namespace {

// Fits the full card: 8 of the 226 pixels are the gaps above and below. The notes start 176 below
// the card's top (12 margin, 44 header, three rows of 40) and end at 211 of 218. A further detail
// row needs this number raised as well.
constexpr int ScheduleCardHeight = 226;

// Paints a schedule as a card and turns a click on its corner icon into a call of onDelete with
// the row. The model and the farm data are held by reference and must outlive the delegate; the
// farm data is read while painting, so a repaint uses its current state.
class ScheduleDelegate final : public QStyledItemDelegate {
public:
    ScheduleDelegate(const ScheduleListModel &model, std::shared_ptr<const locale::Translations> translations,
                     const engine::StateHolder<farm::FarmDataState> &farmData, std::function<void(int)> onDelete,
                     QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_t(std::move(translations)), m_farmData(farmData),
          m_onDelete(std::move(onDelete))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), ScheduleCardHeight};
    }

    // The card and the icon rectangles are computed from the row's rectangle alone, so paint() and
    // editorEvent() get the same places. Moving the icon here moves its click area with it.
    static QRect cardRect(const QRect &row) { return row.adjusted(CardMargin, CardMargin / 2, -CardMargin, -CardMargin / 2); }
    static QRect deleteRect(const QRect &row)
    {
        const QRect card = cardRect(row);
        return {card.right() - 44, card.top() + 10, 34, 34};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The reference stays good for this whole call because nothing below asks the model for
        // another row.
        const dashboard::ActivitySchedule &s = m_model.scheduleAt(index.row());
        const locale::Translations &t = *m_t;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = cardRect(option.rect);
        paintCardFrame(*p, card);
        const QRect inner = card.adjusted(14, 12, -14, -12);
        const QColor colour = QColor::fromRgba(dashboard::scheduleTypeColour(s.activityType));
        paintTypeSquare(*p, QRect(inner.left(), inner.top(), 34, 34), dashboard::scheduleTypeIcon(s.activityType), colour,
                        std::nullopt);
        const QRect del = deleteRect(option.rect);
        // Both tests are needed: m_hoverRow keeps its last value when the pointer leaves the list
        // without a further move, and the view's own mouse-over state then turns the circle off.
        const bool hover = (option.state & QStyle::State_MouseOver) && m_hoverRow == index.row();
        if (hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(255, 255, 255, 24));
            p->drawEllipse(del);
        }
        look::icon(u"edit"_s, 20, look::Muted).paint(p, del.adjusted(7, 7, -7, -7));
        const int chipLeft = paintPriorityChip(*p, del.left() - 6, inner.top() + 6,
                                               dashboard::localizedPriorityName(s.priority, t),
                                               QColor::fromRgba(dashboard::priorityBadgeColour(s.priority)));
        p->setPen(look::OnSurface);
        p->setFont(look::font(13, QFont::Bold));
        // Starts 44 from the left, past the 34 wide square and a gap of 10, and ends 6 pixels
        // before the chip. The chip has to be painted first because its left edge depends on the
        // translated priority's width.
        const QRect title(inner.left() + 44, inner.top(), chipLeft - inner.left() - 50, 34);
        p->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(dashboard::translatedActivityType(s.activityType, t), Qt::ElideRight,
                                                title.width()));
        // Two equal columns with 12 pixels between them: an inner width of 412 gives columns of
        // 200, the second starting at 212.
        const int half = (inner.width() - 12) / 2;
        const auto pair = [&](int top, const QString &c1, const QString &v1, const QString &c2, const QString &v2) {
            paintCaptionValue(*p, QRect(inner.left(), top, half, 38), c1, v1);
            paintCaptionValue(*p, QRect(inner.left() + half + 12, top, half, 38), c2, v2);
        };
        int top = inner.top() + 44;
        pair(top, t.translate(u"activity.activeSchedules.details.scope"_s), dashboard::schedulePlaceText(s, t),
             t.translate(u"activity.activeSchedules.details.staff"_s), dashboard::scheduleStaffText(s, t));
        top += 40;
        const dashboard::ScheduleMeasures m = dashboard::scheduleMeasures(s, &farm::farmData(m_farmData.state()), t);
        pair(top, m.primaryCaption, m.primaryText, m.secondaryCaption, m.secondaryText);
        top += 40;
        pair(top, t.translate(u"activity.activeSchedules.details.executionDate"_s),
             dashboard::scheduleDateText(dashboard::scheduleExecutionDate(s), t), t.translate(u"activity.activeSchedules.details.createdDate"_s),
             dashboard::scheduleDateText(dashboard::scheduleCreatedDate(s), t));
        top += 40;
        // A note of blanks counts as none. simplified() turns line breaks into single spaces, as
        // the value has one line. The row height is fixed, so a card without a note leaves this
        // space blank.
        if (s.notes && !s.notes->trimmed().isEmpty())
            paintCaptionValue(*p, QRect(inner.left(), top, inner.width(), 38),
                              t.translate(u"activity.activeSchedules.details.notes"_s),
                              s.notes->simplified());
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A move only records which row's icon is under the pointer, or -1 for none. It returns
        // false so that the view goes on handling the event as usual.
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_hoverRow = deleteRect(option.rect).contains(mouse->position().toPoint()) ? index.row() : -1;
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !deleteRect(option.rect).contains(mouse->position().toPoint()))
            return false;
        // The row number is copied because the index reference is not valid beyond this call. The
        // timer is bound to the delegate, so the call is dropped if the delegate is destroyed
        // first; deleteRow() checks the row's range again, as the list may have changed in
        // between.
        const int row = index.row();
        // After the click has been handled: the confirmation is modal.
        QTimer::singleShot(0, this, [this, row] { m_onDelete(row); });
        return true;
    }

private:
    const ScheduleListModel &m_model;
    std::shared_ptr<const locale::Translations> m_t;
    const engine::StateHolder<farm::FarmDataState> &m_farmData;
    std::function<void(int)> m_onDelete;
    int m_hoverRow = -1;
};

} // namespace

// ---- The frame both lists share ----

ActivityListView::ActivityListView(ActivityViewServicesPtr services, qint64 featureCode, QWidget *noAccess,
                                   QWidget *empty, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_featureCode(featureCode), m_noAccess(noAccess),
      m_empty(empty)
{
    // The two panels arrive without a parent and are adopted here, so this widget deletes them.
    // The stack shows its first page, the no-access panel, until readList() chooses. start() is
    // left to the derived constructors because virtual calls made from here would not reach their
    // overrides.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    m_filters = new QWidget(this);
    auto *row = new QHBoxLayout(m_filters);
    row->setContentsMargins(CardMargin, 0, CardMargin, 0);
    column->addWidget(m_filters);
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    m_list = cardList(this);
    m_noAccess->setParent(this);
    m_empty->setParent(this);
    m_pages->addWidget(m_noAccess);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_list);
}

ActivityListView::~ActivityListView() = default;

// To be called once, at the end of a derived constructor: it runs rebuildFilters(), request() and
// readList(), which use the derived class's model and filters. The first readList() shows what the
// store already holds for the request, and later store changes run it again.
void ActivityListView::start()
{
    const SchedulingServices &s = *m_services->scheduling;
    // The whole body follows the user's access.
    connect(&s.access, &engine::StateHolderBase::stateChanged, this, [this] {
        rebuildFilters();
        readList();
    });
    connect(&m_services->dashboard, &engine::StateHolderBase::stateChanged, this, &ActivityListView::readList);
    // New farm data (a deletion's reload, another session's change) is a new input: the store would take the
    // same request as answered by the list it holds.
    connect(&s.farmData, &engine::StateHolderBase::stateChanged, this, [this] {
        // Farm state changes that keep the generation ask nothing new. request() notes the
        // generation only when it really asks; if it returned early, for example with no farm
        // selected, the two still differ and the next farm change tries again.
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->scheduling->farmData.state());
        if (loaded && loaded->generation != m_askedGeneration) {
            request();
            readList();
        }
    });
    rebuildFilters();
    request();
    readList();
}

bool ActivityListView::allowed() const
{
    return m_services->scheduling->access.hasFeatureAccess(m_featureCode);
}

// Replaces the filter row with new widgets built from the current choices. It runs after a change
// of scope or access, so code outside must not keep pointers to the row's widgets.
void ActivityListView::rebuildFilters()
{
    const locale::Translations &t = *m_services->scheduling->translations;
    auto *row = static_cast<QHBoxLayout *>(m_filters->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        // The call may come from a signal of the very drop-down being removed, so the widget is
        // deleted later, when its signal has returned. The layout item belongs to the caller after
        // takeAt() and is deleted separately.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_filters->setVisible(allowed());
    if (!allowed())
        return;
    QComboBox *scope = scopeTypeBox(m_scopeChoice, t, m_filters);
    // activated() is sent for a choice by the user and not for setCurrentIndex(), so building the
    // box does not start a request.
    connect(scope, &QComboBox::activated, this,
            [this, scope](int index) { chooseScopeType(scope->itemData(index).toString()); });
    if (const QString hint = scopeHintKey(); !hint.isEmpty()) {
        scope->setPlaceholderText(t.translate(hint));
        scope->setToolTip(t.translate(hint).toHtmlEscaped());
    }
    row->addWidget(scope, 1);
    if (scopeButtonAlways() || m_scopeChoice != u"All") {
        QPushButton *button = scopeButton(m_scopeType, m_scopeChoice, m_scopeLabel, t, m_filters);
        connect(button, &QPushButton::clicked, this, [this] {
            // The pointer, the services and the choice are passed as parameters, not captured: the
            // coroutine's frame keeps its parameters, while the lambda object and its captures are
            // gone once the click handler returns. The view may close while the picker is open,
            // hence the test of `self` after the wait. Without a pick nothing changes.
            [](QPointer<ActivityListView> self, SchedulingServicesPtr services, QString choice) -> QCoro::Task<> {
                const std::optional<ui::ScopeFilter> picked =
                    co_await ui::pickScopeFilter(self, services->selectors, std::move(choice), {});
                if (self && picked)
                    self->chooseScope(picked->type, picked->id, picked->name);
            }(QPointer<ActivityListView>(this), m_services->scheduling, m_scopeChoice);
        });
        row->addWidget(button, 1);
    }
    addFilters(row);
}

// "All" clears the picked place so that the request covers the whole farm. request() sends
// m_scopeType and m_scopeId, not m_scopeChoice, so going from "All" to a type narrows nothing yet:
// it brings up the button, and the list narrows when chooseScope() stores a place.
void ActivityListView::chooseScopeType(const QString &scopeType)
{
    m_scopeChoice = scopeType;
    if (scopeType == u"All") {
        m_scopeType.reset();
        m_scopeId.reset();
        m_scopeLabel.reset();
    }
    rebuildFilters();
    request();
    readList();
}

void ActivityListView::chooseScope(const QString &scopeType, qint64 scopeId, const QString &label)
{
    m_scopeType = scopeType;
    m_scopeId = scopeId;
    // Gives "12 - North" for place 12 named "North". The number goes in first and the label last,
    // so a "%1" inside the label stays as it is.
    m_scopeLabel = u"%1 - %2"_s.arg(scopeId).arg(label);
    // The drop-down takes the type of the picked place, so the two filters agree when they are
    // rebuilt on the next line.
    m_scopeChoice = scopeType;
    rebuildFilters();
    request();
    readList();
}

// Chooses the page by access first and content second. read() does two things, updating the model
// from the store and telling whether it has rows; without access it is not called and the store is
// not looked at.
void ActivityListView::readList()
{
    if (!allowed()) {
        m_pages->setCurrentWidget(m_noAccess);
        return;
    }
    m_pages->setCurrentWidget(read() ? static_cast<QWidget *>(m_list) : m_empty);
}

bool ActivityListView::showsNoAccess() const
{
    return m_pages->currentWidget() == m_noAccess;
}

bool ActivityListView::showsEmpty() const
{
    return m_pages->currentWidget() == m_empty;
}

// ---- The schedules list ----

ActiveSchedulesSheet::ActiveSchedulesSheet(ActivityViewServicesPtr services, QWidget *parent)
    : ActivityListView(services, 707,
                       centredPanel(u"lock"_s,
                                    services->scheduling->translations->translate(
                                        u"activity.activeSchedules.fullView.noAccess.title"_s),
                                    services->scheduling->translations->translate(
                                        u"activity.activeSchedules.fullView.noAccess.message"_s),
                                    nullptr),
                       centredPanel(u"event_note"_s,
                                    services->scheduling->translations->translate(
                                        u"activity.activeSchedules.fullView.empty.title"_s),
                                    services->scheduling->translations->translate(
                                        u"activity.activeSchedules.fullView.empty.message"_s),
                                    nullptr, u"schedulesEmpty"_s),
                       parent)
{
    // The base class got a copy of `services`, not a moved one: the panels' texts in the same
    // argument list read it too, and the order in which arguments are evaluated is not fixed.
    setObjectName(u"ActiveSchedulesSheet"_s);
    const SchedulingServices &s = *m_services->scheduling;
    m_model = new ScheduleListModel(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ScheduleDelegate(*m_model, s.translations, s.farmData,
                                                 [this](int row) {
                                                     // The coroutine starts at once and goes on after
                                                     // this Task object is gone, so nothing waits here.
                                                     // Its outcome is dealt with inside deleteRow().
                                                     QCoro::Task<> deleting = deleteRow(row);
                                                     Q_UNUSED(deleting);
                                                 },
                                                 m_list));
    // The staff drop-down follows the farm's staff list.
    connect(&s.farmData, &engine::StateHolderBase::stateChanged, this, &ActiveSchedulesSheet::rebuildFilters);
    // Must come after the base constructor has adopted the empty panel, since the button's place
    // is looked up among this widget's children.
    addCreateButton();
    start();
}

QPushButton *ActiveSchedulesSheet::createButton() const
{
    return findChild<QPushButton *>(u"createScheduleButton"_s);
}

void ActiveSchedulesSheet::addCreateButton()
{
    const locale::Translations &t = *m_services->scheduling->translations;
    QWidget *empty = findChild<QWidget *>(u"schedulesEmpty"_s);
    auto *column = static_cast<QVBoxLayout *>(empty->layout());
    auto *create = new QPushButton(look::icon(u"add"_s, 18, Qt::white), t.translate(u"activity.activeSchedules.createNew.button"_s),
                                   empty);
    create->setObjectName(u"createScheduleButton"_s);
    create->setStyleSheet(look::filledButtonStyle(look::Primary));
    // Before the last item, which is the lower stretch, so the button stands under the message and
    // is centred with it. With a title the panel has five items and the button goes in at index 4.
    column->insertWidget(column->count() - 1, create, 0, Qt::AlignHCenter);
    connect(create, &QPushButton::clicked, this, [this] {
        // Creating from here is not built yet: the view closes and says so.
        QPointer<engine::Navigator> navigator(engine::Navigator::of(this));
        // The navigator, the text and the duration are fetched before the dialog closes, because
        // closing it can destroy this view. After close() the handler uses these locals and
        // nothing of `this`.
        const QString text = m_services->scheduling->translations->translate(u"activity.activeSchedules.createNew.comingSoon"_s);
        const engine::Duration shown = m_services->scheduling->timings.snack;
        ui::AppDialogs::close(this);
        if (navigator)
            navigator->showSnackBar(text, shown);
    });
}

ActiveSchedulesSheet::~ActiveSchedulesSheet() = default;

void ActiveSchedulesSheet::addFilters(QHBoxLayout *row)
{
    const SchedulingServices &s = *m_services->scheduling;
    const locale::Translations &t = *s.translations;
    auto *staff = new QComboBox(row->parentWidget());
    staff->setObjectName(u"staffFilter"_s);
    staff->setMinimumHeight(40);
    staff->setMinimumWidth(140);
    // Without loaded farm data there is no staff to list, so the box stays empty and disabled. The
    // constructor ties rebuildFilters() to farm data changes, which fills it once the data
    // arrives.
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(s.farmData.state())) {
        staff->addItem(t.translate(u"activity.activeSchedules.filter.allStaff"_s), QVariant());
        for (const farm::StaffSummary &member : *loaded->staff) {
            // Names over 12 characters are cut for display: one of 15 shows its first 12 and
            // "...". The staff id in the item data identifies the member, so two names cut to the
            // same text remain distinct choices.
            const QString name = member.name.size() > 12 ? member.name.left(12) + u"..."_s : member.name;
            staff->addItem(name, QVariant::fromValue(member.staffId));
        }
        staff->setCurrentIndex(m_staff ? std::max(0, staff->findData(QVariant::fromValue(*m_staff))) : 0);
        connect(staff, &QComboBox::activated, this, [this, staff](int index) {
            const QVariant value = staff->itemData(index);
            // The first entry carries an invalid QVariant, which stands for no staff filter. An id
            // is read only from a valid one, as toLongLong() would turn the invalid one into 0.
            chooseStaff(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
        });
    } else {
        staff->setEnabled(false);
    }
    row->addWidget(staff);
}

void ActiveSchedulesSheet::chooseStaff(std::optional<qint64> staffId)
{
    m_staff = staffId;
    request();
    readList();
}

// Asks the store for the schedules of the selected farm under the current scope and staff filters.
// Without access, loaded farm data or a selected farm nothing is sent, and the generation stays
// unrecorded so that start()'s farm data handler tries again.
void ActiveSchedulesSheet::request()
{
    const SchedulingServices &s = *m_services->scheduling;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(s.farmData.state());
    if (!allowed() || !loaded || !loaded->selectedFarmId)
        return;
    m_askedGeneration = loaded->generation;
    dashboard::RequestAllActiveActivitySchedulesData event{*loaded->selectedFarmId, m_scopeType, m_scopeId, m_staff,
                                                           true};
    m_request = event;
    // The inputs are derived while `event` is still whole, as it is moved away below. They are
    // also set before add(), because a state change raised during that call runs read(), which
    // looks up the answer with them.
    m_asked = dashboard::toRequest(event, m_services->dashboard.requestContext()).inputs;
    QCoro::Task<> asking = m_services->dashboard.add(std::move(event));
    Q_UNUSED(asking);
}

bool ActiveSchedulesSheet::read()
{
    const dashboard::DashboardDataState &state = m_services->dashboard.state();
    const QString key = QString::fromUtf16(dashboard::kAllActiveSchedulesFullViewKey);
    // Until a request has been made there are no inputs to look up, so the model is given nothing
    // and the empty panel shows.
    const dashboard::ActivitySchedules *schedules =
        m_asked ? dashboard::readTypedData<dashboard::ActivitySchedules>(state, key, &*m_asked) : nullptr;
    // The held value comes from the same state object as the pointer, so the model receives a
    // matching pair. No list goes with an empty value.
    m_model->take(schedules ? state.entries.value(key).typed : dashboard::TypedValue{}, schedules);
    return m_model->rowCount() > 0;
}

QCoro::Task<> ActiveSchedulesSheet::deleteRow(int row)
{
    // The call arrives through a timer after the click, and the list may have become shorter
    // since.
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    // A copy, because the wait below lets the store bring a new list, and the model's cached
    // schedule would not survive that.
    const dashboard::ActivitySchedule schedule = m_model->scheduleAt(row);
    // One confirmation at a time for an activity: a second click on it while the first is
    // undecided does nothing. The key is the activity's id because row numbers shift when the list
    // changes.
    if (m_deleting.contains(schedule.activityId))
        co_return;
    m_deleting.insert(schedule.activityId);
    QPointer<ActiveSchedulesSheet> self(this);
    SchedulingServicesPtr services = m_services->scheduling;
    const bool deleted = co_await confirmAndDeleteSchedule(this, std::move(services), schedule);
    // The view can be closed while the confirmation or the deletion is under way; from here on
    // members may be touched only if it still exists. The services were copied before the wait for
    // the same reason.
    if (!self)
        co_return;
    // Released after a refusal as well as after a deletion, so that the user can try again.
    m_deleting.remove(schedule.activityId);
    if (deleted)
        requestSchedules();
}

int ActiveSchedulesSheet::rowCount() const
{
    return m_model->rowCount();
}

// Returns a copy, so the caller does not depend on the model's cache. The row must be below
// rowCount().
dashboard::ActivitySchedule ActiveSchedulesSheet::scheduleAt(int row) const
{
    return m_model->scheduleAt(row);
}

// ---- The due list ----

QColor dueCompletionColour(double percentage)
{
    // Limits belong to the lower band: 25 is red, 50 orange and 75 yellow, with green from just
    // above 75. Clamping lets the progress bar ask for 20 points further on without a check, 95
    // giving 115 and so green.
    const double p = std::clamp(percentage, 0.0, 100.0);
    if (p <= 25)
        return look::Red;
    if (p <= 50)
        return look::Orange;
    if (p > 75)
        return look::Green;
    return QColor(0xFB, 0xC0, 0x2D);
}

// Holds the due activities in the order of the stored list. Unlike the schedules model it keeps no
// cache, since the items are ready to be pointed at directly.
class DueListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void take(const dashboard::TypedValue &held, const dashboard::DueActivities *due)
    {
        if (due == m_due)
            return;
        beginResetModel();
        m_held = held;
        m_due = due;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_due ? 0 : int(m_due->items.size());
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    const dashboard::DueActivity *at(int row) const
    {
        // Null when there is no list or the row is outside it; callers must test for that. The
        // pointer is good until take() brings another list.
        return m_due && row >= 0 && std::size_t(row) < m_due->items.size() ? &m_due->items[std::size_t(row)] : nullptr;
    }

private:
    dashboard::TypedValue m_held;
    const dashboard::DueActivities *m_due = nullptr;
};

namespace {

// Paints a due activity as a card whose height depends on which details it has. sizeHint() and
// paint() have to apply the same conditions and line heights, otherwise lines run out of the card
// or leave gaps.
class DueDelegate final : public QStyledItemDelegate {
public:
    DueDelegate(const DueListModel &model, std::shared_ptr<const locale::Translations> translations,
                const engine::StateHolder<farm::FarmDataState> &farmData, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_t(std::move(translations)), m_farmData(farmData)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const dashboard::DueActivity *a = m_model.at(index.row());
        // Comes to 106 for a card with the header, the place and the progress bar. The expected
        // time, the staff name and the note add 18 apiece, so a card with the three of them is 160
        // high.
        int height = 44 + 20 + 26 + 2 * CardMargin;
        if (a && a->expectedExecutionTime())
            height += 18;
        if (a && a->staffName)
            height += 18;
        if (a && a->notes && !a->notes->trimmed().isEmpty())
            height += 18;
        return {option.rect.width(), height};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const dashboard::DueActivity *a = m_model.at(index.row());
        if (!a)
            return;
        const locale::Translations &t = *m_t;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(CardMargin, CardMargin / 2, -CardMargin, -CardMargin / 2);
        paintCardFrame(*p, card);
        const QRect inner = card.adjusted(14, 10, -14, -10);
        const QColor colour = QColor::fromRgba(dashboard::activityTypeColour(a->activityType));
        // The header is laid out left to right and mirrored on a right-to-left screen: the type's square beside the
        // title at the leading edge, the priority chip at the trailing one.
        const bool rightToLeft = paintsRightToLeft(*p);
        const auto placed = [&](const QRect &leftToRight) {
            // Mirrors a rectangle within the card's inner area when the screen runs right to left:
            // in an area 300 wide, the 36 wide square at 0 moves to 264. Places can thus be
            // written once, for left to right.
            return QStyle::visualRect(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, inner, leftToRight);
        };
        // The number under the icon is the position in the list counted from 1.
        paintTypeSquare(*p, placed(QRect(inner.left(), inner.top(), 36, 40)), dashboard::activityTypeIcon(a->activityType),
                        colour, index.row() + 1);
        // An activity without a priority is shown as "Normal", in both colour and text.
        const QString priority = a->priority.isEmpty() ? u"Normal"_s : a->priority;
        const quint32 priorityRgb = dashboard::priorityColour(priority);
        const QString priorityName = dashboard::localizedPriorityName(priority, t);
        const int chipWidth = priorityChipWidth(priorityName);
        const int chipLeft = inner.right() - chipWidth;
        // paintPriorityChip() wants a right edge, so the chip's place is mirrored as a whole first
        // and its width then added to the resulting left edge.
        paintPriorityChip(*p, placed(QRect(chipLeft, inner.top() + 8, chipWidth, 22)).left() + chipWidth, inner.top() + 8,
                          priorityName, QColor::fromRgba(priorityRgb));
        p->setPen(look::OnSurface);
        p->setFont(look::font(13, QFont::Bold));
        const QRect title = placed(QRect(inner.left() + 46, inner.top(), chipLeft - inner.left() - 52, 40));
        // AlignAbsolute stops Qt from swapping left and right by itself on a right-to-left screen.
        // The side has already been chosen by hand here, and a second swap would undo it.
        p->drawText(title, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(dashboard::translatedActivityType(a->activityType, t), Qt::ElideRight,
                                                title.width()));
        int top = inner.top() + 46;
        QColor muted = look::OnSurface;
        muted.setAlphaF(0.6);
        // Draws one line at `top` and moves `top` down by 18, so the order of the calls is the
        // order on the card. The font is set first because the text is cut to the width using that
        // font's metrics.
        const auto line = [&](const QString &text, bool italic = false) {
            p->setPen(muted);
            p->setFont(look::font(11, QFont::Normal, italic));
            // A note (the italic line) is free text: laid out in its own direction, so an English note's full stop
            // and ellipsis stay at its end on a right-to-left screen; every line keeps the screen's own side.
            const Qt::LayoutDirection screenDirection = p->layoutDirection();
            const Qt::Alignment side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
            if (italic)
                p->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            p->drawText(QRect(inner.left(), top, inner.width(), 18), side | Qt::AlignAbsolute | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
            p->setLayoutDirection(screenDirection);
            top += 18;
        };
        line(farm::scheduledActivitySubtitleText(a->scopeType.value_or(0), a->scopeName, m_farmData.state(), t));
        if (const std::optional<QDateTime> expected = a->expectedExecutionTime())
            line(t.translate(u"activity.scheduled.card.expected"_s) + u": "_s + farm::formatClockTime(expected->time()));
        if (a->staffName)
            line(t.translate(u"activity.scheduled.card.assignedTo"_s) + u": "_s + *a->staffName);
        // The completion bar and its figure.
        const double percent = a->completionPercentage;
        const QString figure = locale::percentText(percent, 1);
        p->setFont(look::font(11, QFont::Bold));
        // Room is kept for the widest expected figure, 100 %, whatever the actual one is. The bars
        // therefore have the same length in rows of equal width and can be compared by eye.
        const int figureWidth = p->fontMetrics().horizontalAdvance(locale::percentText(100, 1)) + 6;
        const QRectF track(inner.left(), top + 9, inner.width() - figureWidth - 8, 5);
        QColor trackColour = look::OnSurface;
        trackColour.setAlphaF(0.3);
        p->setPen(Qt::NoPen);
        p->setBrush(trackColour);
        p->drawRoundedRect(track, 2.5, 2.5);
        // The bar is limited to its track: 130 % fills it and a negative value draws nothing,
        // while the figure beside it is made from the unlimited number. On a track 250 wide, 60 %
        // fills 150.
        const double share = std::clamp(percent / 100.0, 0.0, 1.0);
        if (share > 0) {
            QRectF filled = track;
            filled.setWidth(track.width() * share);
            // The gradient runs over the filled part alone, from the colour of the reached
            // percentage to that of 20 points more: at 60 % from yellow to green, at 30 % orange
            // throughout.
            QLinearGradient gradient(filled.topLeft(), filled.topRight());
            gradient.setColorAt(0, dueCompletionColour(percent));
            gradient.setColorAt(1, dueCompletionColour(percent + 20));
            p->setBrush(gradient);
            p->drawRoundedRect(filled, 2.5, 2.5);
        }
        p->setPen(dueCompletionColour(percent));
        p->drawText(QRect(inner.right() - figureWidth, top, figureWidth, 22), Qt::AlignRight | Qt::AlignVCenter, figure);
        top += 24;
        if (a->notes && !a->notes->trimmed().isEmpty())
            line(a->notes->simplified(), true);
        p->restore();
    }

private:
    const DueListModel &m_model;
    std::shared_ptr<const locale::Translations> m_t;
    const engine::StateHolder<farm::FarmDataState> &m_farmData;
};

} // namespace

ScheduledActivitiesFullView::ScheduledActivitiesFullView(ActivityViewServicesPtr services, QWidget *parent)
    : ActivityListView(services, 702,
                       centredPanel(u"lock"_s,
                                    services->scheduling->translations->translate(u"activity.scheduled.noAccess.title"_s),
                                    services->scheduling->translations->translate(
                                        u"activity.scheduled.noAccess.message"_s),
                                    nullptr),
                       centredPanel(u"assignment"_s, QString(),
                                    services->scheduling->translations->translate(
                                        u"activity.scheduled.empty.noActivitiesForFilter"_s),
                                    nullptr),
                       parent)
{
    setObjectName(u"ScheduledActivitiesFullView"_s);
    const SchedulingServices &s = *m_services->scheduling;
    // The shared list assumes equal rows; due cards differ in height, so each has to be measured
    // by the delegate's sizeHint(). Left on, the first card's height would be used for the others
    // too.
    m_list->setUniformItemSizes(false);
    m_model = new DueListModel(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DueDelegate(*m_model, s.translations, s.farmData, m_list));
    start();
}

ScheduledActivitiesFullView::~ScheduledActivitiesFullView() = default;

// Like the schedules list's request, with the clock's present moment in place of a staff filter.
// The same guards apply, and the inputs are again stored before the event is moved into add(), for
// read() to find the answer with.
void ScheduledActivitiesFullView::request()
{
    const SchedulingServices &s = *m_services->scheduling;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(s.farmData.state());
    if (!allowed() || !loaded || !loaded->selectedFarmId)
        return;
    // The day is taken anew at each request.
    m_askedGeneration = loaded->generation;
    dashboard::RequestAllScheduledActivitiesData event{*loaded->selectedFarmId, s.clock.now(), m_scopeType, m_scopeId,
                                                       true};
    m_request = event;
    m_asked = dashboard::toRequest(event, m_services->dashboard.requestContext()).inputs;
    QCoro::Task<> asking = m_services->dashboard.add(std::move(event));
    Q_UNUSED(asking);
}

bool ScheduledActivitiesFullView::read()
{
    const dashboard::DashboardDataState &state = m_services->dashboard.state();
    const QString key = QString::fromUtf16(dashboard::kAllScheduledActivitiesFullViewKey);
    const dashboard::DueActivities *due =
        m_asked ? dashboard::readTypedData<dashboard::DueActivities>(state, key, &*m_asked) : nullptr;
    m_model->take(due ? state.entries.value(key).typed : dashboard::TypedValue{}, due);
    return m_model->rowCount() > 0;
}

int ScheduledActivitiesFullView::rowCount() const
{
    return m_model->rowCount();
}

// Null for a row outside the list; otherwise it points into the stored list, so it should be used
// at once and not kept across a store change.
const dashboard::DueActivity *ScheduledActivitiesFullView::activityAt(int row) const
{
    return m_model->at(row);
}

// ---- Opening them ----

namespace {

QWidget *viewHeader(const QString &icon, const QString &title, QWidget *content)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 4, 12, 4);
    auto *iconLabel = new QLabel(header);
    iconLabel->setPixmap(look::icon(icon, 24, look::Orange).pixmap(24, 24));
    row->addWidget(iconLabel);
    row->addWidget(look::textLabel(title, look::font(17, QFont::Bold), look::OnSurface, header), 1);
    auto *close = new QPushButton(look::icon(u"close"_s, 22, look::OnSurface), QString(), header);
    close->setObjectName(u"closeFullView"_s);
    close->setFlat(true);
    close->setFixedSize(40, 40);
    // The button belongs to the header but closes the dialog of `content`, a separate widget that
    // may be destroyed before the header. The guarded pointer then makes a click do nothing.
    QPointer<QWidget> shown(content);
    QObject::connect(close, &QPushButton::clicked, header, [shown] {
        if (shown)
            ui::AppDialogs::close(shown);
    });
    row->addWidget(close);
    return header;
}

// The header is made without a parent and handed over with the options, as is the view itself. The
// view must exist before the header, whose close button refers to it.
void openView(QWidget *context, QWidget *view, const QString &icon, const QString &title)
{
    ui::AppDialogOptions options;
    options.header = viewHeader(icon, title, view);
    options.backgroundColor = look::Background;
    ui::AppDialogs::open(view, context, 120, std::move(options));
}

} // namespace

void showActiveSchedules(QWidget *context, ActivityViewServicesPtr services)
{
    // The title is fetched first because `services` is moved into the view on the next line and is
    // empty afterwards.
    const QString title = services->scheduling->translations->translate(u"activity.activeSchedules.dialog.title"_s);
    openView(context, new ActiveSchedulesSheet(std::move(services)), u"event_repeat"_s, title);
}

void showScheduledActivities(QWidget *context, ActivityViewServicesPtr services)
{
    // Read before `services` is given away to the view, as in showActiveSchedules().
    const QString title = services->scheduling->translations->translate(u"activity.scheduled.dialog.title"_s);
    openView(context, new ScheduledActivitiesFullView(std::move(services)), u"today"_s, title);
}

} // namespace tolvane::activities
