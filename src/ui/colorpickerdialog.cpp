/*
 * Shows a palette as a grid of round buttons and reports the tapped colour through a callback. The
 * constructor creates one swatch per palette entry and decides there which wears the ring; a tap
 * changes neither the ring nor current(). swatch() finds a button again by the colour name stored
 * as its accessible name.
 */
#include "ui/colorpickerdialog.h"

#include "locale/translations.h"

#include "engine/widgets/look.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int Ring = 2;

// A filled circle in its square cell; every swatch keeps a ring's width, so all circles are the same size.
class Swatch final : public QAbstractButton {
public:
    Swatch(QColor colour, bool current, QWidget *parent) : QAbstractButton(parent), m_colour(colour), m_current(current)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Also the key that ColorPickerDialog::swatch() compares, so the two must keep using the
        // same form of the name.
        setAccessibleName(colour.name());
    }
    QSize sizeHint() const override { return {48, 48}; }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A cell of 60 by 48 gives a side of 40, placed at x 10 and y 4, so the circle stays round
        // and centred however wide the column grows.
        const double side = std::min(width(), height()) - 8;
        const QRectF cell((width() - side) / 2, (height() - side) / 2, side, side);
        painter.setPen(QPen(m_current ? QColor(Qt::white) : QColor(Qt::transparent), Ring));
        painter.setBrush(m_colour);
        // A pen is centred on its outline, so the outline moves in by half the ring. With a side
        // of 40 it is 38 across and the ring covers 36 to 40, inside the cell.
        painter.drawEllipse(cell.adjusted(Ring / 2.0, Ring / 2.0, -Ring / 2.0, -Ring / 2.0));
    }

private:
    QColor m_colour;
    bool m_current;
};

} // namespace

ColorPickerDialog::ColorPickerDialog(QColor current, std::function<void(const QColor &)> onSelected,
                                     QList<QColor> palette, const locale::Translations *t, QWidget *parent)
    : QWidget(parent), m_current(current), m_onSelected(std::move(onSelected))
{
    setObjectName(u"ColorPickerDialog"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(engine::look::textLabel(locale::Translations::translateOrEnglish(t, u"colorPicker.title"_s), engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface, this));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < palette.size(); ++i) {
        const QColor colour = palette.at(i);
        // QColor equality includes alpha, so a current colour that differs from the palette's only
        // in alpha gets no ring.
        auto *swatch = new Swatch(colour, colour == m_current, this);
        m_swatches.append(swatch);
        // Fills row by row: with five columns, index 7 goes to row 1, column 2.
        grid->addWidget(swatch, i / Columns, i % Columns);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            if (m_onSelected)
                m_onSelected(colour);
        });
    }
    // All five columns share the width even when the palette has fewer colours, so three swatches
    // don't spread over the whole row.
    for (int c = 0; c < Columns; ++c)
        grid->setColumnStretch(c, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
}

QAbstractButton *ColorPickerDialog::swatch(const QColor &colour) const
{
    for (QAbstractButton *button : m_swatches) {
        // name() leaves out alpha, so colours differing only in alpha match here, and the first in
        // palette order is returned.
        if (button->accessibleName() == colour.name())
            return button;
    }
    return nullptr;
}

} // namespace tolvane::ui
