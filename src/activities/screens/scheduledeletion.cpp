/*
 * Asks whether a schedule may be deleted, sends the delete request and turns its outcome into
 * snack bars. The dialog's answer travels from the buttons through the navigator to a completion
 * that the asking coroutine waits on, and only a true answer lets the chained call go on to the
 * request. Both waits return to the event loop, so a widget needed afterwards is held in a
 * QPointer and tested before use.
 */
#include "activities/screens/scheduledeletion.h"

#include "activities/activityoperationscontroller.h"
#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::activities {

// Reads `schedule` and `translations` only while the card is built, before the co_await, so the
// references need not outlive the wait.
QCoro::Task<bool> confirmScheduleDeletion(QWidget *context, const dashboard::ActivitySchedule &schedule,
                                          const locale::Translations &translations)
{
    auto *content = new QFrame;
    content->setObjectName(u"deleteActivityDialog"_s);
    // The name has to be set before this, as the style sheet is built from it.
    content->setStyleSheet(look::cardStyle(content->objectName(), 16));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    column->addWidget(look::textLabel(translations.translate(u"scheduleDeletion.title"_s), look::font(17, QFont::Bold), look::Red, content));
    auto *warning = new QFrame(content);
    warning->setObjectName(u"deleteWarning"_s);
    warning->setStyleSheet(u"#deleteWarning { background: #33F44336; border: 1px solid #F44336; border-radius: 8px; }"_s);
    auto *warningRow = new QHBoxLayout(warning);
    auto *icon = new QLabel(warning);
    icon->setPixmap(look::icon(u"warning"_s, 22, look::Red).pixmap(22, 22));
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    QLabel *warningText = look::textLabel(
        translations.translate(u"scheduleDeletion.warning"_s),
        look::font(12), QColor(0xEF, 0x9A, 0x9A), warning);
    warningText->setWordWrap(true);
    warningRow->addWidget(warningText, 1);
    column->addWidget(warning);
    const auto line = [&](const char16_t *key, const QString &value) {
        QLabel *label = look::textLabel(translations.translate(QString::fromUtf16(key), {{u"value"_s, locale::isolated(value)}}),
                                        look::font(13), look::OnSurface, content);
        // Values are shown as written; QLabel's automatic format could take a name with tags in it
        // for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    line(u"scheduleDeletion.activity", dashboard::translatedActivityType(schedule.activityType, translations));
    line(u"scheduleDeletion.location", schedule.scopeName);
    line(u"scheduleDeletion.assignedTo", dashboard::scheduleStaffText(schedule, translations));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(translations.translate(u"general.cancel"_s), content);
    cancel->setObjectName(u"cancelDeleteButton"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::OnSurface));
    auto *confirm = new QPushButton(translations.translate(u"scheduleDeletion.confirm"_s), content);
    confirm->setObjectName(u"confirmDeleteButton"_s);
    confirm->setStyleSheet(u"QPushButton { background: #F44336; color: white; border-radius: 6px; padding: 8px 16px; }"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QPointer<QFrame> guard(content);
    // Each handler gets its own copy of the answer, false for cancel and true for confirm, and
    // hands it to the navigator to finish the dialog with.
    for (auto [button, answer] : {std::pair{cancel, false}, std::pair{confirm, true}}) {
        QObject::connect(button, &QPushButton::clicked, content, [guard, answer = answer] {
            if (engine::Navigator *navigator = guard ? engine::Navigator::of(guard) : nullptr)
                navigator->finish(guard, answer);
        });
    }
    std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, content, true, 0.9);
    // Without a completion there is nothing to wait for, and no answer counts as a no.
    if (!completion)
        co_return false;
    const std::any value = co_await engine::Completion::wait(completion);
    // A result that carries no bool also counts as a no, so deletion needs an explicit true.
    co_return engine::Navigator::valueAs<bool>(value).value_or(false);
}

// Uses `context` only to find the navigator before the request; `services` is held by value and so
// stays alive across the wait.
QCoro::Task<bool> deleteSchedule(QWidget *context, SchedulingServicesPtr services, qint64 activityId)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services->farmData.state());
    if (!loaded || !loaded->selectedFarmId)
        co_return false;
    // Copied out, so that nothing after the wait depends on the pointer into the loaded state.
    const qint64 farmId = *loaded->selectedFarmId;
    QPointer<engine::Navigator> navigator(engine::Navigator::of(context));
    const engine::Duration snack = services->timings.snack;
    const std::shared_ptr<const locale::Translations> t = services->translations;
    const auto say = [navigator, snack, t](const char16_t *key, const QColor &colour) {
        if (navigator)
            navigator->showSnackBar(t->translate(QString::fromUtf16(key)), snack, colour);
    };
    say(u"scheduleDeletion.deleting", look::Orange);
    // Past the notice time the user is told; this request's own outcome still arrives and is shown.
    QTimer notice;
    // Fires at most once per request. The timer is a local of the coroutine, so it lives through
    // the co_await below and goes when the coroutine ends.
    notice.setSingleShot(true);
    notice.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(services->timings.outcomeNotice));
    QObject::connect(&notice, &QTimer::timeout, [navigator, snack, t] {
        if (navigator)
            navigator->showSnackBar(t->translate(u"activity.activeSchedules.deleteError"_s,
                                                 {{u"error"_s, t->translate(u"activity.activeSchedules.deleteStillWaiting"_s)}}),
                                    snack, look::Red);
    });
    notice.start();
    ActivityDeleteMasterEvent event{activityId, farmId};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // Stopped before the outcome is shown, so that a late notice cannot cover it.
    notice.stop();
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        say(u"scheduleDeletion.deleted", look::Green);
        co_return true;
    case farm::OutcomeKind::AccessDenied:
        co_return false; // the shared deny dialog says why
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        say(u"scheduleDeletion.failed", look::Red);
        co_return false;
    }
    // Reached only for a kind outside the cases above; it counts as not deleted.
    co_return false;
}

// Takes `schedule` and `services` by value: the dialog gets references to what this coroutine's
// frame holds, which stays until the answer is in, whatever the caller does with its own copies.
QCoro::Task<bool> confirmAndDeleteSchedule(QWidget *context, SchedulingServicesPtr services,
                                           dashboard::ActivitySchedule schedule)
{
    QPointer<QWidget> guard(context);
    const bool confirmed = co_await confirmScheduleDeletion(context, schedule, *services->translations);
    // The widget may have gone while the dialog was open; then nothing is sent, even after a yes.
    if (!confirmed || !guard)
        co_return false;
    const bool deleted = co_await deleteSchedule(guard, std::move(services), schedule.activityId);
    co_return deleted;
}
} // namespace tolvane::activities
