#pragma once

#include "ui/selectors/entityentries.h"
#include "ui/selectors/entityquickpick.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <random>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tolvane::ui {

class EntityGridModel;
class EntityGridView;

/// The full entity selector: search, QR pick and counter, the type drop-down, the structure filter of the
/// Animal tab, the assigned-scope switch, the quick actions of a multiple choice, the grid of cards and the
/// footer. Shown in a sheet it closes that sheet with a `QList<SelectableEntity>` (see `showEntitySelector`);
/// embedded it reports through its callbacks. It reads the farm data once when it opens (and when its scope
/// switch or structure filter changes), not on every later change.
class EntitySelector final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntitySelector)
public:
    using SelectionChanged = std::function<void(const QList<SelectableEntity> &)>;
    using EntitySelected = std::function<void(const SelectableEntity &)>;

    /// `initialSelection` holds "Type:id" texts and bare ids (numbers).
    EntitySelector(SelectorServices services, EntitySelectorOptions options, QVariantList initialSelection = {},
                   SelectionChanged onSelectionChanged = {}, EntitySelected onEntitySelected = {},
                   QuickPickHooks hooks = {}, QWidget *parent = nullptr);

    const EntitySelectorOptions &options() const { return m_options; }
    const QList<SelectableEntity> &selected() const { return m_selected; }
    const QList<SelectableEntity> &allEntries() const { return m_allEntries; }
    const QList<SelectableEntity> &filteredEntries() const { return m_filtered; }
    const QString &typeTab() const { return m_typeTab; }
    bool showAssignedOnly() const { return m_showAssignedOnly; }
    bool isLoading() const { return m_loading; }
    const std::optional<farm::StaffScope> &staffScope() const { return m_scope; }

    /// The owner rebuilt the selector with new options: the entries are rebuilt when the structure filter moved.
    void setOptions(EntitySelectorOptions options);
    void setTypeTab(const QString &typeTab);
    void setSearchText(const QString &text);
    /// The scope switch: rebuilds the entries when it flips.
    void setShowAssignedOnly(bool assignedOnly);
    /// Reads the farm data again and rebuilds the entries (the selection stays when it is not empty).
    void refreshEntries();

    /// A tap on a card: the quick pick, the single pick or the toggle.
    void onEntryTapped(const SelectableEntity &entry);
    QCoro::Task<> scanToPick();
    QCoro::Task<> pickStructureFilter();

    /// The random order of the "random" action, for tests.
    void seedRandom(unsigned seed) { m_random.seed(seed); }
    EntityGridView *grid() const { return m_grid; }

private:
    EntryInputs inputs() const;
    void loadAssignedScope();
    void applyFilters();
    void selectSingle(const SelectableEntity &entry);
    void toggle(const SelectableEntity &entry);
    void quickPick(const SelectableEntity &entry);
    void setSelected(QList<SelectableEntity> selected, bool notify);
    bool isDisabled(const SelectableEntity &entry) const;
    void closeRoute(std::optional<QList<SelectableEntity>> result);
    void showNotice(const QString &text, engine::Duration duration, const QColor &colour);
    /// Tells that the selection is at its most (`maxItems`).
    void showMaximumNotice();
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;

    void buildView();
    void updateHeader();
    void updateSelectionViews();

    SelectorServices m_services;
    EntitySelectorOptions m_options;
    QVariantList m_initialSelection;
    SelectionChanged m_onSelectionChanged;
    EntitySelected m_onEntitySelected;
    QuickPickHooks m_hooks;

    QList<SelectableEntity> m_selected;
    QString m_searchText;
    QString m_typeTab;
    bool m_loading = false;
    std::optional<farm::StaffScope> m_scope;
    bool m_showAssignedOnly = true;
    QList<SelectableEntity> m_allEntries;
    QList<SelectableEntity> m_filtered;
    std::mt19937 m_random{std::random_device{}()};

    QLineEdit *m_search = nullptr;
    QToolButton *m_qrButton = nullptr;
    QLabel *m_counter = nullptr;
    QComboBox *m_typeBox = nullptr;
    QPushButton *m_structureButton = nullptr;
    QWidget *m_scopeSwitch = nullptr;
    QPushButton *m_assignedPart = nullptr;
    QPushButton *m_allFarmPart = nullptr;
    QWidget *m_quickActions = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_randomButton = nullptr;
    QPushButton *m_allOfType = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    EntityGridModel *m_model = nullptr;
    EntityGridView *m_grid = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerCount = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace tolvane::ui
