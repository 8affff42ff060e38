/*
 * Asks what to do with a report that could not be sent, and queues it when the user chooses to
 * keep it. Each button passes its own value to NetworkFailureDialog::answer(), which accepts only
 * the first one and finishes the dialog through its navigator. showNetworkErrorDialog() waits for
 * that value and does the queueing itself, after the dialog has ended, so it gives the dialog no
 * save callback. The queue is tracked through the wait, since it may be closed or destroyed before
 * the user answers.
 */
#include "reports/screens/networkfailuredialog.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "reports/datareportoperationscontroller.h"
#include "reports/screens/offlinewidgets.h"
#include "sync/offlinereportqueue.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace look = engine::look;

// `translations` is read only while the widgets are built, so it need not outlive the constructor;
// `saveOffline` may be empty, and answer() then skips it.
NetworkFailureDialog::NetworkFailureDialog(const locale::Translations &translations, const QString &reportTitle,
                                           std::function<void()> saveOffline, QWidget *parent)
    : QWidget(parent), m_saveOffline(std::move(saveOffline))
{
    setObjectName(u"NetworkFailureDialog"_s);
    // This local lambda hides QObject::tr inside the constructor, so the keys below go to
    // `translations` and not to Qt's own translators.
    const auto tr = [&translations](const char16_t *key) { return translations.translate(QString::fromUtf16(key)); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(look::iconFont(22));
    badge->setText(look::iconGlyph(u"wifi_off"_s));
    // A radius of 20 px is half of the fixed 40 px side, which makes the badge a circle.
    badge->setStyleSheet(u"background:%1; color:%2; border-radius:20px;"_s.arg(cssColour(look::Orange, 0.18),
                                                                              look::Orange.name()));
    titleRow->addWidget(badge, 0, Qt::AlignTop);
    auto *title = look::textLabel(tr(u"offline_reports.network_error_title"), look::font(18, QFont::Bold),
                                  look::OnSurface, this);
    title->setObjectName(u"NetworkFailureTitle"_s);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    layout->addLayout(titleRow);

    layout->addWidget(look::textLabel(tr(u"offline_reports.network_error_message"), look::font(14), look::OnSurface, this));

    auto *box = new QFrame(this);
    box->setObjectName(u"FailedReportBox"_s);
    // The #FailedReportBox selector limits the border to the box itself; without it the labels
    // inside would each get the border too.
    box->setStyleSheet(u"#FailedReportBox { background:%1; border:1px solid %2; border-radius:8px; }"_s.arg(
        cssColour(look::Surface), look::Outline.name()));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(look::iconLabel(u"description"_s, 20, look::Muted, box));
    auto *name = look::textLabel(reportTitle, look::font(14, QFont::Medium), look::OnSurface, box);
    name->setObjectName(u"FailedReportTitle"_s);
    // The stretch gives the title the width left beside the icon.
    boxRow->addWidget(name, 1);
    layout->addWidget(box);

    layout->addWidget(look::textLabel(tr(u"offline_reports.save_offline_hint"), look::font(12, QFont::Normal, true),
                                      look::Muted, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr(u"general.cancel"), this);
    cancel->setObjectName(u"DismissButton"_s);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    connect(cancel, &QPushButton::clicked, this, [this] { answer(NetworkFailureAnswer::Dismiss); });
    buttons->addWidget(cancel);
    auto *retry = iconTextButton(u"refresh"_s, tr(u"general.retry"), look::Primary, this);
    retry->setObjectName(u"RetryButton"_s);
    connect(retry, &QPushButton::clicked, this, [this] { answer(NetworkFailureAnswer::Retry); });
    buttons->addWidget(retry);
    auto *save = new QPushButton(look::icon(u"cloud_upload"_s, 18, Qt::white), tr(u"offline_reports.save_offline"), this);
    save->setObjectName(u"SaveOfflineButton"_s);
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(look::filledButtonStyle(look::Orange));
    connect(save, &QPushButton::clicked, this, [this] { answer(NetworkFailureAnswer::SaveOffline); });
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

// Each button ends here, and so may other callers, as the method is public.
void NetworkFailureDialog::answer(NetworkFailureAnswer answer)
{
    if (m_answered)
        return;
    // Set before the callback runs, so a second press or a call made from within the callback
    // returns at the test above and cannot queue the report twice.
    m_answered = true;
    // The callback runs before the dialog is finished, while its members are certain to exist.
    if (answer == NetworkFailureAnswer::SaveOffline && m_saveOffline)
        m_saveOffline();
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this, answer);
}

QCoro::Task<std::optional<NetworkFailureAnswer>> showNetworkErrorDialog(QWidget *context,
                                                                       const locale::Translations &translations,
                                                                       sync::OfflineReportQueue &queue,
                                                                       DataReportNetworkFailure failure)
{
    // Tracks the queue, because the reference alone would not show that it was destroyed during
    // the wait.
    QPointer<sync::OfflineReportQueue> target(&queue);
    // The report map the state carried: what is queued is exactly what was sent.
    sync::QueueReport queued{failure.eventType, failure.reportData, failure.title, failure.farmId};
    // The readable title from shownTitleOf() is only for display; `queued` keeps failure.title
    // unchanged. The empty last argument leaves m_saveOffline unset, so the report is added once,
    // below, and not by the dialog as well.
    auto *dialog = new NetworkFailureDialog(translations, shownTitleOf(failure.eventType, failure.title, translations), {});
    std::shared_ptr<engine::Completion> shown = engine::showCentredDialog(context, dialog, /*dismissible=*/false);
    // Without a dialog there is no answer, and the report is not queued.
    if (!shown)
        co_return std::nullopt;
    const std::any value = co_await engine::Completion::wait(shown);
    // The type named here must match the one answer() passes to finish(). A dialog that ended
    // without such a value gives none, which queues nothing.
    const std::optional<NetworkFailureAnswer> answer = engine::Navigator::valueAs<NetworkFailureAnswer>(value);
    // The report is written to the queue before anybody is told it is saved: a stop in between would
    // otherwise lose a report the user was told is kept.
    if (answer == NetworkFailureAnswer::SaveOffline && target && !target->isClosed())
        co_await target->add(queued);
    // For "save offline" with an open queue this is reached only once add() has completed, so a
    // caller may tell the user after it.
    co_return answer;
}

} // namespace tolvane::reports
