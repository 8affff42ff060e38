#include "flocks/screens/animaltypestep.h"

#include "engine/widgets/look.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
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
    if (widgets::showDeniedPanel(*m_services, layout, 201, u"privy.features.flockTypeSelection"_s,
                                 u"privy.messages.flockTypeSelectionDesc"_s))
        return;
    auto *titleBar = new QHBoxLayout();
    auto *back = new QPushButton(this);
    back->setObjectName(u"TitleBack"_s);
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(look::icon(look::directedIconName(u"arrow_back"_s), 22, look::OnSurface));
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
    auto *name = look::textLabel(farm::flockDisplayName(m_flock), look::font(16, QFont::Bold), look::OnSurface, card);
    name->setObjectName(u"FlockName"_s);
    flockTexts->addWidget(name);
    m_flockTypeLine = look::textLabel(QString(), look::font(12), look::Muted, card);
    m_flockTypeLine->setObjectName(u"FlockTypeLine"_s);
    flockTexts->addWidget(m_flockTypeLine);
    flockRow->addLayout(flockTexts, 1);
    card->column()->addLayout(flockRow);
    column->addWidget(card);

    auto *headingRow = new QHBoxLayout();
    m_heading = look::textLabel(QString(), look::font(16, QFont::Bold), look::OnSurface, m_content);
    m_heading->setObjectName(u"AnimalTypeHeading"_s);
    headingRow->addWidget(m_heading, 1);
    auto *addCustom = widgets::textButton(tr(u"flock.add_custom"_s), look::Primary, m_content, u"add"_s);
    connect(addCustom, &QPushButton::clicked, this, [this] { openCustomAnimalTypeDialog(); });
    headingRow->addWidget(addCustom);
    column->addLayout(headingRow);

    auto *scroll = new QWidget(m_content);
    QWidget *inner = look::scrollContent(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    m_gridHost = new QWidget(inner);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    innerColumn->addWidget(m_gridHost);
    m_empty = new QWidget(inner);
    m_empty->setObjectName(u"AnimalTypesEmpty"_s);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addWidget(iconLabel(u"pets"_s, 48, look::Muted, m_empty), 0, Qt::AlignHCenter);
    auto *emptyText = look::textLabel(tr(u"flock.no_animal_types_available"_s), look::font(14), look::Muted, m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *emptyAdd = widgets::filledButton(tr(u"flock.add_custom_animal_type"_s), look::Primary, m_empty, u"add"_s);
    connect(emptyAdd, &QPushButton::clicked, this, [this] { openCustomAnimalTypeDialog(); });
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    innerColumn->addWidget(m_empty);
    innerColumn->addStretch(1);
    column->addWidget(scroll, 1);

    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] { confirm(); });
    m_continue = bar.next;
    layout->addWidget(bar.bar);

    loadTypes();
    // Read on the first loaded state when the page opened before it, and after later loads.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { loadTypes(); });
}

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
    widgets::clearLayout(m_grid);
    int index = 0;
    for (const db::TypeRow &row : m_animalTypes) {
        // Stored names, untranslated, as the flock's own types are.
        auto *tile = new AnimalTypeTile(row, m_flockTypeName, row.typeName, AnimalTypeTile::Mark::Badge,
                                        m_services->timings, m_gridHost);
        connect(tile, &AnimalTypeTile::tapped, this, [this, row] { selectAnimalType(row); });
        m_grid->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, 1);
    const QString flockIcon = flockTypeIcon(m_flockTypeName);
    m_flockIcon->setText(iconText(flockIcon));
    m_flockIcon->setStyleSheet(u"color: %1; background: transparent;"_s.arg(flockTypeColour(m_flockTypeName).name()));
    m_flockTypeLine->setText(m_flockTypeName + u' ' + tr(u"flock.flock"_s));
    m_heading->setText(tr(flockTypeTexts(m_flockTypeName).headingKey));
    refresh();
}

void AnimalTypeStep::refresh()
{
    if (!m_content)
        return;
    const bool loaded = farm::isFarmDataLoaded(m_services->farmData.state());
    m_loading->setVisible(!loaded);
    m_content->setVisible(loaded);
    m_gridHost->setVisible(!m_animalTypes.empty());
    m_empty->setVisible(m_animalTypes.empty());
    for (AnimalTypeTile *tile : tiles())
        tile->setSelected(!m_selectedAnimalType.isEmpty() && tile->row().typeName == m_selectedAnimalType &&
                          m_selectedAnimalTypeId == tile->row().typeId);
    m_continue->setEnabled(!m_selectedAnimalType.isEmpty());
}

std::vector<AnimalTypeTile *> AnimalTypeStep::tiles() const
{
    std::vector<AnimalTypeTile *> found;
    if (m_gridHost)
        for (AnimalTypeTile *tile : m_gridHost->findChildren<AnimalTypeTile *>())
            found.push_back(tile);
    return found;
}

void AnimalTypeStep::selectAnimalType(const db::TypeRow &row)
{
    m_selectedAnimalType = row.typeName;
    m_selectedAnimalTypeId = row.typeId;
    refresh();
}

void AnimalTypeStep::applyCustomAnimalType(const QString &name)
{
    if (name.isEmpty())
        return;
    m_selectedAnimalType = name;
    m_selectedAnimalTypeId.reset();
    refresh();
}

QCoro::Task<> AnimalTypeStep::openCustomAnimalTypeDialog()
{
    QPointer<AnimalTypeStep> self(this);
    const QString title = tr(flockTypeTexts(m_flockTypeName).customTitleKey);
    const std::shared_ptr<const locale::Translations> translations = m_services->translations;
    QCoro::Task<std::optional<QString>> asking =
        askAnimalTypeName(this, translations, AnimalTypeNameDialog::Variant::AddAnimals, title);
    const std::optional<QString> name = co_await std::move(asking);
    if (self && name)
        applyCustomAnimalType(*name);
}

void AnimalTypeStep::confirm()
{
    if (!m_selectedAnimalType.isEmpty() && m_onSelected)
        m_onSelected(m_selectedAnimalType, m_selectedAnimalTypeId);
}

} // namespace tolvane::flocks
