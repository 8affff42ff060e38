/*
 * Shows farm entities in a searchable grid and collects a single, multiple or quick pick.
 * refreshEntries builds m_allEntries from the loaded farm data, applyFilters narrows them to
 * m_filtered by type tab and search text, and the model shows that list. User picks go through
 * setSelected, which also brings the counters, buttons and cards up to date. Single and quick
 * picks can close the sheet with a result, a multiple choice does so on "confirm". buildView has
 * to run first, because the other methods use its widgets without checking them.
 */
#include "ui/selectors/entityselector.h"

#include "ui/flowlayout.h"

#include "locale/translations.h"
#include "locale/textforms.h"
#include "engine/stateholder.h"
#include "engine/widgets/navigator.h"
#include "qr/widgets/qrscannerservice.h"
#include "engine/widgets/look.h"
#include "ui/selectors/entitygrid.h"
#include "ui/selectors/entityicons.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::ui {

namespace {

constexpr char32_t kSearchIcon = 0xE567;
constexpr char32_t kQrIcon = 0xE4F7;
constexpr char32_t kStructureIcon = 0xE280;
constexpr char32_t kAssignedIcon = 0xE499;
constexpr char32_t kAllFarmIcon = 0xE365;
constexpr char32_t kSelectAllIcon = 0xE56E;
constexpr char32_t kRandomIcon = 0xE5A1;
constexpr char32_t kAllOfTypeIcon = 0xE148;
constexpr char32_t kClearIcon = 0xE168;
constexpr char32_t kEmptyIcon = 0xE568;

QPushButton *smallButton(const QString &objectName, char32_t icon, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(entityIcon(icon, 16, engine::look::OnSurface));
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QPushButton { background:#262626; color:#ffffff; border:1px solid #424242; border-radius:14px;"
        " padding:4px 10px; font-size:12px; }"
        "QPushButton:disabled { color:#6b6b6b; border-color:#333333; }"_s);
    return button;
}

// Padding and radius are the same in both styles, so only colours and font weight change when the
// switch flips.
QString switchPartStyle(bool active)
{
    return active ? u"QPushButton { background:#2196F3; color:#ffffff; border:none; border-radius:8px;"
                    " padding:6px; font-weight:bold; }"_s
                  : u"QPushButton { background:transparent; color:#b3b3b3; border:none; border-radius:8px;"
                    " padding:6px; font-weight:normal; }"_s;
}

} // namespace

// m_typeTab and m_scope are initialised from m_options, not from the parameter, which has been
// moved from by then. Members are initialised in declaration order, so m_options must stay
// declared before both of them.
EntitySelector::EntitySelector(SelectorServices services, EntitySelectorOptions options, QVariantList initialSelection,
                               SelectionChanged onSelectionChanged, EntitySelected onEntitySelected,
                               QuickPickHooks hooks, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_options(std::move(options)),
      m_initialSelection(std::move(initialSelection)), m_onSelectionChanged(std::move(onSelectionChanged)),
      m_onEntitySelected(std::move(onEntitySelected)), m_hooks(std::move(hooks)),
      m_typeTab(initialTypeTab(m_options)), m_scope(m_options.staffScope)
{
    // Creates every widget before the timer below can fire, since loading writes to them. The
    // timer is bound to this object and is dropped if the selector is destroyed first.
    buildView();
    // The scope and the entries load once the selector is on screen, as the first frame would have it.
    QTimer::singleShot(0, this, &EntitySelector::loadAssignedScope);
}

// Hides QObject::tr inside this class, so a plain tr() takes a translation key, not a source text.
// Without translations the key itself is shown and the parameters are ignored.
QString EntitySelector::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services.translations ? m_services.translations->translate(key, params) : key;
}

void EntitySelector::showMaximumNotice()
{
    const QString key = u"entitySelector.maximumItemsSelected"_s;
    const qint64 max = m_options.maxItems.value_or(0);
    showNotice(m_services.translations
                   ? locale::translateCount(*m_services.translations, key, max, {{u"max"_s, QString::number(max)}})
                   : key,
               4s, engine::look::Orange);
}

// Gathers the options, scope and switch state as they are at the call, so it is called anew for
// each build or check. The identity translations are static so that the object referred to is
// still alive after the return.
EntryInputs EntitySelector::inputs() const
{
    static const auto identity = locale::Translations::identity();
    return EntryInputs{m_options, m_scope, m_showAssignedOnly,
                       m_services.translations ? *m_services.translations : *identity};
}

// State --------------------------------------------------------------------------------------------------------

void EntitySelector::loadAssignedScope()
{
    // A scope given in the options wins over the one found in the farm data. It has to be settled
    // before refreshEntries, which builds the entries with it.
    if (!m_scope)
        m_scope = heldScopeFor(m_options, m_services.farmData.state());
    refreshEntries();
}

// Rebuilds the entries from farm data, which is needed when the scope, the assigned switch or the
// structure filter changes; a new tab or search text needs only applyFilters. When no farm data is
// loaded, m_allEntries keeps its content, which at first is empty and leads to the empty page.
void EntitySelector::refreshEntries()
{
    m_loading = true;
    m_body->setCurrentIndex(0);
    if (const farm::FarmDataLoadedState *state = farm::loadedFarmData(m_services.farmData.state())) {
        m_allEntries = buildEntries(*state, inputs());
        // The initial ids can be resolved only once the entries exist. A selection that already
        // has entries is kept, and m_onSelectionChanged is not called for this preselection.
        if (m_selected.isEmpty() && !m_initialSelection.isEmpty())
            m_selected = initialSelection(m_allEntries, m_initialSelection, m_typeTab);
    }
    // Must be cleared before applyFilters, which would otherwise keep the loading page in front.
    m_loading = false;
    updateHeader();
    applyFilters();
}

void EntitySelector::applyFilters()
{
    // The ui:: qualifier is needed: inside this method the plain name finds the member, which
    // hides the free function.
    m_filtered = ui::applyFilters(m_allEntries, m_typeTab, m_searchText);
    // The model and m_filtered must hold the same entries in the same order, because the click
    // handler uses the model row as an index into m_filtered.
    m_model->setEntries(m_filtered);
    m_grid->scrollToTop();
    if (m_loading)
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentIndex(m_filtered.isEmpty() ? 2 : 1);
    updateSelectionViews();
}

void EntitySelector::setOptions(EntitySelectorOptions options)
{
    // Compared before the move overwrites the old options. Going from coop 4 to coop 7 keeps the
    // type but changes the id, so the entries are rebuilt; other option changes only update the
    // header.
    const bool filterMoved = options.structureFilterType != m_options.structureFilterType
        || options.structureFilterId != m_options.structureFilterId;
    m_options = std::move(options);
    if (filterMoved)
        refreshEntries();
    else
        updateHeader();
}

void EntitySelector::setTypeTab(const QString &typeTab)
{
    if (typeTab == m_typeTab)
        return;
    // Set before the drop-down is touched: setCurrentIndex emits currentIndexChanged, which calls
    // this method again, and that inner call then returns at the equality check above.
    m_typeTab = typeTab;
    // A tab the drop-down does not list gives -1 and leaves its shown item as it is.
    const int index = m_typeBox->findData(typeTab);
    if (index >= 0 && index != m_typeBox->currentIndex())
        m_typeBox->setCurrentIndex(index);
    updateHeader();
    applyFilters();
}

void EntitySelector::setSearchText(const QString &text)
{
    // When called from code with "hen", setText emits textChanged at once, and the nested call
    // stores "hen" and filters. Back here the texts are equal, so the filter does not run twice.
    // When the user types, the field already holds the text and setText is skipped.
    if (m_search->text() != text)
        m_search->setText(text); // comes back through textChanged
    if (text == m_searchText)
        return;
    m_searchText = text;
    applyFilters();
}

void EntitySelector::setShowAssignedOnly(bool assignedOnly)
{
    if (assignedOnly == m_showAssignedOnly)
        return;
    m_showAssignedOnly = assignedOnly;
    // The switch is an input of buildEntries, so filtering the existing list again would not be
    // enough.
    refreshEntries();
}

bool EntitySelector::isDisabled(const SelectableEntity &entry) const
{
    // At the maximum only unselected entries are disabled. Selected ones still take a tap, so the
    // user can remove one and make room.
    return selectionFull(m_selected, m_options.maxItems) && !containsEntity(m_selected, entry);
}

void EntitySelector::setSelected(QList<SelectableEntity> selected, bool notify)
{
    m_selected = std::move(selected);
    updateSelectionViews();
    // The callback comes last, when the views already match the new selection. It may lead to the
    // destruction of this selector, so a method that goes on afterwards has to hold a QPointer and
    // check it. Single picks pass notify as false, as they are reported through
    // m_onEntitySelected.
    if (notify && m_onSelectionChanged)
        m_onSelectionChanged(m_selected);
}

// Picks --------------------------------------------------------------------------------------------------------

void EntitySelector::onEntryTapped(const SelectableEntity &entry)
{
    // Quick create is tested first and so takes precedence over multiSelect. Both the flag and a
    // type are required; with only one of them the tap is an ordinary pick.
    if (m_options.quickCreate && m_options.quickCreateType) {
        quickPick(entry);
        return;
    }
    if (!m_options.multiSelect) {
        selectSingle(entry);
        return;
    }
    toggle(entry);
}

void EntitySelector::selectSingle(const SelectableEntity &entry)
{
    // m_onEntitySelected may destroy this selector, so the pointer is taken beforehand and tested
    // before m_options is read again.
    QPointer<EntitySelector> self(this);
    setSelected({entry}, false);
    if (m_onEntitySelected)
        m_onEntitySelected(entry);
    if (self && m_options.closeOnSelect)
        closeRoute(QList<SelectableEntity>{entry});
}

void EntitySelector::toggle(const SelectableEntity &entry)
{
    // toggleEntry works out the new list and tells whether the maximum refused the entry;
    // m_selected itself changes only in setSelected.
    ToggleResult result = toggleEntry(m_selected, entry, m_options.maxItems);
    if (result.refusedAtMaximum)
        showMaximumNotice();
    setSelected(std::move(result.selected), true);
}

void EntitySelector::quickPick(const SelectableEntity &entry)
{
    // The sheet goes away with this selector: keep what the follow-up needs first.
    QPointer<QWidget> context = engine::Navigator::of(this);
    // Copies, because closing the route may delete this selector together with its members.
    const EntitySelectorOptions options = m_options;
    const QuickPickHooks hooks = m_hooks;
    // No member is used from here on. entry is still read afterwards, so it must not refer into
    // m_filtered or m_selected; the click handler and scanToPick pass copies of their own.
    closeRoute(QList<SelectableEntity>{entry});
    runQuickPickFollowUp(context, options, entry, hooks);
}

// None closes the sheet without a result, which the awaiting caller sees as a dismissal; a list,
// even an empty one, is delivered as a result.
void EntitySelector::closeRoute(std::optional<QList<SelectableEntity>> result)
{
    if (result)
        AppDialogs::close(this, *result);
    else
        AppDialogs::close(this);
}

void EntitySelector::showNotice(const QString &text, engine::Duration duration, const QColor &colour)
{
    // Without a navigator above this widget the notice is dropped.
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, duration, colour);
}

QCoro::Task<> EntitySelector::scanToPick()
{
    if (!m_services.scanner)
        co_return;
    // The user can close the selector while the scanner is open, so after the co_await no member
    // may be used before this pointer has been checked.
    QPointer<EntitySelector> self(this);
    const farm::FarmDataLoadedState *before = farm::loadedFarmData(m_services.farmData.state());
    // The farm id is copied because the state may be replaced during the scan; the state is
    // fetched again for the check that follows.
    const std::optional<qint64> farmId = before ? before->selectedFarmId : std::nullopt;
    const std::optional<qr::QrScanResult> result =
        co_await m_services.scanner->scanAndValidateQr(QPointer<QWidget>(this), farmId);
    if (!self || !result)
        co_return;

    // The entry is judged against the entries, scope and options as they are now, after the scan.
    const ScanOutcome outcome =
        checkScannedEntity(*result, farm::loadedFarmData(m_services.farmData.state()), m_allEntries, inputs());
    // A notice ends the pick, even if the outcome should carry an entry as well.
    if (outcome.hasNotice()) {
        showNotice(outcome.noticeText(inputs().translations), outcome.duration, outcome.colour);
        co_return;
    }
    if (!outcome.entry)
        co_return;
    const SelectableEntity entry = *outcome.entry;

    if (!m_options.multiSelect) {
        if (m_options.quickCreate && m_options.quickCreateType) {
            quickPick(entry);
            co_return;
        }
        setSelected({entry}, false);
        if (m_onEntitySelected)
            m_onEntitySelected(entry);
        // A scan closes the sheet whatever closeOnSelect says, unlike a tap in selectSingle. The
        // pointer is tested because the callback above may have destroyed the selector.
        if (self)
            closeRoute(QList<SelectableEntity>{entry});
        co_return;
    }
    // A scanned entity that is already selected stays selected.
    if (containsEntity(m_selected, entry))
        co_return;
    // A scan only adds. With 3 of 3 selected, a fourth entry brings the notice and leaves the
    // selection unchanged.
    if (selectionFull(m_selected, m_options.maxItems)) {
        showMaximumNotice();
        co_return;
    }
    // Builds a new list with the entry at the end and notifies the listener, which may destroy the
    // selector; hence the check before the notice.
    setSelected(m_selected + QList<SelectableEntity>{entry}, true);
    if (self)
        showNotice(tr(u"entitySelector.added"_s, {{u"name"_s, entry.name}}), 2s, engine::look::Primary);
}

QCoro::Task<> EntitySelector::pickStructureFilter()
{
    EntitySelectorOptions options;
    options.allowedTypes = {u"Building"_s, u"Section"_s, u"Coop"_s};
    options.preselectedType = u"Building"_s;
    options.closeOnSelect = true;
    options.includePathIds = true;
    // Holds the id of the current filter so that the nested selector can start with it selected;
    // it stays empty when no filter is set.
    QVariantList initial;
    if (m_options.structureFilterId)
        initial << QVariant::fromValue(*m_options.structureFilterId);
    // The nested sheet can outlive this selector, so the pointer is checked before m_options is
    // read.
    QPointer<EntitySelector> self(this);
    const QString title = tr(u"entitySelector.selectStructureToFilter"_s);
    // m_services is copied, not moved, because this selector goes on using it while the nested one
    // is open.
    const std::optional<QList<SelectableEntity>> picked =
        co_await showEntitySelector(this, m_services, title, std::move(options), std::move(initial));
    if (!self || !picked || picked->isEmpty() || !m_options.onStructureFilterPicked)
        co_return;
    const SelectableEntity &first = picked->first();
    // Only tells the owner about the choice and leaves m_options alone. A new filter takes effect
    // here when it arrives through setOptions, which then rebuilds the entries.
    m_options.onStructureFilterPicked(first.type, first.id, first.name);
}

// View ---------------------------------------------------------------------------------------------------------

void EntitySelector::buildView()
{
    setObjectName(u"entitySelector"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    // Search row.
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"entitySearch"_s);
    m_search->setPlaceholderText(tr(u"entitySelector.searchHint"_s));
    m_search->addAction(entityIcon(kSearchIcon, 18, engine::look::Muted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // The signal leads into setSearchText, which also writes to this field; its comparisons keep
    // the two from calling each other endlessly.
    connect(m_search, &QLineEdit::textChanged, this, &EntitySelector::setSearchText);
    searchRow->addWidget(m_search, 1);
    m_qrButton = new QToolButton(this);
    m_qrButton->setObjectName(u"entityQrButton"_s);
    m_qrButton->setIcon(entityIcon(kQrIcon, 22, engine::look::OnSurface));
    m_qrButton->setIconSize(QSize(22, 22));
    m_qrButton->setAutoRaise(true);
    m_qrButton->setEnabled(m_services.scanner != nullptr);
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // scanToPick has to guard its own use of this object.
    connect(m_qrButton, &QToolButton::clicked, this, [this] { scanToPick(); });
    searchRow->addWidget(m_qrButton);
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"entityCounter"_s);
    m_counter->setFont(engine::look::font(11, QFont::Bold));
    searchRow->addWidget(m_counter);
    column->addLayout(searchRow);

    // Type drop-down.
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(u"entityTypeBox"_s);
    m_typeBox->addItem(tr(u"entitySelector.allEntityTypes"_s), u"All"_s);
    // The key is made from the type's name: "Coop" gives "entityTypes.coops". The type itself is
    // stored as item data, which setTypeTab searches for and the signal handler reads.
    for (const QString &type : m_options.allowedTypes)
        m_typeBox->addItem(tr(u"entityTypes."_s + type.toLower() + u"s"_s), type);
    // findData gives -1 for a type that is not listed, and max turns that into 0, the "All" item.
    m_typeBox->setCurrentIndex(std::max(0, m_typeBox->findData(m_typeTab)));
    // Connected only after the first index is set. Otherwise filling the box would call
    // setTypeTab, and with it updateHeader and applyFilters, before the widgets they use exist.
    connect(m_typeBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setTypeTab(m_typeBox->itemData(index).toString()); });
    column->addWidget(m_typeBox);

    // Structure filter of the Animal tab.
    m_structureButton = new QPushButton(this);
    m_structureButton->setObjectName(u"entityStructureFilter"_s);
    m_structureButton->setIcon(entityIcon(kStructureIcon, 18, engine::look::Primary));
    m_structureButton->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Primary));
    connect(m_structureButton, &QPushButton::clicked, this, [this] { pickStructureFilter(); });
    column->addWidget(m_structureButton);

    // Assigned scope or the whole farm.
    m_scopeSwitch = new QWidget(this);
    m_scopeSwitch->setObjectName(u"entityScopeSwitch"_s);
    // The id selector limits the background to the switch itself, so its two buttons keep the
    // styles updateHeader gives them.
    m_scopeSwitch->setStyleSheet(u"#entityScopeSwitch { background:#262626; border-radius:10px; }"_s);
    auto *switchRow = new QHBoxLayout(m_scopeSwitch);
    switchRow->setContentsMargins(3, 3, 3, 3);
    m_assignedPart = new QPushButton(entityIcon(kAssignedIcon, 16, engine::look::OnSurface),
                                     tr(u"entitySelector.assignedScope"_s), m_scopeSwitch);
    m_assignedPart->setObjectName(u"entityAssignedScope"_s);
    m_allFarmPart = new QPushButton(entityIcon(kAllFarmIcon, 16, engine::look::OnSurface), tr(u"entitySelector.allFarm"_s),
                                    m_scopeSwitch);
    m_allFarmPart->setObjectName(u"entityAllFarm"_s);
    connect(m_assignedPart, &QPushButton::clicked, this, [this] { setShowAssignedOnly(true); });
    connect(m_allFarmPart, &QPushButton::clicked, this, [this] { setShowAssignedOnly(false); });
    switchRow->addWidget(m_assignedPart, 1);
    switchRow->addWidget(m_allFarmPart, 1);
    column->addWidget(m_scopeSwitch);

    // Quick actions of a multiple choice.
    // They wrap onto a second row in a narrow window rather than squeezing their texts.
    m_quickActions = new QWidget(this);
    auto *actions = new FlowLayout(m_quickActions, 6);
    actions->setContentsMargins(0, 0, 0, 0);
    m_selectAll = smallButton(u"entitySelectAll"_s, kSelectAllIcon, m_quickActions);
    m_selectAll->setText(tr(u"entitySelector.selectAll"_s));
    m_randomButton = smallButton(u"entityRandom"_s, kRandomIcon, m_quickActions);
    m_randomButton->setText(tr(u"entitySelector.random"_s));
    m_allOfType = smallButton(u"entityAllOfType"_s, kAllOfTypeIcon, m_quickActions);
    m_clear = smallButton(u"entityClear"_s, kClearIcon, m_quickActions);
    m_clear->setText(tr(u"entitySelector.clear"_s));
    // m_filtered is read at the click, so this covers what the current tab and search text show,
    // up to maxItems.
    connect(m_selectAll, &QPushButton::clicked, this,
            [this] { setSelected(selectAllEntries(m_filtered, m_options.maxItems), true); });
    connect(m_randomButton, &QPushButton::clicked, this,
            [this] { setSelected(randomEntries(m_filtered, m_options.maxItems, m_random), true); });
    // Unlike the two actions above, this one also passes in the current selection.
    connect(m_allOfType, &QPushButton::clicked, this, [this] {
        setSelected(allOfTypeEntries(m_selected, m_filtered, m_typeTab, m_options.maxItems), true);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { setSelected({}, true); });
    for (QPushButton *button : {m_selectAll, m_randomButton, m_allOfType, m_clear})
        actions->addWidget(button);
    column->addWidget(m_quickActions);

    // Body: loading, grid, empty state.
    m_body = new QStackedWidget(this);
    // The pages are addressed by index elsewhere: 0 is loading, 1 the grid and 2 the empty state,
    // so they must be added in this order.
    auto *loading = new QWidget(m_body);
    auto *loadingColumn = new QVBoxLayout(loading);
    auto *progress = new QProgressBar(loading);
    progress->setObjectName(u"entityLoading"_s);
    // An empty range turns the bar into a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(120);
    progress->setTextVisible(false);
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    // The model asks for the selected and disabled states through these callbacks, so after a
    // change it has to be told to refresh, as updateSelectionViews does.
    m_model = new EntityGridModel([this](const SelectableEntity &e) { return containsEntity(m_selected, e); },
                                  [this](const SelectableEntity &e) { return isDisabled(e); }, this);
    m_grid = new EntityGridView(m_body);
    m_grid->setObjectName(u"entityGrid"_s);
    m_grid->setModel(m_model);
    // A view does not take ownership of its delegate or its model, so each gets a parent: the
    // delegate the grid, the model this selector.
    m_grid->setItemDelegate(new EntityCardDelegate(m_services.translations, m_grid));
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= m_filtered.size())
            return;
        // A copy, because handling the tap can replace m_filtered or close the selector while the
        // entry is still in use.
        const SelectableEntity entry = m_filtered.at(index.row());
        if (!isDisabled(entry))
            onEntryTapped(entry);
    });
    m_body->addWidget(m_grid);

    auto *empty = new QWidget(m_body);
    empty->setObjectName(u"entityEmpty"_s);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(entityGlyphLabel(kEmptyIcon, 64, engine::look::Muted, empty));
    auto *emptyTitle = engine::look::textLabel(tr(u"entitySelector.noEntitiesFound"_s), engine::look::font(13, QFont::Bold),
                                       engine::look::OnSurface, empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyHint =
        engine::look::textLabel(tr(u"entitySelector.tryChangingFilter"_s), engine::look::font(11), engine::look::Muted, empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    // With the stretch of 1 above, a third of the spare height lies over the message and two
    // thirds below: 300 spare pixels split into 100 and 200.
    emptyColumn->addStretch(2);
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);

    // Footer of a multiple choice.
    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 4, 0, 0);
    m_footerCount = new QLabel(m_footer);
    m_footerCount->setObjectName(u"entityFooterCount"_s);
    m_footerCount->setTextFormat(Qt::PlainText);
    footer->addWidget(m_footerCount, 1);
    auto *cancel = new QPushButton(tr(u"entitySelector.cancel"_s), m_footer);
    cancel->setObjectName(u"entityCancel"_s);
    cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    connect(cancel, &QPushButton::clicked, this, [this] { closeRoute(std::nullopt); });
    footer->addWidget(cancel);
    m_confirm = new QPushButton(tr(u"entitySelector.confirm"_s), m_footer);
    m_confirm->setObjectName(u"entityConfirm"_s);
    m_confirm->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    // m_selected is read at the click. The button is enabled only with a selection, so the result
    // has at least one entry.
    connect(m_confirm, &QPushButton::clicked, this, [this] { closeRoute(m_selected); });
    footer->addWidget(m_confirm);
    column->addWidget(m_footer);

    // Both calls write to widgets created above, so they stay at the end.
    updateHeader();
    updateSelectionViews();
}

void EntitySelector::updateHeader()
{
    // A filter counts as active only when both type and id are set.
    const bool filtering = m_options.structureFilterType && m_options.structureFilterId;
    m_structureButton->setText(
        tr(filtering ? u"entitySelector.filteringByStructure"_s : u"entitySelector.filterByStructure"_s));
    m_structureButton->setVisible(m_options.showStructureFilter && m_typeTab == u"Animal"_s);

    // The switch appears only if the options allow it and a scope is known that does not already
    // cover the whole farm; otherwise both halves would have nothing to tell apart.
    const bool switchable = m_options.scopeMode == ScopeMode::TabSwitchable && m_scope && !m_scope->isWholeFarmAssigned;
    m_scopeSwitch->setVisible(switchable);
    m_assignedPart->setStyleSheet(switchPartStyle(m_showAssignedOnly));
    m_allFarmPart->setStyleSheet(switchPartStyle(!m_showAssignedOnly));

    m_quickActions->setVisible(m_options.multiSelect);
    m_allOfType->setVisible(m_typeTab != u"All"_s);
    m_allOfType->setText(tr(u"entitySelector.allOfType"_s, {{u"type"_s, m_typeTab}}));
    m_footer->setVisible(m_options.multiSelect && !m_options.hideFooter);
}

void EntitySelector::updateSelectionViews()
{
    // Two selected entries read "2/5" with a maximum of 5, and "2/∞" without one.
    const QString maximum = m_options.maxItems ? QString::number(*m_options.maxItems) : u"\u221E"_s;
    m_counter->setText(QString::number(m_selected.size()) + u"/"_s + maximum);
    // The bulk actions are blocked at the maximum, while clearing stays possible as long as
    // something is selected.
    const bool roomLeft = !selectionFull(m_selected, m_options.maxItems);
    m_selectAll->setEnabled(roomLeft);
    m_randomButton->setEnabled(roomLeft);
    m_allOfType->setEnabled(roomLeft);
    m_clear->setEnabled(!m_selected.isEmpty());
    m_footerCount->setText(tr(u"entitySelector.selectedCount"_s, {{u"count"_s, QString::number(m_selected.size())}}));
    m_confirm->setEnabled(!m_selected.isEmpty());
    // All cards are refreshed, not just the tapped one: picking the last allowed entry disables
    // every unselected card, and removing one enables them again.
    m_model->refreshStates();
}

} // namespace tolvane::ui
