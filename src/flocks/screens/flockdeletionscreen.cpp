/*
 * Lists flocks with a search field, asks for confirmation and deletes the chosen one. A tapped
 * entry starts confirmDeletion(), which on approval continues in submitDeletion(); that runs the
 * operation, tells the outcome and either closes the dialog or brings the list back. m_deleting is
 * the shared state: it blocks a second deletion and makes rebuild() show progress instead of
 * entries, so it has to change before rebuild() is called. Both coroutines can outlive the screen,
 * so after each wait they check a QPointer before touching members.
 */
#include "flocks/screens/flockdeletionscreen.h"

#include "farm/operationcalls.h"

#include "locale/textforms.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/flockpickersearch.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

// Keeps its own copy of the flocks and counts the animals per flock once, so later changes in the
// farm data do not alter the list or the counts shown here.
FlockDeletionScreen::FlockDeletionScreen(FlockManagementServicesPtr services, std::vector<farm::FlockSummary> flocks,
                                         std::vector<farm::AnimalSummary> animals,
                                         std::function<void(QWidget *)> reportMortality, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_flocks(std::move(flocks)),
      m_counts(animalCountsByFlock(animals)), m_reportMortality(std::move(reportMortality))
{
    setObjectName(u"FlockDeletionScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(12);

    auto *warning = new QWidget(this);
    warning->setObjectName(u"DeletionWarning"_s);
    warning->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the object name so that the border and background apply to the box
    // alone and are not inherited by the labels and the button inside it.
    warning->setStyleSheet(u"#DeletionWarning { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        widgets::tint(look::Red, 0.1), widgets::tint(look::Red, 0.45)));
    auto *warningColumn = new QVBoxLayout(warning);
    warningColumn->setContentsMargins(14, 12, 14, 12);
    warningColumn->setSpacing(6);
    auto *warningTitle = new QHBoxLayout;
    warningTitle->addWidget(widgets::materialIconLabel(u"warning"_s, 22, look::Red, warning));
    warningTitle->addWidget(look::textLabel(tr(u"flockManagement.deletion.warningTitle"_s),
                                            look::font(15, QFont::Bold), look::Red, warning),
                            1);
    warningColumn->addLayout(warningTitle);
    warningColumn->addWidget(look::textLabel(tr(u"flockManagement.deletion.warningMessage"_s), look::font(13),
                                             look::OnSurface, warning));
    auto *report = new QPushButton(look::icon(u"assignment"_s, 18, look::Orange),
                                   tr(u"flockManagement.deletion.reportMortality"_s), warning);
    report->setObjectName(u"ReportMortalityButton"_s);
    report->setCursor(Qt::PointingHandCursor);
    report->setStyleSheet(look::outlinedButtonStyle(look::Orange));
    connect(report, &QPushButton::clicked, this, &FlockDeletionScreen::reportMortalityInstead);
    warningColumn->addWidget(report, 0, Qt::AlignLeft);
    layout->addWidget(warning);

    m_search = widgets::searchField(tr(u"flockManagement.deletion.searchHint"_s), this);
    // The query is stored rather than read from the field by rebuild(), so text typed while a
    // deletion runs takes effect when the list returns.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    layout->addWidget(m_search);

    m_rows = widgets::scrollingList(this, layout, 8);
    // Needs m_rows, so it comes last; it fills the list for the empty query.
    rebuild();
}

QString FlockDeletionScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

std::vector<qint64> FlockDeletionScreen::listedIds() const
{
    return m_listed;
}

// Finds the row by the object name buildEntry() gives it, for example "DeletionEntry:42" for flock
// 42. Null when no such row exists, as for a flock the search filters out.
QWidget *FlockDeletionScreen::entry(qint64 flockId) const
{
    return findChild<QWidget *>(u"DeletionEntry:%1"_s.arg(flockId));
}

// Replaces all rows with one of three contents: progress while deleting, a note when no flock
// matches the query, or one entry per match. m_listed is cleared and refilled along with the rows,
// so it is empty during a deletion. listRebuilt is emitted in all three cases, after the rows are
// in place.
void FlockDeletionScreen::rebuild()
{
    widgets::clearLayout(m_rows);
    m_listed.clear();
    QWidget *content = m_rows->parentWidget();
    if (m_deleting) {
        m_rows->addWidget(widgets::progress(content));
    } else {
        const std::vector<farm::FlockSummary> shown = visibleFlocks(m_flocks, m_query);
        if (shown.empty()) {
            auto *none = new QWidget(content);
            none->setObjectName(u"NoFlocksFound"_s);
            auto *column = new QVBoxLayout(none);
            column->setContentsMargins(0, 24, 0, 24);
            column->addWidget(widgets::materialIconLabel(u"search_off"_s, 48, look::Grey, none), 0, Qt::AlignHCenter);
            auto *text = look::textLabel(tr(u"flockManagement.deletion.noFlocksFound"_s), look::font(14), look::Muted,
                                         none);
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
            m_rows->addWidget(none);
        }
        for (const farm::FlockSummary &flock : shown) {
            m_rows->addWidget(buildEntry(flock));
            m_listed.push_back(flock.id);
        }
    }
    // Takes up the spare height, so that a short list stays at the top.
    m_rows->addStretch(1);
    Q_EMIT listRebuilt();
}

// A missing name and an empty one are treated alike: both fall back to the default text with the
// flock's id. A flock without animals has no entry in m_counts, and value() then gives 0.
QWidget *FlockDeletionScreen::buildEntry(const farm::FlockSummary &flock)
{
    const locale::Translations &t = *m_services->translations;
    const QString name = flock.name && !flock.name->isEmpty()
                             ? *flock.name
                             : t.translate(u"flockManagement.deletion.defaultFlockName"_s,
                                           {{u"id"_s, QString::number(flock.id)}});
    const QString count = locale::translateCount(t, u"flockManagement.deletion.willDelete"_s, m_counts.value(flock.id));
    engine::TapFrame *entry = widgets::flockEntry(m_rows->parentWidget(), u"DeletionEntry:%1"_s.arg(flock.id),
                                                  u"delete_outline"_s, look::Red, name, count, flock.id);
    // The flock is captured by value because the reference points into a list local to rebuild(),
    // gone long before the tap. The returned task is dropped; a QCoro task starts at once and runs
    // on without its handle.
    connect(entry, &engine::TapFrame::tapped, this, [this, flock] { confirmDeletion(flock); });
    return entry;
}

// Takes the flock by value so that it lives in the coroutine while the dialog is open, even if the
// row that was tapped is gone.
QCoro::Task<> FlockDeletionScreen::confirmDeletion(farm::FlockSummary flock)
{
    if (m_deleting)
        co_return;
    QPointer<FlockDeletionScreen> self(this);
    // This copy keeps the services alive across the wait, and with them the translations that t
    // refers to.
    const FlockManagementServicesPtr services = m_services;
    const locale::Translations &t = *services->translations;
    const qsizetype count = m_counts.value(flock.id);
    widgets::DecisionDialog dialog;
    dialog.objectName = u"ConfirmFlockDeletion"_s;
    dialog.icon = u"delete_forever"_s;
    dialog.iconColour = look::Red;
    dialog.title = t.translate(u"flockManagement.deletion.confirmTitle"_s);
    dialog.body.push_back(widgets::bodyText(locale::translateCount(
        t, u"flockManagement.deletion.confirmMessage"_s, count,
        {{u"flockName"_s, farm::flockDisplayName(flock, t)}, {u"animalCount"_s, QString::number(count)}})));
    dialog.body.push_back(widgets::notice(look::Red, u"warning"_s, t.translate(u"flockManagement.deletion.permanentAction"_s),
                                          t.translate(u"flockManagement.deletion.dataLossWarning"_s)));
    dialog.actions = {{t.translate(u"common.cancel"_s), look::Muted, false},
                      {t.translate(u"flockManagement.deletion.confirmDelete"_s), look::Red, true}};
    const std::optional<int> chosen = co_await widgets::decide(this, std::move(dialog));
    // The actions count from 0, so 1 is the delete button. Cancel gives another value and an empty
    // answer also differs from 1, so both end here without a deletion.
    if (!self || chosen != 1)
        co_return;
    co_await submitDeletion(std::move(flock));
}

QCoro::Task<> FlockDeletionScreen::submitDeletion(farm::FlockSummary flock)
{
    // Checked again although confirmDeletion() did so, because another deletion may have begun
    // while the confirmation was open, and this method can also be called directly.
    if (m_deleting)
        co_return;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    if (!loaded || !loaded->selectedFarmId)
        co_return;
    // Copied out before the wait, since the loaded state it is read from can be replaced while the
    // operation runs.
    const qint64 farmId = *loaded->selectedFarmId;
    QPointer<FlockDeletionScreen> self(this);
    // Looked up while the screen still exists. After the wait it may be gone, and the navigator is
    // then the remaining place to show the message.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    m_deleting = true;
    rebuild();
    farm::OperationOutcome outcome;
    std::optional<QString> handOverError;
    // An exception from the hand-over is kept as text and not rethrown, so the code below still
    // runs, tells the error and ends the progress display.
    try {
        farm::DeleteFlockEvent event{flock.id, farmId};
        farm::OperationOutcome own = co_await services->operations.run(std::move(event));
        outcome = std::move(own);
    } catch (const std::exception &error) {
        handOverError = farm::shownErrorText(error, *services->translations);
    }
    // The outcome is told even when the dialog was closed meanwhile, as long as its window is there.
    if (QWidget *context = self ? static_cast<QWidget *>(self.data()) : navigator.data()) {
        // Reads from the local services and not from m_services, because this branch also runs
        // when the screen is already destroyed.
        const locale::Translations &t = *services->translations;
        const engine::Duration snack = services->timings.snack;
        // The error text is tested first: after an exception outcome is still the default one and
        // says nothing about this deletion.
        if (handOverError)
            widgets::showMessage(context, t.translate(u"auth.error_with_reason"_s, {{u"error"_s, *handOverError}}),
                                 look::SnackKind::Error, snack);
        else if (outcome.succeeded())
            widgets::showMessage(context, t.translate(u"flockManagement.deletion.successMessage"_s),
                                 look::SnackKind::Success, snack);
        else if (outcome.kind != farm::OutcomeKind::AccessDenied) // the denial dialog says why
            widgets::showMessage(context, t.translate(u"flockManagement.deletion.errorMessage"_s),
                                 look::SnackKind::Error, snack);
    }
    if (!self)
        co_return;
    m_deleting = false;
    // The list follows serverApplied, while the message above follows succeeded(); the two are
    // separate tests. With flocks 3, 7 and 9 listed and 7 deleted, 3 and 9 remain before the
    // dialog closes.
    if (outcome.serverApplied) {
        std::erase_if(m_flocks, [&flock](const farm::FlockSummary &f) { return f.id == flock.id; });
        rebuild();
        ui::AppDialogs::close(this);
        co_return;
    }
    // The deletion was not applied, so the entries come back with the same query and the user can
    // try again.
    rebuild();
}

// Callback and navigator are fetched before the dialog closes, because closing can end the life of
// this screen and its members. The callback then runs on the navigator's page. Without a callback
// or a page, closing is all that happens.
void FlockDeletionScreen::reportMortalityInstead()
{
    std::function<void(QWidget *)> action = m_reportMortality;
    engine::Navigator *navigator = engine::Navigator::of(this);
    ui::AppDialogs::close(this);
    if (QWidget *page = widgets::pageOf(navigator); action && page)
        action(page);
}

// The services are copied into the screen, not moved, because the sheet options below still need
// them. The result of the sheet is dropped: the screen tells the outcome itself, and callers only
// learn that the sheet has closed.
QCoro::Task<> showDeleteFlockDialog(QWidget *context, FlockManagementServicesPtr services,
                                    std::vector<farm::AnimalSummary> animals, std::vector<farm::FlockSummary> flocks,
                                    std::function<void(QWidget *context)> reportMortality)
{
    const QString title = services->translations->translate(u"flockManagement.deletion.title"_s);
    auto *screen = new FlockDeletionScreen(services, std::move(flocks), std::move(animals), std::move(reportMortality));
    ui::AppDialogOptions options = widgets::sheetOptions(*services, widgets::sheetHeader(u"delete_sweep"_s, look::Red, title));
    co_await ui::AppDialogs::show<bool>(screen, context, widgets::sheetTop(context, 0.12), std::move(options));
}

} // namespace tolvane::flocks
