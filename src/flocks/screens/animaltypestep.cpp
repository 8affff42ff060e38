/*
 * Builds the page that asks which animal type new animals of an existing flock have, and hands the
 * choice on. Farm data drives it: a state change runs loadTypes(), which looks up the flock's type
 * and its animal types, then rebuild(), which fills the grid and the flock card, then refresh(),
 * which matches visibility, marks and the continue button to the current state. Grid taps and
 * custom names only change the stored choice and go straight to refresh(). confirm() passes name
 * and id to the callback. When access is denied, build() stops early and the widget pointers stay
 * null, which the later methods check for.
 */
#include "flocks/screens/animaltypestep.h"

#include "engine/widgets/look.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/animaltypegrid.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

AnimalTypeStep::AnimalTypeStep(FlockServicesPtr services, farm::FlockSummary flock, std::function<void()> onBack,
                               Selected onSelected, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_flock(std::move(flock)), m_onBack(std::move(onBack)),
      m_onSelected(std::move(onSelected))
{
    setObjectName(u"AnimalTypeStep"_s);
    build();
}

AnimalTypeStep::~AnimalTypeStep() = default;

QString AnimalTypeStep::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

void AnimalTypeStep::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    // With the denied panel shown nothing else is built: m_grid, m_content and m_continue stay
    // null, and neither the first loadTypes() nor the subscription to farm data happens.
    if (widgets::showDeniedPanel(*m_services, layout, 201, u"privy.features.flockTypeSelection"_s,
                                 u"privy.messages.flockTypeSelectionDesc"_s))
        return;
    auto *titleBar = new QHBoxLayout();
    auto *back = new QPushButton(this);
    back->setObjectName(u"TitleBack"_s);
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(look::icon(u"arrow_back"_s, 22, look::OnSurface));
    back->setStyleSheet(look::textButtonStyle(look::OnSurface));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    titleBar->addWidget(back);
    titleBar->addWidget(look::textLabel(tr(u"flock.select_animal_type"_s), look::font(18, QFont::Bold), look::OnSurface,
                                        this),
                        1);
    layout->addLayout(titleBar);

    m_loading = widgets::loadingView(*m_services->translations, this);
    layout->addWidget(m_loading, 1);
    m_content = new QWidget(this);
    layout->addWidget(m_content, 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *card = new widgets::Card(m_content);
    card->column()->addWidget(look::textLabel(tr(u"flock.existing_flock_type"_s), look::font(12), look::Muted, card));
    auto *flockRow = new QHBoxLayout();
    m_flockIcon = iconLabel(u"pets"_s, 28, look::Primary, card);
    flockRow->addWidget(m_flockIcon);
    auto *flockTexts = new QVBoxLayout();
    auto *name = look::textLabel(farm::flockDisplayName(m_flock, *m_services->translations), look::font(16, QFont::Bold), look::OnSurface, card);
    name->setObjectName(u"FlockName"_s);
    flockTexts->addWidget(name);
    m_flockTypeLine = look::textLabel(QString(), look::font(12), look::Muted, card);
    m_flockTypeLine->setObjectName(u"FlockTypeLine"_s);
    flockTexts->addWidget(m_flockTypeLine);
    flockRow->addLayout(flockTexts, 1);
    card->column()->addLayout(flockRow);
    column->addWidget(card);

    AnimalTypeGrid::Options options;
    options.mark = AnimalTypeTile::Mark::Badge;
    // The stored names, untranslated, as the flock's own types are.
    options.translatedNames = false;
    // A custom choice carries no id, so a custom name equal to a stored type's name does not mark
    // that stored type's tile.
    options.selectById = true;
    options.emptyState = true;
    options.dialog = AnimalTypeNameDialog::Variant::AddAnimals;
    m_grid = new AnimalTypeGrid(m_services, options, m_content);
    connect(m_grid, &AnimalTypeGrid::typeTapped, this, &AnimalTypeStep::selectAnimalType);
    connect(m_grid, &AnimalTypeGrid::customNamed, this, &AnimalTypeStep::applyCustomAnimalType);
    column->addWidget(m_grid, 1);

    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] { confirm(); });
    m_continue = bar.next;
    layout->addWidget(bar.bar);

    // Has to come after the widgets above exist, since it ends in refresh(), which uses the
    // loading view, the grid and the continue button.
    loadTypes();
    // Read on the first loaded state when the page opened before it, and after later loads.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { loadTypes(); });
}

// Takes name and types from the farm data when it is loaded. In any other state the last known
// values stay, but rebuild() still runs so that the loading view replaces the content. A flock
// type id missing from the types gives an empty type name, which is then also what the animal
// types are looked up with.
void AnimalTypeStep::loadTypes()
{
    if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state())) {
        const std::optional<db::TypeRow> flockType = flockTypeWithId(*data->types, m_flock.typeId);
        m_flockTypeName = flockType ? flockType->typeName : QString();
        m_animalTypes = animalTypesOf(*data->types, m_flockTypeName);
    }
    rebuild();
}

void AnimalTypeStep::rebuild()
{
    if (!m_grid)
        return;
    // The tiles are set before refresh() applies the selection, because marking a tile, or adding
    // one for a custom name, depends on which types are listed.
    m_grid->setTypes(m_animalTypes, m_flockTypeName);
    m_flockIcon->setText(iconText(flockTypeIcon(m_flockTypeName)));
    m_flockIcon->setStyleSheet(u"color: %1; background: transparent;"_s.arg(flockTypeColour(m_flockTypeName).name()));
    m_flockTypeLine->setText(m_flockTypeName + u' ' + tr(u"flock.flock"_s));
    refresh();
}

// Brings the widgets in line with the farm data state and the choice. Loading view and content are
// never meant to show together, so both follow the one flag. The choice itself is not touched, so
// it survives a reload of the types.
void AnimalTypeStep::refresh()
{
    if (!m_content)
        return;
    const bool loaded = farm::isFarmDataLoaded(m_services->farmData.state());
    m_loading->setVisible(!loaded);
    m_content->setVisible(loaded);
    m_grid->setSelection(m_selectedAnimalType, m_selectedAnimalTypeId);
    m_continue->setEnabled(!m_selectedAnimalType.isEmpty());
}

std::vector<AnimalTypeTile *> AnimalTypeStep::tiles() const
{
    return m_grid ? m_grid->tiles() : std::vector<AnimalTypeTile *>{};
}

void AnimalTypeStep::selectAnimalType(const db::TypeRow &row)
{
    m_selectedAnimalType = row.typeName;
    m_selectedAnimalTypeId = row.typeId;
    refresh();
}

// An empty name leaves the earlier choice as it is. Otherwise the id is cleared with the name
// change, or the id of a type tapped before would travel with the custom name: after tapping a
// type with id 7 and then naming "Bantam", confirm() reports "Bantam" without an id.
void AnimalTypeStep::applyCustomAnimalType(const QString &name)
{
    if (name.isEmpty())
        return;
    m_selectedAnimalType = name;
    m_selectedAnimalTypeId.reset();
    refresh();
}

// Waits for the grid's dialog; a name given there arrives through customNamed and
// applyCustomAnimalType(). Completes at once when there is no grid.
QCoro::Task<> AnimalTypeStep::openCustomAnimalTypeDialog()
{
    if (m_grid)
        co_await m_grid->openCustomDialog();
}

// Tests the name again because this is public and can be called without the button, whose enabled
// state guards only clicks.
void AnimalTypeStep::confirm()
{
    if (!m_selectedAnimalType.isEmpty() && m_onSelected)
        m_onSelected(m_selectedAnimalType, m_selectedAnimalTypeId);
}

} // namespace tolvane::flocks
