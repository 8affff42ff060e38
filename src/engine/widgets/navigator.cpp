/*
 * Keeps a stack of pages with sheets over them, and one snack bar above both, inside a single
 * widget. pushPage and openSheet each add an entry and return a Completion, which removePageAt or
 * closeSheetAt finishes with the result once the entry has left its list. Each sheet records how
 * many pages there were when it opened; comparing that depth with the present count tells whether
 * it is on show, waits under a newer page, or must close with its page. The stacked layout sizes
 * the pages, while overlays and snack bar are placed by hand after every resize or change.
 * Finishing a completion and emitting `changed` can run outside code that calls back in, so both
 * come after the lists are updated.
 */
#include "engine/widgets/navigator.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::engine {

namespace {

constexpr double NavigatorDimOpacity = 0.5; // of the default barrier, black
constexpr double MaxSheetHeight = 0.9; // of the navigator's height
constexpr int NavigatorSheetRadius = 16;

// A sheet on show: the dim layer over the whole navigator and the panel that slides up from the bottom.
class SheetOverlay final : public QWidget {
public:
    // Takes the content into the panel's layout, which makes the panel its parent: when the
    // overlay is deleted, panel and content go too. The overlay is a child of the navigator
    // itself, not of a page, so it can cover the tab bar and everything else.
    SheetOverlay(Navigator *navigator, QWidget *content, SheetPlacement placement, QColor barrier)
        : QWidget(navigator), m_navigator(navigator), m_barrier(barrier)
    {
        setObjectName(u"SheetOverlay"_s);
        // Without a background of its own the overlay lets the page show through the
        // half-transparent barrier.
        setAttribute(Qt::WA_NoSystemBackground);
        // The overlay must be able to take focus, since that is how Escape reaches keyPressEvent
        // before anything inside the sheet is focused.
        setFocusPolicy(Qt::StrongFocus);
        m_panel = new QWidget(this);
        m_panel->setObjectName(u"SheetPanel"_s);
        auto *layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // A dialog box is rounded at all four corners and a bottom sheet at the upper two, its
        // lower edge lying on the navigator's. A filling sheet gets no background here and has to
        // bring its own.
        if (placement == SheetPlacement::Centre) {
            m_panel->setAttribute(Qt::WA_StyledBackground);
            m_panel->setStyleSheet(
                u"#SheetPanel { background:#1e1e1e; border-radius:%1px; }"_s.arg(NavigatorSheetRadius));
        } else if (placement == SheetPlacement::Bottom) {
            m_panel->setAttribute(Qt::WA_StyledBackground);
            m_panel->setStyleSheet(u"#SheetPanel { background:#1e1e1e; border-top-left-radius:%1px;"
                                   " border-top-right-radius:%1px; }"_s.arg(NavigatorSheetRadius));
            // Leaves 8 pixels above the content, half the radius, so it starts clear of the curve.
            layout->setContentsMargins(0, NavigatorSheetRadius / 2, 0, 0);
        }
        layout->addWidget(content);
    }

    QWidget *panel() const { return m_panel; }
    /// How far the barrier is faded in, 0 to 1.
    void setDim(double dim)
    {
        m_dim = dim;
        update();
    }
    bool isClosing() const { return m_closing; }
    // Set once and never taken back. By then the sheet has already left the navigator's list, so a
    // dismissal asked for by this overlay would hit the next sheet; the handlers below test the
    // flag to prevent that.
    void setClosing() { m_closing = true; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor colour = m_barrier;
        // The fade scales the barrier's own alpha: a barrier of 0.5 at half the fade is painted at
        // 0.25.
        colour.setAlphaF(m_barrier.alphaF() * m_dim);
        painter.fillRect(rect(), colour);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The panel's geometry is in overlay coordinates, the same as the event's position. A
        // press inside the panel that its content did not take also lands here and must not
        // dismiss. The press is never passed on, so the page below does not react to it.
        if (!m_closing && !m_panel->geometry().contains(event->position().toPoint()))
            m_navigator->requestDismissTopSheet();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape stops here even when the sheet may not be dismissed, so nothing further out, such
        // as a window, acts on it. Other keys take the usual way up.
        if (event->key() == Qt::Key_Escape && !m_closing) {
            m_navigator->requestDismissTopSheet();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    Navigator *m_navigator;
    QWidget *m_panel;
    QColor m_barrier;
    double m_dim = 0;
    bool m_closing = false;
};

// Fades the panel and everything on it; the effect goes when the fade-in ends, so it costs nothing afterwards.
void fadePanel(QWidget *panel, QObject *owner, Duration duration, const QEasingCurve &curve,
               QAbstractAnimation::Direction direction)
{
    // The panel owns its effect, and setting a new one deletes the one before. A fade-out that
    // begins during the fade-in therefore simply takes over.
    auto *effect = new QGraphicsOpacityEffect(panel);
    // The first value is set by hand so that the panel does not flash at the wrong opacity before
    // the animation's first step.
    effect->setOpacity(direction == QAbstractAnimation::Forward ? 0.0 : 1.0);
    panel->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", owner);
    fade->setDuration(toTimerMs(duration));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(curve);
    // Both directions share the range 0 to 1; run backwards, the animation starts at 1 and ends at
    // 0, with the curve mirrored in time.
    fade->setDirection(direction);
    if (direction == QAbstractAnimation::Forward) {
        QObject::connect(fade, &QAbstractAnimation::finished, panel, [panel, effect] {
            // By the time the fade-in ends, the panel may carry the effect of a later fade, which
            // must stay.
            if (panel->graphicsEffect() == effect)
                panel->setGraphicsEffect(nullptr);
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

SheetOverlay *overlayOf(const QPointer<QWidget> &overlay)
{
    // A static cast, because SheetOverlay has no Q_OBJECT for qobject_cast to work with. It holds
    // as long as openSheet is the one place that fills Sheet::overlay. The result is null once the
    // overlay has been deleted.
    return static_cast<SheetOverlay *>(overlay.data());
}

bool contains(const QWidget *outer, const QWidget *widget)
{
    // A widget counts as inside itself. isAncestorOf stops at window borders, so a separate dialog
    // window opened from a page is not inside that page.
    return outer && widget && (outer == widget || outer->isAncestorOf(widget));
}

} // namespace

// Bar and action are plain children outside the stacked layout; layout and size are given to them
// by placeSnackBar. The timings serve as defaults that a sheet's transition or a showSnackBar call
// can replace.
Navigator::Navigator(QWidget *parent, NavigatorTimings timings)
    : QWidget(parent), m_timings(timings), m_stack(new QStackedLayout(this)), m_snackBar(new QLabel(this)),
      m_snackAction(new QPushButton(this)), m_snackTimer(new QTimer(this))
{
    setObjectName(u"Navigator"_s);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_snackBar->setObjectName(u"SnackBar"_s);
    m_snackBar->setTextFormat(Qt::PlainText);
    m_snackBar->setWordWrap(true);
    // The bar only tells: a tap on it reaches what lies under it. Its action is a sibling laid over it, so
    // that button alone takes the taps it gets.
    m_snackBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_snackBar->hide();
    m_snackAction->setObjectName(u"SnackBarAction"_s);
    m_snackAction->setFlat(true);
    m_snackAction->setCursor(Qt::PointingHandCursor);
    m_snackAction->setStyleSheet(u"QPushButton { color:#ffffff; font-weight:bold; border:none; padding:4px 8px; }"_s);
    m_snackAction->hide();
    connect(m_snackAction, &QPushButton::clicked, this, [this] {
        // The callback is taken out and the bar hidden before it runs, because it may show a snack
        // bar of its own. In the other order, that new bar would be hidden at once and its
        // callback overwritten.
        std::function<void()> pressed = std::move(m_snackActionPressed);
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
        m_snackActionPressed = nullptr;
        hideSnackBar();
        if (pressed)
            pressed();
    });
    m_snackTimer->setSingleShot(true);
    connect(m_snackTimer, &QTimer::timeout, this, &Navigator::hideSnackBar);
    // A sheet opening over the tab bar, or closing off it, moves the bar on show.
    connect(this, &Navigator::changed, this, &Navigator::placeSnackBar);
}

Navigator::~Navigator()
{
    // Waiting screens learn that their page or sheet is gone.
    for (auto &sheet : m_sheets)
        sheet.completion->finish();
    // No widgets are deleted here: pages and overlays are children and go with the base class.
    for (auto &page : m_pages)
        page.completion->finish();
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Starts at the parent, so a navigator asked about itself yields the one around it. Content of
    // a sheet finds its navigator too, through panel and overlay. With nested navigators the
    // nearest one wins.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

std::shared_ptr<Completion> Navigator::pushPage(QWidget *page, QString routeName)
{
    // Shared between the entry and the caller, so the caller can still read the result after the
    // page is gone.
    auto completion = std::make_shared<Completion>();
    m_pages.push_back(Page{page, std::move(routeName), completion});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Has to follow the push: with the page count one higher, the sheets of the page below no
    // longer match it and are hidden. A sheet opened over one page has depth 1, and with two pages
    // it waits.
    raiseOverlays();
    layoutOverlays();
    Q_EMIT changed();
    return completion;
}

void Navigator::registerRoute(const QString &name, RouteFactory factory)
{
    // Registering a name again replaces its factory.
    m_routes[name] = std::move(factory);
}

bool Navigator::hasRoute(const QString &name) const
{
    return m_routes.contains(name);
}

QWidget *Navigator::createRoute(const QString &name, const QVariant &arguments) const
{
    // Null means an unknown name or a factory that made nothing; callers cannot tell which. The
    // new page has no place in the navigator until it is pushed.
    const auto it = m_routes.find(name);
    return it == m_routes.end() ? nullptr : it->second(arguments);
}

bool Navigator::resetTo(const QString &name, const QVariant &arguments)
{
    // The page is made before anything is closed, so a failure leaves the present pages and sheets
    // as they are.
    QWidget *page = createRoute(name, arguments);
    if (!page)
        return false;
    setRoot(page, name);
    return true;
}

void Navigator::setRoot(QWidget *page, QString routeName)
{
    // Those waiting for the old pages and sheets are told before the new page exists, and
    // `changed` is emitted for every removal, so a listener can see the navigator with no page at
    // all.
    clearAll();
    pushPage(page, std::move(routeName));
}

void Navigator::clearAll()
{
    // Works from the top down and asks for the size anew each round, as closing one entry can take
    // others with it.
    while (!m_sheets.empty())
        closeSheetAt(m_sheets.size() - 1, {});
    while (!m_pages.empty())
        removePageAt(m_pages.size() - 1, {});
}

// Closes the page at `index` with everything above it; only this page's completion receives
// `value`. Depth counts pages while the index starts at 0: closing index 1 of three pages takes
// sheets of depth 2 and 3 and leaves those of depth 1.
void Navigator::removePageAt(std::size_t index, std::any value)
{
    // Sheets belong to the page they were opened over: they close with it, those of the pages above it too.
    while (!m_sheets.empty() && m_sheets.back().pageDepth > index)
        closeSheetAt(m_sheets.size() - 1, {});
    // Pages above the closed one go first, without a value.
    while (m_pages.size() > index + 1)
        removePageAt(m_pages.size() - 1, {});
    // The entry is moved out and erased first, so code called back further down sees the page as
    // gone and cannot finish it twice.
    Page page = std::move(m_pages[index]);
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(index));
    if (page.widget) {
        m_stack->removeWidget(page.widget);
        page.widget->hide();
        // Deleted from the event loop, because the request often comes from a button on this very
        // page, whose handler is still running.
        page.widget->deleteLater();
    }
    if (!m_pages.empty() && m_pages.back().widget) {
        m_stack->setCurrentWidget(m_pages.back().widget);
        raiseOverlays();
    }
    // Finished last, when the page below is on show again, so that the waiting code can open its
    // next page or sheet right away.
    page.completion->finish(std::move(value));
    Q_EMIT changed();
}

void Navigator::pop(std::any value)
{
    // Does nothing when canPop refuses. Sheets lying over the closed page go with it.
    if (canPop())
        removePageAt(m_pages.size() - 1, std::move(value));
}

// Lets any widget close the sheet or page it sits in without knowing which that is. Both lists are
// searched from the top, and what lies above the match closes without a value. A widget found in
// neither changes nothing. Unlike pop, this does not ask canPop.
void Navigator::finish(const QWidget *widget, std::any value)
{
    for (std::size_t i = m_sheets.size(); i-- > 0;) {
        if (contains(m_sheets[i].content, widget)) {
            closeSheetAt(i, std::move(value));
            return;
        }
    }
    for (std::size_t i = m_pages.size(); i-- > 0;) {
        if (contains(m_pages[i].widget, widget)) {
            removePageAt(i, std::move(value));
            return;
        }
    }
}

QWidget *Navigator::currentPage() const
{
    // The page entry holds a guarded pointer, so this is also null when the page was deleted from
    // outside. A sheet on top does not change the answer.
    return m_pages.empty() ? nullptr : m_pages.back().widget.data();
}

QString Navigator::currentRouteName() const
{
    return m_pages.empty() ? QString() : m_pages.back().routeName;
}

std::shared_ptr<Completion> Navigator::openSheet(QWidget *content, SheetOptions options)
{
    auto completion = std::make_shared<Completion>();
    // Unless the options name a barrier, it is black with alpha 127, the whole part of 255 times
    // 0.5. The options are read here before they are moved into the entry below.
    auto *overlay =
        new SheetOverlay(this, content, options.placement,
                         options.barrier.value_or(QColor(0, 0, 0, static_cast<int>(255 * NavigatorDimOpacity))));
    // The page count stored last ties the sheet to the page now on top; the false before it says
    // that no dismissal is being confirmed.
    m_sheets.push_back(Sheet{overlay, content, std::move(options), completion, false, m_pages.size()});
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    // The new overlay was just raised over everything, so a snack bar on show has to be lifted
    // above it again.
    raiseSnackBar();
    // Takes the focus from the page below, so that typing no longer reaches it and Escape closes
    // the sheet.
    overlay->setFocus();
    layoutSheet(m_sheets.back(), true);
    Q_EMIT changed();
    return completion;
}

// Works out where the panel belongs and moves it there, at once or with the opening animation.
// openSheet asks for the animation; layoutOverlays places without it.
void Navigator::layoutSheet(const Sheet &sheet, bool animate)
{
    SheetOverlay *overlay = overlayOf(sheet.overlay);
    // A closing overlay is left alone, since a new position would fight its slide out.
    if (!overlay || overlay->isClosing())
        return;
    overlay->setGeometry(rect());
    QWidget *panel = overlay->panel();
    const bool centred = sheet.options.placement == SheetPlacement::Centre;
    const bool filled = sheet.options.placement == SheetPlacement::Fill;
    QRect target;
    if (filled) {
        target = rect();
    } else if (centred) {
        // A dialog box: a fixed share of the width, its own height up to the cap.
        const int w = std::max(1, static_cast<int>(width() * sheet.options.widthShare));
        // Wrapped text needs its height asked for the actual width, because the size hint assumes
        // a width of its own. In a navigator of 400 by 800 with a width share of 0.8, w is 320 and
        // the box starts at x 40.
        const int hfw = panel->hasHeightForWidth() ? panel->heightForWidth(w) : -1;
        const int h = std::clamp(hfw > 0 ? hfw : panel->sizeHint().height(), 1,
                                 std::max(1, static_cast<int>(height() * sheet.options.maxHeightShare)));
        target = QRect((width() - w) / 2, (height() - h) / 2, w, h);
    } else {
        // In a navigator 800 high, the panel's wish is held between 120 and 720. A wish of 300
        // puts its top edge at 500.
        const int wanted = panel->sizeHint().height();
        const int h = std::clamp(wanted, std::min(120, height()), static_cast<int>(height() * MaxSheetHeight));
        target = QRect(0, height() - h, width(), h);
    }
    // Only a filling sheet may bring its own duration; the others follow the navigator's timing.
    const Duration duration = filled ? sheet.options.transition.duration.value_or(m_timings.sheetAnimation)
                                     : m_timings.sheetAnimation;
    // The barrier has to be set to full here, as no animation will do it: a new overlay starts at
    // 0 and would stay undimmed.
    if (!animate || duration.count() == 0) {
        panel->setGeometry(target);
        overlay->setDim(1);
        return;
    }
    // Bottom sheets and covering sheets slide up; dialog boxes appear in place. All fade their barrier in.
    if (centred) {
        panel->setGeometry(target);
    } else {
        // Size and starting place are set together and the slide then moves only the position. The
        // panel starts one panel height lower, just below the navigator's edge: a top of 500 with
        // a height of 300 starts at 800.
        panel->setGeometry(target.translated(0, target.height()));
        auto *slide = new QPropertyAnimation(panel, "pos", overlay);
        slide->setDuration(toTimerMs(duration));
        slide->setStartValue(target.topLeft() + QPoint(0, target.height()));
        slide->setEndValue(target.topLeft());
        slide->setEasingCurve(filled ? sheet.options.transition.in : QEasingCurve(QEasingCurve::OutCubic));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (filled && sheet.options.transition.fade)
        fadePanel(panel, overlay, duration, sheet.options.transition.fadeCurve, QAbstractAnimation::Forward);
    // The barrier fades evenly, without a curve, while the slide eases. Both belong to the overlay
    // and vanish with it if it is deleted early.
    auto *fade = new QVariantAnimation(overlay);
    fade->setDuration(toTimerMs(duration));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &v) { overlay->setDim(v.toDouble()); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Closes the sheet at `index`, after those above it, which get no value. The entry leaves the list
// at once, while its overlay may stay on screen until the slide out ends.
void Navigator::closeSheetAt(std::size_t index, std::any value)
{
    while (m_sheets.size() > index + 1)
        closeSheetAt(m_sheets.size() - 1, {});
    Sheet sheet = std::move(m_sheets[index]);
    m_sheets.erase(m_sheets.begin() + static_cast<std::ptrdiff_t>(index));
    if (SheetOverlay *overlay = overlayOf(sheet.overlay)) {
        // From here on the overlay is only a picture: the flag stops its own handlers, and the
        // attribute lets clicks through to what it still covers.
        overlay->setClosing();
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        const bool filled = sheet.options.placement == SheetPlacement::Fill;
        const Duration duration = filled ? sheet.options.transition.duration.value_or(m_timings.sheetAnimation)
                                         : m_timings.sheetAnimation;
        // A dialog box leaves in place as it came. With the navigator out of sight there is
        // nothing to animate either.
        if (duration.count() == 0 || !isVisible() || sheet.options.placement == SheetPlacement::Centre) {
            overlay->hide();
            overlay->deleteLater();
        } else {
            // The opening runs backwards: the same curves from the end to the start.
            QWidget *panel = overlay->panel();
            auto *slide = new QPropertyAnimation(panel, "pos", overlay);
            slide->setDuration(toTimerMs(duration));
            // Because the animation runs backwards, its start value is where the panel ends, at
            // the navigator's lower edge. The end value is the present position, so a sheet closed
            // while still sliding in leaves from where it is.
            slide->setStartValue(QPoint(panel->x(), height()));
            slide->setEndValue(panel->pos());
            slide->setEasingCurve(filled ? sheet.options.transition.out : QEasingCurve(QEasingCurve::OutCubic));
            slide->setDirection(QAbstractAnimation::Backward);
            auto *fade = new QVariantAnimation(overlay);
            fade->setDuration(toTimerMs(duration));
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDirection(QAbstractAnimation::Backward);
            connect(fade, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &v) { overlay->setDim(v.toDouble()); });
            // The end of the slide deletes the overlay and with it panel, content and the fade
            // animations.
            connect(slide, &QAbstractAnimation::finished, overlay, &QObject::deleteLater);
            if (filled && sheet.options.transition.fade)
                fadePanel(panel, overlay, duration, sheet.options.transition.fadeCurve, QAbstractAnimation::Backward);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // Focus passes to the next sheet only if it belongs to the page on show, not to one waiting
    // under another page.
    if (topSheetIsUp() && m_sheets.back().overlay)
        m_sheets.back().overlay->setFocus();
    // Finished without waiting for the slide, so the caller goes on while the sheet is still
    // leaving.
    sheet.completion->finish(std::move(value));
    Q_EMIT changed();
}

QCoro::Task<bool> Navigator::requestDismissTopSheet()
{
    // With no sheet open the content is null, which requestDismiss answers with false.
    return requestDismiss(topSheetContent());
}

// Asks rather than forces: the sheet closes only if it is on top, dismissible and its confirmation
// agrees. True means this call closed it. Without a confirmation the sheet closes before the call
// returns.
QCoro::Task<bool> Navigator::requestDismiss(const QWidget *content)
{
    if (!topSheetIsUp() || !content || m_sheets.back().content != content)
        co_return false;
    Sheet &top = m_sheets.back();
    if (!top.options.dismissible || top.confirming)
        co_return false;
    // Serves as the sheet's identity across the wait. `top` points into a vector that can grow or
    // shrink meanwhile, so it must not be used after the co_await, and an index could by then mean
    // another sheet.
    const std::shared_ptr<Completion> completion = top.completion;
    const auto findSheet = [this, &completion]() -> Sheet * {
        for (Sheet &sheet : m_sheets) {
            if (sheet.completion == completion)
                return &sheet;
        }
        return nullptr;
    };
    // Copied out of the entry, so the function lives on even if the sheet closes while it runs.
    if (auto confirm = top.options.confirmDismiss) {
        // The navigator may be destroyed during the wait; without this guard the next access to a
        // member would touch freed memory.
        QPointer<Navigator> self(this);
        // A second Escape or tap during the wait ends at the check above instead of opening
        // another confirmation.
        top.confirming = true;
        bool allowed = false;
        try {
            allowed = co_await confirm();
        } catch (...) {
            // A confirmation that fails keeps the sheet open.
            allowed = false;
        }
        if (!self)
            co_return false;
        // Cleared before the answer is looked at, so that a refused dismissal can be asked for
        // again.
        if (Sheet *sheet = findSheet())
            sheet->confirming = false;
        if (!allowed)
            co_return false;
    }
    // The sheet may have closed itself, or another opened over it, while the confirmation was open.
    if (m_sheets.empty() || m_sheets.back().completion != completion)
        co_return false;
    closeSheetAt(m_sheets.size() - 1, {});
    co_return true;
}

QWidget *Navigator::topSheetContent() const
{
    // Gives the last sheet even when it waits hidden under a newer page; callers who need it on
    // show check topSheetIsUp.
    return m_sheets.empty() ? nullptr : m_sheets.back().content.data();
}

bool Navigator::isCurrent(const QWidget *widget) const
{
    // While a sheet is up, the page under it is not current, only what lies in the top sheet.
    if (topSheetIsUp())
        return contains(m_sheets.back().content, widget);
    return !m_pages.empty() && contains(m_pages.back().widget, widget);
}

// There is a single bar and no queue: a new message replaces text, action, colour and remaining
// time of the one before.
void Navigator::showSnackBar(const QString &text, std::optional<Duration> duration, std::optional<QColor> background,
                             std::optional<SnackAction> action)
{
    m_snackBackground = background.value_or(QColor(0x32, 0x32, 0x32));
    // The action sits at the end of the bar, over padding kept free for it.
    m_snackActionPressed = action ? action->onPressed : nullptr;
    m_snackAction->setText(action ? action->label : QString());
    // A button 60 wide gets 76 pixels of padding, room for 8 on either side of it. Its label has
    // to be set first, as the width depends on it.
    const int endPadding = action ? m_snackAction->sizeHint().width() + 16 : 16;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The sheet lists padding as top, right, bottom, left, so %2 is the right side. Left to right
    // that is where the action sits; right to left the two values swap.
    m_snackBar->setStyleSheet(
        u"#SnackBar { background:%1; color:#ffffff; border-radius:8px; padding:12px %2px 12px %3px; }"_s.arg(
            m_snackBackground.name(), QString::number(rightToLeft ? 16 : endPadding),
            QString::number(rightToLeft ? endPadding : 16)));
    m_snackBar->setText(text);
    m_snackBar->show();
    m_snackAction->setVisible(action.has_value());
    raiseSnackBar();
    // Comes after text and padding are set, because the bar's height depends on how the text wraps
    // between them.
    layoutOverlays();
    // Starting a running timer begins it anew, so a second message gets its full time.
    m_snackTimer->start(toTimerMs(duration.value_or(m_timings.snackBar)));
}

QPushButton *Navigator::snackBarAction() const
{
    // Asks for visibility relative to the navigator, so the answer is right even while the
    // navigator itself is not yet shown.
    return m_snackBar->isVisibleTo(this) && m_snackAction->isVisibleTo(this) ? m_snackAction : nullptr;
}

QString Navigator::snackBarText() const
{
    return m_snackBar->isVisibleTo(this) ? m_snackBar->text() : QString();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The stacked layout resizes the pages by itself, but sheets and snack bar stand outside it.
    layoutOverlays();
}

void Navigator::keepSnackBarsAbove(QWidget *bar)
{
    // Just one bar is watched at a time; the old one is let go before the new one is stored.
    // Passing null goes back to the full height. The bar stays with its owner, and the guarded
    // pointer turns null if it is deleted.
    if (m_snackFloor)
        m_snackFloor->removeEventFilter(this);
    m_snackFloor = bar;
    if (bar)
        bar->installEventFilter(this);
    placeSnackBar();
}

QRect Navigator::snackBarGeometry() const
{
    return m_snackBar->isVisibleTo(this) ? m_snackBar->geometry() : QRect();
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_snackFloor.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Appearing and hiding count as well as moving, since a hidden bar no longer holds the
            // snack bar up.
            placeSnackBar();
            break;
        default:
            break;
        }
    }
    // The event is only observed and goes on to the bar as usual.
    return QWidget::eventFilter(watched, event);
}

bool Navigator::topSheetIsUp() const
{
    // Also holds for a sheet opened before any page, where both sides are 0.
    return !m_sheets.empty() && m_sheets.back().pageDepth == m_pages.size();
}

void Navigator::raiseOverlays()
{
    // A page opened from a sheet (a screen it leads to, a denial) lies above that sheet: the sheet waits hidden
    // under it and shows again when the page closes.
    for (const Sheet &sheet : m_sheets) {
        SheetOverlay *overlay = overlayOf(sheet.overlay);
        if (!overlay || overlay->isClosing())
            continue;
        // Sheets are raised in the order they were opened, so the newest of those on show ends on
        // top.
        const bool up = sheet.pageDepth == m_pages.size();
        overlay->setVisible(up);
        if (up)
            overlay->raise();
    }
    if (topSheetIsUp() && m_sheets.back().overlay)
        m_sheets.back().overlay->setFocus();
    raiseSnackBar();
}

void Navigator::raiseSnackBar()
{
    m_snackBar->raise();
    // The action comes second, or the bar would cover its own button.
    m_snackAction->raise();
}

void Navigator::hideSnackBar()
{
    // The action button can hide the bar before its time is up, so the timer is stopped too. The
    // text stays in the label, which is why the getters check visibility.
    m_snackTimer->stop();
    m_snackBar->hide();
    m_snackAction->hide();
}

void Navigator::layoutOverlays()
{
    // Placed without animation, so a resize does not replay the opening.
    for (const Sheet &sheet : m_sheets)
        layoutSheet(sheet, false);
    placeSnackBar();
}

void Navigator::placeSnackBar()
{
    // Tests for an explicit hide, so the bar is also placed while the navigator is not on screen
    // yet.
    if (!m_snackBar->isHidden()) {
        const int margin = 16;
        const int w = width() - 2 * margin;
        // Wrapped text gives a height for the width; the size hint serves when it gives none.
        const int h = m_snackBar->heightForWidth(w) > 0 ? m_snackBar->heightForWidth(w) : m_snackBar->sizeHint().height();
        // Above the tab bar of the page on show; a sheet over it, or another page, leaves the whole height.
        int floor = height();
        if (m_snackFloor && !topSheetIsUp() && m_snackFloor->isVisibleTo(this))
            floor = std::max(h + margin, std::min(m_snackFloor->mapTo(this, QPoint(0, 0)).y(), height()));
        // In a navigator 800 high with the tab bar's top at 740, a bar 44 high lands at 740 - 44 -
        // 16 = 680. The lower limit of h + margin on `floor` keeps the top edge from going above
        // 0.
        m_snackBar->setGeometry(margin, floor - h - margin, w, h);
        if (!m_snackAction->isHidden()) {
            const QSize size = m_snackAction->sizeHint();
            // Keeps 8 pixels to the bar's end: in a bar 368 wide, a button of 60 starts at 300.
            // This has to agree with the padding reserved in showSnackBar.
            const int x = layoutDirection() == Qt::RightToLeft ? 8 : w - size.width() - 8;
            const QPoint barAt = m_snackBar->pos();
            m_snackAction->setGeometry(barAt.x() + x, barAt.y() + (h - size.height()) / 2, size.width(), size.height());
        }
    }
}

} // namespace tolvane::engine
