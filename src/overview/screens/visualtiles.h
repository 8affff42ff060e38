#pragma once

#include "overview/animallook.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace tolvane::overview {

/// The accent of a structure or flock tile: building orange, section green, coop purple, flock teal.
QColor kindAccent(const QString &scopeType);
/// The kind's icon, as text of the Material Icons font.
QString kindGlyph(const QString &scopeType);

/// A tinted silhouette standing in for an animal picture: the emoji of the picture's animal drawn in one
/// colour (no picture files are shipped). Cached per picture, colour and size.
QPixmap animalSilhouette(const QString &picture, const QColor &colour, int size);

/// One tile of a Visual page group; a tap reports the tile's scope.
class VisualTile : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VisualTile)
public:
    VisualTile(QString scopeType, qint64 id, QString title, QWidget *parent = nullptr);
    const QString &scopeType() const { return m_scopeType; }
    qint64 id() const { return m_id; }
    const QString &title() const { return m_title; }
    /// Width over height: 0.9 for structures, 0.8 for animals.
    double aspect() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(const QString &scopeType, qint64 id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_scopeType;
    qint64 m_id;
    QString m_title;
    AnimalLook m_look;
};

/// The card of one animal: its silhouette, a border green while alive and red when not, the healthy and
/// alive indicators at the top and the type name in a pill at the bottom.
class AnimalCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalCard)
public:
    AnimalCard(QString typeName, bool alive, bool healthy, QString healthyLabel, QString aliveLabel,
               QWidget *parent = nullptr);
    bool alive() const { return m_alive; }
    bool healthy() const { return m_healthy; }
    const QString &typeName() const { return m_typeName; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_typeName;
    bool m_alive;
    bool m_healthy;
    QString m_healthyLabel;
    QString m_aliveLabel;
};

} // namespace tolvane::overview
