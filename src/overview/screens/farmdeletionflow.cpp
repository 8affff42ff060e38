/*
 * Takes the selected farm from a confirmation question through its deletion to what comes after:
 * staying, signing out or switching to another farm. The whole path is one coroutine, and the
 * helpers above it build the two dialogs and turn a report's tone into a kind of notice. A set of
 * farm ids shared by all runs, filled and emptied by a scoped mark, keeps a second run for the
 * same farm out. The coroutine suspends several times, so it copies what it needs from the states
 * early and watches the widgets through guarded pointers.
 */
#include "overview/screens/farmdeletionflow.h"

#include "locale/numberforms.h"
#include "locale/translations.h"

#include "engine/completion.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "overview/farmdeletion.h"
#include "overview/screens/overviewdialogs.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <set>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

QWidget *progressBox(const locale::Translations &t)
{
    auto *box = new QFrame;
    box->setObjectName(u"DeletionProgress"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object because labels are frames too: a plain QFrame rule would
    // give the texts inside the same background and rounded corners.
    box->setStyleSheet(u"QFrame#DeletionProgress { background:#1e1e1e; border-radius:16px; }"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *bar = new QProgressBar(box);
    // An empty range turns the bar into a busy indicator; the deletion gives only a final outcome,
    // so there is no fraction to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    auto *text = look::textLabel(t.translate(u"farmDeletion.deleting"_s), look::font(12), look::OnSurface, box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

ConfirmBox *confirmationBox(const QString &farmName, const locale::Translations &t)
{
    auto *box = new ConfirmBox(u"warning"_s, look::Red, t.translate(u"farmDeletion.title"_s), t.translate(u"common.cancel"_s),
                               t.translate(u"overviewOptions.farmSettings.deleteFarm"_s), look::Red);
    box->body()->addWidget(look::textLabel(t.translate(u"farmDeletion.question"_s), look::font(11, QFont::Bold),
                                           look::OnSurface, box));
    box->body()->addWidget(look::textLabel(t.translate(u"farmDeletion.farmLine"_s, {{u"name"_s, locale::isolated(farmName)}}),
                                           look::font(11), look::OnSurface, box));
    box->body()->addWidget(look::textLabel(t.translate(u"farmDeletion.willDelete"_s), look::font(11, QFont::DemiBold),
                                           look::OnSurface, box));
    // The list holds bare pointers to UTF-16 literals, and a QString is made from each only at the
    // moment it is translated.
    for (const char16_t *item : {u"farmDeletion.structures", u"farmDeletion.flocks", u"farmDeletion.activities",
                                 u"farmDeletion.staff", u"farmDeletion.settings"})
        box->body()->addWidget(look::textLabel(u"\u2022 "_s + t.translate(QString::fromUtf16(item)), look::font(10.5),
                                               look::Muted, box));
    box->body()->addWidget(tintedNote(u"\u26A0\uFE0F "_s + t.translate(u"farmDeletion.cannotUndo"_s), look::Red, {}, box));
    return box;
}

// None shares the Failure result only to complete the switch: the caller tests for None first and
// then shows no notice from the report.
NoticeKind noticeOf(DeletionReport::Tone tone)
{
    switch (tone) {
    case DeletionReport::Tone::Success: return NoticeKind::Success;
    case DeletionReport::Tone::Warning: return NoticeKind::Warning;
    case DeletionReport::Tone::Failure:
    case DeletionReport::Tone::None: break;
    }
    return NoticeKind::Failure;
}

/// The farms whose deletion is being confirmed or runs.
std::set<qint64> &farmsInDeletion()
{
    // Created at the first call and shared by all later ones. There is no lock, so marks must be
    // made and destroyed on one thread.
    static std::set<qint64> farms;
    return farms;
}

/// Marks a farm as in deletion for as long as it lives.
class DeletionMark {
public:
    // insert() reports true only when the id was not in the set yet. With farm 7 already marked, a
    // second mark for 7 gets taken() == false.
    explicit DeletionMark(qint64 farmId) : m_farmId(farmId), m_taken(farmsInDeletion().insert(farmId).second) {}
    ~DeletionMark()
    {
        // Only the mark that added the id removes it; otherwise a refused second mark would free
        // the farm while the first run is still busy with it.
        if (m_taken)
            farmsInDeletion().erase(m_farmId);
    }
    // A copy would carry the same taken flag and erase the id a second time, possibly after
    // another run had marked the farm again.
    DeletionMark(const DeletionMark &) = delete;
    DeletionMark &operator=(const DeletionMark &) = delete;
    bool taken() const { return m_taken; }

private:
    qint64 m_farmId;
    bool m_taken;
};

} // namespace

QCoro::Task<> confirmFarmDeletion(QWidget *context, MenuServicesPtr services)
{
    // Both pointers look into the current states of their holders, which may be replaced during a
    // suspension. They are therefore read only before the first co_await, and the name and the
    // farm list are copied out of them below.
    const auto *signedIn = std::get_if<net::Authenticated>(&services->auth.state());
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services->farmData.state());
    if (!signedIn || !signedIn->selectedFarmId || !loaded || !loaded->farm)
        co_return;
    // The session keeps the farm id as text while the deletion needs a number; an id that does not
    // parse ends the flow before anything is asked.
    bool parsed = false;
    const qint64 farmId = signedIn->selectedFarmId->toLongLong(&parsed);
    if (!parsed || !services->deleteFarm)
        co_return;
    // Held until the deletion's own outcome: a second tap meanwhile neither asks again nor deletes twice.
    auto mark = std::make_unique<DeletionMark>(farmId);
    if (!mark->taken())
        co_return;
    const QString farmName = loaded->farm->farmName;
    const std::vector<UserFarm> farms = userFarmsOf(signedIn->userFarms);

    // The context may be destroyed while the question is open. In that case, as after a refusal,
    // the flow ends and the mark's destructor frees the farm for another attempt.
    QPointer<QWidget> guard(context);
    const bool confirmed = co_await askToConfirm(context, confirmationBox(farmName, *services->translations));
    if (!confirmed || !guard)
        co_return;
    // Read afresh because the session may have changed while the question was open. Without a
    // signed-in user the value is empty, and the follow-up is worked out from this selection, not
    // from the one at the start.
    const auto *now = std::get_if<net::Authenticated>(&services->auth.state());
    const std::optional<QString> selectedAtConfirmation = now ? now->selectedFarmId : std::nullopt;

    // The progress dialog: only the flow closes it, at the outcome or when the progress limit has passed.
    QPointer<engine::Navigator> navigator(engine::navigatorFor(context));
    QWidget *box = progressBox(*services->translations);
    QPointer<QWidget> progress(box);
    engine::showCentredDialog(context, box, /*dismissible=*/false, 0.8);
    // Called by the timer and again after the outcome. Both pointers turn null when their object
    // is destroyed, so a call after that does nothing.
    auto closeProgress = [progress, navigator] {
        if (progress && navigator)
            navigator->finish(progress);
    };
    const Notify notify = services->notify;
    // Shared, since the timer's callback may run when this coroutine's frame is already gone.
    auto ended = std::make_shared<bool>(false);
    const QString stillDeleting = services->translations->translate(u"farmDeletion.stillDeleting"_s, {{u"name"_s, farmName}});
    // With the box as context object the timer dies with it. If the limit passes first, the dialog
    // gives way to the warning, but the coroutine below keeps waiting for the outcome.
    QTimer::singleShot(services->timings.deletionProgress, box, [closeProgress, notify, stillDeleting, ended] {
        if (*ended)
            return;
        closeProgress();
        if (notify)
            notify(stillDeleting, NoticeKind::Warning);
    });

    const farm::OperationOutcome outcome = co_await services->deleteFarm(farmId);
    *ended = true;
    // Released here and not at the end of the coroutine, so the farm does not stay marked while
    // the sign-out or the switch runs.
    mark.reset();
    closeProgress();

    // A tone of None leaves the telling to the follow-up: Stay shows its done text itself, and
    // SwitchTo hands that text to the switch.
    const DeletionReport report = reportOfDeletion(outcome, farmName, *services->translations);
    if (report.tone != DeletionReport::Tone::None && notify)
        notify(report.text, noticeOf(report.tone));
    if (!report.moveOn)
        co_return;
    // The candidates are the farms copied before the question was asked, so the result does not
    // depend on how the session's list changed during the deletion.
    const DeletionFollowUp followUp = followUpAfterDeletion(farmId, farmName, selectedAtConfirmation, farms, *services->translations);
    switch (followUp.kind) {
    case DeletionFollowUp::Kind::Stay:
        if (notify && report.tone == DeletionReport::Tone::None)
            notify(followUp.doneText, NoticeKind::Success);
        break;
    case DeletionFollowUp::Kind::SignOut: {
        // The sign-in screen that follows says why: this was the user's last farm.
        QCoro::Task<> signingOut =
            services->auth.add(net::SignOutRequested{u"overviewOptions.farmSettings.signedOutLastFarmDeleted"_s});
        co_await signingOut;
        break;
    }
    case DeletionFollowUp::Kind::SwitchTo: {
        // A warning already on show keeps its place: the switch tells only how it ended.
        const QString done = report.tone == DeletionReport::Tone::None ? followUp.doneText : QString();
        const FarmSwitchResult result = co_await switchFarmAndTell(
            services->auth, followUp.next->farmId, done, followUp.switchFailedText,
            [notify](const QString &text, NoticeKind kind) {
                // Drops the success message when the text was left empty above. After a Warning
                // tone, for example, a successful switch says nothing more, while a failed one
                // still shows switchFailedText.
                if (notify && !text.isEmpty())
                    notify(text, kind);
            },
            services->timings.selectionSettle);
        Q_UNUSED(result);
        break;
    }
    }
}

} // namespace tolvane::overview
