/*
 * Runs one data report from its first page to its submission. The pages share m_state, and the
 * list of pages is worked out again from that state whenever it is needed, so a choice on one page
 * can change which pages follow and the total shown. Moving a step replaces the page widget with a
 * new one from the registry. Submitting builds the request from the state, sends it under a new
 * request id and lets settle decide whether the wizard closes, sends again or stays open.
 * m_pending and isSubmitting together keep a second report from starting meanwhile.
 */
#include "reports/screens/reportwizard.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "farm/operationcalls.h"
#include "reports/reportmap.h"
#include "reports/reportsend.h"
#include "reports/reportunits.h"
#include "ui/appdialogs.h"
#include "ui/discardchangesdialog.h"

#include <QtCore/QEvent>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

QToolButton *barButton(const QString &icon, const QString &tooltip, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(look::icon(icon, 24, look::OnSurface));
    button->setIconSize(QSize(24, 24));
    // Escaped because a tooltip that looks like markup would be drawn as rich text.
    button->setToolTip(tooltip.toHtmlEscaped());
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

// m_openedStep is read from the member m_state, since the parameter has already been moved from.
// This relies on m_state being declared before m_openedStep in the class.
DataReportWizard::DataReportWizard(ReportScreenServices services, DataReportWizardState state, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_state(std::move(state)), m_openedStep(m_state.currentStep)
{
    setObjectName(u"DataReportWizard"_s);
    setFocusPolicy(Qt::StrongFocus);
    const WizardKindInfo &info = kindInfo(m_state.kind);
    m_denied = !m_services.access.hasFeatureAccess(info.featureCode);
    // Without access buildFrame is not run, so the bar's buttons, the labels and the page host
    // stay null. Code that touches them has to check m_denied first, as refreshTopBar does.
    if (m_denied) {
        const locale::Translations &t = translations();
        auto *layout = new QVBoxLayout(this);
        auto *host = new QWidget(this);
        layout->addWidget(host);
        auto *column = new QVBoxLayout(look::scrollContent(host));
        column->addWidget(new access::NoAccessPanel(m_services.access, m_services.translations, info.featureCode,
                                                    t.translate(info.featureTitleKey), t.translate(info.descriptionKey),
                                                    [this] { closeWizard(); }));
        return;
    }
    buildFrame();
    showCurrentStep(0);
}

DataReportWizard::~DataReportWizard() = default;

void DataReportWizard::buildFrame()
{
    const locale::Translations &t = translations();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(16);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"wizardTopBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_back = barButton(u"arrow_back"_s, t.translate(u"buttons.back"_s), u"wizardBack"_s, bar);
    // The back button is hidden on the first page but keeps its space, so the centred title does
    // not shift when the button appears.
    QSizePolicy keep = m_back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keep);
    connect(m_back, &QToolButton::clicked, this, &DataReportWizard::goBack);
    row->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = look::textLabel(t.translate(kindInfo(m_state.kind).titleKey), look::textFont(look::TextStyle::Title),
                              look::OnSurface, bar);
    m_title->setObjectName(u"wizardTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_counter = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Muted, bar);
    m_counter->setObjectName(u"wizardStepCounter"_s);
    m_counter->setAlignment(Qt::AlignCenter);
    titles->addWidget(m_title);
    titles->addWidget(m_counter);
    row->addLayout(titles, 1);
    m_close = barButton(u"close"_s, t.translate(u"buttons.close"_s), u"wizardClose"_s, bar);
    connect(m_close, &QToolButton::clicked, this, [this] { requestClose(); });
    row->addWidget(m_close);
    layout->addWidget(bar);

    m_pageHost = new QWidget(this);
    m_pageHost->setObjectName(u"wizardPages"_s);
    // Pages are placed in the host by hand rather than by a layout, which leaves the step
    // animation free to move them. The event filter therefore has to pass on the host's size
    // changes.
    m_pageHost->installEventFilter(this);
    layout->addWidget(m_pageHost, 1);
}

WizardFarmFacts DataReportWizard::farmFacts() const
{
    WizardFarmFacts facts;
    // Until the farm data is loaded the facts keep their defaults, so the page list can change
    // once it arrives.
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state()))
        facts.hasAccounts = !loaded->accounts->empty();
    return facts;
}

QStringList DataReportWizard::pageList() const
{
    return buildSteps(m_state, farmFacts());
}

QString DataReportWizard::currentStepId() const
{
    // An index outside the list gives an empty id instead of failing, and showCurrentStep then
    // falls back to an empty page if no factory has that id.
    return pageList().value(m_state.currentStep);
}

QString DataReportWizard::stepCounterText() const
{
    const locale::Translations &t = translations();
    // currentStep counts from zero: index 1 in a list of four pages is shown as step 2 of 4.
    const QString counter = t.translate(u"common.stepOf"_s, {{u"currentStep"_s, QString::number(m_state.currentStep + 1)},
                                                             {u"totalSteps"_s, QString::number(pageList().size())}});
    return counter + u" - "_s + t.translate(stepTitleKey(currentStepId(), m_state));
}

void DataReportWizard::refreshTopBar()
{
    if (m_denied)
        return;
    m_back->setVisible(m_state.currentStep > 0);
    m_counter->setText(stepCounterText());
}

// The direction is 1 for a step forward, -1 for a step back and 0 for the first page, which
// appears without a move. In a host 400 pixels wide the new page starts at x = 400 or x = -400 and
// slides to 0.
void DataReportWizard::showCurrentStep(int direction)
{
    refreshTopBar();
    const QString stepId = currentStepId();
    // Deleted later rather than at once, because the call can come from a handler of this very
    // page, which must return before its widget goes.
    if (m_page)
        m_page->deleteLater();
    QWidget *page = nullptr;
    if (const ReportStepFactory *factory = m_services.steps ? m_services.steps->find(stepId) : nullptr)
        page = (*factory)(*this);
    if (!page)
        page = new QWidget; // an id without a page shows nothing, as an empty page
    page->setParent(m_pageHost);
    page->setObjectName(page->objectName().isEmpty() ? u"step_"_s + stepId : page->objectName());
    page->setGeometry(m_pageHost->rect());
    // A widget given a new parent is hidden until it is shown explicitly.
    page->show();
    m_page = page;
    if (direction != 0 && m_pageHost->width() > 0) {
        // The animation is a child of the page it moves, so replacing the page in the middle of a
        // move takes the animation with it.
        auto *move = new QPropertyAnimation(page, "pos", page);
        move->setDuration(int(m_services.timings.pageMove.count()));
        move->setStartValue(QPoint(direction * m_pageHost->width(), 0));
        move->setEndValue(QPoint(0, 0));
        move->setEasingCurve(look::cubic(0.42, 0, 0.58, 1));
        move->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Q_EMIT pageShown(stepId);
}

bool DataReportWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageHost && event->type() == QEvent::Resize && m_page)
        m_page->setGeometry(m_pageHost->rect());
    return QWidget::eventFilter(watched, event);
}

void DataReportWizard::nextStep()
{
    // Kept to tell a real move from a check that passed without one. Only a move builds a new
    // page; otherwise the page on show stays and is just told to refresh.
    const int before = m_state.currentStep;
    if (const std::optional<StepWarning> warning = reports::nextStep(m_state, farmFacts())) {
        locale::TranslationParams values;
        for (auto it = warning->params.constBegin(); it != warning->params.constEnd(); ++it)
            values.push_back({it.key(), it.value().toString()});
        warn(translations().translate(warning->key, values));
        return;
    }
    if (m_state.currentStep != before)
        showCurrentStep(1);
    else
        stateChanged();
}

void DataReportWizard::goBack()
{
    // A false result means there was no earlier page to go to, so going back becomes a request to
    // close.
    if (!reports::goBack(m_state)) {
        requestClose();
        return;
    }
    showCurrentStep(-1);
}

void DataReportWizard::stateChanged()
{
    refreshTopBar();
    Q_EMIT stateRefreshed();
}

// Closes whatever holds the wizard: the dialog frame if there is one, else the navigator's page,
// else the widget as a window of its own. m_closed makes further calls do nothing, since several
// paths can end here.
void DataReportWizard::closeWizard()
{
    if (m_closed)
        return;
    m_closed = true;
    if (ui::AppDialogFrame::of(this)) {
        ui::AppDialogs::close(this);
    } else if (engine::Navigator *navigator = engine::Navigator::of(this)) {
        navigator->finish(this);
    } else {
        close();
    }
}

bool DataReportWizard::hasEnteredData() const
{
    // For a wizard opened on step 1, being on step 0 or 2 counts as entered data, while notes of
    // blanks alone on step 1 do not.
    return m_state.currentStep != m_openedStep || (m_state.notes && !m_state.notes->trimmed().isEmpty());
}

QCoro::Task<> DataReportWizard::requestClose()
{
    if (m_closed)
        co_return;
    co_await ui::DiscardChangesDialog::closeUnlessKept(this, hasEnteredData(), &m_askingDiscard,
                                                       [this] { closeWizard(); }, ui::discardTexts(translations()));
}

void DataReportWizard::keyPressEvent(QKeyEvent *event)
{
    // The desktop's back gesture: one page back, or close on the first.
    if (event->key() == Qt::Key_Escape && !m_denied) {
        goBack();
        // Accepting the key keeps it from travelling on to the parent widgets, where Escape could
        // be handled a second time.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DataReportWizard::snack(const QString &text, engine::Duration duration, const QColor &colour)
{
    // Without a navigator above the wizard the message is dropped silently.
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, duration, colour);
}

void DataReportWizard::warn(const QString &text)
{
    snack(text, m_services.timings.warning, look::Orange);
}

void DataReportWizard::submit()
{
    QCoro::Task<> submitting = submitReport();
    Q_UNUSED(submitting);
}

QCoro::Task<> DataReportWizard::submitReport()
{
    // One report in flight per wizard: a second press, or one after the wait's notice while the first
    // report's outcome is still open, sends nothing.
    if (m_state.isSubmitting || m_pending != 0)
        co_return;
    m_state.isSubmitting = true;
    Q_EMIT stateRefreshed();

    const locale::Translations &t = translations();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    // While the farm data is not loaded the report is built with no farm id and reporter 0, and
    // buildReportMap decides whether that is an error.
    const std::optional<qint64> farmId = loaded ? loaded->selectedFarmId : std::nullopt;
    const qint64 reporter = loaded ? reporterStaffId(*loaded->staff, m_services.auth.userId()) : 0;
    std::variant<ReportRequest, ReportMapError> built = buildReportMap(m_state, farmId, reporter);
    if (const ReportMapError *error = std::get_if<ReportMapError>(&built)) {
        const QString text = error->isKey ? t.translate(error->text, error->params) : error->text;
        snack(t.translate(u"validation.errorCreatingReport"_s, {{u"error"_s, text}}), m_services.timings.failure,
              look::Red);
        // Nothing was sent and m_pending is still 0, so the user can correct the entries and
        // submit again.
        endSubmit();
        co_return;
    }

    const farm::RequestId id = farm::nextRequestId();
    // Set before the send so that the timer and settle can recognise their own request. If request
    // 7 fails early and 8 is sent, the timer of 7 later finds 8 pending and does nothing.
    m_pending = id;
    m_waitOver = false;
    QTimer::singleShot(m_services.timings.submitWait, this, [this, id] { waitOver(id); });
    QPointer<DataReportWizard> self(this);
    DataReportOperationsController &operations = m_services.operations;
    ReportRequest request = std::get<ReportRequest>(std::move(built));
    // The request id above is new for each send, but m_requestIds belongs to the wizard and lasts
    // across them, which is what lets a retry of the same report keep its stamped id.
    request.reportData = m_requestIds.stamped(std::move(request.reportData));
    farm::OperationOutcome outcome = co_await sendReport(operations, std::move(request), id);
    // The wizard can be destroyed while the reply is awaited, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    co_await settle(std::move(outcome));
}

QCoro::Task<> DataReportWizard::settle(farm::OperationOutcome outcome)
{
    // Only the awaited request counts. An outcome that comes after the wait's notice is still
    // handled, because the notice leaves m_pending set.
    if (outcome.requestId != m_pending)
        co_return;
    m_pending = 0;
    m_waitOver = false;
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        // Shown before closing, while the wizard can still find its navigator.
        snack(farm::shownText(outcome, *m_services.translations), m_services.timings.success, look::Green);
        m_state.isSubmitting = false;
        Q_EMIT reportSubmitted();
        closeWizard();
        co_return;
    case farm::OutcomeKind::Failed:
        snack(farm::shownText(outcome, *m_services.translations), m_services.timings.failure, look::Red);
        break;
    case farm::OutcomeKind::AccessDenied:
        // The access-denied listener tells the user.
        break;
    case farm::OutcomeKind::NetworkFailure:
        if (m_services.networkFailureChoice) {
            QPointer<DataReportWizard> self(this);
            // Copied into the coroutine because the wizard and its services can be destroyed while
            // the question is open, and the function must outlive its own call.
            const auto ask = m_services.networkFailureChoice;
            const NetworkFailureChoice choice = co_await ask(this, outcome.requestId);
            if (!self)
                co_return;
            if (choice == NetworkFailureChoice::SaveOffline) {
                // Closes without emitting reportSubmitted, since the server has not stored this
                // report.
                m_state.isSubmitting = false;
                closeWizard();
                co_return;
            }
            if (choice == NetworkFailureChoice::Retry) {
                // Must come before submit, which returns at once while isSubmitting is set.
                endSubmit();
                submit();
                co_return;
            }
        }
        break;
    }
    // Reached after a failure, a denial or a dismissed question: the wizard stays open with its
    // entries and can submit again.
    endSubmit();
}

void DataReportWizard::waitOver(farm::RequestId id)
{
    // Does nothing if the outcome has already arrived, as settle then cleared or a newer send
    // replaced the pending id.
    if (m_pending != id || m_waitOver)
        return;
    // The button stays disabled: the report may still be stored, and sending it again would store it twice.
    m_waitOver = true;
    const locale::Translations &t = translations();
    snack(t.translate(u"validation.errorCreatingReport"_s, {{u"error"_s, t.translate(u"validation.reportTimedOut"_s)}}),
          m_services.timings.failure, look::Red);
}

void DataReportWizard::endSubmit()
{
    m_state.isSubmitting = false;
    Q_EMIT stateRefreshed();
}

void openReportWizard(QWidget *context, const ReportScreenServices &services, const ui::ReportWizardPreset &preset)
{
    // The location counts only as a whole: with an empty type, the preset's id and name are
    // dropped too. An invalid date is replaced by the current local time.
    std::optional<QString> type = preset.locationType.isEmpty() ? std::nullopt : std::optional(preset.locationType);
    std::optional<qint64> id = type ? std::optional(preset.locationId) : std::nullopt;
    std::optional<QString> name = type ? std::optional(preset.locationName) : std::nullopt;
    DataReportWizardState state =
        DataReportWizardState::opened(preset.category, std::move(type), id, std::move(name),
                                      preset.reportDate.isValid() ? preset.reportDate
                                                                  : services.clockOrSystem().now().toLocalTime());
    // Units are filled in only when the farm data is already loaded at opening; otherwise the
    // state keeps the units it was opened with.
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services.farmData.state()))
        state.units = loadUnits(loaded->farm, *loaded->types);
    auto *wizard = new DataReportWizard(services, std::move(state));
    // A copy, because the preset is const and the discard texts have to be added to its options.
    ui::AppDialogOptions dialog = preset.dialog;
    dialog.discardTexts = ui::discardTexts(*services.translations);
    ui::AppDialogs::open(wizard, context, preset.topOffset, std::move(dialog));
}

} // namespace tolvane::reports
