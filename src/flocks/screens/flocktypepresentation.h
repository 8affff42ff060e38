#pragma once

#include "database/rows/typerow.h"
#include "flocks/flocktimings.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

// How flock types and animal (crop, tree) types look: colours, icons and pictures by lower-cased name, and the
// tile of an animal type grid. Icons are names of the Material Icons font.
namespace tolvane::flocks {

QColor flockTypeColour(const QString &flockTypeName);
QString flockTypeIcon(const QString &flockTypeName);
QString animalTypeIcon(const QString &animalTypeName);
/// The resource path of the type's picture (":/assets/animals/chicken.png"), none for names without one.
std::optional<QString> animalTypeImageAsset(const QString &animalTypeName);

/// The text that draws icon `name` in the icon font: its glyph where the look knows it, else the name itself,
/// which the font draws as one glyph through its ligatures.
QString iconText(const QString &name);
/// A label showing icon `name` in `colour`.
QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);

/// One tile of an animal type grid: the type's picture (or a gradient of the flock type's colour with the
/// type's icon), a label at the bottom and, when selected, a primary border and a selection mark.
class AnimalTypeTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalTypeTile)
public:
    /// The wizard covers a selected tile with a veil and a check circle; adding animals puts a badge in a corner.
    enum class Mark { Veil, Badge };

    AnimalTypeTile(db::TypeRow row, QString flockTypeName, QString label, Mark mark, FlockTimings timings = {},
                   QWidget *parent = nullptr);
    ~AnimalTypeTile() override;

    const db::TypeRow &row() const { return m_row; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    /// Whether the tile draws the fallback (no picture could be loaded).
    bool usesFallback() const { return m_picture.isNull(); }

    QSize sizeHint() const override { return {120, 120}; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    db::TypeRow m_row;
    QString m_flockTypeName;
    QString m_label;
    Mark m_mark;
    bool m_selected = false;
    /// 0 unselected to 1 selected, animated.
    qreal m_emphasis = 0;
    QPixmap m_picture;
    QVariantAnimation *m_animation;
};

} // namespace tolvane::flocks
