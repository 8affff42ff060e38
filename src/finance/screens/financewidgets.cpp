#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"

#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance::widgets {

namespace look = engine::look;

void paintBackground(QWidget *page, const QColor &colour)
{
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
}

QWidget *topBar(QWidget *page, const QString &title, QWidget *trailing, int titleSize, bool back)
{
    auto *bar = new QWidget(page);
    bar->setObjectName(u"TopBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    if (back) {
        auto *button = new QPushButton(icons::glyph(engine::look::directedIconName(u"arrow_back"_s)), bar);
        button->setObjectName(u"BackButton"_s);
        button->setFont(engine::look::iconFont(24));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
        QObject::connect(button, &QPushButton::clicked, page, [page] {
            if (auto *navigator = engine::Navigator::of(page))
                navigator->finish(page);
        });
        row->addWidget(button);
    } else {
        row->setContentsMargins(16, 12, 8, 12);
    }
    auto *label = engine::look::textLabel(title, engine::look::font(titleSize, QFont::Bold), engine::look::OnSurface, bar);
    label->setObjectName(u"ScreenTitle"_s);
    label->setWordWrap(false);
    row->addWidget(label, 1);
    if (trailing) {
        trailing->setParent(bar);
        row->addWidget(trailing);
    }
    return bar;
}

Card::Card(QWidget *parent, bool divided) : QWidget(parent), m_layout(new QVBoxLayout(this)), m_divided(divided)
{
    setObjectName(u"Card"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(engine::look::cardStyle(u"Card"_s, 12));
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
}

void Card::addRow(QWidget *row)
{
    if (m_divided && m_rows > 0) {
        auto *divider = new QFrame(this);
        divider->setObjectName(u"Divider"_s);
        divider->setFixedHeight(1);
        divider->setStyleSheet(u"background: %1;"_s.arg(engine::look::Outline.name()));
        m_layout->addWidget(divider);
    }
    m_layout->addWidget(row);
    ++m_rows;
}

Tile::Tile(const QString &icon, const QString &title, QWidget *parent, bool chevron)
    : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setCursor(Qt::PointingHandCursor);
    m_row->setContentsMargins(16, 10, 12, 10);
    m_row->setSpacing(14);
    if (!icon.isEmpty())
        m_row->addWidget(icons::label(icon, 22, engine::look::Muted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = engine::look::textLabel(title, engine::look::font(14, QFont::Medium), engine::look::OnSurface, this);
    m_title->setObjectName(u"TileTitle"_s);
    m_subtitle = engine::look::textLabel(QString(), engine::look::font(12), engine::look::Muted, this);
    m_subtitle->setObjectName(u"TileSubtitle"_s);
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    if (chevron)
        m_row->addWidget(icons::label(engine::look::directedIconName(u"chevron_right"_s), 22, engine::look::Muted, this));
}

void Tile::setSubtitle(const QString &text, bool placeholder)
{
    m_subtitle->setText(text);
    m_subtitle->setStyleSheet(u"color: %1;"_s.arg((placeholder ? engine::look::Grey : engine::look::Muted).name()));
    m_subtitle->setVisible(!text.isEmpty());
}

QString Tile::subtitle() const
{
    return m_subtitle->text();
}

void Tile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

TapRow::TapRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

QWidget *emptyState(QWidget *parent, const QString &icon, const QColor &iconColour, const QString &heading,
                    const QString &hint, QPushButton *button)
{
    auto *page = new QWidget(parent);
    page->setObjectName(u"EmptyState"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 16, 32, 16);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(icons::label(icon, 72, iconColour, page), 0, Qt::AlignCenter);
    auto *title = engine::look::textLabel(heading, engine::look::font(18, QFont::Bold), engine::look::OnSurface, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = engine::look::textLabel(hint, engine::look::font(14), engine::look::Grey, page);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    if (button) {
        button->setParent(page);
        column->addWidget(button, 0, Qt::AlignCenter);
    }
    column->addStretch(2);
    return page;
}

QLabel *roundBadge(const QColor &colour, int diameter, const QString &icon, const QColor &iconColour, QWidget *parent)
{
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(QSize(diameter, diameter) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    if (!icon.isEmpty()) {
        painter.setPen(iconColour);
        painter.setFont(engine::look::iconFont(diameter * 11 / 20));
        painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, icons::glyph(icon));
    }
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(diameter, diameter);
    return label;
}

void showMessage(QWidget *context, const FinanceScreenServices &services, const QString &text, std::optional<QColor> colour)
{
    if (auto *navigator = context ? engine::Navigator::of(context) : nullptr)
        navigator->showSnackBar(text, services.timings.snack, colour);
}

QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(u"Filled"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setFont(engine::look::font(15, QFont::Bold));
    button->setStyleSheet(engine::look::filledButtonStyle(colour));
    return button;
}

QWidget *noticeBox(const QColor &colour, const QString &text, QPushButton *button, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"NoticeBox"_s);
    box->setStyleSheet(u"QFrame#NoticeBox { background: rgba(%1,%2,%3,0.12); border: 1px solid rgba(%1,%2,%3,0.5);"
                       " border-radius: 10px; }"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(icons::label(u"info_outline"_s, 20, colour, box), 0, Qt::AlignTop);
    auto *label = engine::look::textLabel(text, engine::look::font(13), engine::look::OnSurface, box);
    label->setObjectName(u"NoticeText"_s);
    line->addWidget(label, 1);
    column->addLayout(line);
    if (button) {
        button->setParent(box);
        column->addWidget(button);
    }
    return box;
}

} // namespace tolvane::finance::widgets
