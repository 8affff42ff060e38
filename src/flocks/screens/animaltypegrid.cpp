/*
 * Shows animal types as tappable tiles in three columns, with a button for naming a custom type
 * and an optional empty state. setTypes rebuilds the tiles and setSelection stores the chosen name
 * and id; both end in refreshSelection, so they can be called in either order. Taps and typed
 * names leave as typeTapped and customNamed without changing the stored selection, which waits for
 * the owner to call setSelection.
 */
#include "flocks/screens/animaltypegrid.h"

#include "engine/widgets/look.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

AnimalTypeGrid::AnimalTypeGrid(FlockServicesPtr services, Options options, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_options(options)
{
    setObjectName(u"AnimalTypeGrid"_s);
    const locale::Translations &t = *m_services->translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *headingRow = new QHBoxLayout();
    m_heading = look::textLabel(QString(), look::font(16, QFont::Bold), look::OnSurface, this);
    m_heading->setObjectName(u"AnimalTypeHeading"_s);
    headingRow->addWidget(m_heading, 1);
    auto *addCustom = widgets::textButton(t.translate(u"flock.add_custom"_s), look::Primary, this, u"add"_s);
    addCustom->setObjectName(u"AddCustomAnimalType"_s);
    connect(addCustom, &QPushButton::clicked, this, [this] { openCustomDialog(); });
    headingRow->addWidget(addCustom);
    column->addLayout(headingRow);

    auto *scroll = new QWidget(this);
    QWidget *inner = look::scrollContent(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    m_gridHost = new QWidget(inner);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    innerColumn->addWidget(m_gridHost);
    if (m_options.emptyState) {
        m_empty = new QWidget(inner);
        m_empty->setObjectName(u"AnimalTypesEmpty"_s);
        auto *emptyColumn = new QVBoxLayout(m_empty);
        emptyColumn->addWidget(iconLabel(u"pets"_s, 48, look::Muted, m_empty), 0, Qt::AlignHCenter);
        auto *emptyText = look::textLabel(t.translate(u"flock.no_animal_types_available"_s), look::font(14),
                                          look::Muted, m_empty);
        emptyText->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(emptyText);
        auto *emptyAdd = widgets::filledButton(t.translate(u"flock.add_custom_animal_type"_s), look::Primary, m_empty,
                                               u"add"_s);
        connect(emptyAdd, &QPushButton::clicked, this, [this] { openCustomDialog(); });
        emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
        innerColumn->addWidget(m_empty);
    }
    innerColumn->addStretch(1);
    column->addWidget(scroll, 1);
    // Gives the heading its text and shows the empty state, if there is one, until the owner
    // supplies types.
    setTypes({}, QString());
}

AnimalTypeGrid::~AnimalTypeGrid() = default;

// Replaces the tiles but keeps the selection, which refreshSelection applies to the new ones,
// adding the custom tile again if it is still needed.
void AnimalTypeGrid::setTypes(std::vector<db::TypeRow> types, const QString &flockTypeName)
{
    m_types = std::move(types);
    m_flockTypeName = flockTypeName;
    widgets::clearLayout(m_grid);
    m_customTile = nullptr; // cleared with the grid
    const locale::Translations &t = *m_services->translations;
    int index = 0;
    for (const db::TypeRow &row : m_types) {
        // The label may be translated, while the row keeps its raw typeName, the one
        // refreshSelection compares with the selection.
        const QString label = m_options.translatedNames ? locale::localizedTypeName(row, t) : row.typeName;
        auto *tile = new AnimalTypeTile(row, m_flockTypeName, label, m_options.mark, m_services->timings, m_gridHost);
        // The lambda holds its own copy of the row, so it does not depend on m_types, which the
        // next setTypes replaces.
        connect(tile, &AnimalTypeTile::tapped, this, [this, row] { Q_EMIT typeTapped(row); });
        // Fills row by row: index 4 lands in row 1, column 1.
        m_grid->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    // Equal stretch keeps the columns even, so a single tile takes a third of the width and not
    // the whole row.
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, 1);
    m_heading->setText(t.translate(flockTypeTexts(m_flockTypeName).headingKey));
    m_gridHost->setVisible(!m_types.empty());
    if (m_empty)
        m_empty->setVisible(m_types.empty());
    refreshSelection();
}

// An empty name clears the selection. A name without an id stands for a custom type.
void AnimalTypeGrid::setSelection(const QString &name, std::optional<qint64> typeId)
{
    m_selectedName = name;
    m_selectedId = typeId;
    refreshSelection();
}

void AnimalTypeGrid::refreshSelection()
{
    bool marked = false;
    for (AnimalTypeTile *tile : tiles()) {
        if (tile == m_customTile)
            continue;
        const bool sameName = !m_selectedName.isEmpty() && tile->row().typeName == m_selectedName;
        // With selectById a typed name equal to a listed one, having no id, leaves the listed tile
        // unmarked and gets a custom tile. Without it the name is enough and the listed tile is
        // marked.
        const bool selected = sameName && (!m_options.selectById || m_selectedId == tile->row().typeId);
        tile->setSelected(selected);
        marked = marked || selected;
    }
    // A custom type named in the dialog is no listed tile: it gets one of its own after them, marked, so the
    // choice shows like any other.
    const bool custom = !marked && !m_selectedName.isEmpty() && !m_selectedId;
    // A renamed custom type gets a new tile, so one with the old name goes first.
    if (m_customTile && (!custom || m_customTile->row().typeName != m_selectedName)) {
        m_grid->removeWidget(m_customTile);
        m_customTile->hide();
        // Leaving m_gridHost takes the tile out of what tiles() finds at once, while deleteLater
        // lets a handler of its own signal finish.
        m_customTile->setParent(nullptr);
        m_customTile->deleteLater();
        m_customTile = nullptr;
    }
    if (custom && !m_customTile) {
        db::TypeRow row;
        row.typeName = m_selectedName;
        row.typeType = u"animal_type"_s;
        m_customTile = new AnimalTypeTile(row, m_flockTypeName, m_selectedName, m_options.mark, m_services->timings,
                                          m_gridHost);
        m_customTile->setObjectName(u"CustomAnimalTypeTile"_s);
        // Tapping it again opens the dialog to rename it.
        connect(m_customTile, &AnimalTypeTile::tapped, this, [this] { openCustomDialog(); });
        // Takes the next cell after the listed types: with five of them, index 5 is row 1, column
        // 2.
        const int index = int(m_types.size());
        m_grid->addWidget(m_customTile, index / 3, index % 3);
        // The loop above skips the custom tile, so it is marked here.
        m_customTile->setSelected(true);
    }
    m_gridHost->setVisible(!m_types.empty() || m_customTile);
    if (m_empty)
        m_empty->setVisible(m_types.empty() && !m_customTile);
}

// Searches the children of m_gridHost, so the custom tile is among the results.
std::vector<AnimalTypeTile *> AnimalTypeGrid::tiles() const
{
    std::vector<AnimalTypeTile *> found;
    for (AnimalTypeTile *tile : m_gridHost->findChildren<AnimalTypeTile *>())
        found.push_back(tile);
    return found;
}

// The grid can be destroyed while the dialog is open, so self is checked before emitting. An
// answer without a name, or with an empty one, emits nothing.
QCoro::Task<> AnimalTypeGrid::openCustomDialog()
{
    QPointer<AnimalTypeGrid> self(this);
    const QString title = m_services->translations->translate(flockTypeTexts(m_flockTypeName).customTitleKey);
    const std::shared_ptr<const locale::Translations> translations = m_services->translations;
    QCoro::Task<std::optional<QString>> asking = askAnimalTypeName(this, translations, m_options.dialog, title);
    const std::optional<QString> name = co_await std::move(asking);
    if (self && name && !name->isEmpty())
        Q_EMIT customNamed(*name);
}

} // namespace tolvane::flocks
