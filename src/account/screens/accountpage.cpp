/*
 * Builds and paints the common frame of the account screens and runs their delayed effects.
 * Widgets are added to a scrolling column, and one event filter turns focus on registered fields
 * into scrolling and presses on the background into dismissing the keyboard. Scrolling and
 * once-per-run messages are coroutines that outlast the call that started them, so they hold the
 * page weakly and check that it still exists before touching it. Painting goes from a dark base
 * through the picture to the veil.
 */
#include "account/screens/accountpage.h"

#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/formfield.h"
#include "settings/securestorage.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

const QPixmap &backgroundPicture()
{
    // Loaded on first use and shared by all pages. A QPixmap needs the running GUI application, so
    // this cannot become a namespace-level constant.
    static const QPixmap picture(u":/assets/images/sign_up_background.png"_s);
    return picture;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

AccountPage::AccountPage(AccountServices &services, double veil, QWidget *parent)
    : QWidget(parent), m_services(services), m_veil(veil), m_scroll(new QScrollArea(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    setStyleSheet(style::pageStyleSheet());

    auto *column = new QWidget;
    column->setObjectName(u"AccountColumn"_s);
    column->setAutoFillBackground(false);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(20, 24, 20, 24);
    m_column->setSpacing(20);
    // Two equal stretches centre the content vertically; widgets go between them.
    m_column->addStretch(1);
    m_column->addStretch(1);

    m_scroll->setWidget(column);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    column->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

AccountPage::~AccountPage() = default;

QString AccountPage::translate(const QString &key, const locale::TranslationParams &params) const
{
    return m_services.tr(key, params);
}

FormField *AccountPage::passwordField(const QString &labelKey, const QString &name) const
{
    auto *field = new FormField(translate(labelKey), name, FormField::Kind::Password);
    field->setRevealTips(translate(u"auth.showPassword"_s), translate(u"auth.hidePassword"_s));
    return field;
}

std::function<std::optional<QString>(const QString &text)> AccountPage::translatedRule(KeyRule rule) const
{
    // The returned function captures this page and must not be called after the page is gone. The
    // key is translated at each call, so messages follow a swapped translation table.
    return [this, rule = std::move(rule)](const QString &text) -> std::optional<QString> {
        const std::optional<QString> key = rule(text);
        return key ? std::optional<QString>(translate(*key)) : std::nullopt;
    };
}

void AccountPage::addToColumn(QWidget *widget)
{
    // Centred at most 400 wide: spacers on both sides take what the widget cannot.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget, 100);
    row->addStretch(1);
    widget->setMaximumWidth(400);
    // Inserting before the last item keeps the bottom stretch last and the rows in the order
    // added: with only the two stretches, count is 2 and the first row lands at index 1.
    m_column->insertLayout(m_column->count() - 1, row);
    widget->installEventFilter(this);
}

QFrame *AccountPage::addCard(double opacity, QVBoxLayout **layout)
{
    auto *card = new QFrame;
    card->setObjectName(u"AccountCard"_s);
    card->setStyleSheet(u"QFrame#AccountCard { background: rgba(0, 0, 0, %1); }"_s.arg(opacity));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(14);
    addToColumn(card);
    if (layout)
        *layout = rows;
    return card;
}

void AccountPage::scrollOnFocus(QWidget *field, int offset)
{
    m_focusOffsets.insert(field, offset);
    field->installEventFilter(this);
}

bool AccountPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        auto *field = qobject_cast<QWidget *>(watched);
        if (const auto it = m_focusOffsets.constFind(field); it != m_focusOffsets.constEnd())
            scrollTo(*it);
    } else if (event->type() == QEvent::MouseButtonPress &&
               !m_focusOffsets.contains(qobject_cast<QWidget *>(watched))) {
        // A press that no control took reaches the background: the keyboard goes away.
        dismissKeyboard(this);
    }
    // The base filter returns false, so the event still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}

void AccountPage::scrollTo(int offset)
{
    // The lambda must stay without captures: its closure is gone once this function returns, while
    // parameters are copied into the coroutine's frame and survive the wait.
    [](QPointer<AccountPage> self, int offset, engine::Duration delay, engine::Duration length) -> QCoro::Task<> {
        co_await QCoro::sleepFor(delay);
        if (!self)
            co_return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(engine::toTimerMs(length));
        animation->setStartValue(bar->value());
        // The bar cannot go past its maximum: with offset 300 and maximum 180 the animation ends
        // at 180.
        animation->setEndValue(std::min(offset, bar->maximum()));
        animation->setEasingCurve(easeInOut());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }(this, offset, m_services.timings().focusScrollDelay, m_services.timings().focusScrollAnimation);
}

void AccountPage::showOncePerRun(const QString &flagKey, engine::Duration delay, std::function<void()> show)
{
    [](QPointer<AccountPage> self, settings::SecureStorage &storage, QString key, engine::Duration delay,
       std::function<void()> show) -> QCoro::Task<> {
        try {
            const std::optional<QString> shown = co_await storage.read(key);
            // Whatever value is stored counts as shown. The page is checked here too, so one
            // closed during the read does not use up the message.
            if (shown || !self)
                co_return;
            // Stored before the pause: a page closed during it has used up this run's message.
            co_await storage.write(key, u"true"_s);
        } catch (const std::exception &) {
            co_return;
        }
        co_await QCoro::sleepFor(delay);
        // The callback may use the page, so it runs only after this check.
        if (self)
            show();
    }(this, m_services.secureStorage(), flagKey, delay, std::move(show));
}

void AccountPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x12, 0x12, 0x12));
    const QPixmap &picture = backgroundPicture();
    if (!picture.isNull()) {
        // Cover: scale until both sides are filled, centred, the overflow cut.
        const QSize scaled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // For a 1000 by 500 picture in a 400 by 400 page, scaled is 800 by 400 and the target
        // starts at x = -200, cutting 200 on each side.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, picture);
    }
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * m_veil)));
}

} // namespace tolvane::account
