/*
 * Builds the small widgets that dashboard cards share, mostly plain Qt widgets coloured through
 * style sheets, with the tints derived from one ARGB value by `tint` and `rgba`. The completion
 * ring is painted by hand instead. The delete confirmation is a coroutine: it builds its dialog,
 * shows it through the navigator and resumes with the answer its buttons finish with.
 */
#include "ui/cards/cardlook.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::ui {

namespace {

// Style sheets need the alpha spelled out, since `name()` leaves it out; it is written as a
// fraction from 0 to 1.
QString rgba(const QColor &colour)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

QColor tint(quint32 colour, double opacity)
{
    // The opacity replaces the alpha byte of `colour`: 0xFF1976D2 at 0.1 keeps red 25, green 118
    // and blue 210 and becomes a tenth opaque.
    QColor c = argb(colour);
    c.setAlphaF(opacity);
    return c;
}

} // namespace

QWidget *progressPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    auto *bar = new QProgressBar(page);
    bar->setObjectName(u"DashboardProgress"_s);
    // An equal minimum and maximum puts the bar in its busy state, running without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    bar->setStyleSheet(u"QProgressBar { border:none; background:%1; border-radius:2px; }"
                       " QProgressBar::chunk { background:%2; border-radius:2px; }"_s.arg(look::Outline.name(),
                                                                                         look::Primary.name()));
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QFrame *rowPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(u"ListRow"_s);
    // The border is bound to the object name, so it does not spread to child widgets, and a panel
    // renamed by its caller loses this look.
    panel->setStyleSheet(u"#ListRow { background:%1; border:1px solid %2; border-radius:10px; }"_s.arg(
        look::Surface.name(), look::Outline.name()));
    return panel;
}

QFrame *numberTile(const QString &icon, quint32 colour, int number, int size, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(u"NumberTile"_s);
    tile->setFixedSize(size, size);
    tile->setStyleSheet(u"#NumberTile { background:%1; border-radius:8px; }"_s.arg(rgba(tint(colour, 0.1))));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    column->addWidget(look::iconLabel(icon, 14, argb(colour), tile), 0, Qt::AlignHCenter);
    QLabel *digits = look::textLabel(QString::number(number), look::font(7, QFont::Bold), argb(colour), tile);
    digits->setObjectName(u"tileNumber"_s);
    digits->setWordWrap(false);
    digits->setAlignment(Qt::AlignCenter);
    column->addWidget(digits, 0, Qt::AlignHCenter);
    return tile;
}

QLabel *tintedChip(const QString &text, quint32 colour, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(u"TintedChip"_s);
    // Markup characters in the text show as typed instead of being read as rich text.
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(look::font(8, QFont::Bold));
    chip->setAlignment(Qt::AlignCenter);
    // By type, not by name: callers rename their chips.
    chip->setStyleSheet(u"QLabel { color:%1; background:%2; border:1px solid %3; border-radius:8px;"
                        " padding:1px 6px; }"_s.arg(argb(colour).name(), rgba(tint(colour, 0.1)),
                                                      rgba(tint(colour, 0.3))));
    return chip;
}

void setHalfOpacity(QWidget *widget)
{
    // A widget holds one graphics effect and owns it: this replaces and deletes an earlier one.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.5);
    widget->setGraphicsEffect(effect);
}

QCoro::Task<bool> confirmDelete(QWidget *context, DeleteConfirmTexts texts)
{
    auto *content = new QFrame;
    content->setObjectName(u"DeleteConfirmDialog"_s);
    content->setStyleSheet(look::cardStyle(content->objectName(), 16));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    QLabel *title = look::textLabel(texts.title, look::textFont(look::TextStyle::Title), look::OnSurface, content);
    title->setObjectName(u"confirmTitle"_s);
    layout->addWidget(title);
    QLabel *message = look::textLabel(texts.message, look::textFont(look::TextStyle::Body), look::Muted, content);
    message->setObjectName(u"confirmMessage"_s);
    layout->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(texts.cancel, content);
    cancel->setObjectName(u"confirmCancel"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::OnSurface));
    auto *confirm = new QPushButton(texts.confirm, content);
    confirm->setObjectName(u"confirmAccept"_s);
    confirm->setStyleSheet(look::textButtonStyle(look::Red));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    // The navigator is looked up at the click, because the dialog is not shown yet here. Each
    // button's handler keeps its own answer: false for cancel, true for confirm.
    QPointer<QFrame> guard(content);
    for (auto [button, answer] : {std::pair{cancel, false}, std::pair{confirm, true}}) {
        QObject::connect(button, &QPushButton::clicked, content, [guard, answer = answer] {
            if (engine::Navigator *navigator = guard ? engine::Navigator::of(guard) : nullptr)
                navigator->finish(guard, answer);
        });
    }
    std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, content, true, 0.85);
    if (!completion)
        co_return false;
    const std::any value = co_await engine::Completion::wait(completion);
    // A close that carries no bool, such as a dismissal, counts as a refusal; deletion needs an
    // explicit true.
    co_return engine::Navigator::valueAs<bool>(value).value_or(false);
}

// The percentage is clamped, so 130 is kept and drawn as 100; the text is shown as given.
CompletionRing::CompletionRing(double percent, const QColor &colour, QString text, int size, QWidget *parent)
    : QWidget(parent), m_percent(std::clamp(percent, 0.0, 100.0)), m_colour(colour), m_text(std::move(text))
{
    setFixedSize(size, size);
}

void CompletionRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the ring but never falls below 4: a width of 88 gives 8. Insetting by
    // the full stroke leaves half of it free at the edge, as the pen is centred on the arc.
    const qreal pen = std::max(4.0, width() / 11.0);
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(look::Outline, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 0, 360 * 16);
    // At zero the arc is skipped, since round caps could still leave a dot at the top.
    if (m_percent > 0) {
        p.setPen(QPen(m_colour, pen, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. So 90 * 16
        // starts at the top and the negative span runs clockwise: 25 percent gives 25 * 3.6 * 16 =
        // 1440, a quarter turn.
        p.drawArc(ring, 90 * 16, -int(std::lround(m_percent * 3.6 * 16)));
    }
    p.setPen(look::OnSurface);
    p.setFont(look::font(width() >= 70 ? 12 : 10, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace tolvane::ui
