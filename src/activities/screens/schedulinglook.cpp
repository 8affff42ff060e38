/*
 * Builds the small widgets that the scheduling pages are put together from, and maps staff roles
 * and priorities to colours and icons. Most functions create a widget without a parent, which the
 * caller places in a layout that then takes it over; scrollingPage() instead fills a page it is
 * given. Fonts and most colours come from the engine's look. Larger pieces reuse the smaller ones,
 * so a change to a label or icon here also reaches the cards, notices and empty views built on it.
 */
#include "activities/screens/schedulinglook.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

/// A ring that turns for as long as it is shown.
class Ring final : public QWidget {
public:
    // The animation drives the drawing: each new angle asks for a repaint, and paintEvent() reads
    // the angle back. One turn takes 1000 ms, and a loop count of -1 repeats it until the ring is
    // destroyed.
    Ring()
    {
        setFixedSize(40, 40);
        m_turn.setStartValue(0);
        m_turn.setEndValue(360);
        m_turn.setDuration(1000);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(engine::look::Primary, 4, Qt::SolidLine, Qt::RoundCap));
        const int start = m_turn.currentValue().toInt();
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // turns the ring clockwise. At 90 the arc starts at -1440 and spans 4320, three quarters
        // of a circle. The inset of 4 leaves room for the pen, half of whose width falls outside
        // the path.
        painter.drawArc(rect().adjusted(4, 4, -4, -4), -start * 16, 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

} // namespace

QLabel *questionLabel(const QString &text)
{
    QLabel *label = engine::look::textLabel(text, engine::look::font(16, QFont::Bold), engine::look::OnSurface);
    label->setObjectName(u"question"_s);
    return label;
}

QLabel *instructionLabel(const QString &text)
{
    QLabel *label = engine::look::textLabel(text, engine::look::font(14), engine::look::Muted);
    label->setObjectName(u"instruction"_s);
    return label;
}

QPushButton *filledButton(const QString &text, const QColor &colour)
{
    auto *button = new QPushButton(text);
    // A starting name only; the schedule page, for one, replaces it with its own.
    button->setObjectName(u"Filled"_s);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(engine::look::font(16, QFont::Bold));
    button->setStyleSheet(engine::look::filledButtonStyle(colour));
    return button;
}

QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour)
{
    // The full qualification matters: without it the function would call itself.
    return engine::look::iconLabel(name, pixelSize, colour);
}

QLabel *roundIcon(const QString &icon, const QColor &colour, int diameter, int iconSize)
{
    QLabel *label = iconLabel(icon, iconSize, Qt::white);
    label->setFixedSize(diameter, diameter);
    // Half the diameter as radius makes the square a circle, 40 giving 20. colour.name() has no
    // alpha part, so the disc is opaque even for a translucent colour.
    label->setStyleSheet(u"color: white; background: %1; border-radius: %2px;"_s.arg(colour.name()).arg(diameter / 2));
    return label;
}

QWidget *progressRing()
{
    return new Ring;
}

QWidget *emptyView(const QString &icon, const QString &title, const QString &text)
{
    auto *view = new QWidget;
    view->setObjectName(u"emptyView"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(16, 16, 16, 16);
    // This stretch and the equal one at the end share the spare height, which centres the block
    // vertically.
    column->addStretch(1);
    column->addWidget(iconLabel(icon, 64, engine::look::Grey), 0, Qt::AlignHCenter);
    QLabel *heading = engine::look::textLabel(title, engine::look::font(16, QFont::Bold), engine::look::OnSurface);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel *line = engine::look::textLabel(text, engine::look::font(14), engine::look::Grey);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addStretch(1);
    return view;
}

// Text, icon and border use `colour` itself, while the background is a faint tint of it, so one
// argument sets the whole look.
QWidget *noticeBox(const QString &icon, const QColor &colour, const QString &text)
{
    auto *box = new QWidget;
    box->setObjectName(u"noticeBox"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // Styled by a property, so that callers may name the box.
    box->setProperty("notice", true);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    // The tint needs HexArgb, since the plain name would lose its alpha: 0.15 of 255 is 38, so
    // #f44336 becomes #26f44336. The labels inside lack the property and so get no border of their
    // own.
    box->setStyleSheet(u"*[notice=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        tint.name(QColor::HexArgb), colour.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(iconLabel(icon, 20, colour), 0, Qt::AlignTop);
    row->addWidget(engine::look::textLabel(text, engine::look::font(13), colour), 1);
    return box;
}

// The returned column belongs to the scrolled content; callers append to it and must not delete
// it.
QVBoxLayout *scrollingPage(QWidget *page, const QString &question, const QString &instruction,
                           QLabel **instructionLabelOut)
{
    QWidget *content = engine::look::scrollContent(page);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(questionLabel(question));
    QLabel *line = instructionLabel(instruction);
    column->addWidget(line);
    // The pointer lets a page change the instruction later; a null argument means that it does not
    // need to.
    if (instructionLabelOut)
        *instructionLabelOut = line;
    return column;
}

// Only builds the card; the caller connects its tap. `name` also goes into the style sheet, so the
// two must stay the same.
engine::TapFrame *choiceCard(const QString &name, const QString &icon, const QColor &colour, const QString &title,
                             const QStringList &lines)
{
    auto *card = new engine::TapFrame;
    card->setObjectName(name);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(engine::look::cardStyle(name));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    if (!icon.isEmpty())
        row->addWidget(roundIcon(icon, colour, 40, 20));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(engine::look::textLabel(title, engine::look::font(14, QFont::Medium), engine::look::OnSurface));
    for (const QString &line : lines)
        texts->addWidget(engine::look::textLabel(line, engine::look::font(12), engine::look::Muted));
    // The texts take all the spare width, which pushes the chevron to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(u"chevron_right"_s, 22, engine::look::Muted));
    return card;
}

// Case does not matter: "FarmOwner" is compared as "farmowner" and gets the owner's colour. An
// unknown or empty role is grey. The role names are repeated in staffRoleIcon(), so a new one
// belongs in both.
QColor staffRoleColor(const QString &role)
{
    const QString lower = role.toLower();
    if (lower == u"owner"_s || lower == u"farmowner"_s)
        return QColor(0x9c, 0x27, 0xb0);
    if (lower == u"manager"_s)
        return engine::look::Blue;
    if (lower == u"veterinarian"_s || lower == u"vet"_s)
        return engine::look::Red;
    if (lower == u"worker"_s)
        return engine::look::Green;
    if (lower == u"assistant"_s)
        return engine::look::Orange;
    return engine::look::Grey;
}

// Groups the roles just as staffRoleColor() does, with a plain person for an unknown or empty
// role.
QString staffRoleIcon(const QString &role)
{
    const QString lower = role.toLower();
    if (lower == u"owner"_s || lower == u"farmowner"_s)
        return u"admin_panel_settings"_s;
    if (lower == u"manager"_s)
        return u"supervisor_account"_s;
    if (lower == u"veterinarian"_s || lower == u"vet"_s)
        return u"medical_services"_s;
    if (lower == u"worker"_s)
        return u"engineering"_s;
    if (lower == u"assistant"_s)
        return u"support_agent"_s;
    return u"person"_s;
}

QColor priorityChipColour(const QString &priority)
{
    const QString lower = priority.toLower();
    if (lower == u"low"_s)
        return engine::look::Green;
    if (lower == u"high"_s)
        return engine::look::Orange;
    if (lower == u"urgent"_s)
        return engine::look::Red;
    // "normal" has no test of its own and ends here, together with unknown and empty priorities.
    return engine::look::Blue;
}

} // namespace tolvane::activities
