/*
 * Builds the row above a dashboard and paints the round avatar used as its right-hand button. The
 * two buttons hold no behaviour of their own: a click looks up the matching hook in the shared
 * context and passes the header as the widget to open from. The context's translations must be
 * set, since the constructor reads the report label from them.
 */
#include "ui/cards/dashboardheader.h"

#include "engine/widgets/look.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::ui {

// `size` is in logical pixels. The pixmap holds twice as many each way, so 32 gives 64 by 64
// device pixels, while the painter below still works in 0 to 32.
QPixmap roundAvatar(int size)
{
    const qreal ratio = 2.0;
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so without this the corners outside the circle could
    // show garbage.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // The inset of 1 leaves room for the border: at size 32 the outline runs from 1 to 31 and its
    // stroke of width 1 reaches out to 0.5, still inside the pixmap.
    circle.addEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setClipPath(circle);
    QSvgRenderer svg(QString::fromUtf16(AssistantAvatar));
    svg.render(&p, QRectF(0, 0, size, size));
    // The clip follows the same outline as the border, so leaving it on would cut away the outer
    // half of the stroke.
    p.setClipping(false);
    p.setPen(QPen(look::Primary, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return out;
}

DashboardHeader::DashboardHeader(DashboardContextPtr context, const QString &title, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_title(look::textLabel(title, look::font(20, QFont::Bold), look::Primary, this)),
      m_report(new QToolButton(this)), m_avatar(new QToolButton(this))
{
    setObjectName(u"DashboardHeader"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 6);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_report->setObjectName(u"dashboardReport"_s);
    m_report->setIcon(look::icon(u"assignment"_s, 22, look::Primary));
    m_report->setIconSize(QSize(22, 22));
    m_report->setAutoRaise(true);
    m_report->setCursor(Qt::PointingHandCursor);
    const QString report = m_context->translations->translate(u"navigation.report"_s);
    // Tooltips switch to rich text when the string looks like HTML; escaping keeps markup in a
    // translation from being interpreted.
    m_report->setToolTip(report.toHtmlEscaped());
    m_report->setStyleSheet(u"QToolButton { border:none; background:transparent; }"_s);
    left->addWidget(m_report, 0, Qt::AlignHCenter);
    QLabel *reportLabel = look::textLabel(report, look::font(9, QFont::Medium), look::Primary, this);
    reportLabel->setAlignment(Qt::AlignHCenter);
    left->addWidget(reportLabel);
    row->addLayout(left);

    m_title->setObjectName(u"dashboardTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(false);
    row->addWidget(m_title, 1);

    m_avatar->setObjectName(u"dashboardAvatar"_s);
    m_avatar->setIcon(QIcon(roundAvatar(32)));
    m_avatar->setIconSize(QSize(32, 32));
    m_avatar->setFixedSize(36, 36);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setStyleSheet(u"QToolButton { border:none; background:transparent; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(m_avatar);
    // A copy, so that changing the alpha leaves the shared colour alone.
    QColor glow = look::Primary;
    glow.setAlphaF(0.35);
    shadow->setColor(glow);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    m_avatar->setGraphicsEffect(shadow);
    row->addWidget(m_avatar);

    // The hook is read at the click and may be empty, in which case nothing happens; calling an
    // empty std::function would throw.
    connect(m_report, &QToolButton::clicked, this, [this] {
        if (m_context->openReportingHub)
            m_context->openReportingHub(this);
    });
    connect(m_avatar, &QToolButton::clicked, this, [this] {
        if (m_context->openAssistant)
            m_context->openAssistant(this);
    });
}

} // namespace tolvane::ui
