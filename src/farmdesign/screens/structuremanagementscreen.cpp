/*
 * Shows a stored farm's buildings, sections and coops as an editable draft and sends the user's
 * changes as one operation when they apply them. load() reads the farm data into m_draft, and
 * rebuildEditor() puts an editor over that same draft, so additions land in it directly. Deletions
 * and moves of stored structures are kept in two lists beside the draft, and changeMap() joins all
 * three for the review sheet and for apply(). Changes end in markChanged(), which brings up the
 * changes line and the reset button. The dialogs are awaited in coroutines, which hold a QPointer
 * to the screen and test it after waiting, because the page can be gone by then. Without access to
 * the feature m_body is never set, and the methods that need the page return early on that.
 */
#include "farmdesign/screens/structuremanagementscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "farmdesign/screens/buildingpanel.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/destinationpicker.h"
#include "farmdesign/screens/structureactions.h"
#include "farmdesign/screens/structureeditor.h"
#include "farmdesign/screens/structurereviewsheet.h"
#include "locale/translations.h"
#include "ui/screenpush.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

/// Whether the user lets the recorded changes go: the discard question with `messageKey`.
QCoro::Task<bool> askDiscard(QWidget *context, const locale::Translations &t, const QString &messageKey)
{
    // The texts are positional: title, message, the button that stays, the button that discards
    // and its colour. Only the message differs between the callers, which leave by different ways.
    ConfirmTexts texts{t.translate(u"structureManagement.discardTitle"_s), t.translate(messageKey),
                       t.translate(u"common.cancel"_s), t.translate(u"common.discard"_s), look::Red, {}, {}, {}, {}, {}};
    const bool discard = co_await askConfirmation(context, std::move(texts));
    co_return discard;
}

} // namespace

// Builds either the no-access panel or the bar with a two-page body, progress and editor. No farm
// data is read here; that waits for load(), which the timer at the end starts.
StructureManagementScreen::StructureManagementScreen(StructureManagementServices services, std::function<void()> onClose,
                                                     QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onClose(std::move(onClose))
{
    setObjectName(u"StructureManagementScreen"_s);
    // Escape is handled in keyPressEvent(), which needs the page to be able to take the keyboard
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this object, so the colour is not passed on to the child widgets.
    setStyleSheet(u"#StructureManagementScreen { background: %1; }"_s.arg(look::Background.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const CreateFarmServices &design = m_services.design;
    const locale::Translations &t = *design.translations;

    // Returning from this branch leaves m_body null, which load(), refreshChrome(), apply() and
    // the key and mouse handlers test. The panel's own callback is then the way out.
    if (!design.access.hasFeatureAccess(FeatureCode)) {
        QPointer<StructureManagementScreen> self(this);
        auto *panel = new access::NoAccessPanel(design.access, design.translations, FeatureCode,
                                                t.translate(u"privy.features.structureManagement"_s),
                                                t.translate(u"privy.messages.structureManagementDesc"_s), [self] {
                                                    if (self)
                                                        self->close();
                                                });
        panel->setObjectName(u"noAccessPanel"_s);
        outer->addWidget(panel);
        m_loading = false;
        return;
    }

    auto *header = new QWidget(this);
    header->setObjectName(u"structureManagementHeader"_s);
    auto *bar = new QHBoxLayout(header);
    bar->setContentsMargins(4, 4, 8, 4);
    m_back = appBarButton(u"arrow_back"_s, look::OnSurface, t.translate(u"common.back"_s), u"structureBack"_s, header);
    connect(m_back, &QPushButton::clicked, this, [this] {
        // QCoro tasks start at once and run on after the task object is destroyed, so dropping it
        // here does not cancel the question back() may ask. The same holds for the other tasks in
        // this file that are passed to Q_UNUSED.
        QCoro::Task<> leaving = back();
        Q_UNUSED(leaving);
    });
    bar->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    titles->addWidget(look::textLabel(t.translate(u"overviewOptions.structureManagement.title"_s), titleFont, look::OnSurface, header));
    m_changesLine = look::textLabel(t.translate(u"overviewOptions.structureManagement.hasChanges"_s),
                                    look::textFont(look::TextStyle::Caption), look::Orange, header);
    m_changesLine->setObjectName(u"structureChangesLine"_s);
    titles->addWidget(m_changesLine);
    bar->addLayout(titles, 1);
    m_reset = appBarButton(u"restart_alt"_s, look::Orange, t.translate(u"structureManagement.reset"_s), u"structureReset"_s, header);
    connect(m_reset, &QPushButton::clicked, this, &StructureManagementScreen::reset);
    bar->addWidget(m_reset);
    outer->addWidget(header);

    m_body = new QStackedLayout;
    m_progress = new QWidget(this);
    m_progress->setObjectName(u"structureProgress"_s);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->addStretch(1);
    auto *spinner = new QProgressBar(m_progress);
    // An empty range makes the bar a busy indicator, as the reading has no measurable progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    progressColumn->addWidget(spinner, 0, Qt::AlignCenter);
    progressColumn->addStretch(1);
    m_editorHost = new QWidget(this);
    m_editorHost->setObjectName(u"structureEditorHost"_s);
    auto *hostLayout = new QVBoxLayout(m_editorHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_editorHost);
    outer->addLayout(m_body, 1);
    refreshChrome();

    // After the first frame, so the progress view is on screen while the draft is read.
    QPointer<StructureManagementScreen> self(this);
    // With this as its context the timer is dropped if the page is destroyed before the event loop
    // comes round to it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->load();
    });
}

StructureManagementScreen::~StructureManagementScreen() = default;

// Escape acts like the back button, discard question included. While the draft loads or an apply
// is running it goes to the base class instead.
void StructureManagementScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_body && !m_loading) {
        QCoro::Task<> leaving = back();
        Q_UNUSED(leaving);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The mouse's back button follows the same rule as Escape.
void StructureManagementScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && m_body && !m_loading) {
        QCoro::Task<> leaving = back();
        Q_UNUSED(leaving);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Brings the visible parts in line with m_hasChanges and m_loading, so it has to be called after
// either changes. With both set, as during an apply with changes, the reset button is visible but
// disabled and the progress page covers the editor.
void StructureManagementScreen::refreshChrome()
{
    if (!m_body)
        return;
    m_changesLine->setVisible(m_hasChanges);
    m_reset->setVisible(m_hasChanges);
    m_reset->setEnabled(!m_loading);
    m_body->setCurrentWidget(m_loading ? m_progress : m_editorHost);
}

// Fills the draft from the farm data and builds the view for it, without suspending. It serves the
// first showing, the retry button and reset(). It does not touch the recorded deletions and moves;
// reset() clears those before calling it.
void StructureManagementScreen::load()
{
    if (!m_body)
        return;
    m_loading = true;
    refreshChrome();
    try {
        // Read once: the screen does not follow later changes of the farm data.
        if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state())) {
            // Loaded data can still hold no farm. That case is kept apart so that the retry view
            // can say no farm is selected rather than that the data is not loaded.
            m_noFarm = !loaded->farm;
            m_hasDraft = !m_noFarm;
            if (m_hasDraft) {
                m_draft = designFromFarm(*loaded);
                // Remembered for apply(), which compares it with the farm loaded at that moment.
                m_farmId = loaded->farm->farmId;
            }
        }
    } catch (const std::exception &e) {
        snack(m_services.design.translations->translate(u"structural_management.errors.loading"_s,
                                                        {{u"error"_s, QString::fromUtf8(e.what())}}),
              look::Red);
    }
    // Comes before the loading flag is lowered, so the progress page gives way to a host that
    // already has its new content.
    rebuildEditor();
    m_loading = false;
    refreshChrome();
}

// Throws away the user's changes by reading the farm again. Ignored while loading, which includes
// a running apply, since that still needs the recorded lists if it fails.
void StructureManagementScreen::reset()
{
    if (m_loading)
        return;
    m_hasChanges = false;
    // Both lists have to go together with the draft: changeMap() would otherwise combine old
    // deletions and moves with a freshly read farm.
    m_deletions.clear();
    m_moves.clear();
    load();
}

// Replaces what the editor host shows: the editor in its frame when there is a draft, otherwise a
// message with a retry button. The previous view is discarded in both cases.
void StructureManagementScreen::rebuildEditor()
{
    for (QWidget *old : {static_cast<QWidget *>(m_frame.data()), m_noDraft.data()}) {
        if (old) {
            // Deletion is deferred because the retry button inside the old view may be what called
            // here. Hiding it at once keeps it from showing beside its replacement until the event
            // loop deletes it.
            old->hide();
            old->deleteLater();
        }
    }
    QLayout *host = m_editorHost->layout();
    if (!m_hasDraft) {
        // No farm data was there to read: say so, with the way to read it again.
        const locale::Translations &t = *m_services.design.translations;
        auto *empty = new QWidget(m_editorHost);
        empty->setObjectName(u"structureNoDraft"_s);
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(designIcon(u"cloud_off"_s, 48, look::Grey, empty), 0, Qt::AlignCenter);
        QLabel *text = look::textLabel(t.translate(m_noFarm ? u"structural_management.errors.no_farm_selected"_s
                                                            : u"structural_management.errors.data_not_loaded"_s),
                                       look::textFont(look::TextStyle::Body), look::Muted, empty);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        auto *retry = new QPushButton(t.translate(u"common.retry"_s), empty);
        retry->setObjectName(u"structureRetry"_s);
        retry->setStyleSheet(look::outlinedButtonStyle(look::Primary));
        connect(retry, &QPushButton::clicked, this, &StructureManagementScreen::load);
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
        host->addWidget(empty);
        m_noDraft = empty;
        return;
    }

    QPointer<StructureManagementScreen> self(this);
    StructureEditorOptions options;
    options.managementMode = true;
    options.onChanged = [self] {
        if (self)
            self->markChanged();
    };
    options.onItemAction = [self](const QString &type, const DesignPlace &place, int itemIndex, const QString &parent) {
        if (!self)
            return;
        // The callback's arguments are references that may end with the call, while the action
        // goes on through dialogs. runItemAction() therefore takes its parameters by value.
        QCoro::Task<> acting = self->runItemAction(type, place, itemIndex, parent);
        Q_UNUSED(acting);
    };
    // The editor works on m_draft by reference. Nothing has to be copied back after an edit, and
    // load() can assign a new design to the same member.
    auto *editor = new StructureEditor(m_services.design, m_draft, std::move(options));
    auto *frame = new FarmDesignStepFrame(
        m_services.design, editor,
        [self] {
            if (!self)
                return;
            QCoro::Task<> leaving = self->back();
            Q_UNUSED(leaving);
        },
        [self] {
            if (!self)
                return;
            QCoro::Task<> reviewing = self->openReview();
            Q_UNUSED(reviewing);
        },
        m_editorHost);
    m_frame = frame;
    // The frame deletes the editor when its own feature is denied.
    m_editor = frame->findChild<StructureEditor *>();
    host->addWidget(frame);
    if (m_editor) {
        QPointer<FarmDesignStepFrame> guard(frame);
        // Set before start(), so that a hint given while starting already has a banner to appear
        // in. The guard covers a frame that was replaced after a reset.
        m_editor->setHintSink([guard](const QString &text, const QColor &colour) {
            if (guard)
                guard->showHint(text, colour);
        });
        m_editor->start();
    }
}

// Needed after this screen itself has changed the draft, since the editor does not notice changes
// made from outside. Panels are looked for from the window down because they need not be children
// of this page.
void StructureManagementScreen::draftChanged()
{
    if (m_editor)
        m_editor->rebuild();
    // A building's panel on show reads the draft again.
    if (QWidget *top = window())
        for (BuildingDesignPanel *panel : top->findChildren<BuildingDesignPanel *>())
            panel->rebuild();
}

// Marks the draft as changed. Only reset() takes the mark away: adding a building and then
// removing it leaves the flag set, so back() still asks.
void StructureManagementScreen::markChanged()
{
    m_hasChanges = true;
    refreshChrome();
}

// Shows a message in the editor frame's banner; without a frame, as in the retry view, it is
// dropped. Messages that must outlast the page go through the navigator instead.
void StructureManagementScreen::hint(const QString &text, const QColor &colour)
{
    if (m_frame)
        m_frame->showHint(text, colour);
}

QString StructureManagementScreen::hintText() const
{
    return m_frame ? m_frame->hintText() : QString();
}

void StructureManagementScreen::snack(const QString &text, const QColor &colour)
{
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, m_services.timings.snack, colour);
}

// Leaves without asking; back() and goToFlockManagement() put the discard question first. A given
// close callback replaces the navigator's own way of finishing the page. The screen may be gone
// afterwards, so callers should keep what they still need in locals.
void StructureManagementScreen::close()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// New structures are read from the draft, while deletions and moves come from their lists. A coop
// added and removed again therefore leaves no trace, but a stored coop that was deleted is known
// only through m_deletions.
nlohmann::json StructureManagementScreen::changeMap() const
{
    return structureChangeMap(m_draft, m_deletions, m_moves);
}

QCoro::Task<> StructureManagementScreen::back()
{
    if (!m_hasChanges) {
        close();
        co_return;
    }
    QPointer<StructureManagementScreen> self(this);
    const bool discard = co_await askDiscard(this, *m_services.design.translations, u"structureManagement.discardMessage"_s);
    if (discard && self)
        self->close();
}

// Shows the changes as they stand and applies them if the user agrees. The sheet gets its own
// change map, and apply() builds another when it sends.
QCoro::Task<> StructureManagementScreen::openReview()
{
    if (m_loading || !m_hasDraft)
        co_return;
    QPointer<StructureManagementScreen> self(this);
    auto *sheet = new StructureChangesReviewSheet(m_services.design.translations, changeMap());
    const std::optional<bool> applying = co_await ui::pushScreen<bool>(this, sheet);
    // Closing the sheet without an answer gives an empty optional, which counts as no.
    if (!self || !applying.value_or(false))
        co_return;
    co_await self->apply();
}

// Sends the change map for the loaded farm. On success it asks for a refresh and closes the page;
// on any failure it gathers one text, shows it and returns to the editor with the draft and both
// lists intact.
QCoro::Task<> StructureManagementScreen::apply()
{
    if (m_applying || !m_body)
        co_return;
    QPointer<StructureManagementScreen> self(this);
    // A copy, because the success path closes the page and afterwards still needs the translations
    // and the snack bar timing.
    const StructureManagementServices services = m_services;
    const locale::Translations &t = *services.design.translations;
    m_applying = true;
    m_loading = true;
    refreshChrome();
    QString failure;
    // Read afresh, as the farm data may have changed since load(). The pointer is used only before
    // the operation is awaited, since the state behind it may be replaced meanwhile.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services.farmData.state());
    if (!loaded) {
        failure = t.translate(u"structural_management.errors.data_not_loaded"_s);
    } else if (!loaded->farm) {
        // Two mismatches are refused. If the draft came from farm A and farm B is loaded now, the
        // first test catches it. If A is still loaded but B is already selected, the second does.
        // No selected farm at all passes the second test.
        failure = t.translate(u"structural_management.errors.no_farm_selected"_s);
    } else if (m_farmId != loaded->farm->farmId || (loaded->selectedFarmId && *loaded->selectedFarmId != loaded->farm->farmId)) {
        // The draft was read from another farm than the one now loaded: its ids would name the wrong rows.
        failure = t.translate(u"structural_management.errors.farm_changed"_s);
    } else {
        farm::UpdateStructuresEvent event{loaded->farm->farmId, changeMap()};
        const farm::OperationOutcome outcome = co_await services.design.operations.run(std::move(event));
        if (!self)
            co_return;
        if (outcome.succeeded()) {
            farm::RefreshData refresh{u"structural_management"_s};
            // The refresh is started but not awaited, so the page closes without waiting for the
            // new data.
            QCoro::Task<> reloading = services.farmData.add(std::move(refresh));
            Q_UNUSED(reloading);
            // m_hasChanges can stay set here, since close() does not look at it and no discard
            // question appears.
            self->m_applying = false;
            self->m_loading = false;
            // After the page is gone: the page under it comes to the front and would cover a message shown earlier.
            QPointer<engine::Navigator> navigator(engine::Navigator::of(self));
            self->close();
            if (navigator)
                navigator->showSnackBar(t.translate(u"structural_management.changes_saved"_s), services.timings.snack, look::Green);
            co_return;
        }
        // A denied operation gets the access message; other outcomes get their text from the
        // failure itself.
        failure = outcome.kind == farm::OutcomeKind::AccessDenied ? t.translate(u"privy.messages.accessDenied"_s)
                                                                  : farm::shownFailureText(outcome, t);
    }
    // Everything recorded stays, so the user can look again and apply once more.
    self->snack(t.translate(u"common.error"_s) + u": "_s + failure, look::Red);
    // The early refusals reach this point without having suspended, and the awaited path has
    // tested self, so the pointer is valid here.
    self->m_applying = false;
    self->m_loading = false;
    self->refreshChrome();
}

// Looks again at a position and accepts what is there only if name, id and stored state all match
// the earlier item. If "Coop 3" was at index 2 and its removal moved "Coop 4" there, the name
// differs and the result is empty. It returns the item found now, so that its ref fits the present
// draft.
std::optional<StructureItem> StructureManagementScreen::stillThere(const StructureItem &item, const QString &type,
                                                                   const DesignPlace &place, int itemIndex,
                                                                   const QString &parent) const
{
    std::optional<StructureItem> now = structureAt(m_draft, type, place, itemIndex, parent);
    if (!now || now->name != item.name || now->id != item.id || now->isExisting != item.isExisting)
        return std::nullopt;
    return now;
}

// Handles a long press in the editor: finds the structure, asks for an action, checks the
// structure again and carries the action out. An item that cannot be found ends it quietly.
QCoro::Task<> StructureManagementScreen::runItemAction(QString type, DesignPlace place, int itemIndex, QString parent)
{
    if (m_loading)
        co_return;
    const std::optional<StructureItem> item = structureAt(m_draft, type, place, itemIndex, parent);
    if (!item)
        co_return;
    QPointer<StructureManagementScreen> self(this);
    const StructureAction action = co_await showStructureActionSheet(this, m_services.design, *item);
    // Loading is tested a second time because a reset or an apply may have begun while the sheet
    // was open.
    if (!self || action == StructureAction::None || self->m_loading)
        co_return;
    // The draft may have been read again meanwhile: act only on the same structure in the same place.
    const std::optional<StructureItem> current = self->stillThere(*item, type, place, itemIndex, parent);
    if (!current)
        co_return;
    switch (action) {
    // Remove takes a new structure out of the draft without a further question and records
    // nothing. Delete asks first and records the deletion, which has to be sent.
    case StructureAction::Remove: self->removeNewStructure(*current); break;
    case StructureAction::Delete: co_await self->beginStructureDeletion(*current); break;
    case StructureAction::Move: co_await self->moveExistingStructure(*current); break;
    case StructureAction::None: break;
    }
}

void StructureManagementScreen::removeNewStructure(const StructureItem &item)
{
    // Only the draft changes: the change map reads new structures from it, so the removed one (and whatever new
    // was inside it) is no longer sent.
    if (!removeStructure(m_draft, item.ref))
        return;
    draftChanged();
    hint(m_services.design.translations->translate(u"structureManagement.newItemRemoved"_s, {{u"name"_s, shownName(item, *m_services.design.translations)}}),
         look::Orange);
    markChanged();
}

// Deletes a stored structure after confirmation, unless animals are in it. The item is taken by
// value because it is used again after the dialogs.
QCoro::Task<> StructureManagementScreen::beginStructureDeletion(StructureItem item)
{
    QPointer<StructureManagementScreen> self(this);
    const StructureManagementServices services = m_services;
    // Only a structure with an id can be looked up in the farm data, which is where the animals
    // are searched for; the draft is not consulted.
    if (item.id) {
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services.farmData.state());
        if (loaded && structureHasAnimals(*loaded, item.type, *item.id)) {
            const CannotDeleteChoice choice = co_await showCannotDeleteDialog(this, services.design, item.type, item.name);
            if (self && choice == CannotDeleteChoice::GoToFlockManagement)
                co_await self->goToFlockManagement();
            // Nothing is deleted on this path, whichever choice was made in the dialog.
            co_return;
        }
    }
    const bool confirmed = co_await confirmStructureDeletion(this, services.design, item);
    if (!self || !confirmed)
        co_return;
    self->deleteStructureAndRecord(item);
}

// Takes the structure out of the draft and records the deletion for changeMap(). The removal comes
// first: if the draft no longer has the structure, nothing is recorded and no change is marked.
void StructureManagementScreen::deleteStructureAndRecord(const StructureItem &item)
{
    if (!removeStructure(m_draft, item.ref))
        return;
    if (std::optional<StructureDeletion> deletion = structureDeletion(item))
        m_deletions.push_back(std::move(*deletion));
    draftChanged();
    hint(m_services.design.translations->translate(
             u"structureManagement.structureDeleted"_s,
             {{u"type"_s, shownType(item.type, *m_services.design.translations)}, {u"name"_s, shownName(item, *m_services.design.translations)}}),
         look::Orange);
    markChanged();
}

// Closes this page and opens flock management over the one beneath it. Declining the discard
// question keeps the page and its changes.
QCoro::Task<> StructureManagementScreen::goToFlockManagement()
{
    QPointer<StructureManagementScreen> self(this);
    const StructureManagementServices services = m_services;
    if (m_hasChanges) {
        // Leaving drops what is recorded: ask, as the back action does.
        const bool leave =
            co_await askDiscard(this, *services.design.translations, u"structureManagement.leaveForFlocksMessage"_s);
        if (!self || !leave)
            co_return;
    }
    // Fetched before close(), as the page can no longer be used to find its navigator once it is
    // gone. The services were copied above for the same reason.
    QPointer<engine::Navigator> navigator(engine::Navigator::of(self));
    self->close();
    // Over the page structure management was opened from.
    if (QWidget *below = navigator ? navigator->currentPage() : nullptr; below && services.openFlockManagement)
        services.openFlockManagement(below);
}

// Records a move of a stored structure: a first dialog, then the choice of a destination, then the
// check whether that kind of place is allowed. Cancelling at any of these steps leaves the lists
// unchanged.
QCoro::Task<> StructureManagementScreen::moveExistingStructure(StructureItem item)
{
    QPointer<StructureManagementScreen> self(this);
    const StructureManagementServices services = m_services;
    const bool selecting = co_await showMoveStructureDialog(this, services.design, item);
    if (!self || !selecting)
        co_return;
    // The banner names the structure that moves, not the new ones an addition makes.
    QString instruction = services.design.translations->translate(
        u"farmCreation.scopeSelector.instructionMove"_s,
        {{u"type"_s, shownType(item.type, *services.design.translations)}, {u"name"_s, shownName(item, *services.design.translations)}});
    // The picker is given the kind in lower case, so "Coop" is passed as "coop".
    QString kind = item.type.toLower();
    QCoro::Task<std::optional<DestinationEntry>> picking =
        pickDestination(self, self->m_draft, std::move(kind), services.design, std::move(instruction));
    const std::optional<DestinationEntry> destination = co_await std::move(picking);
    // A refused destination needs no message here, because validateStructureMove() has already
    // shown it.
    if (!self || !destination || !self->validateStructureMove(item.type, *destination))
        co_return;
    std::optional<StructureMove> move = structureMove(self->m_draft, item, *destination);
    if (!move)
        co_return;
    // Copied out before the move is handed to the list, since the hint below still needs the name.
    const QString destinationName = move->destinationName;
    self->m_moves.push_back(std::move(*move));
    // The draft stays as it is: the structure shows in its new place once the farm is read again after Apply.
    self->hint(services.design.translations->translate(
                   u"structureManagement.structureMoved"_s,
                   {{u"type"_s, shownType(item.type, *services.design.translations)},
                    {u"name"_s, shownName(item, *services.design.translations)},
                    {u"destination"_s, destinationName}}),
               look::Blue);
    self->markChanged();
}

// Tells whether a structure of this type may go to the chosen kind of place.
// structureMoveProblem() answers with an empty string for yes, otherwise with the translation key
// of the reason, which is shown as a red hint.
bool StructureManagementScreen::validateStructureMove(const QString &type, const DestinationEntry &destination)
{
    const QString scope = scopeTypeOf(destination.place.kind);
    const QString problem = structureMoveProblem(type, scope);
    if (problem.isEmpty())
        return true;
    hint(m_services.design.translations->translate(problem, {{u"structure"_s, type}, {u"destination"_s, scope}}), look::Red);
    return false;
}

// Opens the screen as a page over the given context. No close callback is passed, so close()
// finishes the page through the navigator, and the page's result is not used.
void showStructureManagementScreen(QWidget *context, const StructureManagementServices &services)
{
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new StructureManagementScreen(services));
    Q_UNUSED(pushed);
}

} // namespace tolvane::farmdesign
