/*
 * Lets the user pick the farm's unit for each kind of measurement and saves each pick at once. The
 * constructor reads the current units into m_current, which drives the marks in the kind choice
 * and the selected entry in the list. A change of kind goes through loadUnitList, which refills
 * m_units, while typing a search only runs rebuild over the same units. A tapped entry starts
 * chooseUnit, which marks the unit first, sends it, and then keeps or takes back the mark by the
 * outcome. While it waits, m_busy disables the entries.
 */
#include "flocks/screens/unitpreferencesscreen.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "locale/typenames.h"
#include "flocks/typeprices.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/screenstarts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// Matched by position to ui::starts::UnitPreferenceCategories, as the kind choice is filled in
// that order and its index is used here. A category added there needs an icon at the same place,
// or refreshKindMarks and buildEntry read past the end.
const QString KindIcons[] = {u"scale"_s, u"water_drop"_s, u"thermostat"_s, u"crop_square"_s, u"straighten"_s};

QColor kindColour(std::size_t index)
{
    return ui::starts::UnitPreferenceCategories[index].colour;
}

} // namespace

UnitSettingsScreen::UnitSettingsScreen(FlockManagementServicesPtr services, std::function<void()> onChanged,
                                       QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onChanged(std::move(onChanged))
{
    setObjectName(u"UnitSettingsScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(10);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"UnitKind"_s);
    m_kind->setMinimumHeight(44);
    for (const ui::starts::Choice &choice : ui::starts::UnitPreferenceCategories)
        m_kind->addItem(tr(QString::fromUtf16(choice.labelKey)), QString::fromUtf16(choice.key));
    layout->addWidget(m_kind);
    m_search = widgets::searchField(tr(u"search.searchTypes"_s), this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text.toLower();
        rebuild();
    });
    layout->addWidget(m_search);
    m_list = widgets::scrollingList(this, layout, 8);

    // Without loaded data or a farm m_current stays empty, so no kind is marked and no unit is
    // selected.
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (data && data->farm) {
        // The flocks:: prefix is needed: the member currentUnit would otherwise hide the free
        // function.
        for (const UnitKind &kind : UnitKinds)
            m_current.insert(QString::fromUtf16(kind.category), flocks::currentUnit(*data->farm, *data->types, kind));
    }
    // Has to be cleared before loadUnitList, since rebuild stops at the progress indicator while
    // it is set.
    m_loading = false;
    refreshKindMarks();
    // Connected only after the items are in, because adding the first item to an empty combo box
    // already changes its index, at a time when m_search and m_list did not exist yet.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int) {
        // A search belongs to one kind. Clearing a filled field also fires textChanged, which
        // rebuilds once with the old units before loadUnitList brings the new ones, so rebuilt may
        // be emitted twice.
        m_searchText.clear();
        m_search->clear();
        loadUnitList();
    });
    loadUnitList();
}

QString UnitSettingsScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// A category without an entry gives an empty optional, the same answer as a kind with no unit.
std::optional<db::TypeRow> UnitSettingsScreen::currentUnit(const QString &category) const
{
    return m_current.value(category);
}

QWidget *UnitSettingsScreen::entry(qint64 typeId) const
{
    return findChild<QWidget *>(u"UnitEntry:%1"_s.arg(typeId));
}

// Falls back to the first kind when the choice's data names none, so callers need no null check.
const UnitKind &UnitSettingsScreen::selectedKind() const
{
    const UnitKind *kind = unitKindOf(m_kind->currentData().toString());
    return kind ? *kind : UnitKinds.front();
}

// An unknown category leaves the choice as it is. A known one that differs reloads the list
// through currentIndexChanged.
void UnitSettingsScreen::selectKind(const QString &category)
{
    const int index = m_kind->findData(category);
    if (index >= 0)
        m_kind->setCurrentIndex(index);
}

void UnitSettingsScreen::refreshKindMarks()
{
    for (int i = 0; i < m_kind->count(); ++i) {
        const bool marked = m_current.value(m_kind->itemData(i).toString()).has_value();
        m_kind->setItemIcon(i, look::icon(marked ? u"check_circle"_s : KindIcons[i], 20,
                                          marked ? look::Green : kindColour(std::size_t(i))));
    }
}

// The marked unit is passed along for the ordering, which is thus fixed at load time. Choosing a
// unit later only rebuilds, so the entries do not jump under the pointer.
void UnitSettingsScreen::loadUnitList()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (data) {
        const UnitKind &kind = selectedKind();
        m_units = unitList(*data->types, kind, m_current.value(QString::fromUtf16(kind.category)));
    }
    rebuild();
}

// Fills the list anew from m_units and the search text. m_listed is built in the same loop, so it
// matches the entries shown, and rebuilt is emitted once both are complete, but not from the
// loading branch.
void UnitSettingsScreen::rebuild()
{
    widgets::clearLayout(m_list);
    m_listed.clear();
    QWidget *content = m_list->parentWidget();
    if (m_loading) {
        m_list->addWidget(widgets::progress(content));
        m_list->addStretch(1);
        return;
    }
    bool any = false;
    for (const db::TypeRow &unit : m_units) {
        if (!matchesTypeSearch(unit, m_searchText))
            continue;
        m_list->addWidget(buildEntry(unit, content));
        m_listed.push_back(unit.typeId);
        any = true;
    }
    // An empty list has two readings: the kind has no units, or the search text matches none of
    // them.
    if (!any)
        m_list->addWidget(widgets::emptyState(content, u"search_off"_s,
                                              tr(m_searchText.isEmpty() ? u"common.noData"_s : u"search.noResults"_s)));
    m_list->addStretch(1);
    Q_EMIT rebuilt();
}

QWidget *UnitSettingsScreen::buildEntry(const db::TypeRow &unit, QWidget *parent)
{
    // An empty choice has index -1, which would reach before the start of the icon and colour
    // tables.
    const int index = std::max(0, m_kind->currentIndex());
    const QColor colour = kindColour(std::size_t(index));
    const std::optional<db::TypeRow> current = m_current.value(m_kind->currentData().toString());
    const bool selected = current && current->typeId == unit.typeId;
    auto *entry = new engine::TapFrame(parent);
    entry->setObjectName(u"UnitEntry:%1"_s.arg(unit.typeId));
    entry->setProperty("selected", selected);
    entry->setCursor(Qt::PointingHandCursor);
    // The colon of the object name must be escaped in a selector: type 12 is addressed as
    // #UnitEntry\:12. Naming the entry keeps its border off the labels inside it.
    entry->setStyleSheet(u"#UnitEntry\\:%1 { background:%2; border:%3px solid %4; border-radius:12px; }"_s.arg(unit.typeId)
                             .arg(selected ? widgets::tint(colour, 0.15) : u"#262626"_s)
                             .arg(selected ? 2 : 1)
                             .arg(selected ? colour.name() : u"#333333"_s));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(widgets::tintedIcon(KindIcons[index], colour, 38, 20, entry));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = look::textLabel(locale::translateTypeName(unit.typeName, *m_services->translations),
                                 look::font(14, selected ? QFont::Bold : QFont::Normal), look::OnSurface, entry);
    name->setObjectName(u"UnitName"_s);
    texts->addWidget(name);
    const QString subtitle = unit.detail && !unit.detail->isEmpty()
                                 ? *unit.detail
                                 : tr(unit.isSystem ? u"common.system"_s : u"common.custom"_s);
    texts->addWidget(look::textLabel(subtitle, look::font(12), look::Muted, entry));
    row->addLayout(texts, 1);
    if (unit.isSystem)
        row->addWidget(widgets::badge(tr(u"common.system"_s), look::Grey, entry));
    row->addWidget(widgets::materialIconLabel(selected ? u"radio_button_checked"_s : u"radio_button_unchecked"_s, 22,
                                              selected ? colour : look::Grey, entry));
    entry->setEnabled(!m_busy);
    // The unit is captured by value because m_units may be replaced while the entry exists. The
    // returned task can be dropped, as QCoro tasks start at once and run on without their handle.
    connect(entry, &engine::TapFrame::tapped, this, [this, unit] { chooseUnit(unit); });
    return entry;
}

QCoro::Task<> UnitSettingsScreen::chooseUnit(db::TypeRow unit)
{
    // The kind comes from the unit, not from the kind choice, so a refusal restores the right
    // category even if the user has switched kinds meanwhile.
    const UnitKind *kind = unitKindOf(unit.typeType);
    if (!kind || m_busy)
        co_return;
    const QString category = QString::fromUtf16(kind->category);
    // Kept for the way back. It may be empty, and putting an empty value back removes the kind's
    // mark again.
    const std::optional<db::TypeRow> before = m_current.value(category);
    m_current.insert(category, unit);
    refreshKindMarks();
    rebuild();
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data || !data->farm)
        co_return;
    // The screen can be closed during the wait, so whatever is needed afterwards is held outside
    // it: guarded pointers and an own copy of the services pointer. After co_await members may be
    // touched only through self.
    QPointer<UnitSettingsScreen> self(this);
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    m_busy = true;
    // Entries take their enabled state when built, so each change of m_busy needs a rebuild to
    // show.
    rebuild();
    farm::UpdateFarmSettingsEvent event{data->farm->farmId, unitSettings(*kind, unit.typeId)};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // If the screen is gone, the message goes to the navigator instead. If that is gone too, the
    // outcome is not shown.
    QWidget *context = self ? static_cast<QWidget *>(self.data()) : navigator.data();
    if (self) {
        m_busy = false;
        // A refused choice takes its mark back.
        if (!outcome.succeeded())
            m_current.insert(category, before);
        refreshKindMarks();
        rebuild();
    }
    if (!context)
        co_return;
    if (outcome.succeeded()) {
        if (self && self->m_onChanged)
            self->m_onChanged();
        widgets::showMessage(context, services->translations->translate(u"overviewOptions.unitPreferences.updated"_s),
                             look::SnackKind::Success, services->timings.shortSnack);
    } else if (outcome.kind != farm::OutcomeKind::AccessDenied) {
        widgets::showMessage(context, farm::shownFailureText(outcome, *services->translations), look::SnackKind::Error,
                             services->timings.snack);
    }
}

// The builder moves onChanged into the screen, so it can serve for one screen only.
QCoro::Task<> showUnitSettingsScreen(QWidget *context, FlockManagementServicesPtr services,
                                     std::function<void()> onChanged)
{
    const locale::Translations &t = *services->translations;
    QWidget *screen = widgets::settingsFormOrPanel(
        *services, [&]() -> QWidget * { return new UnitSettingsScreen(services, std::move(onChanged)); });
    ui::AppDialogOptions options = widgets::sheetOptions(*services, widgets::sheetHeader(u"straighten"_s, look::Blue,
                                          t.translate(u"overviewOptions.farmSettings.measurementUnits"_s),
                                          t.translate(u"overviewOptions.farmSettings.configureUnits"_s)));
    co_await ui::AppDialogs::show<bool>(screen, context, widgets::sheetTop(context, 0.12), std::move(options));
}

} // namespace tolvane::flocks
