/*
 * Shows the animals of one flock in an embedded selector and sends the chosen ones off as a single
 * removal. The selector's callback or setSelection() stores the ids in m_selected, and refresh()
 * derives the counts and the state of the Remove button from it and m_removing. That button starts
 * confirmRemoval(), which asks and then awaits submitRemoval(); the latter checks everything
 * again, because the farm data can change while the dialog is open. After the removal the screen
 * may be gone, so the outcome is shown on whichever page is there.
 */
#include "flocks/screens/removeanimalsscreen.h"

#include "locale/textforms.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "ui/selectors/entityselector.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// Used both when the selector is created and on each filter change, so the two sets of options
// differ only in the structure filter. The limit is the flock's size: with 12 animals, at most 12
// can be picked.
ui::EntitySelectorOptions selectorOptions(qint64 flockId, qsizetype count, const std::optional<QString> &filterType,
                                          const std::optional<qint64> &filterId,
                                          ui::EntitySelectorOptions::Picked onFilter)
{
    ui::EntitySelectorOptions options;
    options.multiSelect = true;
    options.allowedTypes = {u"Animal"_s};
    options.preselectedType = u"Animal"_s;
    options.scopeMode = ui::ScopeMode::None;
    options.maxItems = int(count);
    options.hideFooter = true;
    options.showStructureFilter = true;
    options.onStructureFilterPicked = std::move(onFilter);
    options.structureFilterType = filterType;
    options.structureFilterId = filterId;
    // Only this flock's animals may be picked: a removal names animals of the flock in its path.
    options.animalsOfFlockId = flockId;
    return options;
}

} // namespace

RemoveAnimalsScreen::RemoveAnimalsScreen(FlockManagementServicesPtr services, farm::FlockSummary flock,
                                         std::vector<farm::AnimalSummary> animals, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_flock(std::move(flock))
{
    // The list passed in may contain animals of other flocks; they are dropped here. What remains
    // gives the total in the header and the selector's limit.
    for (farm::AnimalSummary &animal : animals) {
        if (animal.flockId == m_flock.id)
            m_flockAnimals.push_back(animal);
    }
    // Without loaded data or a selected farm m_farmId stays empty, and submitRemoval() then skips
    // its comparison of farms.
    if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state()))
        m_farmId = data->selectedFarmId;
    setObjectName(u"RemoveAnimalsScreen"_s);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#RemoveAnimalsScreen { background:%1; }"_s.arg(look::Background.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(widgets::banner(this, u"playlist_remove"_s, look::Orange,
                                      tr(u"flockManagement.removeAnimals.title"_s), [this] {
                                          if (auto *navigator = engine::Navigator::of(this))
                                              navigator->finish(this);
                                      }));

    QWidget *header = widgets::card(this, u"RemoveHeader"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 10, 12, 10);
    headerRow->addWidget(widgets::tintedIcon(u"pets"_s, look::Orange, 40, 22, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A missing and an empty name are treated alike: flock 7 without a name gets the default text
    // with 7 filled in.
    const QString name = m_flock.name && !m_flock.name->isEmpty()
                             ? *m_flock.name
                             : tr(u"flockManagement.removeAnimals.defaultFlockName"_s,
                                  {{u"id"_s, QString::number(m_flock.id)}});
    auto *title = look::textLabel(name, look::font(16, QFont::Bold), look::OnSurface, header);
    title->setObjectName(u"RemoveFlockName"_s);
    texts->addWidget(title);
    const auto total = qint64(m_flockAnimals.size());
    texts->addWidget(look::textLabel(locale::translateCount(*m_services->translations, u"flockManagement.removeAnimals.flockInfo"_s,
                                                            total, {{u"totalCount"_s, QString::number(total)}}),
                                     look::font(12), look::Muted, header));
    m_selectedLine = look::textLabel(QString(), look::font(12, QFont::Medium), look::Orange, header);
    m_selectedLine->setObjectName(u"SelectedToRemove"_s);
    texts->addWidget(m_selectedLine);
    headerRow->addLayout(texts, 1);
    auto *headerHost = new QHBoxLayout;
    headerHost->setContentsMargins(16, 0, 16, 0);
    headerHost->addWidget(header);
    layout->addLayout(headerHost);

    // For an empty flock neither the selector nor the filter chip is created. Both pointers stay
    // null, so refresh() and setFilter() test them before use.
    if (m_flockAnimals.empty()) {
        layout->addWidget(widgets::emptyState(this, u"pets"_s, tr(u"flockManagement.removeAnimals.noAnimalsInFlock"_s),
                                              tr(u"flockManagement.removeAnimals.emptyFlockMessage"_s)),
                          1);
    } else {
        m_filterChip = new QWidget(this);
        m_filterChip->setObjectName(u"FilterChip"_s);
        auto *chipRow = new QHBoxLayout(m_filterChip);
        chipRow->setContentsMargins(16, 0, 16, 0);
        m_filterText = widgets::badge(QString(), look::Orange, m_filterChip);
        chipRow->addWidget(m_filterText);
        auto *clear = new QToolButton(m_filterChip);
        clear->setObjectName(u"ClearFilter"_s);
        clear->setText(widgets::iconText(u"close"_s));
        clear->setFont(look::iconFont(18));
        clear->setAutoRaise(true);
        // Clearing is a filter change with three empty values; refresh() then hides the chip.
        connect(clear, &QToolButton::clicked, this, [this] { setFilter(std::nullopt, std::nullopt, std::nullopt); });
        chipRow->addWidget(clear);
        chipRow->addStretch(1);
        layout->addWidget(m_filterChip);
        QVariantList initial;
        m_selector = new ui::EntitySelector(
            m_services->selectors,
            selectorOptions(m_flock.id, qsizetype(m_flockAnimals.size()), m_filterType, m_filterId,
                            [this](const QString &type, qint64 id, const QString &filterName) {
                                setFilter(type, id, filterName);
                            }),
            initial,
            [this](const QList<ui::SelectableEntity> &selected) {
                // The callback delivers the complete selection, so the ids replace the stored ones
                // and are not added to them.
                std::vector<qint64> ids;
                for (const ui::SelectableEntity &entity : selected)
                    ids.push_back(entity.id);
                m_selected = std::move(ids);
                refresh();
            },
            {}, {}, this);
        layout->addWidget(m_selector, 1);
    }

    // The bar is built for an empty flock too. Remove stays disabled there as long as no ids are
    // set.
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 4, 16, 16);
    barRow->setSpacing(8);
    m_countChip = widgets::badge(QString(), look::Orange, bar);
    m_countChip->setObjectName(u"SelectedCountChip"_s);
    barRow->addWidget(m_countChip);
    barRow->addStretch(1);
    auto *cancel = new QPushButton(tr(u"common.cancel"_s), bar);
    cancel->setObjectName(u"RemoveCancel"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    barRow->addWidget(cancel);
    m_remove = new QPushButton(look::icon(u"delete"_s, 18, look::OnSurface), QString(), bar);
    m_remove->setObjectName(u"RemoveSelected"_s);
    m_remove->setStyleSheet(look::filledButtonStyle(look::Red));
    // The task is dropped: the coroutine starts at once and runs on without its handle, and
    // m_removing guards against a second run.
    connect(m_remove, &QPushButton::clicked, this, [this] { confirmRemoval(); });
    barRow->addWidget(m_remove);
    layout->addWidget(bar);
    // Has to come last, because refresh() writes to both count labels and the Remove button
    // without null checks.
    refresh();
}

// Hides QObject::tr, so keys are looked up in the app's own translations.
QString RemoveAnimalsScreen::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

// Replaces the whole selection. The ids go into the removal as given, so they must be ids of this
// flock's animals.
void RemoveAnimalsScreen::setSelection(std::vector<qint64> ids)
{
    m_selected = std::move(ids);
    refresh();
}

// Type and id belong together: the chip is shown only when both are set. The name serves the chip
// alone, and the selected ids are left as they are.
void RemoveAnimalsScreen::setFilter(std::optional<QString> type, std::optional<qint64> id, std::optional<QString> name)
{
    m_filterType = std::move(type);
    m_filterId = id;
    m_filterName = std::move(name);
    // The options are built afresh, so the pick callback must be carried over from the current
    // ones; without it, later filter picks would no longer reach this screen.
    if (m_selector)
        m_selector->setOptions(selectorOptions(m_flock.id, qsizetype(m_flockAnimals.size()), m_filterType, m_filterId,
                                               m_selector->options().onStructureFilterPicked));
    refresh();
}

// Brings every label and button in line with the fields. It must be called after each change to
// m_selected, m_removing or the filter.
void RemoveAnimalsScreen::refresh()
{
    const int count = int(m_selected.size());
    const QString number = QString::number(count);
    m_selectedLine->setText(tr(u"flockManagement.removeAnimals.selectedToRemove"_s, {{u"selectedCount"_s, number}}));
    m_selectedLine->setVisible(count > 0);
    m_countChip->setText(tr(u"flockManagement.removeAnimals.selectedCount"_s, {{u"count"_s, number}}));
    m_countChip->setVisible(count > 0);
    const QString label = tr(u"flockManagement.removeAnimals.removeSelected"_s);
    // Three selected animals add " (3)" to the label; with none the label stands alone.
    m_remove->setText(count > 0 ? label + u" ("_s + number + u')' : label);
    m_remove->setEnabled(count > 0 && !m_removing);
    if (m_filterChip) {
        m_filterChip->setVisible(m_filterType && m_filterId);
        m_filterText->setText(tr(u"flockManagement.removeAnimals.filteringBy"_s) + u": "_s + m_filterName.value_or(QString()));
    }
}

QCoro::Task<> RemoveAnimalsScreen::confirmRemoval()
{
    // A second request during a running removal ends here, before any dialog opens.
    if (m_selected.empty() || m_removing)
        co_return;
    QPointer<RemoveAnimalsScreen> self(this);
    widgets::DecisionDialog dialog;
    dialog.objectName = u"ConfirmAnimalRemoval"_s;
    dialog.icon = u"warning"_s;
    dialog.iconColour = look::Orange;
    dialog.title = tr(u"flockManagement.removeAnimals.confirmTitle"_s);
    dialog.body.push_back(widgets::bodyText(locale::translateCount(*m_services->translations, u"flockManagement.removeAnimals.confirmMessage"_s,
                                                                   qint64(m_selected.size()),
                                                                   {{u"flockName"_s, farm::flockDisplayName(m_flock, *m_services->translations)}})));
    dialog.body.push_back(widgets::notice(look::Orange, u"warning"_s,
                                          tr(u"flockManagement.removeAnimals.permanentWarning"_s)));
    // The order matters, as the answer is an index: 0 is cancel and 1 is remove.
    dialog.actions = {{tr(u"common.cancel"_s), look::Muted, false},
                      {tr(u"flockManagement.removeAnimals.confirmRemove"_s), look::Red, true}};
    const std::optional<int> chosen = co_await widgets::decide(this, std::move(dialog));
    // An empty optional also differs from 1, so a dialog closed without an answer counts as
    // cancel. The self check comes first, since the screen may have been destroyed while the
    // dialog was open.
    if (!self || chosen != 1)
        co_return;
    co_await submitRemoval();
}

// Can be called without the dialog, so it makes its own checks and returns silently when a removal
// is running, nothing is selected or no farm is selected.
QCoro::Task<> RemoveAnimalsScreen::submitRemoval()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (m_removing || m_selected.empty() || !data || !data->selectedFarmId)
        co_return;
    // Opened on farm 3 with farm 5 now selected, the screen shows a message and sends nothing.
    if (m_farmId && data->selectedFarmId != m_farmId) {
        widgets::showMessage(this, tr(u"flockManagement.farmChanged"_s), look::SnackKind::Error,
                             m_services->timings.snack);
        co_return;
    }
    QPointer<RemoveAnimalsScreen> self(this);
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    // A copy, because the selector stays usable during the wait and can change m_selected. The
    // success message thus counts the animals that were sent.
    const std::vector<qint64> ids = m_selected;
    // Set before the wait, so another call is turned away by the check at the top.
    m_removing = true;
    refresh();
    farm::RemoveAnimalsEvent event{*data->selectedFarmId, m_flock.id, ids};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // The flag is cleared whatever the outcome, so after a failure the kept selection can be sent
    // again.
    if (self) {
        m_removing = false;
        refresh();
    }
    // A success closes the screen first and tells it on the page that comes back, which would otherwise cover
    // the notice.
    if (outcome.succeeded() && self && navigator)
        navigator->finish(self);
    // A failure is shown on this screen if it still exists; otherwise the navigator's page is
    // used, read only after finish() so that it is the page that came back. With neither, the
    // outcome is not shown.
    QWidget *context =
        self && !outcome.succeeded() ? static_cast<QWidget *>(self.data()) : widgets::pageOf(navigator);
    if (!context)
        co_return;
    // Taken from the local services copy, since the screen and its members may no longer exist
    // here.
    const locale::Translations &t = *services->translations;
    widgets::showOutcome(context, outcome,
                         locale::translateCount(t, u"flockManagement.removeAnimals.successMessage"_s, qint64(ids.size())),
                         t.translate(u"flockManagement.removeAnimals.errorMessage"_s), t, services->timings.snack);
}

} // namespace tolvane::flocks
