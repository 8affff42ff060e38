/*
 * Builds widgets for lists of reports and carries the deletion of one report from the question to
 * its outcome. A deletion is a chain of coroutines: ListDeletions::confirmAndDelete awaits
 * confirmDeletion, whose dialog ends through the navigator with a bool, then marks the report as
 * waiting and awaits deleteReportAndTell, which runs the controller's request and shows a failure.
 * Widgets can be destroyed during either wait, so QPointers are tested before they are used again.
 * The sheet helpers form a pair: listSheetHeader makes a close button without a connection, and
 * showListSheet connects it to the view it shows.
 */
#include "reports/screens/listviewparts.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "reports/datareportoperationscontroller.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// Both buttons end the dialog through finish() with a bool, and confirmDeletion() reads a bool
// back, so the two types must stay the same.
class ConfirmationDialog final : public QWidget {
public:
    explicit ConfirmationDialog(const DeleteConfirmationTexts &texts)
    {
        setObjectName(u"DeleteConfirmationDialog"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(14);
        layout->addWidget(look::textLabel(texts.title, look::font(18, QFont::Bold), look::OnSurface, this));
        QLabel *message = look::textLabel(texts.message, look::font(14), look::Muted, this);
        message->setObjectName(u"DeleteConfirmationMessage"_s);
        layout->addWidget(message);
        auto *row = new QHBoxLayout;
        // The stretch takes the spare width and keeps both buttons at the trailing edge.
        row->addStretch(1);
        auto *cancel = new QPushButton(texts.cancel, this);
        cancel->setObjectName(u"CancelDeleteButton"_s);
        cancel->setStyleSheet(look::textButtonStyle(look::Muted));
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        row->addWidget(cancel);
        auto *remove = new QPushButton(texts.confirm, this);
        remove->setObjectName(u"ConfirmDeleteButton"_s);
        remove->setStyleSheet(look::textButtonStyle(look::Red));
        connect(remove, &QPushButton::clicked, this, [this] { finish(true); });
        row->addWidget(remove);
        layout->addLayout(row);
    }

private:
    // Hands the answer to the navigator that holds the dialog, which ends the wait in
    // confirmDeletion(). Outside a navigator a press does nothing.
    void finish(bool confirmed)
    {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this, confirmed);
    }
};

} // namespace

QLabel *passive(QLabel *label)
{
    // Qt then delivers mouse events as if the label were not there, so the widget below gets them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void tint(QLabel *label, const QColor &colour, double alpha, int radius, const QString &extra)
{
    // arg() with several strings fills all places in one pass, so a "%1" inside `extra` stays as
    // it is, which chained arg() calls would replace. `extra` stands last, so a property it
    // repeats overrides the one before it.
    label->setStyleSheet(u"color: %1; background: %2; border-radius: %3px; %4"_s.arg(
        cssColour(colour), cssColour(colour, alpha), QString::number(radius), extra));
}

QWidget *listMessagePanel(const QString &icon, const QColor &iconColour, const QString &title, const QString &message,
                          QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(u"ListMessagePanel"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    QLabel *glyph = look::iconLabel(icon, 64, iconColour, panel);
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    QLabel *heading = look::textLabel(title, look::textFont(look::TextStyle::Title), look::OnSurface, panel);
    heading->setObjectName(u"ListMessageTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel *line = look::textLabel(message, look::textFont(look::TextStyle::Body), look::Muted, panel);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    // The stretches of 1 above and 2 below share the spare height, so with 300 px to spare the
    // content has 100 px above it and 200 px below.
    column->addStretch(2);
    return panel;
}

QCoro::Task<bool> confirmDeletion(QWidget *context, DeleteConfirmationTexts texts)
{
    std::shared_ptr<engine::Completion> shown =
        engine::showCentredDialog(context, new ConfirmationDialog(texts), /*dismissible=*/true);
    // No completion means there is no dialog to wait for, and that counts as a refusal.
    if (!shown)
        co_return false;
    const std::any value = co_await engine::Completion::wait(shown);
    // "Cancel" gives false; a dialog that ended without a bool gives an empty optional, which
    // becomes false as well.
    co_return engine::Navigator::valueAs<bool>(value).value_or(false);
}

QCoro::Task<bool> deleteReportAndTell(QWidget *context, DataReportOperationsController &operations, qint64 reportId,
                                      qint64 farmId, std::shared_ptr<const locale::Translations> translations)
{
    // Both objects may be destroyed while the request runs, so they are tracked from before the
    // wait.
    QPointer<QWidget> shown(context);
    QPointer<DataReportOperationsController> controller(&operations);
    const farm::OperationOutcome outcome = co_await operations.run(DataReportDeleteRequested{reportId, farmId});
    // Success is returned without looking at the tracked pointers, so the result is right even
    // when the context is gone.
    if (outcome.succeeded())
        co_return true;
    // A denial has its own dialog; every other failure says why here, as the list shows no outcome itself.
    if (shown && controller && outcome.kind != farm::OutcomeKind::AccessDenied && !outcome.message.isEmpty())
        look::showSnack(shown, translations ? farm::shownFailureText(outcome, *translations) : outcome.message,
                        look::SnackKind::Error);
    co_return false;
}

QCoro::Task<> ListDeletions::confirmAndDelete(QWidget *view, const ReportScreenServices &services, qint64 reportId,
                                              DeleteConfirmationTexts texts, std::function<void()> redraw,
                                              std::function<void()> reRequest)
{
    // A report whose delete is still waiting for its outcome is not asked about again.
    if (m_waiting.contains(reportId))
        co_return;
    // The set lives in the view: nothing here touches it once the view is gone.
    QPointer<QWidget> self(view);
    DataReportOperationsController &operations = services.operations;
    const bool confirmed = co_await confirmDeletion(view, std::move(texts));
    // Covers a view destroyed behind the open dialog as well as a refusal; m_waiting is not read
    // or written past this point without a view.
    if (!self || !confirmed)
        co_return;
    // The farm is read after the answer, so the delete uses the farm selected when the user
    // confirmed, not the one selected when the question opened.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services.farmData.state());
    if (!loaded || !loaded->selectedFarmId)
        co_return;
    const qint64 farmId = *loaded->selectedFarmId;
    // The id goes in before redraw(), because the rows ask waitsFor() to decide how they look.
    m_waiting.insert(reportId);
    redraw();
    // With `view` as its context the timer dies with the view. An early outcome does not stop it:
    // if the answer comes first, the list is requested then and again when the timer fires.
    QTimer::singleShot(services.timings.listReRequest, view, reRequest);
    co_await deleteReportAndTell(view, operations, reportId, farmId, services.translations);
    if (!self)
        co_return;
    // Success and failure both end the waiting, so a row whose delete failed becomes usable again.
    // The id must be gone before redraw() runs.
    m_waiting.remove(reportId);
    reRequest();
    redraw();
}

QWidget *listSheetHeader(const QString &icon, const QColor &colour, const QString &title, const QString &closeName,
                         const locale::Translations &translations)
{
    auto *header = new QWidget;
    header->setObjectName(u"ListSheetHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 4, 12, 8);
    row->setSpacing(8);
    row->addWidget(look::iconLabel(icon, 22, colour, header));
    // The title's stretch of 1 takes the free width and pushes the close button to the far edge.
    row->addWidget(look::textLabel(title, look::font(17, QFont::Bold), look::OnSurface, header), 1);
    if (!closeName.isEmpty()) {
        auto *close = new QToolButton(header);
        close->setObjectName(closeName);
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setIcon(look::icon(u"close"_s, 22, look::Muted));
        close->setToolTip(translations.translate(u"common.close"_s).toHtmlEscaped());
        row->addWidget(close);
    }
    return header;
}

QCoro::Task<> showListSheet(QWidget *context, QWidget *view, QWidget *header, double topOffset)
{
    // A header made without a close name has no tool button, and the loop then does nothing. Any
    // other QToolButton put in the header would close the sheet too.
    for (QToolButton *close : header->findChildren<QToolButton *>())
        QObject::connect(close, &QToolButton::clicked, view, [view] { ui::AppDialogs::close(view); });
    ui::AppDialogOptions options;
    options.header = header;
    co_await ui::AppDialogs::show<bool>(view, context, topOffset, std::move(options));
}

} // namespace tolvane::reports
