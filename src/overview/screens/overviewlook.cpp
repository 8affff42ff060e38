/*
 * Builds the small widgets and values that the overview's screens share: a busy bar, icon labels,
 * a sheet's top offset and a fallback for missing translations. The icon helpers take their text
 * from iconText, so they draw a given name the same way.
 */
#include "overview/screens/overviewlook.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

QWidget *progressArea(QWidget *parent, const QString &objectName)
{
    auto *area = new QWidget(parent);
    if (!objectName.isEmpty())
        area->setObjectName(objectName);
    auto *column = new QVBoxLayout(area);
    auto *bar = new QProgressBar(area);
    // An empty range from 0 to 0 turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(140, 4);
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return area;
}

QString iconText(const QString &name)
{
    const QString glyph = engine::look::iconGlyph(name);
    return glyph.isEmpty() ? engine::look::directedIconName(name) : glyph;
}

QLabel *iconOf(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    QLabel *label = engine::look::iconLabel(name, pixelSize, colour, parent);
    // Replaces the label's text so that a name without a glyph in the table is still drawn,
    // through its ligature.
    label->setText(iconText(name));
    return label;
}

QLabel *tintedIconBox(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *box = new QLabel(parent);
    box->setObjectName(u"TintedIconBox"_s);
    box->setFixedSize(size, size);
    box->setAlignment(Qt::AlignCenter);
    // Glyph and corners follow the box: size 40 gives a glyph of 22 and a radius of 10.
    box->setFont(engine::look::iconFont(size / 2 + 2));
    box->setText(iconText(icon));
    QColor tint = colour;
    tint.setAlpha(46);
    box->setStyleSheet(u"QLabel#TintedIconBox { color:%1; background:%2; border-radius:%3px; }"_s.arg(
        colour.name(), tint.name(QColor::HexArgb), QString::number(size / 4)));
    return box;
}

double sheetOffset(const QWidget *context, double share)
{
    const QWidget *window = context ? context->window() : nullptr;
    // A share of 0.75 in a window 800 high gives 200, which is also the offset without a context.
    return window ? window->height() * (1.0 - share) : 200.0;
}

const locale::Translations &textsOr(const std::shared_ptr<const locale::Translations> &translations)
{
    // Static, so the returned reference stays valid; a caller's own table lives only as long as
    // its owners keep it.
    static const std::shared_ptr<const locale::Translations> identity = locale::Translations::identity();
    return translations ? *translations : *identity;
}

} // namespace tolvane::overview
