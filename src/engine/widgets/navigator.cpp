#include "engine/widgets/navigator.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::engine {

namespace {

constexpr double DimOpacity = 0.5;
constexpr double MaxSheetHeight = 0.9; // of the navigator's height
constexpr int SheetRadius = 16;

// A sheet on show: the dim layer over the whole navigator and the panel that slides up from the bottom.
class SheetOverlay final : public QWidget {
public:
    SheetOverlay(Navigator *navigator, QWidget *content) : QWidget(navigator), m_navigator(navigator)
    {
        setObjectName(u"SheetOverlay"_s);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        m_panel = new QWidget(this);
        m_panel->setObjectName(u"SheetPanel"_s);
        m_panel->setAttribute(Qt::WA_StyledBackground);
        m_panel->setStyleSheet(u"#SheetPanel { background:#1e1e1e; border-top-left-radius:%1px;"
                               " border-top-right-radius:%1px; }"_s.arg(SheetRadius));
        auto *layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, SheetRadius / 2, 0, 0);
        layout->addWidget(content);
    }

    QWidget *panel() const { return m_panel; }
    void setDim(double dim)
    {
        m_dim = dim;
        update();
    }
    bool isClosing() const { return m_closing; }
    void setClosing() { m_closing = true; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * m_dim)));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_closing && !m_panel->geometry().contains(event->position().toPoint()))
            m_navigator->requestDismissTopSheet();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && !m_closing) {
            m_navigator->requestDismissTopSheet();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    Navigator *m_navigator;
    QWidget *m_panel;
    double m_dim = 0;
    bool m_closing = false;
};

SheetOverlay *overlayOf(const QPointer<QWidget> &overlay)
{
    return static_cast<SheetOverlay *>(overlay.data());
}

QString snackBarStyle(const QColor &background)
{
    return u"#SnackBar { background:%1; color:#ffffff; border-radius:8px; padding:12px 16px; }"_s.arg(background.name());
}

bool contains(const QWidget *outer, const QWidget *widget)
{
    return outer && widget && (outer == widget || outer->isAncestorOf(widget));
}

} // namespace

Navigator::Navigator(QWidget *parent, NavigatorTimings timings)
    : QWidget(parent), m_timings(timings), m_stack(new QStackedLayout(this)), m_snackBar(new QLabel(this)),
      m_snackTimer(new QTimer(this))
{
    setObjectName(u"Navigator"_s);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_snackBar->setObjectName(u"SnackBar"_s);
    m_snackBar->setTextFormat(Qt::PlainText);
    m_snackBar->setWordWrap(true);
    m_snackBar->setStyleSheet(snackBarStyle(QColor(0x32, 0x32, 0x32)));
    m_snackBar->hide();
    m_snackTimer->setSingleShot(true);
    connect(m_snackTimer, &QTimer::timeout, m_snackBar, &QWidget::hide);
}

Navigator::~Navigator()
{
    // Waiting screens learn that their page or sheet is gone.
    for (auto &sheet : m_sheets)
        sheet.completion->finish();
    for (auto &page : m_pages)
        page.completion->finish();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

std::shared_ptr<Completion> Navigator::pushPage(QWidget *page, QString routeName)
{
    auto completion = std::make_shared<Completion>();
    m_pages.push_back(Page{page, std::move(routeName), completion});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    layoutOverlays();
    Q_EMIT changed();
    return completion;
}

void Navigator::registerRoute(const QString &name, RouteFactory factory)
{
    m_routes[name] = std::move(factory);
}

bool Navigator::hasRoute(const QString &name) const
{
    return m_routes.contains(name);
}

QWidget *Navigator::createRoute(const QString &name, const QVariant &arguments) const
{
    const auto it = m_routes.find(name);
    return it == m_routes.end() ? nullptr : it->second(arguments);
}

bool Navigator::resetTo(const QString &name, const QVariant &arguments)
{
    QWidget *page = createRoute(name, arguments);
    if (!page)
        return false;
    setRoot(page, name);
    return true;
}

void Navigator::setRoot(QWidget *page, QString routeName)
{
    clearAll();
    pushPage(page, std::move(routeName));
}

void Navigator::clearAll()
{
    while (!m_sheets.empty())
        closeSheetAt(m_sheets.size() - 1, {});
    while (!m_pages.empty())
        removePageAt(m_pages.size() - 1, {});
}

void Navigator::removePageAt(std::size_t index, std::any value)
{
    // Pages above the closed one go first, without a value.
    while (m_pages.size() > index + 1)
        removePageAt(m_pages.size() - 1, {});
    Page page = std::move(m_pages[index]);
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(index));
    if (page.widget) {
        m_stack->removeWidget(page.widget);
        page.widget->hide();
        page.widget->deleteLater();
    }
    if (!m_pages.empty() && m_pages.back().widget)
        m_stack->setCurrentWidget(m_pages.back().widget);
    page.completion->finish(std::move(value));
    Q_EMIT changed();
}

void Navigator::pop(std::any value)
{
    if (canPop())
        removePageAt(m_pages.size() - 1, std::move(value));
}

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
            // Sheets belong to the pages under them: closing a page closes the sheets over it.
            while (!m_sheets.empty())
                closeSheetAt(m_sheets.size() - 1, {});
            removePageAt(i, std::move(value));
            return;
        }
    }
}

QWidget *Navigator::currentPage() const
{
    return m_pages.empty() ? nullptr : m_pages.back().widget.data();
}

QString Navigator::currentRouteName() const
{
    return m_pages.empty() ? QString() : m_pages.back().routeName;
}

std::shared_ptr<Completion> Navigator::openSheet(QWidget *content, SheetOptions options)
{
    auto completion = std::make_shared<Completion>();
    auto *overlay = new SheetOverlay(this, content);
    m_sheets.push_back(Sheet{overlay, content, std::move(options), completion});
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    m_snackBar->raise();
    overlay->setFocus();
    layoutSheet(m_sheets.back(), true);
    Q_EMIT changed();
    return completion;
}

void Navigator::layoutSheet(const Sheet &sheet, bool animate)
{
    SheetOverlay *overlay = overlayOf(sheet.overlay);
    if (!overlay || overlay->isClosing())
        return;
    overlay->setGeometry(rect());
    QWidget *panel = overlay->panel();
    const int wanted = panel->sizeHint().height();
    const int height = std::clamp(wanted, std::min(120, this->height()), static_cast<int>(this->height() * MaxSheetHeight));
    const QRect target(0, this->height() - height, width(), height);
    if (!animate || m_timings.sheetAnimation.count() == 0) {
        panel->setGeometry(target);
        overlay->setDim(DimOpacity);
        return;
    }
    panel->setGeometry(target.translated(0, height));
    auto *slide = new QPropertyAnimation(panel, "pos", overlay);
    slide->setDuration(toTimerMs(m_timings.sheetAnimation));
    slide->setStartValue(target.topLeft() + QPoint(0, height));
    slide->setEndValue(target.topLeft());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    auto *fade = new QVariantAnimation(overlay);
    fade->setDuration(toTimerMs(m_timings.sheetAnimation));
    fade->setStartValue(0.0);
    fade->setEndValue(DimOpacity);
    connect(fade, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &v) { overlay->setDim(v.toDouble()); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::closeSheetAt(std::size_t index, std::any value)
{
    while (m_sheets.size() > index + 1)
        closeSheetAt(m_sheets.size() - 1, {});
    Sheet sheet = std::move(m_sheets[index]);
    m_sheets.erase(m_sheets.begin() + static_cast<std::ptrdiff_t>(index));
    if (SheetOverlay *overlay = overlayOf(sheet.overlay)) {
        overlay->setClosing();
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (m_timings.sheetAnimation.count() == 0 || !isVisible()) {
            overlay->hide();
            overlay->deleteLater();
        } else {
            QWidget *panel = overlay->panel();
            auto *slide = new QPropertyAnimation(panel, "pos", overlay);
            slide->setDuration(toTimerMs(m_timings.sheetAnimation));
            slide->setStartValue(panel->pos());
            slide->setEndValue(QPoint(panel->x(), height()));
            slide->setEasingCurve(QEasingCurve::InCubic);
            auto *fade = new QVariantAnimation(overlay);
            fade->setDuration(toTimerMs(m_timings.sheetAnimation));
            fade->setStartValue(DimOpacity);
            fade->setEndValue(0.0);
            connect(fade, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &v) { overlay->setDim(v.toDouble()); });
            connect(slide, &QAbstractAnimation::finished, overlay, &QObject::deleteLater);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    if (!m_sheets.empty() && m_sheets.back().overlay)
        m_sheets.back().overlay->setFocus();
    sheet.completion->finish(std::move(value));
    Q_EMIT changed();
}

QCoro::Task<bool> Navigator::requestDismissTopSheet()
{
    if (m_sheets.empty() || m_dismissing)
        co_return false;
    const std::shared_ptr<Completion> top = m_sheets.back().completion;
    if (!m_sheets.back().options.dismissible)
        co_return false;
    if (auto confirm = m_sheets.back().options.confirmDismiss) {
        QPointer<Navigator> self(this);
        m_dismissing = true;
        const bool allowed = co_await confirm();
        if (!self)
            co_return false;
        m_dismissing = false;
        if (!allowed)
            co_return false;
    }
    // The sheet may have closed itself while the confirmation was open.
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].completion == top) {
            closeSheetAt(i, {});
            co_return true;
        }
    }
    co_return false;
}

QWidget *Navigator::topSheetContent() const
{
    return m_sheets.empty() ? nullptr : m_sheets.back().content.data();
}

bool Navigator::isCurrent(const QWidget *widget) const
{
    if (!m_sheets.empty())
        return contains(m_sheets.back().content, widget);
    return !m_pages.empty() && contains(m_pages.back().widget, widget);
}

void Navigator::showSnackBar(const QString &text, std::optional<Duration> duration, std::optional<QColor> background)
{
    m_snackBar->setStyleSheet(snackBarStyle(background.value_or(QColor(0x32, 0x32, 0x32))));
    m_snackBar->setText(text);
    m_snackBar->show();
    m_snackBar->raise();
    layoutOverlays();
    m_snackTimer->start(toTimerMs(duration.value_or(m_timings.snackBar)));
}

QString Navigator::snackBarText() const
{
    return m_snackBar->isVisibleTo(this) ? m_snackBar->text() : QString();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void Navigator::layoutOverlays()
{
    for (const Sheet &sheet : m_sheets)
        layoutSheet(sheet, false);
    if (!m_snackBar->isHidden()) {
        const int margin = 16;
        const int w = width() - 2 * margin;
        const int h = m_snackBar->heightForWidth(w) > 0 ? m_snackBar->heightForWidth(w) : m_snackBar->sizeHint().height();
        m_snackBar->setGeometry(margin, height() - h - margin, w, h);
    }
}

} // namespace tolvane::engine
