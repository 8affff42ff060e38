/*
 * Builds the styled widgets that flock pages are put together from, and decides whether a page may
 * be shown at all. The three button makers differ in style and colours and share one helper for
 * size, cursor and icon. Widgets are created under the given parent, which owns them, so the
 * returned pointers are for use and not for deletion. Several parts get fixed object names, which
 * style rules and lookups by name depend on.
 */
#include "flocks/screens/flockwidgets.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "flocks/screens/flocktypepresentation.h"
#include "locale/dateforms.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks::widgets {

namespace look = engine::look;

namespace {

// The shared base of the three button kinds. An empty `icon` leaves the button with text alone;
// `iconColour` is separate from `style` because a style sheet does not recolour an icon.
QPushButton *button(const QString &text, const QString &style, const QColor &iconColour, QWidget *parent,
                    const QString &icon)
{
    auto *b = new QPushButton(text, parent);
    b->setStyleSheet(style);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    if (!icon.isEmpty())
        b->setIcon(look::icon(icon, 18, iconColour));
    return b;
}

} // namespace

QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent, const QString &icon)
{
    return button(text, look::filledButtonStyle(colour), look::OnSurface, parent, icon);
}

// The swap is a plain text replacement: it finds only `color:`, the colour's name and a semicolon
// written without spaces. If the look's style were spelled otherwise, nothing would be replaced
// and the text would stay in the outline colour without any error.
QPushButton *outlinedButton(const QString &text, QWidget *parent, const QString &icon)
{
    // The outline in the outline colour, the text in the text colour.
    const QString style = look::outlinedButtonStyle(look::Outline)
                              .replace(u"color:%1;"_s.arg(look::Outline.name()), u"color:%1;"_s.arg(look::OnSurface.name()));
    return button(text, style, look::OnSurface, parent, icon);
}

QPushButton *textButton(const QString &text, const QColor &colour, QWidget *parent, const QString &icon)
{
    auto *b = button(text, look::textButtonStyle(colour), colour, parent, icon);
    b->setFlat(true);
    return b;
}

QWidget *heading(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *titleLabel = look::textLabel(title, look::font(20, QFont::Bold), look::OnSurface, box);
    titleLabel->setObjectName(u"StepTitle"_s);
    column->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        column->addWidget(look::textLabel(subtitle, look::font(13), look::Muted, box));
    return box;
}

Card::Card(QWidget *parent, int spacing) : QFrame(parent), m_column(new QVBoxLayout(this))
{
    // The name is set first because the style on the next line is made from it.
    setObjectName(u"Card"_s);
    setStyleSheet(look::cardStyle(objectName()));
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(spacing);
}

BackContinue backContinueBar(const locale::Translations &t, QWidget *parent, std::function<void()> onBack,
                             std::function<void()> onNext)
{
    BackContinue parts;
    parts.bar = new QWidget(parent);
    auto *row = new QHBoxLayout(parts.bar);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    parts.back = outlinedButton(t.translate(u"common.back"_s), parts.bar, u"arrow_back"_s);
    parts.back->setObjectName(u"BackButton"_s);
    parts.next = filledButton(t.translate(u"common.continue"_s), look::Primary, parts.bar, u"arrow_forward"_s);
    parts.next->setObjectName(u"ContinueButton"_s);
    // A button draws its icon on the leading side, so giving this one the opposite direction puts
    // the arrow after the text. In a left-to-right bar the button runs right to left and the arrow
    // lands on the right. The direction is read once, when the bar is built.
    parts.next->setLayoutDirection(parts.bar->layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft
                                                                                    : Qt::LeftToRight);
    row->addWidget(parts.back, 1);
    row->addWidget(parts.next, 1);
    // The bar is the context object, so the connection ends with it. The callback is moved into
    // the lambda and may be empty, in which case a click does nothing.
    QObject::connect(parts.back, &QPushButton::clicked, parts.bar, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    QObject::connect(parts.next, &QPushButton::clicked, parts.bar, [onNext = std::move(onNext)] {
        if (onNext)
            onNext();
    });
    return parts;
}

// A caller must stop building its page on true, since the panel then stands in its layout. On
// false the layout is untouched.
bool showDeniedPanel(const FlockScreenServices &services, QVBoxLayout *layout, qint64 code, const QString &titleKey,
                     const QString &messageKey)
{
    if (services.access.hasFeatureAccess(code))
        return false;
    const locale::Translations &t = *services.translations;
    layout->addWidget(new access::NoAccessPanel(services.access, services.translations, code, t.translate(titleKey),
                                                t.translate(messageKey)));
    return true;
}

QString formatDate(const QDate &date, const locale::Translations &t)
{
    return locale::dateText(date, locale::DateForm::MonthDayYear, t);
}

QFrame *tintedBox(const QString &icon, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"TintedBox"_s);
    QColor fill = colour;
    fill.setAlphaF(0.1);
    QColor border = colour;
    border.setAlphaF(0.3);
    // The selector names this one box because QLabel is itself a QFrame: a bare QFrame rule would
    // draw the border around the labels inside too. HexArgb keeps the alpha in the colour text;
    // the default form drops it and would give a solid fill.
    box->setStyleSheet(u"QFrame#TintedBox { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, 18, colour, box), 0, Qt::AlignTop);
    auto *label = look::textLabel(text, look::font(13), colour, box);
    label->setObjectName(u"TintedBoxText"_s);
    row->addWidget(label, 1);
    return box;
}

QWidget *loadingView(const locale::Translations &t, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"LoadingView"_s);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *bar = new QProgressBar(box);
    // Equal minimum and maximum turn the bar into a busy indicator that shows no progress value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addWidget(look::textLabel(t.translate(u"common.loading"_s), look::font(13), look::Muted, box), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace tolvane::flocks::widgets
