#pragma once

#include "engine/completion.h"
#include "engine/timings.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

struct AppDialogTimings {
    /// The sheet's slide-and-fade, in and out.
    engine::Duration transition{std::chrono::milliseconds(300)};
    /// The slide-up page of `showCreateAccountScreen`.
    engine::Duration pageTransition{std::chrono::milliseconds(200)};
};

/// The "Discard Changes?" confirmation's words: its opener gives the chosen language's (`discardTexts`); a text
/// left empty reads as the English table has it.
struct DiscardTexts {
    QString title;
    QString message;
    QString discard;
    QString cancel;
};

/// The confirmation's texts in the language of `t`.
DiscardTexts discardTexts(const locale::Translations &t);

/// The named options of `AppDialogs::show`, with their defaults.
struct AppDialogOptions {
    double minTopOffset = 80;
    /// A tap outside the content (the dim area, the grab handle, the header) or Escape closes the sheet.
    bool dismissible = true;
    /// Closing by such a tap first asks "Discard Changes?".
    bool confirmDiscard = false;
    DiscardTexts discardTexts;
    /// The surface colour when absent.
    std::optional<QColor> backgroundColor;
    double cornerRadius = 20;
    /// Shown between the grab handle and the content; the frame takes ownership.
    QWidget *header = nullptr;
    AppDialogTimings timings;
};

/// The bottom-sheet frame: a dimmed layer over the whole window and a sheet from `sheetTop()` down to the
/// bottom edge, with rounded top corners, a grab handle, the optional header and the caller's content.
class AppDialogFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDialogFrame)
public:

    AppDialogFrame(QWidget *content, double topOffset, AppDialogOptions options, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *header() const { return m_header; }
    QWidget *grabHandle() const { return m_handle; }
    QWidget *sheet() const { return m_sheet; }
    double topOffset() const { return m_topOffset; }
    const AppDialogOptions &options() const { return m_options; }
    /// The distance from the top edge to the sheet: the safe-area inset plus the larger of the two offsets.
    int sheetTop() const;

    /// What a tap outside the content does: nothing unless the frame is dismissible, then the close sequence
    /// of `DiscardChangesDialog::confirmBeforeLeaving`. Completes with whether the frame closed.
    QCoro::Task<bool> requestClose();

    /// The frame that `widget` lies in, or nullptr.
    static AppDialogFrame *of(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class DiscardChangesDialog;

    QWidget *m_content;
    double m_topOffset;
    AppDialogOptions m_options;
    QWidget *m_sheet;
    QWidget *m_handle;
    QWidget *m_header;
    /// Its discard confirmation is on show: a second close request meanwhile does nothing.
    bool m_confirming = false;
};

/// Opens secondary views as bottom sheets over the window and hands back the value they close with.
class AppDialogs {
public:
    /// Shows `content` in an `AppDialogFrame` over the navigator of `context` and completes with the value the
    /// content closes with (`AppDialogs::close`), or nullopt when the sheet is dismissed, closed without a
    /// value or with a value of another type, or when `context` has no navigator.
    template<typename T>
    static QCoro::Task<std::optional<T>> show(QWidget *content, QWidget *context, double topOffset,
                                              AppDialogOptions options = {})
    {
        std::shared_ptr<engine::Completion> completion = open(content, context, topOffset, std::move(options));
        if (!completion)
            co_return std::nullopt;
        const std::any value = co_await engine::Completion::wait(completion);
        co_return engine::Navigator::valueAs<T>(value);
    }
    /// The same without waiting: the sheet's completion, or nullptr (and `content` deleted) without a navigator.
    static std::shared_ptr<engine::Completion> open(QWidget *content, QWidget *context, double topOffset,
                                                    AppDialogOptions options = {});
    /// Closes the sheet that `widget` lies in with `value`.
    static void close(const QWidget *widget, std::any value = {});
    /// `open` with the default options but for `dismissible`, for the screens of lower layers that take the
    /// frame as a hook (the language chooser).
    static std::shared_ptr<engine::Completion> openFramed(QWidget *content, QWidget *context, double topOffset,
                                                          bool dismissible);
};

/// A route that covers the whole window: `page` slides in with `transition` over a `barrier` layer; Escape
/// dismisses it. Returns its completion, or nullptr (and deletes `page`) when `context` has no navigator.
std::shared_ptr<engine::Completion> pushModalRoute(QWidget *context, QWidget *page,
                                                   engine::SheetTransition transition, const QColor &barrier);

/// The switch-farm sheet: a header with an icon, "farm.switch_farm" and a close button, over `switchTile`
/// (the farm switcher), 120 below the top.
QCoro::Task<> showSwitchFarmDialog(QWidget *context, QWidget *switchTile, const locale::Translations &translations,
                                   AppDialogTimings timings = {});

/// The create-account page sliding up over a darker layer, in the dialog theme of that page. Completes with
/// what the page closes with.
QCoro::Task<std::any> showCreateAccountScreen(QWidget *context, QWidget *createAccountScreen,
                                              AppDialogTimings timings = {});

/// Pushes the record-transaction screen as an ordinary page; true when it reports a saved transaction.
QCoro::Task<std::optional<bool>> showRecordTransactionScreen(QWidget *context, QWidget *recordTransactionScreen);

} // namespace tolvane::ui
