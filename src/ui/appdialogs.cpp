/*
 * Opens sheets and pages through the navigator found for a context widget. AppDialogs::open wraps
 * the content in an AppDialogFrame, which paints the dim layer and the shadow and lays out a sheet
 * with grab handle, optional header and content, then returns the navigator's Completion. Presses
 * outside the content lead to requestClose(), which asks DiscardChangesDialog unless the sheet is
 * not dismissible. pushModalRoute takes the same way without a frame. These openers take over the
 * widgets passed in and delete them when no navigator is found, so a caller must not use them
 * after an empty result.
 */
#include "ui/appdialogs.h"

#include "locale/translations.h"
#include "engine/widgets/dialoghost.h"
#include "ui/discardchangesdialog.h"
#include "engine/widgets/look.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int SafeAreaTop = 0; // a desktop window has no notch or status bar
constexpr double DialogDimOpacity = 0.4;
constexpr int ShadowHeight = 12;
constexpr int HandleStrip = 24;

// The grab handle: a short rounded bar centred in its strip. A press on the strip belongs to the sheet.
class GrabHandle final : public QWidget {
public:
    // There is no mouse handler here: QWidget ignores a press by default, so it travels on to the
    // parent SheetSurface.
    explicit GrabHandle(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"GrabHandle"_s);
        setFixedHeight(HandleStrip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x75, 0x75, 0x75));
        // A 40 by 4 bar whose radius of 2 makes the ends round; in a strip 400 wide it starts at x
        // 180, y 10.
        painter.drawRoundedRect(QRectF((width() - 40) / 2.0, (height() - 4) / 2.0, 40, 4), 2, 2);
    }
};

// The sheet: rounded top corners in the frame's colour; a press anywhere but on the content closes it.
class SheetSurface final : public QWidget {
public:
    SheetSurface(AppDialogFrame *frame, QColor colour, double radius)
        : QWidget(frame), m_frame(frame), m_colour(colour), m_radius(radius)
    {
        setObjectName(u"AppDialogSheet"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Held to half the shorter side, so the two corner arcs do not overlap on a very low or
        // narrow sheet.
        const double radius = std::min(m_radius, std::min(r.width(), r.height()) / 2);
        QPainterPath path;
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + radius);
        // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
        // from the left edge up to the top. The bottom corners stay square because the sheet
        // reaches the frame's lower edge.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right() + 1 - radius, r.top());
        path.arcTo(QRectF(r.right() + 1 - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, m_colour);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted even when nothing closes, or the press would go on to the frame, whose handler
        // asks to close.
        event->accept();
        // The content is a child of this sheet, so its geometry and the event position share one
        // coordinate system. The handle and the header are not content: a press they leave
        // unhandled closes the sheet.
        if (QWidget *content = m_frame->content(); content && content->geometry().contains(event->position().toPoint()))
            return; // taps on the content never close the sheet
        m_frame->requestClose();
    }

private:
    AppDialogFrame *m_frame;
    QColor m_colour;
    double m_radius;
};

} // namespace

// m_header is read from m_options, as the options parameter has been moved from by then. Adding
// the handle, header and content to the sheet's layout makes them children of the sheet, so they
// are destroyed with the frame.
AppDialogFrame::AppDialogFrame(QWidget *content, double topOffset, AppDialogOptions options, QWidget *parent)
    : QWidget(parent), m_content(content), m_topOffset(topOffset), m_options(std::move(options)),
      m_header(m_options.header)
{
    setObjectName(u"AppDialogFrame"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    m_options.header = nullptr; // owned through the widget tree from here on
    m_sheet = new SheetSurface(this, m_options.backgroundColor.value_or(engine::look::Surface), m_options.cornerRadius);
    auto *layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_handle = new GrabHandle(m_sheet);
    layout->addWidget(m_handle);
    if (m_header)
        layout->addWidget(m_header);
    // The stretch of 1 gives the content the height left under the handle and the header.
    if (m_content)
        layout->addWidget(m_content, 1);
}

// The larger offset wins: 120 with a minimum of 150 puts the sheet at 150. The frame's height is
// not considered here; resizeEvent caps the result.
int AppDialogFrame::sheetTop() const
{
    return SafeAreaTop + static_cast<int>(std::lround(std::max(m_topOffset, m_options.minTopOffset)));
}

// The search starts at the widget itself and climbs through its parents; null in, or no frame on
// the way, gives null.
AppDialogFrame *AppDialogFrame::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<AppDialogFrame *>(const_cast<QWidget *>(w)))
            return frame;
    }
    return nullptr;
}

// A sheet that is not dismissible answers false at once, without a question. The lambda captures
// nothing, so its temporary object may vanish before the task does.
QCoro::Task<bool> AppDialogFrame::requestClose()
{
    if (!m_options.dismissible)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return DiscardChangesDialog::confirmBeforeLeaving(this);
}

void AppDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * DialogDimOpacity)));
    // A soft shadow cast upwards from the sheet's top edge.
    const int top = m_sheet->geometry().top();
    // With the sheet at 120 and a radius of 20 the band runs from 108 to 140. It continues behind
    // the sheet's top so that the cut-out corners show shadow too; the sheet, a child, is painted
    // over the rest.
    QLinearGradient shadow(0, top - ShadowHeight, 0, top + m_options.cornerRadius);
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    shadow.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillRect(QRect(0, top - ShadowHeight, width(), ShadowHeight + static_cast<int>(m_options.cornerRadius)),
                     shadow);
}

void AppDialogFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a window lower than the offset the sheet shrinks to height 0 instead of getting a
    // negative one.
    const int top = std::min(sheetTop(), height());
    m_sheet->setGeometry(0, top, width(), height() - top);
}

void AppDialogFrame::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The returned task is dropped on purpose of use here: a QCoro task starts when called and
    // runs on without being awaited.
    requestClose();
}

// Takes ownership of the content and of options.header. Both are deleted when there is no context
// or no navigator, and the result is then null.
std::shared_ptr<engine::Completion> AppDialogs::open(QWidget *content, QWidget *context, double topOffset,
                                                     AppDialogOptions options)
{
    engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr;
    if (!navigator) {
        delete options.header;
        delete content;
        return nullptr;
    }
    // These values are copied out first because options is moved into the frame below.
    const bool dismissible = options.dismissible;
    const bool confirmDiscard = options.confirmDiscard;
    const engine::Duration duration = options.timings.transition;
    auto *frame = new AppDialogFrame(content, topOffset, std::move(options));
    engine::SheetOptions sheet;
    sheet.placement = engine::SheetPlacement::Fill;
    sheet.barrier = QColor(0, 0, 0, 0); // the frame draws its own dim layer
    sheet.dismissible = dismissible;
    if (confirmDiscard) {
        // The question may be asked after the frame is gone; the QPointer is null by then and the
        // answer is false.
        const QPointer<AppDialogFrame> guarded(frame);
        sheet.confirmDismiss = [guarded]() -> QCoro::Task<bool> {
            if (!guarded)
                co_return false;
            co_return co_await DiscardChangesDialog::ask(guarded, guarded->options().discardTexts);
        };
    }
    sheet.transition.duration = duration;
    // The sheet comes in fast and slows down, and goes out slowly and speeds up.
    sheet.transition.in = engine::look::cubic(0.215, 0.61, 0.355, 1.0);
    sheet.transition.out = engine::look::cubic(0.55, 0.055, 0.675, 0.19);
    sheet.transition.fade = true;
    sheet.transition.fadeCurve = engine::look::cubic(0.0, 0.0, 0.58, 1.0);
    return navigator->openSheet(frame, std::move(sheet));
}

std::shared_ptr<engine::Completion> AppDialogs::openFramed(QWidget *content, QWidget *context, double topOffset,
                                                           bool dismissible)
{
    AppDialogOptions options;
    options.dismissible = dismissible;
    return open(content, context, topOffset, std::move(options));
}

// Does nothing when the widget has no navigator; the value is then dropped.
void AppDialogs::close(const QWidget *widget, std::any value)
{
    if (engine::Navigator *navigator = engine::Navigator::of(widget))
        navigator->finish(widget, std::move(value));
}

// Takes ownership of the page and deletes it when no navigator is found, so callers have to check
// for null. Unlike AppDialogs::open, it passes a visible barrier colour and sets no question
// before dismissal.
std::shared_ptr<engine::Completion> pushModalRoute(QWidget *context, QWidget *page, engine::SheetTransition transition,
                                                   const QColor &barrier)
{
    engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr;
    if (!navigator) {
        delete page;
        return nullptr;
    }
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Fill;
    options.dismissible = true;
    options.barrier = barrier;
    options.transition = std::move(transition);
    return navigator->openSheet(page, std::move(options));
}

// The translations reference is read only before the co_await, so it need not outlive the opening
// of the sheet.
QCoro::Task<> showSwitchFarmDialog(QWidget *context, QWidget *switchTile, const locale::Translations &translations,
                                   AppDialogTimings timings)
{
    auto *header = new QWidget;
    header->setObjectName(u"SwitchFarmHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 8, 8);
    row->setSpacing(12);
    row->addWidget(engine::look::iconLabel(u"swap_horiz"_s, 28, engine::look::Primary, header));
    auto *title = engine::look::textLabel(translations.translate(u"farm.switch_farm"_s), engine::look::font(18, QFont::Bold),
                                  engine::look::OnSurface, header);
    // Works on a copy of the label's font, so the bold weight stays and only the size is replaced.
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    title->setFont(titleFont);
    row->addWidget(title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(u"SwitchFarmClose"_s);
    close->setIcon(engine::look::icon(u"close"_s, 24, engine::look::Muted));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    row->addWidget(close);
    // With the header as context object the connection ends when the header is destroyed, so the
    // captured pointer is not used after that. The frame is looked up at the click because it does
    // not exist yet when this is connected.
    QObject::connect(close, &QToolButton::clicked, header, [header] {
        if (AppDialogFrame *frame = AppDialogFrame::of(header))
            DiscardChangesDialog::confirmBeforeLeaving(frame);
    });
    AppDialogOptions options;
    options.header = header;
    options.timings = timings;
    co_await AppDialogs::show<bool>(switchTile, context, 120, std::move(options));
}

// The page must not be null: its style sheet is extended before any navigator is looked up. The
// new rules are appended, so the page's own stay in force.
QCoro::Task<std::any> showCreateAccountScreen(QWidget *context, QWidget *createAccountScreen, AppDialogTimings timings)
{
    // The page's own dialogs: raised, rounded by 16, in the scheme's colours; text buttons tinted when pressed.
    createAccountScreen->setStyleSheet(
        createAccountScreen->styleSheet()
        + u" QPushButton#Text:pressed, QPushButton#Text:hover { background: rgba(33,150,243,0.10); }"
          " QFrame#Dialog { background: #1e1e1e; border-radius: 16px; }"_s);
    engine::SheetTransition transition;
    transition.duration = timings.pageTransition;
    transition.in = engine::look::cubic(0.0, 0.0, 0.58, 1.0);
    transition.out = transition.in;
    transition.fade = false;
    std::shared_ptr<engine::Completion> completion =
        pushModalRoute(context, createAccountScreen, std::move(transition), QColor(0, 0, 0, 138));
    // pushModalRoute has already deleted the page in this case.
    if (!completion)
        co_return std::any();
    co_return co_await engine::Completion::wait(completion);
}

// An empty optional comes back when no navigator is found, and the page is deleted. Otherwise the
// page is pushed as a route of its own, not opened as a sheet.
QCoro::Task<std::optional<bool>> showRecordTransactionScreen(QWidget *context, QWidget *recordTransactionScreen)
{
    engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr;
    if (!navigator) {
        delete recordTransactionScreen;
        co_return std::nullopt;
    }
    co_return co_await navigator->push<bool>(recordTransactionScreen);
}

} // namespace tolvane::ui
