/*
 * Builds the page that confirms a new flock: a gradient header with a check mark that grows in, an
 * optional panel in the middle and two buttons below. The constructor does nearly all the work and
 * stores neither the services nor the record. The page's m_scale ties the moving parts together:
 * the animation writes it and asks the check circle to repaint, and the circle reads it through a
 * reference. Presses on the buttons go straight to the callbacks.
 */
#include "flocks/screens/flocksuccessstep.h"

#include "engine/widgets/look.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

class SuccessHeader final : public QWidget {
public:
    explicit SuccessHeader(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x2e, 0x7d, 0x32));
        gradient.setColorAt(1, QColor(0x00, 0x79, 0x6b));
        p.setBrush(gradient);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 16, 16);
    }
};

/// A white circle with a green check, drawn at `scale` of its full size.
class CheckCircle final : public QWidget {
public:
    // Keeps a reference to `scale`, not a copy, so the variable must stay valid for as long as the
    // widget can paint, and whoever changes it has to call update(). The widget stays 64 px
    // square, so the growth never moves the layout.
    explicit CheckCircle(const qreal &scale, QWidget *parent) : QWidget(parent), m_scale(scale)
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle stays centred as it grows: at 0.5 it is 30 px wide and starts at 17, at 1 it
        // is 60 px wide and starts at 2.
        const qreal size = 60 * m_scale;
        const QRectF circle(width() / 2.0 - size / 2, height() / 2.0 - size / 2, size, size);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(circle);
        p.setPen(look::Green);
        // Below a scale of 0.025 int() gives 0, which is no valid font size, hence the floor of 1.
        p.setFont(look::iconFont(std::max(1, int(40 * m_scale))));
        p.drawText(circle, Qt::AlignCenter, iconText(u"check"_s));
    }

private:
    const qreal &m_scale;
};

} // namespace

FlockSuccessStep::FlockSuccessStep(FlockServicesPtr services, const AddAnimalsFormData &record,
                                   std::function<void()> onDone, std::function<void()> onStartAnother, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlockSuccessStep"_s);
    // Valid for the constructor only, as `services` is not stored; the lambdas below must not
    // capture it.
    const locale::Translations &t = *services->translations;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto *header = new SuccessHeader(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    m_check = new CheckCircle(m_scale, header);
    row->addWidget(m_check);
    auto *texts = new QVBoxLayout();
    texts->addWidget(look::textLabel(t.translate(u"flockCreation.success.title"_s), look::font(20, QFont::Bold),
                                     look::OnSurface, header));
    // The total is written without digit grouping: 1200 animals in a flock named Layers read
    // “Layers” · 1200, then the unit word for that count.
    m_summary = look::textLabel(u"\u201C"_s + record.flockName + u"\u201D · "_s +
                                    QString::number(record.totalNumberOfFlock) + u' '
                                    + locale::translateCount(t, u"units.animals"_s, record.totalNumberOfFlock),
                                look::font(14), look::OnSurface, header);
    m_summary->setObjectName(u"SuccessSummary"_s);
    m_summary->setMaximumHeight(m_summary->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    layout->addWidget(header);
    // Either the panel or an empty stretch takes the spare height, so the buttons stay at the
    // bottom both when the hook is empty and when it returns null.
    if (QWidget *journey = services->journeyPanel ? services->journeyPanel(this) : nullptr)
        layout->addWidget(journey, 1);
    else
        layout->addStretch(1);

    auto *buttons = new QHBoxLayout();
    auto *another = widgets::outlinedButton(t.translate(u"flockCreation.success.createAnother"_s), this, u"add"_s);
    another->setObjectName(u"CreateAnotherButton"_s);
    connect(another, &QPushButton::clicked, this, [onStartAnother] {
        if (onStartAnother)
            onStartAnother();
    });
    auto *done = widgets::filledButton(t.translate(u"flockCreation.success.done"_s), look::Primary, this, u"check"_s);
    done->setObjectName(u"DoneButton"_s);
    connect(done, &QPushButton::clicked, this, [onDone] {
        if (onDone)
            onDone();
    });
    buttons->addWidget(another, 1);
    buttons->addWidget(done, 1);
    layout->addLayout(buttons);

    m_grow = new QVariantAnimation(this);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    m_grow->setDuration(engine::toTimerMs(services->timings.checkGrow));
    // OutBack runs past the end value before it settles, so m_scale is briefly above 1.
    m_grow->setEasingCurve(QEasingCurve::OutBack);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        m_check->update();
    });
    // Without a duration the mark has its full size from the first paint, and no update() is
    // needed before that.
    if (m_grow->duration() <= 0)
        m_scale = 1;
    else
        m_grow->start();
}

FlockSuccessStep::~FlockSuccessStep() = default;

QString FlockSuccessStep::summaryText() const
{
    return m_summary->text();
}

} // namespace tolvane::flocks
