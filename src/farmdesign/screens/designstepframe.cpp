/*
 * Frames an editor widget with a feature gate, a hint banner that slides over its foot, and a bar
 * with Back and Continue. The constructor builds all of this inside the gate's callback; if that
 * does not run, the widget pointers stay null and the methods using them return early or give an
 * empty answer. showHint slides the banner in and starts a timer, hideHintIfCurrent slides it out,
 * and placeBanner holds it at the body's lower edge during the slide and when the body changes
 * size. setBusy blocks Continue but leaves Back working.
 */
#include "farmdesign/screens/designstepframe.h"

#include "engine/widgets/look.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/introsteps.h"
#include "locale/translations.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {
constexpr int BannerHeight = 40;
}

FarmDesignStepFrame::FarmDesignStepFrame(const CreateFarmServices &services, QWidget *body, std::function<void()> onBack,
                                         std::function<void()> onNext, QWidget *parent)
    : QWidget(parent), m_services(services), m_onBack(std::move(onBack)), m_onNext(std::move(onNext))
{
    setObjectName(u"FarmDesignStepFrame"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The callback has to run before gatedStep returns: it captures locals by reference, and the
    // check of m_banner further down tells from it whether access was given. The slots connected
    // inside capture `this` instead, because they outlive the constructor.
    QWidget *page = gatedStep(services, 104, u"privy.features.farmStructureDesign"_s,
                              u"privy.messages.farmStructureDesignDesc"_s, [&]() -> QWidget * {
        const locale::Translations &t = *services.translations;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(6);

        // The banner floats over the foot of the editor instead of taking a row of the column: a hint after
        // every action must not move the cards under the pointer, nor cover the add buttons at the top, and
        // taps go through it.
        m_banner = new QFrame(content);
        m_banner->setObjectName(u"HintBanner"_s);
        m_banner->setFixedHeight(0);
        m_banner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_banner->hide();
        m_bannerBody = body;
        // The banner is in no layout, so only this filter makes it follow when the body moves or
        // changes size.
        body->installEventFilter(this);
        auto *bannerLayout = new QHBoxLayout(m_banner);
        bannerLayout->setContentsMargins(10, 0, 10, 0);
        m_hintIcon = designIcon(u"info"_s, 18, look::Green, m_banner);
        m_hintText = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Green, m_banner);
        m_hintText->setObjectName(u"hintText"_s);
        m_hintText->setWordWrap(false);
        bannerLayout->addWidget(m_hintIcon);
        bannerLayout->addWidget(m_hintText, 1);
        m_bannerAnimation = new QVariantAnimation(this);
        m_bannerAnimation->setDuration(engine::toTimerMs(services.timings.banner));
        connect(m_bannerAnimation, &QVariantAnimation::valueChanged, m_banner, [this](const QVariant &value) {
            // The height comes first because placeBanner works out the top edge from it. The lower
            // edge stays put and the banner grows upwards.
            m_banner->setFixedHeight(value.toInt());
            m_banner->setVisible(value.toInt() > 0);
            placeBanner();
        });

        body->setParent(content);
        column->addWidget(body, 1);

        auto *bar = new QHBoxLayout;
        m_back = new QPushButton(look::icon(u"arrow_back"_s, 18, look::OnSurface), t.translate(u"common.back"_s), content);
        m_back->setObjectName(u"designBack"_s);
        m_back->setStyleSheet(look::outlinedButtonStyle(look::Muted));
        m_back->setMinimumHeight(44);
        connect(m_back, &QPushButton::clicked, this, [this] { m_onBack(); });
        m_continue = new QPushButton(content);
        m_continue->setObjectName(u"designContinue"_s);
        m_continue->setStyleSheet(look::filledButtonStyle(look::Primary));
        m_continue->setMinimumHeight(44);
        // The arrow after the text, on the side the text reads towards.
        m_continue->setLayoutDirection(QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight
                                                                                             : Qt::RightToLeft);
        connect(m_continue, &QPushButton::clicked, this, [this] {
            if (!m_busy)
                m_onNext();
        });
        bar->addWidget(m_back);
        bar->addStretch(1);
        bar->addWidget(m_continue);
        column->addLayout(bar);
        return content;
    });
    // The body gets its parent only inside the callback. If that did not run, nothing else owns
    // the body, so it is deleted here.
    if (!m_banner)
        delete body;
    outer->addWidget(page);
    // Gives Continue its first text and icon, which the button was created without.
    setBusy(false);
}

// A hint that follows another while the banner is up swaps the text and colours and renews the
// time, without a second slide. m_hintVisible means that the banner is wanted, not that it has
// finished sliding.
void FarmDesignStepFrame::showHint(const QString &text, const QColor &colour)
{
    if (!m_banner)
        return;
    m_hintText->setText(text);
    m_hintText->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name()));
    m_hintIcon->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name()));
    // Opaque, since the cards lie under it: the colour's tint laid on the page's own background.
    const auto blend = [&colour](double share) {
        // `share` runs from 0, the page, to 1, the colour. A channel of 0.1 on the page and 0.9 in
        // the colour gives 0.1 + 0.8 * 0.15 = 0.22 for the ground.
        const QColor &page = look::Background;
        return QColor::fromRgbF(page.redF() + (colour.redF() - page.redF()) * share,
                                page.greenF() + (colour.greenF() - page.greenF()) * share,
                                page.blueF() + (colour.blueF() - page.blueF()) * share);
    };
    m_banner->setStyleSheet(u"#HintBanner { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        blend(0.15).name(), blend(0.45).name()));
    placeBanner();
    m_banner->raise();
    const bool wasVisible = m_hintVisible;
    m_hintVisible = true;
    if (!wasVisible) {
        m_bannerAnimation->stop();
        // Starting from the current height lets a banner caught while sliding out turn round where
        // it is, without a jump.
        m_bannerAnimation->setStartValue(m_banner->height());
        m_bannerAnimation->setEndValue(BannerHeight);
        m_bannerAnimation->start();
    }
    // Each message gets its own full time: an earlier message's timer does not hide a newer one.
    const quint64 generation = ++m_hintGeneration;
    // With a hint time of 3 s, one message at 0 s and the next at 2 s, the first timer fires at 3
    // s with generation 1 against 2 and does nothing. The second hides the banner at 5 s.
    QTimer::singleShot(engine::toTimerMs(m_services.timings.hint), this, [this, generation] { hideHintIfCurrent(generation); });
}

void FarmDesignStepFrame::hideHintIfCurrent(quint64 generation)
{
    if (generation != m_hintGeneration || !m_hintVisible)
        return;
    // Lowered before the slide starts, so hintText is empty at once while bannerHeight still runs
    // down to 0.
    m_hintVisible = false;
    m_bannerAnimation->stop();
    m_bannerAnimation->setStartValue(m_banner->height());
    m_bannerAnimation->setEndValue(0);
    m_bannerAnimation->start();
}

void FarmDesignStepFrame::placeBanner()
{
    if (!m_banner || !m_bannerBody)
        return;
    constexpr int Gap = 8;
    const QRect body = m_bannerBody->geometry();
    // Body and banner share a parent, so their coordinates match. QRect::bottom() is top + height
    // - 1, hence the + 1. A body at top 8 with height 400 ends at 408; a banner of 40 is put at
    // 407 + 1 - 40 - 8 = 360 and ends at 400, 8 pixels above that edge.
    m_banner->setGeometry(body.left(), body.bottom() + 1 - m_banner->height() - Gap, body.width(), m_banner->height());
}

bool FarmDesignStepFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bannerBody && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeBanner();
    // The filter only watches; the body still gets its event.
    return QWidget::eventFilter(watched, event);
}

QString FarmDesignStepFrame::hintText() const
{
    return m_hintVisible && m_hintText ? m_hintText->text() : QString();
}

int FarmDesignStepFrame::bannerHeight() const
{
    return m_banner ? m_banner->height() : 0;
}

void FarmDesignStepFrame::setBusy(bool busy)
{
    m_busy = busy;
    // Without access there is no button to update, but the busy state has been noted all the same.
    if (!m_continue)
        return;
    const locale::Translations &t = *m_services.translations;
    m_continue->setEnabled(!busy);
    if (busy) {
        m_continue->setIcon(look::icon(u"hourglass_empty"_s, 16, Qt::white));
        m_continue->setText(t.translate(u"general.loading"_s));
    } else {
        m_continue->setIcon(look::icon(u"arrow_forward"_s, 18, Qt::white));
        m_continue->setText(t.translate(u"common.continue"_s));
    }
}

} // namespace tolvane::farmdesign
