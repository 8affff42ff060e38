#pragma once

#include "database/rows/typerow.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;

namespace tolvane::flocks {

/// The animal (crop, tree) types of one flock type as a grid of picture tiles under a heading with an
/// "add custom" button, and the dialog that names a custom one. The wizard's flock type page and the first page
/// of adding animals both show it; each keeps its own choice and tells the grid which tile to mark.
class AnimalTypeGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalTypeGrid)
public:
    struct Options {
        /// How a selected tile shows it.
        AnimalTypeTile::Mark mark = AnimalTypeTile::Mark::Veil;
        /// Tiles read the names in the current language; otherwise as stored.
        bool translatedNames = true;
        /// A tile is marked only when its id is the chosen one too (not a custom type of the same name).
        bool selectById = false;
        /// Without types, a note and a button that adds a custom one; otherwise just the empty grid.
        bool emptyState = false;
        /// Which texts the custom type dialog shows.
        AnimalTypeNameDialog::Variant dialog = AnimalTypeNameDialog::Variant::Wizard;
    };

    AnimalTypeGrid(FlockServicesPtr services, Options options, QWidget *parent = nullptr);
    ~AnimalTypeGrid() override;

    /// Shows `types`, the animal types of the flock type `flockTypeName` (which picks the heading, the dialog
    /// title and the tiles' fallback colour).
    void setTypes(std::vector<db::TypeRow> types, const QString &flockTypeName);
    /// Marks the tile of the choice (none for an empty name); a custom name no tile carries gets a tile of its
    /// own, marked, after the listed ones.
    void setSelection(const QString &name, std::optional<qint64> typeId);
    std::vector<AnimalTypeTile *> tiles() const;

    /// The dialog naming a custom type; a name given goes to `customNamed`.
    QCoro::Task<> openCustomDialog();

Q_SIGNALS:
    void typeTapped(const db::TypeRow &row);
    void customNamed(const QString &name);

private:
    void refreshSelection();

    FlockServicesPtr m_services;
    Options m_options;
    std::vector<db::TypeRow> m_types;
    QString m_flockTypeName;
    QString m_selectedName;
    std::optional<qint64> m_selectedId;

    QLabel *m_heading = nullptr;
    QWidget *m_gridHost = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    /// The tile of a custom type the dialog named, while it is the choice.
    QPointer<AnimalTypeTile> m_customTile;
};

} // namespace tolvane::flocks
