/*
 * Builds the widgets that show one building's sections and direct coops, the view of one section's
 * coops, and the titled dialog around such content. The panel finds its building by key whenever
 * it needs it and makes its whole content anew on each change; which groups are collapsed and
 * which page is shown live in members, so they outlast the widgets. Taps and long presses leave
 * through the callbacks in `m_actions`, and the panel itself never edits the design. The section
 * view is built once and has no rebuild.
 */
#include "farmdesign/screens/buildingpanel.h"

#include "engine/widgets/look.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// `existing` and `fresh` matter only when `breakdown` is set; otherwise the card shows just icon,
// value and label.
QWidget *summaryCard(const QString &icon, const QColor &colour, int value, const QString &label, int existing, int fresh,
                     bool breakdown, const locale::Translations &t, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"SummaryCard"_s);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // The selector names the object so that the background and rounding do not spread to the
    // labels inside. `HexArgb` is needed because the default colour name drops the alpha, which
    // would paint the card in the full colour.
    card->setStyleSheet(u"#SummaryCard { background: %1; border-radius: 10px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    column->addWidget(designIcon(icon, 20, colour, card), 0, Qt::AlignCenter);
    QFont number = look::textFont(look::TextStyle::Title);
    number.setBold(true);
    QLabel *valueLabel = look::textLabel(QString::number(value), number, colour, card);
    valueLabel->setObjectName(u"summaryValue"_s);
    valueLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(valueLabel);
    QLabel *caption = look::textLabel(label, look::textFont(look::TextStyle::Caption), look::Muted, card);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    if (breakdown) {
        auto *badges = new QHBoxLayout;
        badges->addStretch(1);
        // A badge for zero is left out: 2 existing and 0 new shows only the existing badge. The
        // stretches on both sides keep one or two badges centred.
        if (existing > 0)
            badges->addWidget(countChip(t.translate(u"structural_management.existingItem"_s) + u": "_s
                                            + QString::number(existing), look::Blue, card));
        if (fresh > 0)
            badges->addWidget(countChip(t.translate(u"structural_management.newItem"_s) + u": "_s + QString::number(fresh),
                                        look::Green, card));
        badges->addStretch(1);
        column->addLayout(badges);
    }
    return card;
}

// Equal stretches above and below hold the icon and the two lines in the middle of the height the
// view is given.
QWidget *centredEmpty(const QString &icon, const QString &title, const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(designIcon(icon, 48, look::Grey, view), 0, Qt::AlignCenter);
    QLabel *first = look::textLabel(title, look::textFont(look::TextStyle::Body), look::Grey, view);
    first->setAlignment(Qt::AlignCenter);
    column->addWidget(first);
    QLabel *second = look::textLabel(text, look::textFont(look::TextStyle::Caption), look::Grey, view);
    second->setAlignment(Qt::AlignCenter);
    column->addWidget(second);
    column->addStretch(1);
    return view;
}

QPushButton *backButton(const QString &text, QWidget *parent)
{
    auto *back = new QPushButton(look::icon(u"arrow_back"_s, 18, Qt::white), text, parent);
    back->setObjectName(u"designDialogBack"_s);
    back->setStyleSheet(look::filledButtonStyle(look::Primary));
    back->setMinimumHeight(44);
    // The button passes itself to `close`, so the same helper serves any content it is placed in.
    // As it is also the connection's context, the handler goes away with it.
    QObject::connect(back, &QPushButton::clicked, back, [back] { ui::AppDialogs::close(back); });
    return back;
}

} // namespace

BuildingDesignPanel::BuildingDesignPanel(const CreateFarmServices &services, const FarmDesign &design, QString key,
                                         bool managementMode, BuildingPanelActions actions, QWidget *parent)
    : QWidget(parent), m_services(services), m_design(design), m_key(std::move(key)), m_management(managementMode),
      m_actions(std::move(actions))
{
    setObjectName(u"BuildingDesignPanel"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 8, 12, 12);
    // Has to come last, because `rebuild` adds the content to `m_layout` and reads the members set
    // above.
    rebuild();
}

// Null when the design no longer has this key. The pointer leads into the map's vector, so adding
// or removing buildings can make it stale; look it up again and don't keep it.
const BuildingEntry *BuildingDesignPanel::building() const
{
    return m_design.buildings.find(m_key);
}

// Sections, direct coops and all coops, in that order. One direct coop and two sections with 3 and
// 4 coops give {2, 1, 8}; the last number already includes the direct coops. A missing building
// gives zeros, which `buildContent` shows as empty.
std::array<int, 3> BuildingDesignPanel::summary() const
{
    const BuildingEntry *b = building();
    if (!b)
        return {0, 0, 0};
    return {int(b->sections.size()), b->directCoops ? int(b->directCoops->size()) : 0, countBuildingCoops(*b)};
}

void BuildingDesignPanel::rebuild()
{
    // A rebuild can start from a signal of a widget inside the old content, such as a tap on a
    // group header, so deleting it at once would destroy the sender while its signal is still
    // running. Deletion waits for the event loop, and hiding keeps the old content from showing
    // beside the new until then.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = buildContent();
    m_layout->addWidget(m_content);
}

QWidget *BuildingDesignPanel::buildContent()
{
    const locale::Translations &t = *m_services.translations;
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::array<int, 3> counts = summary();
    // Stands in for a building that is gone. It has to be a named object, since `b` refers to it
    // for the rest of the method.
    const BuildingEntry empty;
    const BuildingEntry &b = building() ? *building() : empty;
    // Only direct coops are counted as existing here, to match the second card, whose value leaves
    // out coops in sections. The new ones are the rest: 5 direct coops with 3 existing give 2 new.
    int existingSections = 0, existingCoops = 0;
    for (const SectionEntry &s : b.sections)
        existingSections += s.isExisting ? 1 : 0;
    if (b.directCoops)
        for (const CoopEntry &c : *b.directCoops)
            existingCoops += c.isExisting ? 1 : 0;
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(summaryCard(SectionIcon, SectionColour, counts[0],
                                      locale::translateCount(t, u"farmCreation.design.sections"_s, counts[0]),
                                      existingSections, counts[0] - existingSections, m_management, t, content),
                          1);
    summaryRow->addWidget(summaryCard(CoopIcon, CoopColour, counts[1],
                                      locale::translateCount(t, u"farmCreation.design.directCoops"_s, counts[1]),
                                      existingCoops, counts[1] - existingCoops, m_management, t, content),
                          1);
    // The total has no breakdown, so the two zeros are never shown.
    summaryRow->addWidget(summaryCard(u"functions"_s, look::Blue, counts[2], t.translate(u"farmCreation.design.totalCoops"_s),
                                      0, 0, false, t, content),
                          1);
    column->addLayout(summaryRow);

    // Only the groups go into the scrolled widget. The summary row and the back button sit in the
    // outer column, so they stay in view while a long list scrolls.
    auto *host = new QWidget(content);
    QWidget *scrolled = look::scrollContent(host);
    auto *body = new QVBoxLayout(scrolled);
    body->setContentsMargins(0, 0, 4, 0);
    body->setSpacing(8);
    // A group is built only when it has items. `buildGroup` relies on this: a count above zero
    // proves that the building exists, and it uses the pointer without a test.
    if (counts[0] > 0)
        body->addWidget(buildGroup(Sections, scrolled));
    if (counts[1] > 0)
        body->addWidget(buildGroup(DirectCoops, scrolled));
    if (counts[0] == 0 && counts[1] == 0)
        body->addWidget(centredEmpty(u"inbox"_s, t.translate(u"farmCreation.design.buildingEmptyMessage"_s),
                                     t.translate(u"farmCreation.design.addItemsInstruction"_s), scrolled));
    // Takes up the spare height, so that short groups stay at the top.
    body->addStretch(1);
    column->addWidget(host, 1);
    column->addWidget(backButton(t.translate(u"farmCreation.design.backToFarm"_s), content));
    return content;
}

// Makes one group: a header that folds it, a paging bar if needed, and the cards of the current
// page in two columns. Call it only while the building exists.
QWidget *BuildingDesignPanel::buildGroup(Group group, QWidget *parent)
{
    const locale::Translations &t = *m_services.translations;
    const BuildingEntry &b = *building();
    // Lets `coops` be a reference whether or not the building has a direct coop list, without
    // copying it.
    const std::vector<CoopEntry> noCoops;
    const std::vector<CoopEntry> &coops = b.directCoops ? *b.directCoops : noCoops;
    const int count = group == Sections ? int(b.sections.size()) : int(coops.size());
    auto *box = new QWidget(parent);
    box->setObjectName(group == Sections ? u"PanelSections"_s : u"PanelCoops"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool isCollapsed = m_collapsed[std::size_t(group)];
    PressCard *header = group == Sections
                            ? groupHeader(SectionIcon, SectionColour,
                                          t.translate(u"farmCreation.design.sectionsTitle"_s, {{u"count"_s, count}}), isCollapsed, box)
                            : groupHeader(CoopIcon, CoopColour,
                                          t.translate(u"farmCreation.design.directCoopsTitle"_s, {{u"count"_s, count}}), isCollapsed, box);
    // The tap leads to a rebuild that replaces this header too, which is why the old content is
    // deleted later and not at once.
    connect(header, &PressCard::tapped, this, [this, group] { toggleGroup(group); });
    column->addWidget(header);
    // A collapsed group is its header alone; the title still gives the full count.
    if (isCollapsed)
        return box;
    // The loop below uses start and end as list indexes without a check of its own, so the window
    // has to fit the present count, even if items were removed since the page was chosen.
    const PageWindow shown = shownWindow(window(group), count);
    // A group that fits on one page gets no bar. Choosing a page stores the window and rebuilds
    // the panel.
    if (count > PageSize)
        column->addWidget(paginationBar(shown, count, t, [this, group](PageWindow w) { setWindow(group, w); }, box));
    QGridLayout *grid = twoColumnGrid();
    column->addLayout(grid);
    // A copy for the tap handlers, which run long after `b` has gone out of scope.
    const QString buildingName = b.name;
    int cell = 0;
    // `i` is the index in the whole list and `cell` the place on this page. If the page starts at
    // 20, item 20 goes to row 0, column 0, item 21 to row 0, column 1, and item 22 to row 1,
    // column 0.
    for (int i = shown.start; i < shown.end; ++i, ++cell) {
        // `designItemCard` hands back the layout for the chips through this pointer, so chips can
        // be added only after the card is made.
        QVBoxLayout *chips = nullptr;
        PressCard *card = nullptr;
        if (group == Sections) {
            const SectionEntry &section = b.sections[std::size_t(i)];
            card = designItemCard({SectionIcon, SectionColour, section.name, m_management, section.isExisting, true}, t, &chips, box);
            chips->addWidget(countChip(locale::translateCount(t, u"farmCreation.design.coopCount"_s, qint64(section.coops.size())),
                                       CoopColour, card));
            // Keeps the index and not a reference, because the section list may have changed or
            // moved by the time of the tap. The building is looked up again and the index checked,
            // so a tap on a card that no longer has a section does nothing.
            connect(card, &PressCard::tapped, this, [this, i, buildingName] {
                const BuildingEntry *current = building();
                if (current && i < int(current->sections.size()) && m_actions.openSection)
                    m_actions.openSection(current->sections[std::size_t(i)], buildingName);
            });
        } else {
            // Direct coop cards get no tap handler, as there is nothing below a coop to open.
            const CoopEntry &coop = coops[std::size_t(i)];
            card = designItemCard({CoopIcon, CoopColour, coop.name, m_management, coop.isExisting, false}, t, &chips, box);
            chips->addWidget(countChip(t.translate(u"farmCreation.design.directCoop"_s), CoopColour, card));
        }
        if (m_management) {
            chips->addWidget(existingBadge(group == Sections ? b.sections[std::size_t(i)].isExisting : coops[std::size_t(i)].isExisting,
                                           t.translate(u"structural_management.existingItem"_s),
                                           t.translate(u"structural_management.newItem"_s), card));
            // Reports the index in the whole list, not the place on the page, so the receiver can
            // use it directly. "coops" here means the building's direct coops; coops in sections
            // are not part of this panel.
            connect(card, &PressCard::longPressed, this, [this, group, i] {
                if (m_actions.itemAction)
                    m_actions.itemAction(group == Sections ? u"sections"_s : u"coops"_s, i);
            });
        }
        grid->addWidget(card, cell / 2, cell % 2);
    }
    return box;
}

// Flips the stored flag and rebuilds; the other group keeps its state and its page.
void BuildingDesignPanel::toggleGroup(Group group)
{
    m_collapsed[std::size_t(group)] = !m_collapsed[std::size_t(group)];
    rebuild();
}

void BuildingDesignPanel::setWindow(Group group, PageWindow window)
{
    // Stored before the rebuild, which reads it to choose the cards to show.
    m_windows[std::size_t(group)] = window;
    rebuild();
}

// Reads the names back from the cards on screen and not from the design, so it gives the current
// page only, and nothing for a group that is collapsed or empty. Searching inside `m_content`
// leaves out old cards that still wait for deletion.
QStringList BuildingDesignPanel::shownNames(Group group) const
{
    QStringList names;
    if (!m_content)
        return names;
    const QWidget *box = m_content->findChild<QWidget *>(group == Sections ? u"PanelSections"_s : u"PanelCoops"_s);
    if (!box)
        return names;
    // Depends on each card having the object name "DesignCard" and carrying its item's name in the
    // "itemName" property.
    for (const QWidget *card : box->findChildren<QWidget *>(u"DesignCard"_s))
        names.append(card->property("itemName").toString());
    return names;
}

// Everything is read from `section` while the constructor runs and no reference is kept, so the
// section may change or go away afterwards, but the view will not follow.
SectionCoopsView::SectionCoopsView(const CreateFarmServices &services, const SectionEntry &section,
                                   const QString &buildingName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"SectionCoopsView"_s);
    const locale::Translations &t = *services.translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);
    auto *total = new QFrame(this);
    total->setObjectName(u"TotalCard"_s);
    total->setStyleSheet(look::cardStyle(u"TotalCard"_s));
    auto *totalRow = new QHBoxLayout(total);
    totalRow->addWidget(designIcon(CoopIcon, 22, CoopColour, total));
    totalRow->addWidget(look::textLabel(t.translate(u"farmCreation.design.totalCoops"_s), look::textFont(look::TextStyle::Body),
                                        look::OnSurface, total),
                        1);
    QFont number = look::textFont(look::TextStyle::Title);
    number.setBold(true);
    QLabel *count = look::textLabel(QString::number(section.coops.size()), number, CoopColour, total);
    count->setObjectName(u"sectionCoopTotal"_s);
    totalRow->addWidget(count);
    column->addWidget(total);
    auto *host = new QWidget(this);
    QWidget *scrolled = look::scrollContent(host);
    auto *body = new QVBoxLayout(scrolled);
    body->setContentsMargins(0, 0, 4, 0);
    if (section.coops.empty()) {
        body->addWidget(centredEmpty(u"inbox"_s, t.translate(u"farmCreation.design.noCoopsInSection"_s),
                                     t.translate(u"farmCreation.design.addItemsInstruction"_s), scrolled));
    } else {
        QFont bold = look::textFont(look::TextStyle::Body);
        bold.setBold(true);
        body->addWidget(look::textLabel(t.translate(u"farmCreation.design.coopsTitle"_s, {{u"count"_s, int(section.coops.size())}}),
                                        bold, look::OnSurface, scrolled));
        QGridLayout *grid = twoColumnGrid();
        int cell = 0;
        // Each coop of the section gets a card, with no paging and no press handlers. Management
        // mode is passed as false, and no existing or new badge is added.
        for (const CoopEntry &coop : section.coops) {
            QVBoxLayout *chips = nullptr;
            PressCard *card = designItemCard({CoopIcon, CoopColour, coop.name, false, coop.isExisting, false}, t, &chips, scrolled);
            chips->addWidget(countChip(t.translate(u"farmCreation.design.sectionCoop"_s), CoopColour, card));
            grid->addWidget(card, cell / 2, cell % 2);
            ++cell;
        }
        body->addLayout(grid);
    }
    body->addStretch(1);
    column->addWidget(host, 1);
    // An empty building name means the section is treated as standing directly on the farm, so the
    // button speaks of going back to the farm.
    column->addWidget(backButton(buildingName.isEmpty()
                                     ? t.translate(u"farmCreation.design.backToFarm"_s)
                                     : t.translate(u"farmCreation.design.backToBuilding"_s, {{u"buildingName"_s, buildingName}}),
                                 this));
}

// Puts a tinted header with icon, title and close button over `content` and opens both as a
// dialog. `context` must not be null, as its window is read for the size.
void showDesignDialog(QWidget *context, QWidget *content, const QString &icon, const QColor &colour, const QString &title)
{
    auto *header = new QFrame;
    header->setObjectName(u"DesignDialogHeader"_s);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    // The background keeps its alpha through `HexArgb`, while the border uses the plain name and
    // so gets the full colour.
    header->setStyleSheet(u"#DesignDialogHeader { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        tint.name(QColor::HexArgb), colour.name()));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    row->addWidget(designIcon(icon, 22, colour, header));
    row->addSpacing(12);
    QFont bold = look::font(13, QFont::Bold);
    QLabel *label = look::textLabel(title, bold, colour.lighter(130), header);
    label->setObjectName(u"designDialogTitle"_s);
    row->addWidget(label, 1);
    auto *close = new QPushButton(look::icon(u"close"_s, 20, look::Muted), QString(), header);
    close->setObjectName(u"designDialogClose"_s);
    close->setFlat(true);
    close->setStyleSheet(look::textButtonStyle(look::Muted));
    // `content` is both the argument and the connection's context, so once it is destroyed the
    // handler can no longer run with a dangling pointer.
    QObject::connect(close, &QPushButton::clicked, content, [content] { ui::AppDialogs::close(content); });
    row->addWidget(close);
    ui::AppDialogOptions options;
    // The header was made without a parent and is handed over through the options.
    options.header = header;
    // A fifth of the window's height: 1000 gives 200. Without a window, 900 is used and gives 180.
    ui::AppDialogs::open(content, context, 0.2 * (context->window() ? context->window()->height() : 900), std::move(options));
}

} // namespace tolvane::farmdesign
