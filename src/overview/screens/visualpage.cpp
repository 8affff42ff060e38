/*
 * Shows one scope of the farm as groups of tiles, as a single animal's card, or as a message when
 * there is no farm or nothing in it. rebuild() picks the view, discards the old content and
 * records what it was built from; follow() compares each new farm-data state with that record and
 * rebuilds only when the result would differ. An empty farm whose own row has not arrived passes
 * from a blank view to a waiting view, then to the no-structures view when the timer runs out.
 * Page positions live in m_paging, outside the content, so they outlast a rebuild.
 */
#include "overview/screens/visualpage.h"

#include "access/roles.h"

#include "engine/stateholder.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "overview/screens/visualtiles.h"
#include "engine/widgets/look.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

// The order is animals, buildings, sections, coops, flocks. The result is compared as a whole with
// an earlier one, so an entity removed and another of its kind added leaves it equal; follow()
// relies on the generation for that case. The lists are dereferenced unchecked and must be set.
std::array<std::size_t, 5> countsOf(const farm::FarmDataFields &d)
{
    return {d.animals->size(), d.buildings->size(), d.sections->size(), d.coops->size(), d.flocks->size()};
}

// Keeps id and name of the animal types in list order. A renamed or newly arrived type makes the
// result differ, which lets follow() refresh tile titles that were blank or outdated.
std::vector<std::pair<qint64, QString>> animalTypesOf(const farm::FarmDataFields &d)
{
    std::vector<std::pair<qint64, QString>> types;
    for (const db::TypeRow &type : *d.types)
        if (type.typeType == u"animal_type"_s)
            types.emplace_back(type.typeId, type.typeName);
    return types;
}

QProgressBar *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(u"visualBusy"_s);
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy state, moving without a
    // value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    return bar;
}

} // namespace

VisualPage::VisualPage(const OverviewServices &services, QString scopeType, qint64 scopeId,
                       std::optional<farm::StaffScope> assigned, SelectScope onSelectScope, QWidget *parent)
    : QWidget(parent), m_services(services), m_scopeType(std::move(scopeType)), m_scopeId(scopeId),
      m_assigned(std::move(assigned)), m_onSelectScope(std::move(onSelectScope)), m_waitTimer(new QTimer(this)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(u"overviewVisualPage"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // One shot per wait: when it fires, m_gaveUp is set before rebuild(), which then chooses the
    // no-structures view. Without that flag rebuild() would go back to the blank view and start
    // waiting again.
    m_waitTimer->setSingleShot(true);
    m_waitTimer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(m_services.timings.entityWait));
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        m_gaveUp = true;
        m_waiting = false;
        rebuild();
    });
    connect(&m_services.selectors.farmData, &engine::StateHolderBase::stateChanged, this, &VisualPage::follow);
    rebuild();
}

VisualPage::~VisualPage()
{
    // Entries the event loop has already deleted read as null here, so each old content widget is
    // deleted once, either there or here.
    for (const QPointer<QWidget> &retired : m_retired)
        delete retired.data();
}

QString VisualPage::translated(const QString &key, const locale::TranslationParams &params) const
{
    return m_services.selectors.translations ? m_services.selectors.translations->translate(key, params) : key;
}

// Decides whether a new state needs a rebuild. If data was missing before or is missing now, only
// the change between the two counts; if both states are loaded, the recorded values are compared.
void VisualPage::follow()
{
    const farm::FarmDataState &state = m_services.selectors.farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !m_sawLoaded) {
        if (bool(loaded) != m_sawLoaded)
            rebuild();
        return;
    }
    // m_counts still holds the values of the last rebuild at this point, so this asks whether the
    // farm was empty before this state. If entities have now arrived during the wait, the timer is
    // stopped so that it cannot fire afterwards and report an empty farm.
    const bool hadNone = std::all_of(m_counts.begin(), m_counts.end(), [](std::size_t n) { return n == 0; });
    if (hadNone && !farmHasNoEntity(*loaded) && m_waiting) {
        m_waitTimer->stop();
        m_waiting = false;
        m_gaveUp = false;
    }
    // The cheap comparisons come first. showsOtherThan() works out the groups or fetches the
    // animal row again, so it runs last and only for a new generation.
    if (loaded->selectedFarmId != m_farmId || countsOf(*loaded) != m_counts || bool(loaded->farm) != m_hadFarmRow
        || animalTypesOf(*loaded) != m_animalTypes || (loaded->generation != m_generation && showsOtherThan(*loaded)))
        rebuild();
    else
        m_generation = loaded->generation;
}

// Reads the animal afresh on each call. No fetch function and no row both give nullopt, which
// leads to the empty view; an unset alive or healthy value counts as true.
std::optional<VisualPage::AnimalShown> VisualPage::animalShown() const
{
    std::optional<db::Animal> row;
    if (m_services.fetchAnimal)
        row = m_services.fetchAnimal(m_scopeId);
    if (!row)
        return std::nullopt;
    return AnimalShown{row->animalTypeId, row->isAlive.value_or(true), row->isHealthy.value_or(true)};
}

// Tells whether rebuilding from this state would show something else, for changes the counts do
// not reveal, such as a renamed coop or an animal that has become ill.
bool VisualPage::showsOtherThan(const farm::FarmDataLoadedState &loaded) const
{
    // The empty view is compared too: there m_animal is nullopt, so a row that turns up later
    // differs from it and brings in the card.
    if (m_scopeType == u"Animal"_s)
        return (m_view == VisualView::AnimalCard || m_view == VisualView::EmptyScope) && animalShown() != m_animal;
    if (m_view != VisualView::Groups)
        return false; // the views without groups change with the counts
    return visualGroups(loaded, m_scopeType, m_scopeId, m_assigned) != m_groups;
}

int VisualPage::columnsFor(int width)
{
    // About 100 px a tile with its spacing: a phone-wide overview gives the page half its width, where four
    // tiles were too narrow to read their names, and a wide window gets more tiles rather than larger ones.
    constexpr int TileSpan = 100;
    // Whole tiles that fit, held between 2 and 8: 360 px gives 3, 150 px would give 1 and is
    // raised to 2, and 1200 px would give 12 and is cut to 8.
    return std::clamp(width / TileSpan, 2, 8);
}

void VisualPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    if (columns == m_columns)
        return;
    // Stored for each view, so a groups view built later starts with the right number. Only a
    // groups view on show has to be laid out again, and only when the number of columns changes,
    // not for each pixel of a resize.
    m_columns = columns;
    if (m_view == VisualView::Groups)
        rebuild();
}

void VisualPage::clearContent()
{
    if (m_content) {
        // Out of the tree at once (so nothing finds the old tiles), deleted later: the tap that got here may
        // still be running inside one of them.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        // The content has no parent from here on, so this guarded entry is what lets the
        // destructor free it if the page goes before the deferred deletion runs.
        m_retired.emplace_back(m_content);
        m_content = nullptr;
    }
}

// Moves an empty farm from the blank view to the waiting view. The page is the context object of
// the single shot, so nothing runs if it is deleted first.
void VisualPage::startWaiting()
{
    // After this frame: the first frame of an empty farm shows an empty list, then the waiting view.
    QTimer::singleShot(0, this, [this] {
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.selectors.farmData.state());
        // Everything is checked again because the state may have changed since the call was
        // queued. The m_waiting test also covers two queued calls: the first starts the timer and
        // the second returns here, so the wait is not restarted.
        if (m_waiting || m_gaveUp || !loaded || !farmHasNoEntity(*loaded) || loaded->farm)
            return;
        m_waiting = true;
        m_gaveUp = false;
        m_waitTimer->start();
        rebuild();
    });
}

// Replaces the content with the view for the current state. Exactly one branch below sets
// m_content, and m_view is set with it, here or in animalCardView(); follow() and resizeEvent()
// depend on m_view matching what is shown.
void VisualPage::rebuild()
{
    clearContent();
    // Groups of the old view must not outlive it: with the list empty, nextPage() and
    // previousPage() find no key and do nothing.
    m_groups.clear();
    const farm::FarmDataState &state = m_services.selectors.farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    // From here to m_animalTypes the state is recorded for follow() to compare with. A value the
    // views depend on but which is not recorded here would go stale on screen without a rebuild.
    m_sawLoaded = loaded != nullptr;
    m_generation = loaded ? loaded->generation : -1;
    m_animal.reset();
    m_farmId = loaded ? loaded->selectedFarmId : std::nullopt;
    m_counts = loaded ? countsOf(*loaded) : std::array<std::size_t, 5>{};
    m_hadFarmRow = loaded && loaded->farm;
    m_animalTypes = loaded ? animalTypesOf(*loaded) : std::vector<std::pair<qint64, QString>>{};

    if (!loaded || !loaded->selectedFarmId) {
        m_view = VisualView::NoFarm;
        m_content = noFarmView();
    } else if (farmHasNoEntity(*loaded)) {
        if (loaded->farm) {
            // The farm's own row is here, and its structures come in the same sync: the farm is empty, and
            // says so at once. Only a farm whose row has not arrived yet is worth waiting for.
            m_waitTimer->stop();
            m_waiting = false;
            m_view = VisualView::NoStructures;
            m_content = messageView(u"warning"_s, engine::look::Orange, u"overview.visual.noStructures.title"_s,
                                    u"overview.visual.noStructures.description"_s, false);
        } else if (!m_waiting && !m_gaveUp) {
            m_view = VisualView::Blank;
            m_content = new QWidget(this);
            startWaiting();
        } else if (m_waiting) {
            m_view = VisualView::Waiting;
            m_content = messageView(QString(), engine::look::Blue, u"overview.visual.loadingStructures.title"_s,
                                    u"overview.visual.loadingStructures.description"_s, true);
        } else {
            m_view = VisualView::NoStructures;
            m_content = messageView(u"warning"_s, engine::look::Orange, u"overview.visual.noStructures.title"_s,
                                    u"overview.visual.noStructures.description"_s, false);
        }
    } else {
        // Both flags are cleared once entities exist, so a farm that becomes empty later starts
        // again from the first stage instead of being given up at once.
        if (m_waiting || m_gaveUp) {
            m_waitTimer->stop();
            m_waiting = false;
            m_gaveUp = false;
        }
        if (m_scopeType == u"Animal"_s) {
            m_content = animalCardView();
        } else {
            m_view = VisualView::Groups;
            // Filled before groupsView(), which reads it. The same list serves the paging buttons
            // and the comparison in showsOtherThan().
            m_groups = visualGroups(*loaded, m_scopeType, m_scopeId, m_assigned);
            m_content = groupsView();
        }
    }
    m_layout->addWidget(m_content);
}

// Finds the group by its key, moves its window on and rebuilds. An unknown key is ignored, which
// can happen if the groups changed since the button was made.
void VisualPage::nextPage(const QString &pagingKey)
{
    for (const VisualGroup &group : m_groups) {
        if (group.pagingKey == pagingKey) {
            m_paging.window(pagingKey, qsizetype(group.items.size())).next();
            rebuild();
            // The return is needed: rebuild() clears and refills m_groups, so going on with this
            // loop would use invalid iterators.
            return;
        }
    }
}

void VisualPage::previousPage(const QString &pagingKey)
{
    for (const VisualGroup &group : m_groups) {
        if (group.pagingKey == pagingKey) {
            m_paging.window(pagingKey, qsizetype(group.items.size())).previous();
            rebuild();
            return;
        }
    }
}

QWidget *VisualPage::groupsView()
{
    auto *host = new QWidget(this);
    QWidget *inner = engine::look::scrollContent(host);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(14);
    for (const VisualGroup &group : m_groups)
        column->addWidget(groupView(group));
    // Takes up the spare height, so a few groups stay at the top instead of being spread over the
    // page.
    column->addStretch(1);
    return host;
}

// The fallback is returned for a missing id, missing data, or an id the loaded types do not
// contain. An empty string means the types themselves have not arrived; follow() rebuilds when
// they do, because m_animalTypes then differs.
QString VisualPage::typeNameOf(std::optional<qint64> typeId, const QString &fallback) const
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.selectors.farmData.state());
    if (!loaded || !typeId)
        return fallback;
    // animalTypeRow() takes an animal, so a probe that carries just the type id stands in for one.
    farm::AnimalSummary probe;
    probe.typeId = typeId;
    const db::TypeRow *row = loaded->animalTypeRow(probe);
    if (!row) {
        // Right after a farm switch the animals come before the farm's types: no name yet, rather than a
        // passing "Unknown".
        const bool typesHere = std::any_of(loaded->types->begin(), loaded->types->end(),
                                           [](const db::TypeRow &type) { return type.typeType == u"animal_type"_s; });
        return typesHere ? fallback : QString();
    }
    const auto t = m_services.selectors.translations ? m_services.selectors.translations : locale::Translations::identity();
    return locale::localizedTypeName(row->typeName, row->typeType, row->isSystem, *t);
}

// Builds heading, paging line and tile grid for one group. It shows just the items inside the
// group's paging window.
QWidget *VisualPage::groupView(const VisualGroup &group)
{
    auto *box = new QWidget(this);
    box->setObjectName(u"visualGroup_"_s + group.pagingKey);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString kind = visualKindScopeType(group.kind);
    auto *heading = engine::look::textLabel(translated(group.headingKey), engine::look::font(12, QFont::DemiBold), engine::look::OnSurface, box);
    heading->setObjectName(u"visualGroupHeading"_s);
    column->addWidget(heading);

    const qsizetype count = qsizetype(group.items.size());
    // A reference into m_paging, looked up by the group's key with the current item count, so the
    // page the user had reached is kept when the group is built again.
    OverviewPaging &window = m_paging.window(group.pagingKey, count);
    if (window.pages() > 1) {
        auto *line = new QHBoxLayout;
        auto *page = engine::look::textLabel(
            translated(u"visualQuadrant.pagination.pageInfo"_s,
               {{u"current"_s, QString::number(window.currentPage())}, {u"total"_s, QString::number(window.pages())}}),
            engine::look::font(9.5), engine::look::Muted, box);
        page->setObjectName(u"visualPageInfo"_s);
        const QString totalKey = group.kind == VisualKind::Animal ? u"visualQuadrant.pagination.animalCount"_s
                                                                   : u"visualQuadrant.pagination.totalItems"_s;
        auto *total = engine::look::textLabel(translated(totalKey, {{u"count"_s, QString::number(count)}}), engine::look::font(9.5),
                                          engine::look::Muted, box);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(page, 1);
        line->addWidget(total, 1);
        column->addLayout(line);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Copied because the button handlers outlive this call, while the group they were made for
        // disappears with the next rebuild().
        const QString key = group.pagingKey;
        // A page that has another one after it is full, so this button names the fixed page size.
        // The next page may be the short last one, so its button asks the window for the real
        // count.
        if (window.hasPrevious()) {
            auto *previous = new QPushButton(
                u"\u2039 "_s +
                    translated(u"visualQuadrant.navigation.previous"_s, {{u"count"_s, QString::number(OverviewPaging::kPageSize)}}),
                box);
            previous->setObjectName(u"visualPrevious"_s);
            previous->setStyleSheet(engine::look::filledButtonStyle(engine::look::Green));
            connect(previous, &QPushButton::clicked, this, [this, key] { previousPage(key); });
            buttons->addWidget(previous, 1);
        }
        if (window.hasNext()) {
            auto *next = new QPushButton(
                translated(u"visualQuadrant.navigation.next"_s, {{u"count"_s, QString::number(window.nextCount())}}) + u" \u203a"_s,
                box);
            next->setObjectName(u"visualNext"_s);
            next->setStyleSheet(engine::look::filledButtonStyle(engine::look::Blue));
            connect(next, &QPushButton::clicked, this, [this, key] { nextPage(key); });
            buttons->addWidget(next, 1);
        }
        column->addLayout(buttons);
    }

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const int columns = m_columns;
    // Equal stretch for each column, including those left empty, keeps tiles the same width in a
    // group with fewer tiles than columns.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    int cell = 0;
    // i runs over the group's items while cell starts at 0 on each page, so a later page also
    // fills from the top left. With 3 columns the fifth tile is cell 4 and lands in row 1, column
    // 1.
    for (qsizetype i = window.offset; i < window.end(); ++i, ++cell) {
        const VisualItem &item = group.items[std::size_t(i)];
        // Animals are titled by their type, the other kinds by their own name.
        const QString title =
            group.kind == VisualKind::Animal ? typeNameOf(item.typeId, translated(u"common.unknown"_s)) : item.name;
        auto *tile = new VisualTile(kind, item.id, title, box);
        connect(tile, &VisualTile::tapped, this, [this](const QString &type, qint64 id) {
            if (m_onSelectScope)
                m_onSelectScope(type, id);
        });
        grid->addWidget(tile, cell / columns, cell % columns);
    }
    column->addLayout(grid);
    return box;
}

QWidget *VisualPage::animalCardView()
{
    // Kept in m_animal, also when empty, because showsOtherThan() compares the next row with it.
    // rebuild() leaves m_view to this method in the animal case, so both outcomes set it.
    m_animal = animalShown();
    if (!m_animal) {
        m_view = VisualView::EmptyScope;
        return emptyScopeView();
    }
    m_view = VisualView::AnimalCard;
    const QString typeName = typeNameOf(m_animal->typeId, u"unknown"_s);
    auto *host = new QWidget(this);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(12, 8, 12, 12);
    column->addWidget(new AnimalCard(typeName, m_animal->alive, m_animal->healthy,
                                     translated(u"visualQuadrant.statusIndicators.healthy"_s),
                                     translated(u"visualQuadrant.statusIndicators.alive"_s), host),
                      1);
    return host;
}

// Builds a centred message between two stretches. With busy set the progress bar takes the icon's
// place, and an empty description key leaves that line out. noFarmView() relies on the layout
// being a QVBoxLayout whose last item is a stretch.
QWidget *VisualPage::messageView(const QString &icon, const QColor &colour, const QString &titleKey,
                                 const QString &descriptionKey, bool busy)
{
    auto *host = new QWidget(this);
    host->setObjectName(u"visualMessage"_s);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    if (busy) {
        column->addWidget(spinner(host), 0, Qt::AlignHCenter);
    } else if (!icon.isEmpty()) {
        auto *badge = engine::look::iconLabel(icon, 28, colour, host);
        badge->setFixedSize(56, 56);
        badge->setAlignment(Qt::AlignCenter);
        // The badge is 56 px square with a radius of 28, which makes it a circle. HexArgb is
        // needed because the default form of name() drops the alpha value and would give a solid
        // colour.
        QColor tint = colour;
        tint.setAlphaF(0.18);
        badge->setStyleSheet(u"background:%1; border-radius:28px;"_s.arg(tint.name(QColor::HexArgb)));
        column->addWidget(badge, 0, Qt::AlignHCenter);
    }
    auto *title = engine::look::textLabel(translated(titleKey), engine::look::font(13, QFont::DemiBold), engine::look::OnSurface, host);
    title->setObjectName(u"visualMessageTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!descriptionKey.isEmpty()) {
        auto *text = engine::look::textLabel(translated(descriptionKey), engine::look::font(10), engine::look::Muted, host);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    }
    column->addStretch(1);
    return host;
}

QWidget *VisualPage::emptyScopeView()
{
    static const QHash<QString, QString> keys = {
        {u"Farm"_s, u"overview.visual.emptyStates.farm"_s},
        {u"Building"_s, u"overview.visual.emptyStates.building"_s},
        {u"Section"_s, u"overview.visual.emptyStates.section"_s},
        {u"Coop"_s, u"overview.visual.emptyStates.coop"_s},
    };
    return messageView(u"info_outline"_s, engine::look::Grey,
                       keys.value(m_scopeType, u"overview.visual.emptyStates.default"_s), QString(), false);
}

QWidget *VisualPage::noFarmView()
{
    // Without a role function the viewer is treated as not being an owner and gets the employment
    // and farm-switch buttons.
    const bool owner = m_services.viewerRole && access::isOwnerRole(m_services.viewerRole());
    QWidget *host = messageView(u"agriculture"_s, engine::look::Green,
                                owner ? u"overview.visual.noFarm.title"_s : u"overview.visual.noFarmAssociation.title"_s,
                                owner ? u"overview.visual.noFarm.description"_s
                                      : u"overview.visual.noFarmAssociation.description"_s,
                                false);
    // The cast holds because messageView() gives its host a QVBoxLayout; changing the layout there
    // means changing this line too.
    auto *column = static_cast<QVBoxLayout *>(host->layout());
    // The buttons stand one under the other, each as wide as its text: side by side in a narrow overview card
    // their texts were cut to a few letters.
    auto *row = new QVBoxLayout;
    row->setSpacing(8);
    // The helper captures by reference and is used only inside this call. The click handler lives
    // as long as the button, so it takes its own copy of the link; an empty link makes the click
    // do nothing.
    const auto button = [&](const QString &name, const QString &key, const QString &style,
                            const OverviewLinks::Open &open) {
        auto *b = new QPushButton(translated(key), host);
        b->setObjectName(name);
        b->setStyleSheet(style + u" QPushButton { padding:8px 12px; }"_s);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this, open] {
            if (open)
                open(this);
        });
        row->addWidget(b, 0, Qt::AlignHCenter);
    };
    if (owner) {
        button(u"createFarmButton"_s, u"overview.visual.noFarm.createFarm"_s, engine::look::filledButtonStyle(engine::look::Green),
               m_services.links.createFarm);
    } else {
        button(u"findEmploymentButton"_s, u"overview.visual.noFarmAssociation.findEmployment"_s,
               engine::look::filledButtonStyle(engine::look::Blue), m_services.links.findEmployment);
        button(u"switchFarmButton"_s, u"overview.visual.noFarmAssociation.switchFarm"_s,
               engine::look::outlinedButtonStyle(engine::look::Blue), m_services.links.switchFarm);
    }
    // Inserts the buttons in front of the closing stretch, so they stay centred with the text.
    // Here the layout holds stretch, badge, title, description and stretch, a count of 5, so the
    // row goes in at index 4.
    column->insertLayout(column->count() - 1, row);
    return host;
}

} // namespace tolvane::overview
