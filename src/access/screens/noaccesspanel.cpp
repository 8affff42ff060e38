#include "access/screens/noaccesspanel.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "access/roles.h"
#include "engine/widgets/look.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::access {

/// The round lock tile of the header, drawn at the pulse's scale.
class PulseTile final : public QWidget {
public:
    explicit PulseTile(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"NoAccessLock"_s);
        setFixedSize(96, 96);
    }
    double scale() const { return m_scale; }
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        const qreal radius = 40;
        QColor fill = engine::look::Error;
        fill.setAlphaF(0.15);
        painter.setPen(QPen(engine::look::Error, 2));
        painter.setBrush(fill);
        painter.drawEllipse(QPointF(0, 0), radius, radius);
        painter.setFont(engine::look::iconFont(40));
        painter.setPen(engine::look::Error);
        painter.drawText(QRectF(-radius, -radius, 2 * radius, 2 * radius), Qt::AlignCenter, engine::look::iconGlyph(u"lock"_s));
    }

private:
    double m_scale = 0.95;
};

namespace {

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"NoAccessCard"_s);
    frame->setStyleSheet(u"#NoAccessCard { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        engine::look::Card.name(), engine::look::Outline.name()));
    return frame;
}

} // namespace

NoAccessPanel::NoAccessPanel(AccessController &access, std::shared_ptr<const locale::Translations> translations,
                             qint64 featureCode, QString title, std::optional<QString> message,
                             std::function<void()> onBack, NoAccessPanelTimings timings, QWidget *parent)
    : QWidget(parent), m_access(&access), m_t(std::move(translations)), m_featureCode(featureCode),
      m_onBack(std::move(onBack))
{
    setObjectName(u"NoAccessPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#NoAccessPanel { background:%1; }"_s.arg(engine::look::Surface.name()));
    const locale::Translations &t = *m_t;

    QWidget *content = engine::look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Header.
    m_tile = new PulseTile(content);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    auto *titleLabel = engine::look::textLabel(title, engine::look::font(20, QFont::Bold), engine::look::OnSurface, content);
    titleLabel->setObjectName(u"NoAccessTitle"_s);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    auto *subtitle = engine::look::textLabel(t.translate(u"noAccessWidget.subtitle"_s), engine::look::font(13), engine::look::Muted, content);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);

    // Why.
    QFrame *messageCard = card(content);
    auto *messageLayout = new QVBoxLayout(messageCard);
    messageLayout->setContentsMargins(16, 16, 16, 16);
    messageLayout->addWidget(engine::look::iconLabel(u"info_outline"_s, 28, engine::look::Error, messageCard), 0, Qt::AlignHCenter);
    auto *messageLabel = engine::look::textLabel(message.value_or(t.translate(u"noAccessWidget.defaultMessage"_s)),
                                         engine::look::font(14), engine::look::OnSurface, messageCard);
    messageLabel->setObjectName(u"NoAccessMessage"_s);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLayout->addWidget(messageLabel);
    column->addWidget(messageCard);

    // What it takes.
    QFrame *requirements = card(content);
    auto *requirementsLayout = new QVBoxLayout(requirements);
    requirementsLayout->setContentsMargins(16, 16, 16, 16);
    requirementsLayout->setSpacing(12);
    requirementsLayout->addWidget(engine::look::textLabel(t.translate(u"noAccessWidget.requirementsTitle"_s),
                                                  engine::look::font(15, QFont::DemiBold), engine::look::OnSurface, requirements));
    m_roleRow = new QWidget(requirements);
    m_roleRow->setObjectName(u"NoAccessRoleRow"_s);
    auto *row = new QHBoxLayout(m_roleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *roleIcon = engine::look::iconLabel(u"person_outline"_s, 22, engine::look::Error, m_roleRow);
    roleIcon->setFixedSize(40, 40);
    roleIcon->setStyleSheet(roleIcon->styleSheet() + u" background:rgba(207,102,121,0.15); border-radius:10px;"_s);
    row->addWidget(roleIcon);
    auto *roleText = new QVBoxLayout;
    roleText->setSpacing(2);
    roleText->addWidget(engine::look::textLabel(t.translate(u"noAccessWidget.farmRoleLabel"_s), engine::look::font(12), engine::look::Muted, m_roleRow));
    m_roleValue = engine::look::textLabel(QString(), engine::look::font(15, QFont::DemiBold), engine::look::OnSurface, m_roleRow);
    m_roleValue->setObjectName(u"NoAccessRoleValue"_s);
    roleText->addWidget(m_roleValue);
    row->addLayout(roleText, 1);
    row->addWidget(engine::look::iconLabel(u"chevron_right"_s, 22, engine::look::Muted, m_roleRow));
    requirementsLayout->addWidget(m_roleRow);
    column->addWidget(requirements);

    column->addStretch(1);
    auto *back = new QPushButton(t.translate(u"noAccessWidget.goBack"_s), content);
    back->setObjectName(u"NoAccessGoBack"_s);
    back->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::OnSurface));
    back->setCursor(Qt::PointingHandCursor);
    column->addWidget(back);
    connect(back, &QPushButton::clicked, this, &NoAccessPanel::goBack);

    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(engine::toTimerMs(timings.pulse));
    m_pulse->setStartValue(0.95);
    m_pulse->setEndValue(1.05);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_pulse->setEasingCurve(easeInOut);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_tile->setScale(v.toDouble()); });
    // Forward, then back, for as long as the panel lives.
    connect(m_pulse, &QVariantAnimation::finished, this, [this] {
        m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                 : QAbstractAnimation::Forward);
        m_pulse->start();
    });
    if (timings.pulse.count() > 0)
        m_pulse->start();

    connect(&access, &engine::StateHolderBase::stateChanged, this, &NoAccessPanel::refresh);
    refresh();
}

NoAccessPanel::~NoAccessPanel() = default;

std::optional<QString> NoAccessPanel::shownRole() const
{
    if (m_roleRow->isHidden())
        return std::nullopt;
    return m_roleValue->text();
}

double NoAccessPanel::pulseScale() const
{
    return m_tile->scale();
}

QSize NoAccessPanel::sizeHint() const
{
    const QWidget *top = window();
    const int screenHeight = top && top != this ? top->height() : 900;
    return QSize(QWidget::sizeHint().width(), screenHeight * 3 / 4);
}

void NoAccessPanel::refresh()
{
    const std::optional<QString> role =
        m_access ? FeatureAccessDecision::requiredRoleFor(*m_access, m_featureCode) : std::nullopt;
    m_roleRow->setVisible(role.has_value());
    // A role the texts name ("farmmanager") by its text, any other as the access maps spell it.
    m_roleValue->setText(role ? requiredRoleText(*role, m_t ? *m_t : *locale::Translations::identity()) : QString());
}

void NoAccessPanel::goBack()
{
    if (m_onBack) {
        m_onBack();
        return;
    }
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        return;
    const QWidget *sheet = navigator->topSheetContent();
    if (sheet && (sheet == this || sheet->isAncestorOf(this)))
        navigator->finish(this);
    else
        navigator->pop();
}

} // namespace tolvane::access
