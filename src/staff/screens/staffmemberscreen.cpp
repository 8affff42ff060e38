/*
 * Shows one staff member as a column of cards and, to a viewer allowed to manage the member,
 * offers changes of role, finance access, scope and status, and termination. The record is looked
 * up by staff id and the cards redrawn at the start, on refresh and after farm data changes. A
 * tapped action starts a coroutine that may first ask in a dialog; its request then ends in
 * showOutcome, which reports and redraws or closes. m_loading is set before a request and cleared
 * in showOutcome, and holds back a second one. After a wait the coroutines check a QPointer before
 * using members again.
 */
#include "staff/screens/staffmemberscreen.h"

#include "locale/numberforms.h"

#include "access/roles.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "staff/sessionfarm.h"
#include "staff/staffchanges.h"
#include "staff/screens/staffwidgets.h"
#include "ui/selectors/entityentries.h"
#include "ui/selectors/entityicons.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

const QColor DeepOrange{0xff, 0x57, 0x22};
const QColor AmberColour{0xff, 0xc1, 0x07};

// One row of the management list. The title key has two uses: it gives the shown text, and
// runAction picks the coroutine by it, so renaming a key means changing both places.
struct Action {
    QString titleKey;
    QString descriptionKey;
    QString icon;
    QColor colour;
    // Paints the card and its title red; the icon colour is set apart from it by `colour`.
    bool destructive = false;
    bool gapBefore = false;
};

/// A chip of a scope entry: its icon in its colour and its name, on a tint of the colour.
QWidget *entryChip(const ui::SelectableEntity &entry, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(u"ScopeChip"_s);
    // The rule names the frame by its object name, so the tint and rounding stay on the frame and
    // are not inherited by the labels inside it.
    chip->setStyleSheet(u"QFrame#ScopeChip { background: rgba(%1, %2, %3, 0.1); border-radius: 14px; }"_s.arg(
        entry.colour.red()).arg(entry.colour.green()).arg(entry.colour.blue()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(ui::entityGlyphLabel(entry.icon, 16, entry.colour, chip));
    QLabel *name = look::textLabel(entry.name, look::font(13), look::OnSurface, chip);
    name->setWordWrap(false);
    name->setObjectName(u"ScopeChipName"_s);
    row->addWidget(name);
    return chip;
}

QWidget *chipsOf(const QList<ui::SelectableEntity> &entries, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *flow = new widgets::FlowLayout(box);
    for (const ui::SelectableEntity &entry : entries)
        flow->addWidget(entryChip(entry, box));
    return box;
}

/// A box tinted with `colour` holding an icon and a text.
QFrame *noticeBox(const QString &icon, const QString &text, const QColor &colour, QWidget *parent, const QString &name)
{
    // The card hands back its inner column through `rows`. statusCard later inserts a heading into
    // that same column, so the box has to keep a vertical layout.
    QVBoxLayout *rows = nullptr;
    QFrame *box = widgets::card(parent, &rows, colour);
    box->setObjectName(name);
    auto *line = new QHBoxLayout;
    line->addWidget(look::iconLabel(icon, 20, colour, box), 0, Qt::AlignTop);
    line->addWidget(look::textLabel(text, look::font(13), look::OnSurface, box), 1);
    rows->addLayout(line);
    return box;
}

/// The member's name in the suspend and terminate questions; `unnamed` for a member without one.
QString nameInMessages(const StaffRecord &record, const QString &unnamed)
{
    // A name can be absent or present but empty; both count as unnamed.
    return record.name && !record.name->isEmpty() ? *record.name : unnamed;
}

// Sorts entries into the id lists of a scope request. Animals come in separately and entries of
// type Animal are passed over, because the caller decides which animal ids stay, including ids
// that have no entry. With entries Building 3, Coop 3 and Animal 9 and animals {9, 12}, the result
// is buildings {3}, coops {3}, animals {9, 12}.
ScopeIds idsOf(const QList<ui::SelectableEntity> &entries, const QList<qint64> &animals)
{
    ScopeIds ids;
    for (const ui::SelectableEntity &entry : entries) {
        if (entry.type == u"Building"_s)
            ids.buildings << entry.id;
        else if (entry.type == u"Section"_s)
            ids.sections << entry.id;
        else if (entry.type == u"Coop"_s)
            ids.coops << entry.id;
        else if (entry.type == u"Flock"_s)
            ids.flocks << entry.id;
    }
    ids.animals = animals;
    return ids;
}


} // namespace

// The summary gives a record to show at once; loadStaffRecord then replaces it with the stored row
// if there is one. The order matters: both pages and m_rows must exist before that call, since it
// ends in rebuild, which fills them.
StaffMemberScreen::StaffMemberScreen(StaffServicesPtr services, farm::StaffSummary member, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(StaffRecord::fromSummary(member)),
      m_body(new QStackedWidget(this))
{
    QVBoxLayout *layout = widgets::pageLayout(this, u"StaffMemberScreen"_s);
    QPushButton *refreshButton = widgets::iconButton(u"refresh"_s, nullptr);
    refreshButton->setObjectName(u"RefreshButton"_s);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on after its
    // handle is gone.
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    const QString title = m_record.name && !m_record.name->isEmpty() ? *m_record.name : m_services->tr(u"staff.details.title"_s);
    layout->addWidget(widgets::pageBar(this, title, refreshButton));
    // The stack has two pages, the progress view and the list of cards; rebuild chooses between
    // them by m_loading.
    m_progress = widgets::progressView(m_body);
    m_body->addWidget(m_progress);
    m_list = new QWidget(m_body);
    QWidget *content = look::scrollContent(m_list);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(16, 8, 16, 24);
    m_rows->setSpacing(14);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    // The farm data reloads after every change, here or on another device: the names and the row follow it.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { loadStaffRecord(); });
    loadStaffRecord();
}

// Empty when the session has no farm. The change methods then stop without sending anything, as
// every request names its farm.
std::optional<qint64> StaffMemberScreen::currentFarmId() const
{
    return sessionFarmId(m_services->auth.state());
}

bool StaffMemberScreen::viewerIsOwner() const
{
    return isOwnerRole(viewerRole(m_services->auth.state()));
}

// Looks the member up by the staff id already held. Without a lookup function or a matching row
// the record stays as it was, so the screen keeps showing the last known data. The scope entries
// are built before the redraw because the scope card and the action list both read them.
void StaffMemberScreen::loadStaffRecord()
{
    if (m_services->findStaffRow)
        if (const std::optional<db::Staff> row = m_services->findStaffRow(m_record.staffId))
            m_record = StaffRecord::fromRow(*row);
    buildScopeEntries();
    rebuild();
}

// Turns the ids of the record into entries with name, icon and colour, in the order buildings,
// sections, coops, flocks, animals. While no farm data is loaded the earlier entries are kept.
void StaffMemberScreen::buildScopeEntries()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    if (!loaded)
        return;
    QList<ui::SelectableEntity> entries;
    // Adds the entries for one kind of place or animal in the order of the record's ids. An id
    // with no item in the loaded list is skipped: ids {4, 9} with only 4 loaded give one entry.
    const auto add = [&entries](const QList<qint64> &ids, const auto &list, auto make) {
        for (const qint64 id : ids) {
            const auto it = std::find_if(list.begin(), list.end(), [id](const auto &item) { return item.id == id; });
            if (it != list.end())
                entries << make(*it);
        }
    };
    const farm::PlaceNames names(*loaded);
    add(m_record.buildingIds, *loaded->buildings, [&](const auto &b) { return ui::buildingEntry(b, names, false); });
    add(m_record.sectionIds, *loaded->sections, [&](const auto &s) { return ui::sectionEntry(s, names, false); });
    add(m_record.coopIds, *loaded->coops, [&](const auto &c) { return ui::coopEntry(c, names, false); });
    add(m_record.flockIds, *loaded->flocks, [](const auto &f) { return ui::flockEntry(f); });
    add(m_record.animalIds, *loaded->animals,
        [&](const auto &a) { return ui::animalEntry(a, *loaded, *m_services->translations); });
    m_scopeEntries = entries;
}

// Reads the key stored on each title label instead of its text, so the answer does not depend on
// the chosen language.
QStringList StaffMemberScreen::actionTitles() const
{
    QStringList titles;
    for (const auto *label : m_list->findChildren<QLabel *>(u"ActionTitle"_s))
        titles << label->property("titleKey").toString();
    return titles;
}

// Throws all cards away and builds them anew from m_record and m_scopeEntries, so a change of
// either shows only after this call. The cards are also built while the progress page is in front;
// they then wait behind it.
void StaffMemberScreen::rebuild()
{
    m_body->setCurrentWidget(m_loading ? m_progress : m_list);
    widgets::clear(m_rows);
    m_rows->addWidget(headerCard());
    m_rows->addWidget(statusCard());
    m_rows->addWidget(scopeCard());
    if (m_record.memberIsManager())
        m_rows->addWidget(financeCard());
    // Null when nobody is signed in; the permission check then gets an empty user id.
    const auto *signedIn = std::get_if<net::Authenticated>(&m_services->auth.state());
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    const QString farmOwner = loaded && loaded->farm ? loaded->farm->farmOwner : QString();
    // The action list is left out entirely, not disabled, when the viewer may not manage this
    // member. The farm's owner is passed along, empty while no farm is loaded.
    if (canManageMember(viewerRole(m_services->auth.state()), signedIn ? signedIn->userId : QString(), m_record,
                        farmOwner))
        m_rows->addWidget(managementActions());
    // Takes up the spare height, so that a short list of cards stays at the top instead of
    // spreading out.
    m_rows->addStretch(1);
}

// Made without a parent, like the other cards of the list; adding it to m_rows gives it one and
// with that its owner.
QWidget *StaffMemberScreen::headerCard()
{
    QVBoxLayout *rows = nullptr;
    QFrame *card = widgets::card(nullptr, &rows);
    card->setObjectName(u"HeaderCard"_s);
    auto *line = new QHBoxLayout;
    line->setSpacing(14);
    line->addWidget(widgets::roundIcon(u"person"_s, m_record.memberIsActive() ? look::Purple : look::Grey, 56, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *name = look::textLabel(m_record.name && !m_record.name->isEmpty() ? *m_record.name : m_services->tr(u"common.unknown"_s),
                                   look::font(18, QFont::Bold), look::OnSurface, card);
    name->setObjectName(u"MemberName"_s);
    texts->addWidget(name);
    const QString role = m_record.memberRole();
    // The server's role names ("FarmManager") are shown by their texts; the colour still goes by the name.
    QLabel *badge = widgets::pill(access::roleDisplayName(role, *m_services->translations),
                                  QColor::fromRgb(roleColour(role)), card);
    badge->setObjectName(u"RoleBadge"_s);
    texts->addWidget(badge, 0, Qt::AlignLeft);
    auto *idLine = new QHBoxLayout;
    idLine->addWidget(look::iconLabel(u"badge"_s, 16, look::Muted, card));
    QLabel *id = look::textLabel(m_services->tr(u"staff.details.staffId"_s, {{u"id"_s, locale::figure(QString::number(m_record.staffId))}}), look::font(12), look::Muted, card);
    id->setObjectName(u"StaffIdLine"_s);
    idLine->addWidget(id, 1);
    texts->addLayout(idLine);
    line->addLayout(texts, 1);
    rows->addLayout(line);
    return card;
}

QWidget *StaffMemberScreen::statusCard()
{
    const bool active = m_record.memberIsActive();
    QFrame *box = noticeBox(active ? u"check_circle"_s : u"block"_s,
                            m_services->tr(active ? u"staff.details.activeDescription"_s : u"staff.details.suspendedDescription"_s),
                            active ? look::Green : look::Red, nullptr, u"StatusCard"_s);
    QLabel *heading = look::textLabel(m_services->tr(active ? u"staff.details.statusActive"_s : u"staff.details.statusSuspended"_s),
                                      look::font(15, QFont::Bold), active ? look::Green : look::Red, box);
    heading->setObjectName(u"StatusHeading"_s);
    // The cast relies on noticeBox building its box on a vertical column. Position 0 puts the
    // heading above the line with the icon and description.
    static_cast<QVBoxLayout *>(box->layout())->insertWidget(0, heading);
    return box;
}

QWidget *StaffMemberScreen::scopeCard()
{
    QVBoxLayout *rows = nullptr;
    QFrame *card = widgets::card(nullptr, &rows);
    card->setObjectName(u"ScopeCard"_s);
    rows->addWidget(look::textLabel(m_services->tr(u"staff.details.assignedScope"_s), look::font(15, QFont::Bold),
                                    look::OnSurface, card));
    // Whole farm access comes first and hides single entries. Otherwise the resolved entries
    // decide, not the raw ids of the record: with no entry to show, the warning box appears.
    if (m_record.memberHasWholeFarm())
        rows->addWidget(noticeBox(u"agriculture"_s, m_services->tr(u"staff.details.wholeFarmAccess"_s), look::Green, card,
                                  u"WholeFarmBox"_s));
    else if (!m_scopeEntries.isEmpty())
        rows->addWidget(chipsOf(m_scopeEntries, card));
    else
        rows->addWidget(noticeBox(u"warning"_s, m_services->tr(u"staff.details.noScopeAssigned"_s), AmberColour, card,
                                  u"NoScopeBox"_s));
    return card;
}

// Only added for managers by rebuild. It shows the state alone; granting and revoking are in the
// action list.
QWidget *StaffMemberScreen::financeCard()
{
    const bool granted = m_record.memberHasFinanceAccess();
    QVBoxLayout *rows = nullptr;
    QFrame *card = widgets::card(nullptr, &rows, granted ? look::Blue : look::Grey);
    card->setObjectName(u"FinanceCard"_s);
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(look::textLabel(m_services->tr(u"staff.details.financeAccess"_s), look::font(15, QFont::Bold),
                                     look::OnSurface, card));
    texts->addWidget(look::textLabel(m_services->tr(granted ? u"staff.details.financeAccessGranted"_s
                                                            : u"staff.details.financeAccessDenied"_s),
                                     look::font(13), look::Muted, card));
    line->addLayout(texts, 1);
    QLabel *chip = widgets::pill(m_services->tr(granted ? u"staff.details.enabled"_s : u"staff.details.disabled"_s), granted ? look::Green : look::Red, card);
    chip->setObjectName(u"FinanceChip"_s);
    line->addWidget(chip);
    rows->addLayout(line);
    return card;
}

// Builds the actions that fit the member's present state, so a changed record needs a redraw to
// offer the right ones. An owner looking at an active manager with finance access and some scope
// entries, but not the whole farm, gets six: change role, revoke finance, assign, unassign,
// suspend, terminate. A viewer who is not the owner, looking at an active worker with the whole
// farm, gets four: change role, assign, suspend, terminate.
QWidget *StaffMemberScreen::managementActions()
{
    auto *box = new QWidget;
    box->setObjectName(u"ManagementActions"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(look::textLabel(m_services->tr(u"staff.details.managementActions"_s), look::font(16, QFont::Bold),
                                      look::OnSurface, box));
    const bool manager = m_record.memberIsManager();
    const bool finance = m_record.memberHasFinanceAccess();
    const bool owner = viewerIsOwner();
    std::vector<Action> actions{{u"staff.details.changeRole"_s, u"staff.details.changeRoleDesc"_s, u"swap_horiz"_s, look::Blue}};
    // Finance access can be changed only by the owner and only for a manager. The two conditions
    // differ in `finance`, so at most one of the two actions is offered.
    if (manager && owner && !finance)
        actions.push_back({u"staff.details.grantFinanceAccess"_s, u"staff.details.grantFinanceAccessDesc"_s,
                           u"account_balance_wallet"_s, look::Green});
    if (manager && owner && finance)
        actions.push_back({u"staff.details.revokeFinanceAccess"_s, u"staff.details.revokeFinanceAccessDesc"_s,
                           u"money_off"_s, look::Orange});
    actions.push_back(
        {u"staff.details.assignScope"_s, u"staff.details.assignScopeDesc"_s, u"add_location"_s, look::Teal});
    // Unassigning needs something to untick: a member with the whole farm or without resolved
    // entries has no list to choose from.
    if (!m_record.memberHasWholeFarm() && !m_scopeEntries.isEmpty())
        actions.push_back({u"staff.details.unassignScope"_s, u"staff.details.unassignScopeDesc"_s, u"location_off"_s,
                           DeepOrange});
    if (m_record.memberIsActive())
        actions.push_back({u"staff.details.suspendStaff"_s, u"staff.details.suspendStaffDesc"_s, u"pause_circle"_s,
                           AmberColour, false, true});
    else
        actions.push_back({u"staff.details.reactivateStaff"_s, u"staff.details.reactivateStaffDesc"_s,
                           u"play_circle"_s, look::Green, false, true});
    actions.push_back({u"staff.details.terminateStaff"_s, u"staff.details.terminateStaffDesc"_s, u"person_remove"_s,
                       look::Red, true});
    for (const Action &action : actions) {
        if (action.gapBefore)
            column->addSpacing(10);
        QVBoxLayout *rows = nullptr;
        QFrame *card = widgets::card(box, &rows, action.destructive ? std::optional(look::Red) : std::nullopt);
        card->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(widgets::roundIcon(action.icon, action.colour, 40, card));
        auto *texts = new QVBoxLayout;
        QLabel *title = look::textLabel(m_services->tr(action.titleKey), look::font(14, QFont::Bold),
                                        action.destructive ? look::Red : look::OnSurface, card);
        title->setObjectName(u"ActionTitle"_s);
        // Read back by actionTitles.
        title->setProperty("titleKey", action.titleKey);
        texts->addWidget(title);
        texts->addWidget(look::textLabel(m_services->tr(action.descriptionKey), look::font(12), look::Muted, card));
        line->addLayout(texts, 1);
        line->addWidget(look::iconLabel(u"chevron_right"_s, 20, look::Muted, card));
        rows->addLayout(line);
        // A transparent button laid over the card makes its whole surface clickable. It belongs to
        // the card but to no layout, so it takes no room among the icon and texts.
        auto *tap = new QPushButton(card);
        tap->setObjectName(u"ActionTap"_s);
        tap->setFlat(true);
        tap->setStyleSheet(u"QPushButton { background: transparent; border: none; }"_s);
        tap->setCursor(Qt::PointingHandCursor);
        // Larger than the card is expected to be; Qt clips a child to its parent, so the button
        // covers the card at any width up to 2000 and height up to 200 without following resizes.
        tap->setGeometry(0, 0, 2000, 200);
        // Puts the button above the icon and labels, which would otherwise lie between it and the
        // mouse.
        tap->raise();
        // A copy for the click handler, as `action` refers into a list that is gone once this
        // method returns.
        const QString key = action.titleKey;
        connect(tap, &QPushButton::clicked, this, [this, key] { runAction(key); });
        column->addWidget(card);
    }
    return box;
}

// Starts the coroutine that belongs to a title key and does not wait for it. The inner lambda is
// an ordinary function that passes on the task of the called method, so its references are used
// only during this call, while the coroutine itself may run on long after.
void StaffMemberScreen::runAction(const QString &titleKey)
{
    QCoro::Task<> running = [&]() -> QCoro::Task<> {
        if (titleKey == u"staff.details.changeRole"_s)
            return openChangeRoleDialog();
        if (titleKey == u"staff.details.grantFinanceAccess"_s)
            return setFinanceAccess(true);
        if (titleKey == u"staff.details.revokeFinanceAccess"_s)
            return setFinanceAccess(false);
        if (titleKey == u"staff.details.assignScope"_s)
            return openAssignScopeDialog();
        if (titleKey == u"staff.details.unassignScope"_s)
            return openUnassignScopeDialog();
        if (titleKey == u"staff.details.suspendStaff"_s)
            return confirmSuspend();
        if (titleKey == u"staff.details.reactivateStaff"_s)
            return setActive(true);
        // Also reached by a key that matches no branch above, so a new action needs its own branch
        // before this line.
        return confirmTerminate();
    }();
    Q_UNUSED(running);
}

void StaffMemberScreen::warn(const QString &key)
{
    widgets::notify(this, *m_services, m_services->tr(key), look::Orange);
}

// Asks for new farm data, waits a set time and reads the row again. The request gives no answer to
// wait for here, hence the pause; data that arrives later still reaches the screen through the
// state change connection.
QCoro::Task<> StaffMemberScreen::refresh()
{
    QPointer<StaffMemberScreen> self(this);
    if (m_services->refreshFarmData)
        m_services->refreshFarmData();
    co_await QCoro::sleepFor(m_services->timings.refreshSettle);
    if (self)
        loadStaffRecord();
}

// Sends one change for this member and hands the result to showOutcome. The change is taken by
// value, so it lives in the coroutine across the wait. A call made while a request is running
// returns at once and its change is not sent.
QCoro::Task<> StaffMemberScreen::sendChange(nlohmann::json change)
{
    if (m_loading || !m_services->updateStaff)
        co_return;
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Set before the redraw, which shows the progress page because of it, and before the wait, so
    // that a second call already finds it set.
    m_loading = true;
    rebuild();
    // The request is a named value, not a temporary inside the co_await: GCC 12 destroys such a temporary twice.
    farm::UpdateStaffRequested request{std::move(change)};
    QCoro::Task<farm::OperationOutcome> updating = services->updateStaff(std::move(request));
    farm::OperationOutcome outcome = co_await std::move(updating);
    // The screen may be closed during the wait. The change has still been sent, but its result is
    // then not shown.
    if (!self)
        co_return;
    co_await showOutcome(std::move(outcome), false);
}

// Reports a result and brings the screen back from its waiting state. Success after an ordinary
// change reloads the record; denial and failure redraw the cards with the record as it is, so the
// actions can be tried again.
QCoro::Task<> StaffMemberScreen::showOutcome(farm::OperationOutcome outcome, bool terminated)
{
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Must come before any redraw below, as rebuild would otherwise leave the progress page in
    // front.
    m_loading = false;
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        widgets::notify(this, *services, farm::shownText(outcome, *services->translations), look::Green);
        if (terminated) {
            // Leaves the notice readable for a moment before the screen closes. The member is gone
            // by then, so this branch does not reload the record.
            co_await QCoro::sleepFor(services->timings.closeAfterTermination);
            if (self)
                if (auto *navigator = engine::Navigator::of(this))
                    navigator->finish(this);
            co_return;
        }
        loadStaffRecord();
        co_return;
    case farm::OutcomeKind::AccessDenied:
        widgets::notify(this, *services,
                        services->translations->translate(u"errors.accessDeniedWith"_s, {{u"reason"_s, outcome.message}}),
                        look::Orange);
        break;
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        widgets::notify(this, *services, farm::shownFailureText(outcome, *services->translations), look::Red);
        break;
    }
    rebuild();
}

QCoro::Task<> StaffMemberScreen::setFinanceAccess(bool granted)
{
    const std::optional<qint64> farmId = currentFarmId();
    if (!farmId)
        co_return;
    co_await sendChange(fieldChange(m_record.staffId, *farmId, "hasFinanceAccess", granted));
}

// Serves both suspension and reactivation. Only the return of a manager needs the extra check
// below; suspending cannot add an active manager.
QCoro::Task<> StaffMemberScreen::setActive(bool active)
{
    const std::optional<qint64> farmId = currentFarmId();
    if (!farmId)
        co_return;
    // A farm has one active manager: bringing a manager back while another is active is stopped here.
    if (active && m_record.memberIsManager()) {
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
        // Without loaded farm data the question cannot be answered, so reactivation is refused
        // with the same warning as when another manager is found.
        if (!loaded || farmHasOtherActiveManager(*loaded->staff, m_record.staffId)) {
            warn(u"staff.details.farmAlreadyHasManager"_s);
            co_return;
        }
    }
    co_await sendChange(fieldChange(m_record.staffId, *farmId, "isActive", active));
}

// Only the owner may suspend a manager. This is checked before the dialog opens, so nobody is
// asked a question whose answer would not count.
QCoro::Task<> StaffMemberScreen::confirmSuspend()
{
    if (m_record.memberIsManager() && !viewerIsOwner()) {
        warn(u"staff.details.onlyOwnerCanSuspendManager"_s);
        co_return;
    }
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString message = services->tr(u"staff.details.suspendMessage"_s, {{u"name"_s, nameInMessages(m_record, services->tr(u"staff.details.unnamedMember"_s))}});
    const widgets::ConfirmTexts texts{services->tr(u"staff.details.suspendTitle"_s), services->tr(u"general.cancel"_s),
                                      services->tr(u"staff.details.suspend"_s), AmberColour, u"SuspendDialog"_s};
    const bool yes = co_await widgets::askToConfirm(this, texts, message);
    // The order of the two checks does not matter here, but setActive uses members and may only be
    // called while the screen exists.
    if (yes && self)
        co_await setActive(false);
}

// Ends the employment after a question with an added warning. It sends a delete request instead of
// a field change, so it does not pass through sendChange and has to repeat that method's steps:
// check m_loading, set it, redraw, wait, report.
QCoro::Task<> StaffMemberScreen::confirmTerminate()
{
    if (m_record.memberIsManager() && !viewerIsOwner()) {
        warn(u"staff.details.onlyOwnerCanTerminateManager"_s);
        co_return;
    }
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString name = nameInMessages(m_record, services->tr(u"staff.details.unnamedMember"_s));
    auto *dialog = new widgets::ConfirmDialog({services->tr(u"staff.details.terminateTitle"_s),
                                               services->tr(u"general.cancel"_s), services->tr(u"staff.details.terminate"_s),
                                               look::Red, u"TerminateDialog"_s});
    dialog->body()->addWidget(look::textLabel(services->tr(u"staff.details.terminateMessage"_s, {{u"name"_s, name}}),
                                              look::font(14), look::OnSurface, dialog));
    dialog->body()->addWidget(noticeBox(u"warning"_s, services->tr(u"staff.details.terminateWarning"_s), look::Red, dialog,
                                        u"TerminateWarning"_s));
    const bool yes = co_await widgets::ask(this, dialog);
    // `self` is tested before m_loading, since a destroyed screen has no member to read. m_loading
    // is looked at only now because another change may have begun while the dialog was open.
    if (!yes || !self || m_loading || !services->deleteStaff)
        co_return;
    const std::optional<qint64> farmId = currentFarmId();
    if (!farmId)
        co_return;
    m_loading = true;
    rebuild();
    farm::OperationOutcome outcome = co_await services->deleteStaff(farm::DeleteStaffRequested{m_record.staffId, *farmId});
    // The flag `true` makes a success close the screen; a failure leaves it open with its cards.
    if (self)
        co_await showOutcome(std::move(outcome), true);
}

// Lets the viewer choose a new role and sends it only if it differs from the present one. A viewer
// who is not the owner cannot change a manager's role at all, and the choices offered depend on
// whether the viewer is the owner.
QCoro::Task<> StaffMemberScreen::openChangeRoleDialog()
{
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString current = m_record.memberRole();
    const bool owner = viewerIsOwner();
    if (!owner && isManagerRole(current)) {
        warn(u"staff.details.onlyOwnerCanChangeManagerRole"_s);
        co_return;
    }
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services->farmData.state());
    // Until the staff list is there nobody can tell whether another manager is active: the choice stays closed.
    const bool otherManager = !loaded || !std::holds_alternative<farm::FarmDataDetailedState>(services->farmData.state())
        || farmHasOtherActiveManager(*loaded->staff, m_record.staffId);
    auto *dialog = new widgets::ConfirmDialog({services->tr(u"staff.details.changeRole"_s), services->tr(u"general.cancel"_s),
                                               services->tr(u"general.confirm"_s), look::Blue, u"RoleDialog"_s});
    dialog->body()->addWidget(look::textLabel(services->tr(u"staff.details.selectNewRole"_s), look::font(14),
                                              look::OnSurface, dialog));
    if (otherManager && owner)
        dialog->body()->addWidget(noticeBox(u"warning"_s, services->tr(u"staff.details.farmAlreadyHasManager"_s),
                                            AmberColour, dialog, u"OtherManagerWarning"_s));
    // The selection, kept apart from the dialog, which is gone when the answer comes.
    auto selected = std::make_shared<std::optional<QString>>();
    // Preselects the present role only if it is among the choices. Otherwise the selection starts
    // empty, and confirming without a pick sends nothing.
    if (roleOptions(owner).contains(current))
        *selected = current;
    for (const QString &role : roleOptions(owner)) {
        auto *choice = new QRadioButton(role, dialog);
        choice->setObjectName(u"RoleChoice_"_s + role);
        // Done before the handler below is connected, so this first tick does not reach it;
        // `selected` was given its starting value above for that reason.
        choice->setChecked(role == current);
        const bool managerChoice = isManagerRole(role);
        choice->setEnabled(!(managerChoice && otherManager));
        dialog->body()->addWidget(choice);
        if (managerChoice && otherManager)
            dialog->body()->addWidget(look::textLabel(services->tr(u"staff.details.cannotHaveMultipleManagers"_s),
                                                      look::font(11), look::Grey, dialog));
        // Choosing another role fires this twice, once for the button switched off and once for
        // the one switched on. Only the latter sets the role.
        connect(choice, &QRadioButton::toggled, dialog, [selected, role](bool on) {
            if (on)
                *selected = role;
        });
    }
    const bool yes = co_await widgets::ask(this, dialog);
    if (!yes || !self)
        co_return;
    const std::optional<qint64> farmId = currentFarmId();
    // The empty selection is tested first, because the comparison after it reads the role inside.
    if (!*selected || **selected == current || !farmId)
        co_return;
    co_await sendChange(fieldChange(m_record.staffId, *farmId, "role", (*selected)->toStdString()));
}

// Edits a copy of the member's scope in a dialog and sends the complete new scope on saving;
// cancelling leaves the record untouched. Animals cannot be chosen here and are carried over from
// the record.
QCoro::Task<> StaffMemberScreen::openAssignScopeDialog()
{
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    auto *dialog =
        new widgets::ConfirmDialog({services->tr(u"staff.details.assignScope"_s), services->tr(u"general.cancel"_s),
                                    services->tr(u"general.save"_s), look::Teal, u"AssignScopeDialog"_s});
    // The working data lives with the dialog; the chips and the add button are redrawn after every change.
    struct Working {
        bool wholeFarm;
        QList<ui::SelectableEntity> entries;
    };
    // Shared by the handlers and this coroutine, which reads it after the dialog has closed.
    // Animal entries are left out below because the selector offers only buildings, sections,
    // coops and flocks.
    auto working = std::make_shared<Working>(Working{m_record.memberHasWholeFarm(), {}});
    for (const ui::SelectableEntity &entry : m_scopeEntries)
        if (entry.type != u"Animal"_s)
            working->entries << entry;
    QCheckBox *toggle = widgets::switchLine(dialog->body(), dialog, services->tr(u"employment.admit.wholeFarm.title"_s),
                                            services->tr(u"employment.admit.wholeFarm.subtitle"_s), u"WholeFarmSwitch"_s);
    // Set before the toggle handler is connected, so opening the dialog does not run the code that
    // clears the entries.
    toggle->setChecked(working->wholeFarm);
    auto *scopes = new QWidget(dialog);
    auto *scopeColumn = new QVBoxLayout(scopes);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    dialog->body()->addWidget(scopes);
    QPointer<widgets::ConfirmDialog> guard(dialog);
    // The function holds a pointer to itself, so the add button made in one redraw can ask for the
    // next. That circle would keep it and all it captures alive for good, which is why it is
    // emptied as soon as the dialog has answered.
    auto redraw = std::make_shared<std::function<void()>>();
    *redraw = [guard, working, scopes, scopeColumn, services, redraw] {
        if (!guard)
            return;
        widgets::clear(scopeColumn);
        scopes->setVisible(!working->wholeFarm);
        // With the whole farm chosen there is nothing to pick, so neither chips nor add button are
        // made.
        if (working->wholeFarm)
            return;
        if (!working->entries.isEmpty()) {
            scopeColumn->addWidget(look::textLabel(services->tr(u"staff.details.currentScopes"_s), look::font(13, QFont::Medium),
                                                   look::Muted, scopes));
            scopeColumn->addWidget(chipsOf(working->entries, scopes));
        }
        QPushButton *add =
            widgets::button(services->tr(u"staff.details.addScopes"_s), look::Teal, false, scopes, u"add"_s);
        add->setObjectName(u"AddScopesButton"_s);
        QObject::connect(add, &QPushButton::clicked, scopes, [guard, working, services, redraw] {
            if (!guard)
                return;
            // Everything the coroutine needs comes in as a parameter, not a capture. Parameters
            // are copied into the coroutine and last across the wait, while captures would go with
            // this temporary lambda at the end of the statement. It also has to outlast the add
            // button, which the redraw replaces.
            [](QPointer<widgets::ConfirmDialog> dialog, std::shared_ptr<Working> working, StaffServicesPtr services,
               std::shared_ptr<std::function<void()>> redraw) -> QCoro::Task<> {
                ui::EntitySelectorOptions options;
                options.multiSelect = true;
                options.allowedTypes = {u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s};
                options.preselectedType = u"All"_s;
                // The entries already chosen, written as type, colon and id, such as "Building:3"
                // and "Coop:3", so that the selector opens with them ticked.
                QVariantList initial;
                // Type and id together: a building and a coop that share an id stay apart.
                for (const ui::SelectableEntity &entry : working->entries)
                    initial << QVariant(entry.type + u':' + QString::number(entry.id));
                const std::optional<QList<ui::SelectableEntity>> picked = co_await ui::showEntitySelector(
                    dialog, services->selectors, services->tr(u"employment.admit.selectScopes"_s), options, initial);
                // A cancelled selector gives no list and changes nothing. An empty list is an
                // answer too and clears the entries.
                if (!dialog || !picked)
                    co_return;
                // The selector's answer is the new choice: entries unticked there leave the list.
                working->entries = *picked;
                (*redraw)();
            }(guard, working, services, redraw);
        });
        scopeColumn->addWidget(add);
    };
    connect(toggle, &QCheckBox::toggled, dialog, [working, redraw](bool on) {
        working->wholeFarm = on;
        // Switching to the whole farm drops the single entries for good: switching back starts
        // with an empty list, not the former one.
        if (on)
            working->entries.clear();
        (*redraw)();
    });
    (*redraw)();
    const bool yes = co_await widgets::ask(this, dialog);
    *redraw = {};
    if (!yes || !self)
        co_return;
    const std::optional<qint64> farmId = currentFarmId();
    if (!farmId)
        co_return;
    // Sends the whole scope, not the difference. A member with coop 5 and animal 12 for whom coop
    // 5 and flock 7 are picked gets coops {5}, flocks {7}, animals {12}. For the whole farm the
    // animals are left out as well.
    co_await sendChange(scopeChange(m_record.staffId, *farmId, working->wholeFarm,
                                    idsOf(working->entries, working->wholeFarm ? QList<qint64>{} : m_record.animalIds)));
}

// Lets the viewer tick entries to take away, then sends the scope that remains. The request has
// the same form as the one for assigning, so the rest must be worked out here.
QCoro::Task<> StaffMemberScreen::openUnassignScopeDialog()
{
    QPointer<StaffMemberScreen> self(this);
    const StaffServicesPtr services = m_services;
    auto *dialog = new widgets::ConfirmDialog({services->tr(u"staff.details.unassignScope"_s),
                                               services->tr(u"general.cancel"_s),
                                               services->tr(u"staff.details.removeSelected"_s), DeepOrange,
                                               u"UnassignScopeDialog"_s});
    dialog->body()->addWidget(look::textLabel(services->tr(u"staff.details.selectScopesToRemove"_s), look::font(14),
                                              look::OnSurface, dialog));
    // The ticked entries, kept apart from the dialog, which is gone when the answer comes.
    auto removal = std::make_shared<QList<ui::SelectableEntity>>();
    QPushButton *remove = dialog->confirmButton();
    // Nothing is ticked at first; the handler below opens the button with the first tick and
    // closes it again when the last one is removed.
    remove->setEnabled(false);
    for (const ui::SelectableEntity &entry : m_scopeEntries) {
        auto *box = new QCheckBox(entry.name + u"  ·  "_s + entry.type, dialog);
        box->setObjectName(u"RemoveScope_"_s + entry.type + QString::number(entry.id));
        box->setIcon(ui::entityIcon(entry.icon, 18, entry.colour));
        dialog->body()->addWidget(box);
        // `entry` is captured by copy, as the loop's reference does not last until a click. The
        // dialog as context ends the connection together with the button it uses.
        connect(box, &QCheckBox::toggled, dialog, [removal, entry, remove](bool ticked) {
            if (ticked)
                removal->append(entry);
            else
                removal->removeIf([&](const ui::SelectableEntity &e) { return e.sameEntity(entry); });
            remove->setEnabled(!removal->isEmpty());
        });
    }
    const bool yes = co_await widgets::ask(this, dialog);
    if (!yes || !self || removal->isEmpty())
        co_return;
    const std::optional<qint64> farmId = currentFarmId();
    if (!farmId)
        co_return;
    // Compares type and id together, because ids repeat between types: removing coop 3 must not
    // remove building 3.
    const auto removed = [&](const QString &type, qint64 id) {
        return std::any_of(removal->begin(), removal->end(), [&](const auto &e) { return e.type == type && e.id == id; });
    };
    // Built from the entries as they are after the answer, so a scope added by a reload while the
    // dialog was open is kept.
    QList<ui::SelectableEntity> kept;
    for (const ui::SelectableEntity &entry : m_scopeEntries)
        if (!removed(entry.type, entry.id))
            kept << entry;
    // Filtered from the record's ids instead of the entries, so an animal without an entry is not
    // lost. With Building 3, Coop 3 and Animal 9 shown and animal ids {9, 12}, ticking Coop 3 and
    // Animal 9 leaves buildings {3}, no coops and animals {12}.
    QList<qint64> animals;
    for (const qint64 id : m_record.animalIds)
        if (!removed(u"Animal"_s, id))
            animals << id;
    co_await sendChange(scopeChange(m_record.staffId, *farmId, false, idsOf(kept, animals)));
}

} // namespace tolvane::staff
