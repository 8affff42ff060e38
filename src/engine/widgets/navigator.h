#pragma once

#include "engine/completion.h"
#include "engine/timings.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace tolvane::engine {

struct NavigatorTimings {
    Duration sheetAnimation{std::chrono::milliseconds(250)};
    Duration snackBar{std::chrono::seconds(4)};
};

/// Where a sheet's panel sits: sliding up from the bottom edge, a dialog box in the middle, or covering the
/// whole navigator (the content then draws its own dim layer and sheet, and takes the taps outside it).
enum class SheetPlacement { Bottom, Centre, Fill };

/// How a sheet covering the whole navigator enters and leaves: it slides up from one full height below, with
/// `in` when opening and `out` when closing, and fades with `fadeCurve` when `fade` is on.
struct SheetTransition {
    /// The navigator's sheet animation when absent.
    std::optional<Duration> duration;
    QEasingCurve in{QEasingCurve::OutCubic};
    QEasingCurve out{QEasingCurve::InCubic};
    bool fade = false;
    QEasingCurve fadeCurve{QEasingCurve::OutCubic};
};

/// How a sheet may be closed by the user (tap on the dim layer, Escape), and where it shows.
///
/// Not an aggregate, on purpose: GCC 12 destroys a brace-initialised aggregate temporary of a `co_await`
/// expression twice, and `showSheet`'s defaulted options are such a temporary in every caller. A value made by a
/// constructor is destroyed once.
struct SheetOptions {
    SheetOptions() {}

    bool dismissible = true;
    /// Asked before a user dismissal; answering false keeps the sheet open (for example "discard changes?").
    std::function<QCoro::Task<bool>()> confirmDismiss;
    SheetPlacement placement = SheetPlacement::Bottom;
    /// A centred dialog box is this share of the navigator's width wide and at most this share of its height.
    double widthShare = 0.9;
    double maxHeightShare = 0.85;
    /// The colour of the layer under the sheet; black at half opacity when absent.
    std::optional<QColor> barrier;
    /// Used by `SheetPlacement::Fill`.
    SheetTransition transition;
};
static_assert(!std::is_aggregate_v<SheetOptions>);

/// One application's navigation: a stack of pages, in-window sheets over them with a dim layer and a slide
/// animation, and a snack-bar host. Pushing a page or opening a sheet returns an awaitable result, so a screen
/// waits for a picked value without a nested event loop.
class Navigator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)
public:
    using RouteFactory = std::function<QWidget *(const QVariant &arguments)>;

    explicit Navigator(QWidget *parent = nullptr, NavigatorTimings timings = {});
    ~Navigator() override;

    /// The nearest navigator above `widget`, or nullptr.
    static Navigator *of(const QWidget *widget);

    // Pages --------------------------------------------------------------------------------------------
    /// Pushes `page` (the navigator takes ownership) and completes with the value the page finishes with,
    /// or nullopt when it is popped without one (or with a value of another type).
    template<typename T>
    QCoro::Task<std::optional<T>> push(QWidget *page, QString routeName = {})
    {
        co_return valueAs<T>(co_await Completion::wait(pushPage(page, std::move(routeName))));
    }
    std::shared_ptr<Completion> pushPage(QWidget *page, QString routeName = {});

    void registerRoute(const QString &name, RouteFactory factory);
    bool hasRoute(const QString &name) const;
    /// Pushes the page of a named route; completes at once with nullopt when the route is unknown.
    template<typename T>
    QCoro::Task<std::optional<T>> pushNamed(const QString &name, const QVariant &arguments = {})
    {
        QWidget *page = createRoute(name, arguments);
        if (!page)
            co_return std::nullopt;
        co_return co_await push<T>(page, name);
    }
    /// Removes every page and sheet (completing them without a value) and shows the named route alone.
    bool resetTo(const QString &name, const QVariant &arguments = {});
    /// Removes every page and sheet and shows `page` alone.
    void setRoot(QWidget *page, QString routeName = {});

    /// Closes the top page (never the root) with `value`.
    void pop(std::any value = {});
    /// Closes the page or sheet that `widget` is or lies in, with `value`; pages above it close without one, and
    /// so do the sheets opened over it or over them.
    void finish(const QWidget *widget, std::any value = {});
    bool canPop() const { return m_pages.size() > 1; }
    int depth() const { return static_cast<int>(m_pages.size()); }
    QWidget *currentPage() const;
    QString currentRouteName() const;

    // Sheets -------------------------------------------------------------------------------------------
    template<typename T>
    QCoro::Task<std::optional<T>> showSheet(QWidget *content, SheetOptions options = {})
    {
        co_return valueAs<T>(co_await Completion::wait(openSheet(content, std::move(options))));
    }
    std::shared_ptr<Completion> openSheet(QWidget *content, SheetOptions options = {});
    /// What a tap outside the top sheet or Escape does: asks its confirmation, then closes it without a value.
    QCoro::Task<bool> requestDismissTopSheet();
    /// The same for the sheet that holds `content`: nothing happens unless that sheet is on top, and after
    /// its confirmation it closes only while it is still on top. A failing confirmation keeps it open.
    QCoro::Task<bool> requestDismiss(const QWidget *content);
    /// Every open sheet, also those waiting under a page opened from them.
    int sheetCount() const { return static_cast<int>(m_sheets.size()); }
    /// The content of the last sheet opened, also when a page opened from it covers it.
    QWidget *topSheetContent() const;

    /// Whether `widget` belongs to what is on top: the top sheet, or the top page when no sheet covers it.
    bool isCurrent(const QWidget *widget) const;

    // Snack bars ---------------------------------------------------------------------------------------
    /// A button at the end of a snack bar; pressing it hides the bar, then runs `onPressed`.
    struct SnackAction {
        QString label;
        std::function<void()> onPressed;
    };
    /// Shows `text` in the snack bar, on `background` when given (the dark default otherwise), with `action`
    /// when given.
    void showSnackBar(const QString &text, std::optional<Duration> duration = std::nullopt,
                      std::optional<QColor> background = std::nullopt, std::optional<SnackAction> action = std::nullopt);
    /// The action button of the snack bar on show, null when it has none.
    QPushButton *snackBarAction() const;
    /// The text of the snack bar on show, empty when none.
    QString snackBarText() const;
    /// The background of the last snack bar shown.
    QColor snackBarColor() const { return m_snackBackground; }
    /// Keeps snack bars above `bar` (a page's bottom tab bar) while it shows and no sheet lies over it, so a
    /// message never hides the tabs nor takes their taps. One bar at a time; null lets them reach the bottom.
    void keepSnackBarsAbove(QWidget *bar);
    /// Where the snack bar on show lies, in this navigator's coordinates; empty when none shows.
    QRect snackBarGeometry() const;

    const NavigatorTimings &timings() const { return m_timings; }

    template<typename T>
    static std::optional<T> valueAs(const std::any &value)
    {
        if (const T *typed = std::any_cast<T>(&value))
            return *typed;
        return std::nullopt;
    }

Q_SIGNALS:
    /// The page stack or the sheets changed.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Page {
        QPointer<QWidget> widget;
        QString routeName;
        std::shared_ptr<Completion> completion;
    };
    struct Sheet {
        QPointer<QWidget> overlay;
        QPointer<QWidget> content;
        SheetOptions options;
        std::shared_ptr<Completion> completion;
        /// Its dismissal is waiting for the confirmation.
        bool confirming = false;
        /// How many pages were open when it opened: a page pushed later covers it until that page closes, and
        /// closing the page it was opened over closes it.
        std::size_t pageDepth = 0;
    };

    QWidget *createRoute(const QString &name, const QVariant &arguments) const;
    void removePageAt(std::size_t index, std::any value);
    void closeSheetAt(std::size_t index, std::any value);
    /// Whether the last sheet lies over the current page (rather than waiting under a page opened from it).
    bool topSheetIsUp() const;
    void clearAll();
    void layoutOverlays();
    void placeSnackBar();
    /// Puts the open sheets and then the snack bar back above the pages: the page layout raises the page it
    /// makes current, which would hide a snack bar shown just before a form closed.
    void raiseOverlays();
    /// The snack bar, then its action over it.
    void raiseSnackBar();
    void hideSnackBar();
    void layoutSheet(const Sheet &sheet, bool animate);

    NavigatorTimings m_timings;
    QStackedLayout *m_stack;
    std::vector<Page> m_pages;
    std::vector<Sheet> m_sheets;
    std::map<QString, RouteFactory> m_routes;
    QLabel *m_snackBar;
    QPushButton *m_snackAction;
    std::function<void()> m_snackActionPressed;
    QTimer *m_snackTimer;
    QColor m_snackBackground{0x32, 0x32, 0x32};
    QPointer<QWidget> m_snackFloor;
};

} // namespace tolvane::engine
