#pragma once

#include "ui/selectors/locationoptions.h"

#include <QtWidgets/QFrame>

class QLabel;

namespace tolvane::ui {

/// One option as a card: the kind's icon in a tinted circle over the option's name; a highlighted option has a
/// wider border in the primary colour, a bold name and a check mark.
class LocationTile final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationTile)
public:
    LocationTile(const LocationOption &option, bool highlighted, QWidget *parent = nullptr);

    const LocationOption &option() const { return m_option; }
    bool isHighlighted() const { return m_highlighted; }
    QLabel *nameLabel() const { return m_name; }
    /// Keeps the tile at `ratio` (width over height) where the layout lets the height follow the width.
    void setAspectRatio(double ratio) { m_aspect = ratio; }
    bool hasHeightForWidth() const override { return m_aspect > 0; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LocationOption m_option;
    bool m_highlighted;
    QLabel *m_name;
    double m_aspect = 0;
};

/// A label drawing one of the selectors' icons (a code point of the Material Icons font) in `colour`.
QLabel *selectorIcon(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent = nullptr);

/// A running progress indicator in `colour`.
QWidget *busyIndicator(const QColor &colour, QWidget *parent = nullptr);

} // namespace tolvane::ui
