// Between the schedule page and the review: the farm's schedules are searched for clashes with the new one while
// a small card says so; found clashes are listed, and the user goes back to the schedule or on despite them.
#include "activities/scheduleconflicts.h"
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"
#include "farm/activityitems.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

// Tells the user about clashes before the review and lets them decide. Control enters at
// `runConflictCheck`, which either moves on at once or starts the `checkConflicts` coroutine. That
// coroutine shows the card, waits for the query, stores what it found in the wizard's answers, and
// then either goes to the review or waits for the dialog, whose buttons finish it with a bool. The
// wizard can be destroyed during either wait, so it is held in a `QPointer` and tested again after
// each one. Clashes stay JSON throughout and become text only when an entry is drawn.
QString formatConflictTime(const std::optional<QDateTime> &dateTime, const locale::Translations &t)
{
    // A missing or invalid time becomes empty text, so an entry without an end still shows its
    // start, followed by " - " and nothing more.
    if (!dateTime || !dateTime->isValid())
        return {};
    return locale::longDateText(dateTime->date(), t) + u' ' + farm::formatClockTime(dateTime->time());
}

namespace {

// A key that is absent and a value that is not a string both give empty text, so callers test only
// `isEmpty()` to choose their fallback. The type is checked before `get`, which would throw on a
// number or null.
QString textOf(const json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Empty or unreadable text parses to an invalid `QDateTime` and comes back as nullopt. No zone
// conversion is made here: "2024-05-03T08:00:00Z" hands on 3 May and 08:00 as written.
std::optional<QDateTime> timeOf(const json &entry, const char *key)
{
    const QString text = textOf(entry, key);
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? std::optional(parsed) : std::nullopt;
}

// The same name goes to the widget and to `cardStyle`, so pass each kind of card its own. The
// layout makes `content` a child of the box, so deleting the returned card deletes everything in
// it; the card itself has no parent yet.
QWidget *card(QWidget *content, const QString &name)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(engine::look::cardStyle(name, 16));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(content);
    return box;
}

QWidget *checkingCard(const locale::Translations &t)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(progressRing(), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel *text = engine::look::textLabel(t.translate(u"messages.checkingForConflicts"_s), engine::look::font(14),
                                           engine::look::OnSurface);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return card(content, u"checkingConflicts"_s);
}

QWidget *conflictEntry(const json &entry, const locale::Translations &t)
{
    auto *box = new QWidget;
    box->setObjectName(u"conflictEntry"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(engine::look::cardStyle(u"conflictEntry"_s, 8));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(iconLabel(u"error"_s, 22, engine::look::Red), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Turns the stored type into the last part of a translation key: "Health Check" becomes
    // "health_check" and is looked up as "activityTypes.health_check". An entry without a type
    // uses "activityTypes.unknown".
    QString type = textOf(entry, "activityType").toLower().replace(u' ', u'_');
    if (type.isEmpty())
        type = u"unknown"_s;
    lines->addWidget(engine::look::textLabel(t.translate(u"activityTypes."_s + type), engine::look::font(14, QFont::Medium),
                                             engine::look::OnSurface));
    // Lower case serves both the "entityTypes." key and the comparison with "farm" below, so
    // "Farm" and "farm" are treated alike.
    QString scope = textOf(entry, "scopeType").toLower();
    if (scope.isEmpty())
        scope = u"unknown"_s;
    QString staff = t.translate(u"labels.unknown"_s);
    // The "unknown" label stays only when `staffNames` is absent or not an array. Elements that
    // are not strings are skipped, so ["Ann", 5, "Ben"] reads "Ann, Ben", and an empty array
    // leaves nothing after the label.
    if (const auto it = entry.find("staffNames"); it != entry.end() && it->is_array()) {
        QStringList names;
        for (const json &name : *it)
            if (name.is_string())
                names.append(QString::fromStdString(name.get<std::string>()));
        staff = names.join(u", "_s);
    }
    const QString when = formatConflictTime(timeOf(entry, "startDateTime"), t) + u" - "_s
                         + formatConflictTime(timeOf(entry, "endDateTime"), t);
    QStringList texts;
    // The farm, and a place the data no longer holds, come without a name ("Building #4").
    QString place = textOf(entry, "scopeName");
    // The farm is tested first because it has a wording of its own; any other nameless place is
    // shown by its type and id. An entry with no `scopeId` at all ends in "#0".
    if (place.isEmpty() && scope == u"farm"_s)
        place = t.translate(u"common.entireFarm"_s);
    else if (place.isEmpty())
        place = t.translate(u"entityTypes."_s + scope) + u" #"_s + QString::number(entry.value("scopeId", qint64(0)));
    texts << t.translate(u"entityTypes."_s + scope) + u": "_s + locale::isolated(place);
    texts << t.translate(u"labels.staff"_s) + u": "_s + staff;
    texts << t.translate(u"labels.time"_s) + u": "_s + when;
    for (const QString &line : texts)
        lines->addWidget(engine::look::textLabel(line, engine::look::font(12), engine::look::Muted));
    row->addLayout(lines, 1);
    return box;
}

/// The conflicts dialog; it closes with true for "ignore and continue", false for "edit schedule".
QWidget *conflictsDialog(const std::vector<json> &conflicts, const locale::Translations &t)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(u"warning"_s, 24, engine::look::Orange));
    title->addSpacing(8);
    title->addWidget(engine::look::textLabel(t.translate(u"dialogs.conflictsDetected"_s), engine::look::font(17, QFont::Bold),
                                             engine::look::OnSurface), 1);
    column->addLayout(title);
    column->addWidget(engine::look::textLabel(
        locale::translateCount(t, u"messages.conflictsFound"_s, qint64(conflicts.size())), engine::look::font(14),
        engine::look::Muted));
    column->addSpacing(16);
    auto *list = new QWidget;
    // The height is fixed and the entries sit in scroll content, so a long list of clashes scrolls
    // instead of pushing the buttons down.
    list->setFixedHeight(200);
    QWidget *entries = engine::look::scrollContent(list);
    auto *entryColumn = new QVBoxLayout(entries);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(8);
    for (const json &entry : conflicts)
        entryColumn->addWidget(conflictEntry(entry, t));
    // Takes up the spare height, so that one or two entries stay at the top instead of being
    // stretched over the whole list.
    entryColumn->addStretch(1);
    column->addWidget(list);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *edit = new QPushButton(t.translate(u"buttons.editSchedule"_s));
    edit->setObjectName(u"editSchedule"_s);
    edit->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    auto *ignore = new QPushButton(t.translate(u"buttons.ignoreAndContinue"_s));
    ignore->setObjectName(u"ignoreAndContinue"_s);
    ignore->setStyleSheet(engine::look::filledButtonStyle(engine::look::Orange));
    actions->addWidget(edit);
    actions->addWidget(ignore);
    column->addLayout(actions);
    QWidget *dialog = card(content, u"conflictsDialog"_s);
    // The navigator is looked up on the click because the dialog has no parent while it is being
    // built. The dialog is also the connection's context, so the connection ends with it.
    QObject::connect(edit, &QPushButton::clicked, dialog, [dialog] {
        if (engine::Navigator *navigator = engine::navigatorFor(dialog))
            navigator->finish(dialog, false);
    });
    // The bool given to `finish` is what `checkConflicts` reads after its second wait; keep its
    // type, since it is read there with `valueAs<bool>`.
    QObject::connect(ignore, &QPushButton::clicked, dialog, [dialog] {
        if (engine::Navigator *navigator = engine::navigatorFor(dialog))
            navigator->finish(dialog, true);
    });
    return dialog;
}

// Accepts a dialog that is already gone: the pointer is then null and nothing happens. This lets
// `checkConflicts` call it after a wait without knowing whether the card still exists.
void closeDialog(QPointer<QWidget> dialog)
{
    if (!dialog)
        return;
    if (engine::Navigator *navigator = engine::navigatorFor(dialog))
        navigator->finish(dialog);
}

// The pointer is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle after the first wait. The wizard must exist on entry, as it is
// used before any test.
QCoro::Task<> checkConflicts(QPointer<ActivitySchedulingWizard> wizard)
{
    // Held for the whole run, so the services outlive the wait even if the wizard does not.
    const SchedulingServicesPtr services = wizard->servicesPtr();
    // Used only before the first wait; the conflicts dialog takes its translations from `services`
    // instead.
    const locale::Translations &t = wizard->translations();
    QPointer<QWidget> checking = checkingCard(t);
    std::shared_ptr<engine::Completion> shown = engine::showCentredDialog(wizard, checking, false, 0.7);
    std::vector<json> conflicts;
    try {
        // Both the call and the wait stand inside the try, so a failure in either ends in the same
        // handler.
        QCoro::Task<std::vector<json>> query =
            findScheduleConflicts(wizard->answers(), services->farmData.state(), services->database);
        conflicts = co_await std::move(query);
    } catch (const std::exception &) {
        // A failed search does not hold the user up: the review opens, and the conflict fields of
        // the answers stay as they were.
        closeDialog(checking);
        if (wizard)
            wizard->goToReviewStep();
        co_return;
    }
    // Comes before the wizard test, so the card is closed even when the wizard has gone.
    closeDialog(checking);
    if (!wizard)
        co_return;
    // An empty result is stored too. It replaces the clashes of an earlier run, so after the user
    // has moved the schedule to a free time the review page no longer warns.
    wizard->update([&conflicts](ScheduleAnswers &answers) {
        answers.conflicts = conflicts;
        answers.hasConflicts = !conflicts.empty();
    });
    if (conflicts.empty()) {
        wizard->goToReviewStep();
        co_return;
    }
    std::shared_ptr<engine::Completion> asked =
        engine::showCentredDialog(wizard, conflictsDialog(conflicts, *services->translations), false, 0.9);
    // Without a completion there is no answer to wait for, so the run ends and the wizard stays on
    // its page.
    if (!asked)
        co_return;
    const std::any choice = co_await engine::Completion::wait(asked);
    // Only an explicit true goes on. False, or a dialog closed with no value, leaves the user on
    // the schedule page to edit it.
    if (!wizard || !engine::Navigator::valueAs<bool>(choice).value_or(false))
        co_return;
    // Set before moving on, because the review page shows its warning only when this flag and
    // `hasConflicts` are both true.
    wizard->update([](ScheduleAnswers &answers) { answers.conflictsIgnored = true; });
    wizard->goToReviewStep();
}

} // namespace

// A clash needs both someone to be busy and a place: with two staff ids and a scope id the search
// starts, while with no staff or no scope id the review opens directly.
void runConflictCheck(ActivitySchedulingWizard &wizard)
{
    const ScheduleAnswers &answers = wizard.answers();
    if (answers.staffIds.empty() || !answers.scopeId) {
        wizard.goToReviewStep();
        return;
    }
    // Returns without waiting for the search to finish. The outcome reaches the wizard through its
    // answers and its step, which is why the callback is empty.
    QCoro::connect(checkConflicts(QPointer<ActivitySchedulingWizard>(&wizard)), &wizard, [] {});
}

} // namespace tolvane::activities
