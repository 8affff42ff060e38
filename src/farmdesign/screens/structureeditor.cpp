/*
 * Edits a farm design as three groups of cards: buildings, sections directly on the farm and coops
 * directly on the farm. A change goes into the design first, and rebuild then makes the cards anew
 * from it, so no card is updated in place. The section and coop buttons ask for a place and a
 * number before they add. A long press deletes after a question, or in management mode passes the
 * item to the owner's onItemAction. Collapsed groups and page windows are kept in the editor,
 * outside the cards, and so survive a rebuild.
 */
#include "farmdesign/screens/structureeditor.h"

#include "engine/widgets/look.h"
#include "farmdesign/screens/buildingpanel.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/destinationpicker.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// showsEmptyState recognises this widget by its object name. The stretches split the spare height
// 1 to 2, so of 300 pixels left over 100 go above the content and 200 below. The widget has no
// parent until rebuild gives it one.
QWidget *emptyState(const locale::Translations &t)
{
    auto *view = new QWidget;
    view->setObjectName(u"DesignEmptyState"_s);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *circle = new QFrame(view);
    circle->setObjectName(u"EmptyCircle"_s);
    QColor tint = look::Primary;
    tint.setAlphaF(0.12);
    // A radius of 44 on a fixed 88 by 88 frame makes a full circle, so the numbers go together.
    // The #EmptyCircle selector keeps the fill off the icon inside.
    circle->setStyleSheet(u"#EmptyCircle { background: %1; border-radius: 44px; }"_s.arg(tint.name(QColor::HexArgb)));
    circle->setFixedSize(88, 88);
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->addWidget(designIcon(u"architecture"_s, 44, look::Primary, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignCenter);
    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    QLabel *title = look::textLabel(t.translate(u"farmCreation.design.noStructures"_s), bold, look::OnSurface, view);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *text = look::textLabel(t.translate(u"farmCreation.design.noStructuresDesc"_s), look::textFont(look::TextStyle::Body),
                                   look::Muted, view);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *chip = new QFrame(view);
    chip->setObjectName(u"GetStartedChip"_s);
    QColor chipTint = look::Primary;
    chipTint.setAlphaF(0.15);
    chip->setStyleSheet(u"#GetStartedChip { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
        chipTint.name(QColor::HexArgb), look::Primary.name()));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 4, 10, 4);
    chipLayout->addWidget(designIcon(u"arrow_upward"_s, 14, look::Primary, chip));
    chipLayout->addWidget(look::textLabel(t.translate(u"farmCreation.design.getStarted"_s), look::textFont(look::TextStyle::Caption),
                                          look::Primary, chip));
    column->addWidget(chip, 0, Qt::AlignCenter);
    column->addStretch(2);
    return view;
}

QPushButton *addButton(const QString &text, const QString &icon, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 18, Qt::white), text, parent);
    button->setObjectName(name);
    button->setStyleSheet(look::filledButtonStyle(colour));
    button->setMinimumHeight(40);
    return button;
}

} // namespace

// m_body is the empty place below the button bar, which rebuild fills from the design as it is
// now; start() completes the design later. m_design refers to the owner's design, which must
// outlive the editor.
StructureEditor::StructureEditor(const CreateFarmServices &services, FarmDesign &design, StructureEditorOptions options,
                                 QWidget *parent)
    : QWidget(parent), m_services(services), m_design(design), m_options(std::move(options))
{
    setObjectName(u"StructureEditor"_s);
    const locale::Translations &t = *m_services.translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_addBuilding = addButton(t.translate(u"farmCreation.design.addBuilding"_s), u"add"_s, BuildingColour, u"addBuilding"_s, this);
    m_addSection = addButton(t.translate(u"farmCreation.design.addSection"_s), u"add"_s, SectionColour, u"addSection"_s, this);
    m_addCoop = addButton(t.translate(u"farmCreation.design.addCoop"_s), u"add"_s, CoopColour, u"addCoop"_s, this);
    bar->addWidget(m_addBuilding, 1);
    bar->addWidget(m_addSection, 1);
    bar->addWidget(m_addCoop, 1);
    column->addLayout(bar);
    connect(m_addBuilding, &QPushButton::clicked, this, &StructureEditor::addBuildingNow);
    connect(m_addSection, &QPushButton::clicked, this, [this] {
        // Dropping the task does not stop the flow: a QCoro coroutine runs on without its task
        // object, and it checks for itself whether the editor still exists.
        QCoro::Task<> flow = addSectionFlow();
        Q_UNUSED(flow);
    });
    connect(m_addCoop, &QPushButton::clicked, this, [this] {
        QCoro::Task<> flow = addCoopFlow();
        Q_UNUSED(flow);
    });
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    rebuild();
}

// The returned function holds the shared translations and not `this`, so it stays usable without
// the editor. Called with a key and 3, it translates the key with number = "3".
NumberedText StructureEditor::numbered() const
{
    std::shared_ptr<const locale::Translations> t = m_services.translations;
    return [t](const QString &key, int number) { return t->translate(key, {{u"number"_s, QString::number(number)}}); };
}

// Later calls do nothing. Emptiness is read before completeDesign works on the design, so the
// greeting depends on the design as it was handed over.
void StructureEditor::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool empty = isDesignEmpty(m_design);
    // After the first frame, so the frame is in place when the greeting shows.
    QPointer<StructureEditor> self(this);
    QTimer::singleShot(0, this, [self, empty] {
        if (!self)
            return;
        completeDesign(self->m_design, self->numbered());
        if (empty)
            self->hint(u"farmCreation.design.welcomeMessage"_s, look::Blue);
        self->rebuild();
    });
}

// Does nothing when no m_hint is set. A negative count picks the plain text; 0 and above picks the
// form for that number, so 0 is announced as a count and not treated as missing.
void StructureEditor::hint(const QString &key, const QColor &colour, int count)
{
    if (!m_hint)
        return;
    const locale::Translations &t = *m_services.translations;
    m_hint(count < 0 ? t.translate(key) : locale::translateCount(t, key, count), colour);
}

// Replaces the whole content by a new build from the design. It has to follow a change, since the
// cards hold texts and positions from the time they were built: once farm section 1 of the indexes
// 0 to 2 is deleted, the old card for index 2 would point past the end.
void StructureEditor::rebuild()
{
    // The list keeps its scroll position across changes of the design.
    int scrolled = 0;
    if (m_content) {
        if (const auto *area = m_content->findChild<QScrollArea *>())
            scrolled = area->verticalScrollBar()->value();
        // rebuild can run inside a signal of a widget in the old content, such as a tapped group
        // header, so deleting it at once would destroy the sender in mid-call. Until the deletion
        // happens, the hidden widget takes no room in the layout.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = isDesignEmpty(m_design) ? emptyState(*m_services.translations) : buildList();
    m_content->setParent(this);
    m_body->addWidget(m_content);
    m_content->show();
    // The empty state has no scroll area and skips this. A value set at once would be cut to a
    // range that is not there yet; set later, Qt cuts it to the new range, so a list that got
    // shorter stops at its end.
    if (auto *area = m_content->findChild<QScrollArea *>()) {
        QPointer<QScrollArea> guard(area);
        // After the new list has its height.
        QTimer::singleShot(0, area, [guard, scrolled] {
            if (guard)
                guard->verticalScrollBar()->setValue(scrolled);
        });
    }
}

bool StructureEditor::showsEmptyState() const
{
    return m_content && m_content->objectName() == u"DesignEmptyState"_s;
}

// A group without entries is left out together with its header. For the direct coops, a missing
// list and an empty one are the same. The host gets its parent in rebuild.
QWidget *StructureEditor::buildList()
{
    auto *host = new QWidget;
    host->setObjectName(u"StructureList"_s);
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    if (!m_design.buildings.empty())
        column->addWidget(buildGroup(Buildings, content));
    if (!m_design.farmLevel.sections.empty()) {
        column->addSpacing(18);
        column->addWidget(buildGroup(FarmSections, content));
    }
    if (m_design.farmLevel.directCoops && !m_design.farmLevel.directCoops->empty()) {
        column->addSpacing(18);
        column->addWidget(buildGroup(FarmCoops, content));
    }
    column->addStretch(1);
    return host;
}

// Builds the header and, unless the group is collapsed, the cards of one page in two columns.
// `group` also serves as an index, here, in shownNames and into m_collapsed and m_windows, so the
// name lists in both functions must keep the order of the enumerators.
QWidget *StructureEditor::buildGroup(Group group, QWidget *parent)
{
    const locale::Translations &t = *m_services.translations;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringList{u"BuildingsGroup"_s, u"FarmSectionsGroup"_s, u"FarmCoopsGroup"_s}.at(group));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::vector<CoopEntry> noCoops;
    const std::vector<CoopEntry> &farmCoops = m_design.farmLevel.directCoops ? *m_design.farmLevel.directCoops : noCoops;
    const int count = group == Buildings      ? int(m_design.buildings.size())
                      : group == FarmSections ? int(m_design.farmLevel.sections.size())
                                              : int(farmCoops.size());
    const QString titleKey = group == Buildings      ? u"farmCreation.design.buildings"_s
                             : group == FarmSections ? u"farmCreation.design.sections"_s
                                                     : u"farmCreation.design.farmDirectCoops"_s;
    const QString icon = group == Buildings ? BuildingIcon : group == FarmSections ? SectionIcon : CoopIcon;
    const QColor colour = group == Buildings ? BuildingColour : group == FarmSections ? SectionColour : CoopColour;
    PressCard *header = groupHeader(icon, colour, t.translate(titleKey) + u" ("_s + QString::number(count) + u")"_s,
                                    collapsed(group), box);
    connect(header, &PressCard::tapped, this, [this, group] { toggleGroup(group); });
    column->addWidget(header);
    // The cards of a collapsed group are not hidden but do not exist, so shownNames returns an
    // empty list for it.
    if (collapsed(group))
        return box;
    column->addSpacing(4);
    // The stored window may come from a time when the group was longer, so the loop uses what
    // shownWindow makes of it for the present count.
    const PageWindow shown = shownWindow(window(group), count);
    if (count > PageSize) {
        column->addWidget(paginationBar(shown, count, t, [this, group](PageWindow w) { setWindow(group, w); }, box));
    }
    column->addSpacing(8);
    QGridLayout *grid = twoColumnGrid();
    column->addLayout(grid);
    const bool management = m_options.managementMode;
    int cell = 0;
    // i is the position in the design and goes into the lambdas; cell is the place in the grid and
    // starts at 0 on each page. With a window from 20 to 23, i = 22 has cell 2 and goes to row 1,
    // column 0.
    for (int i = shown.start; i < shown.end; ++i, ++cell) {
        QVBoxLayout *chips = nullptr;
        PressCard *card = nullptr;
        if (group == Buildings) {
            const auto &[key, building] = m_design.buildings.items()[std::size_t(i)];
            const QString name = building.name.isEmpty() ? key : building.name;
            card = designItemCard({BuildingIcon, BuildingColour, name, management, building.isExisting, true}, t, &chips, box);
            auto *row = new QHBoxLayout;
            row->setSpacing(4);
            if (management) {
                // Only the existing entries are counted, and the new ones are the remainder: 5
                // sections with 3 existing give 3 and 2.
                int existingSections = 0;
                for (const SectionEntry &s : building.sections)
                    existingSections += s.isExisting ? 1 : 0;
                int existingCoops = 0;
                const int directCoops = building.directCoops ? int(building.directCoops->size()) : 0;
                if (building.directCoops)
                    for (const CoopEntry &c : *building.directCoops)
                        existingCoops += c.isExisting ? 1 : 0;
                row->addWidget(splitCountChip(t.translate(u"farmCreation.design.sections"_s) + u": "_s
                                                  + QString::number(building.sections.size()),
                                              SectionColour, existingSections, int(building.sections.size()) - existingSections,
                                              card));
                // Only the direct coops are split: the coops inside the sections are not.
                row->addWidget(splitCountChip(t.translate(u"farmCreation.design.coops"_s) + u": "_s
                                                  + QString::number(countBuildingCoops(building)),
                                              CoopColour, existingCoops, directCoops - existingCoops, card));
                chips->addWidget(existingBadge(building.isExisting, t.translate(u"structural_management.existingItem"_s),
                                               t.translate(u"structural_management.newItem"_s), card));
            } else {
                row->addWidget(countChip(locale::translateCount(t, u"farmCreation.design.sectionCount"_s,
                                                                qint64(building.sections.size())),
                                         SectionColour, card));
                row->addWidget(countChip(locale::translateCount(t, u"farmCreation.design.coopCount"_s,
                                                                qint64(countBuildingCoops(building))),
                                         CoopColour, card));
            }
            row->addStretch(1);
            chips->addLayout(row);
            // The handlers run after this loop has ended, so they hold copies of the key and the
            // name and find the building again by its key.
            const QString buildingKey = key;
            connect(card, &PressCard::tapped, this, [this, buildingKey] { openBuildingPanel(buildingKey); });
            connect(card, &PressCard::longPressed, this, [this, buildingKey, name] {
                // Management mode returns here even when onItemAction is not set, so a long press
                // never falls through to the direct deletion. The key alone identifies a building,
                // so both indexes are -1.
                if (m_options.managementMode) {
                    if (m_options.onItemAction)
                        m_options.onItemAction(u"Building"_s, DesignPlace{DesignPlace::Kind::Building, buildingKey, -1}, -1, {});
                    return;
                }
                QCoro::Task<> deleting = confirmAndDelete(Buildings, buildingKey, -1);
                Q_UNUSED(deleting);
            });
        } else if (group == FarmSections) {
            const SectionEntry &section = m_design.farmLevel.sections[std::size_t(i)];
            card = designItemCard({SectionIcon, SectionColour, section.name, management, section.isExisting, true}, t, &chips, box);
            auto *row = new QHBoxLayout;
            row->addWidget(countChip(locale::translateCount(t, u"farmCreation.design.coopCount"_s, qint64(section.coops.size())),
                                     CoopColour, card));
            if (management)
                row->addWidget(existingBadge(section.isExisting, t.translate(u"structural_management.existingItem"_s),
                                             t.translate(u"structural_management.newItem"_s), card));
            row->addStretch(1);
            chips->addLayout(row);
            // Checks the index against the design at the time of the tap, as the vector may have
            // become shorter since the card was built. The empty string stands for a section
            // outside any building.
            connect(card, &PressCard::tapped, this, [this, i] {
                if (i < int(m_design.farmLevel.sections.size()))
                    openSectionCoops(m_design.farmLevel.sections[std::size_t(i)], QString());
            });
            connect(card, &PressCard::longPressed, this, [this, i] {
                if (m_options.managementMode) {
                    if (m_options.onItemAction)
                        m_options.onItemAction(u"Section"_s, DesignPlace{DesignPlace::Kind::FarmSection, {}, i}, i, {});
                    return;
                }
                QCoro::Task<> deleting = confirmAndDelete(FarmSections, {}, i);
                Q_UNUSED(deleting);
            });
        } else {
            const CoopEntry &coop = farmCoops[std::size_t(i)];
            card = designItemCard({CoopIcon, CoopColour, coop.name.isEmpty() ? u"Coop"_s : coop.name, management,
                                   coop.isExisting, false},
                                  t, &chips, box);
            auto *row = new QHBoxLayout;
            row->addWidget(countChip(t.translate(u"farmCreation.design.farmDirect"_s), CoopColour, card));
            if (management)
                row->addWidget(existingBadge(coop.isExisting, t.translate(u"structural_management.existingItem"_s),
                                             t.translate(u"structural_management.newItem"_s), card));
            row->addStretch(1);
            chips->addLayout(row);
            // A coop card reacts to the long press only; no tap is connected. Its place is the
            // farm itself, with -1, and i alone says which of the direct coops is meant.
            connect(card, &PressCard::longPressed, this, [this, i] {
                if (m_options.managementMode) {
                    if (m_options.onItemAction)
                        m_options.onItemAction(u"Coop"_s, DesignPlace{DesignPlace::Kind::Farm, {}, -1}, i, {});
                    return;
                }
                QCoro::Task<> deleting = confirmAndDelete(FarmCoops, {}, i);
                Q_UNUSED(deleting);
            });
        }
        grid->addWidget(card, cell / 2, cell % 2);
    }
    return box;
}

// Reads the names from the cards that are built and not from the design, so entries on other pages
// are missing. Without content, or without the group, the list is empty.
QStringList StructureEditor::shownNames(Group group) const
{
    QStringList names;
    if (!m_content)
        return names;
    static const QStringList groupNames{u"BuildingsGroup"_s, u"FarmSectionsGroup"_s, u"FarmCoopsGroup"_s};
    const QWidget *box = m_content->findChild<QWidget *>(groupNames.at(group));
    if (!box)
        return names;
    for (const QWidget *card : box->findChildren<QWidget *>(u"DesignCard"_s))
        names.append(card->property("itemName").toString());
    return names;
}

void StructureEditor::toggleGroup(Group group)
{
    m_collapsed[std::size_t(group)] = !m_collapsed[std::size_t(group)];
    rebuild();
}

void StructureEditor::setWindow(Group group, PageWindow window)
{
    m_windows[std::size_t(group)] = window;
    rebuild();
}

// onChanged comes last, when design and cards already agree, and is called in management mode
// only. The two functions below keep the same order.
void StructureEditor::addBuildingNow()
{
    addBuilding(m_design, numbered());
    rebuild();
    hint(u"farmCreation.design.buildingAdded"_s, look::Green);
    if (m_options.managementMode && m_options.onChanged)
        m_options.onChanged();
}

void StructureEditor::addSectionsNow(int count, const DesignPlace &place)
{
    const int added = addSections(m_design, count, place, numbered());
    rebuild();
    hint(u"farmCreation.design.sectionsAdded"_s, look::Green, added);
    if (m_options.managementMode && m_options.onChanged)
        m_options.onChanged();
}

void StructureEditor::addCoopsNow(int count, const DesignPlace &place)
{
    const int added = addCoops(m_design, count, place, numbered());
    rebuild();
    // hint would announce 0 as a count, so the message is left out when no coop was added; the
    // rebuild and onChanged still happen.
    if (added > 0)
        hint(u"farmCreation.design.coopsAdded"_s, look::Green, added);
    if (m_options.managementMode && m_options.onChanged)
        m_options.onChanged();
}

// Two questions come before the change: where the sections go, then how many. Cancelling either
// one ends the flow before addSectionsNow. The editor can be destroyed while a dialog is open, so
// `self` is tested after each wait and before the next use of a member. addCoopFlow follows the
// same pattern.
QCoro::Task<> StructureEditor::addSectionFlow()
{
    QPointer<StructureEditor> self(this);
    std::optional<DestinationEntry> place = co_await pickDestination(this, m_design, u"section"_s, m_services);
    if (!self || !place)
        co_return;
    const locale::Translations &t = *m_services.translations;
    std::optional<int> count = co_await askDesignQuantity(this, t.translate(u"farmCreation.design.addSection"_s), place->title,
                                                          m_services);
    if (!self || !count)
        co_return;
    self->addSectionsNow(*count, place->place);
}

QCoro::Task<> StructureEditor::addCoopFlow()
{
    QPointer<StructureEditor> self(this);
    std::optional<DestinationEntry> place = co_await pickDestination(this, m_design, u"coop"_s, m_services);
    if (!self || !place)
        co_return;
    const locale::Translations &t = *m_services.translations;
    std::optional<int> count = co_await askDesignQuantity(this, t.translate(u"farmCreation.design.addCoop"_s), place->title,
                                                          m_services);
    if (!self || !count)
        co_return;
    self->addCoopsNow(*count, place->place);
}

// The message appears only when deleteBuilding reports success, while the rebuild runs in both
// cases and so brings the cards back in line with the design. The two functions below work the
// same way.
void StructureEditor::deleteBuildingNow(const QString &key)
{
    if (deleteBuilding(m_design, key, numbered()))
        hint(u"farmCreation.design.buildingDeleted"_s, look::Orange);
    rebuild();
}

void StructureEditor::deleteFarmSectionNow(int index)
{
    if (deleteFarmSection(m_design, index, numbered()))
        hint(u"farmCreation.design.sectionDeleted"_s, look::Orange);
    rebuild();
}

void StructureEditor::deleteFarmCoopNow(int index)
{
    if (deleteFarmCoop(m_design, index, numbered()))
        hint(u"farmCreation.design.coopDeleted"_s, look::Orange);
    rebuild();
}

// The long-press handlers come here outside management mode. The key is taken by value because the
// caller has returned by the time the answer arrives. Buildings are deleted by key and ignore the
// index; the other two groups pass an empty key and use the index.
QCoro::Task<> StructureEditor::confirmAndDelete(Group group, QString buildingKey, int index)
{
    QPointer<StructureEditor> self(this);
    const locale::Translations &t = *m_services.translations;
    const QString typeKey = group == Buildings      ? u"farmCreation.design.addBuilding"_s
                            : group == FarmSections ? u"farmCreation.design.addSection"_s
                                                    : u"farmCreation.design.addCoop"_s;
    ConfirmTexts texts{t.translate(u"farmCreation.design.deleteConfirmTitle"_s),
                       t.translate(u"farmCreation.design.deleteConfirmMessage"_s, {{u"type"_s, t.translate(typeKey)}}),
                       t.translate(u"common.cancel"_s),
                       t.translate(u"common.delete"_s),
                       look::Red,
                       {},
                       {},
                       {},
                       {},
                       {}};
    const bool confirmed = co_await askConfirmation(this, std::move(texts));
    if (!confirmed || !self)
        co_return;
    if (group == Buildings)
        self->deleteBuildingNow(buildingKey);
    else if (group == FarmSections)
        self->deleteFarmSectionNow(index);
    else
        self->deleteFarmCoopNow(index);
}

// A key that is no longer in the design opens nothing. The panel's actions hold a guarded pointer
// to the editor and do nothing once it is gone.
void StructureEditor::openBuildingPanel(const QString &key)
{
    const BuildingEntry *building = m_design.buildings.find(key);
    if (!building)
        return;
    const QString name = building->name.isEmpty() ? key : building->name;
    BuildingPanelActions actions;
    QPointer<StructureEditor> self(this);
    actions.openSection = [self](const SectionEntry &section, const QString &buildingName) {
        if (self)
            self->openSectionCoops(section, buildingName);
    };
    // Without management mode or a callback the action stays empty. The kind "sections" becomes a
    // Section, and another kind a Coop. For building key "b1" and index 2, a section gets the
    // place {BuildingSection, "b1", 2} and a coop {Building, "b1", -1}; both pass 2 as the item's
    // index.
    if (m_options.managementMode && m_options.onItemAction) {
        actions.itemAction = [self, key, name](const QString &kind, int index) {
            if (!self || !self->m_options.onItemAction)
                return;
            if (kind == u"sections"_s)
                self->m_options.onItemAction(u"Section"_s, DesignPlace{DesignPlace::Kind::BuildingSection, key, index}, index, name);
            else
                self->m_options.onItemAction(u"Coop"_s, DesignPlace{DesignPlace::Kind::Building, key, -1}, index, name);
        };
    }
    auto *panel = new BuildingDesignPanel(m_services, m_design, key, m_options.managementMode, std::move(actions));
    showDesignDialog(this, panel, BuildingIcon, BuildingColour, name);
}

// Serves farm sections and sections inside a building alike. The dialog's title is the section's
// name; the building's name goes to the view and is empty when a farm section's card was tapped.
void StructureEditor::openSectionCoops(const SectionEntry &section, const QString &buildingName)
{
    auto *view = new SectionCoopsView(m_services, section, buildingName);
    showDesignDialog(this, view, SectionIcon, SectionColour, section.name);
}

} // namespace tolvane::farmdesign
