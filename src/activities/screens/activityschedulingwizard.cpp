/*
 * Runs the dialog that collects the answers for a new activity schedule step by step and sends
 * them. The activity type fixes the list of steps in the constructor; a page is built when its
 * step is first shown and then kept. Answers live in one ScheduleAnswers changed through update(),
 * which also refreshes the header and the current page. submitSchedule() checks them, builds the
 * request and waits for the outcome, closing the wizard on success. The functions at the end open
 * the wizard directly or by way of the location selector.
 */
#include "activities/screens/activityschedulingwizard.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "activities/activityoperationscontroller.h"
#include "activities/formloaders.h"
#include "activities/screens/schedulingpages.h"
#include "database/daynumbers.h"
#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "settings/farmtimezonelabel.h"
#include "ui/appdialogs.h"
#include "ui/discardchangesdialog.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

// Holds a plain pointer to the wizard. pageAt() puts the page into the wizard's stack, which
// becomes its parent, so the page does not outlive the wizard.
SchedulingPage::SchedulingPage(ActivitySchedulingWizard &wizard, QWidget *parent) : QWidget(parent), m_wizard(&wizard) {}

namespace {

QToolButton *headerButton(const QString &icon, const QString &name, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    // Qt shows a tool tip that looks like rich text as rich text; escaping makes any tags in a
    // translation appear as plain characters.
    button->setToolTip(tooltip.toHtmlEscaped());
    button->setIcon(engine::look::icon(icon, 24, engine::look::OnSurface));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { border: none; border-radius: 24px; background: transparent; }"
                          u"QToolButton:hover { background: #22ffffff; }"_s);
    return button;
}

} // namespace

// The client request id is made once per wizard, so sending again after a failure carries the same
// id. Without the right to the activity's feature the constructor stops at the no-access panel.
ActivitySchedulingWizard::ActivitySchedulingWizard(SchedulingServicesPtr services, SchedulingRequest request,
                                                   QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_clientRequestId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(u"activitySchedulingWizard"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_answers.activityType = request.activityType;
    m_answers.scopeType = request.scopeType;
    m_answers.scopeId = request.scopeId;
    m_answers.scopeName = request.scopeName;
    // Both defaults are worked out from this one reading of the clock, so start and end cannot
    // fall on different sides of a minute or a day change.
    const QDateTime now = m_services->clock.now().toLocalTime();
    m_answers.startDateTime = request.start.value_or(defaultStartTime(now));
    m_answers.endDateTime = request.end.value_or(defaultEndTime(now));
    m_steps = stepsFor(m_answers.activityType);
    const farm::FarmDataState state = m_services->farmData.state();
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state))
        m_farmId = loaded->selectedFarmId;
    if (std::optional<FarmUnits> units = farmUnitsOf(state))
        m_answers.units = std::move(*units);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const SchedulingGate gate = schedulingGateFor(m_answers.activityType);
    const locale::Translations &t = translations();
    if (!m_services->access.hasFeatureAccess(gate.featureCode)) {
        // From here on the header, stack and pages do not exist. showStep(), refreshHeader(),
        // currentPage() and hasEnteredData() test m_refused for that reason, and new code that
        // uses those widgets has to do so too.
        m_refused = true;
        auto *panel = new access::NoAccessPanel(m_services->access, m_services->translations, gate.featureCode,
                                                t.translate(gate.titleKey), t.translate(gate.descriptionKey),
                                                [this] { closeWizard(); });
        layout->addWidget(panel);
        return;
    }

    auto *header = new QWidget;
    header->setObjectName(u"wizardHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 8);
    m_back = headerButton(u"arrow_back"_s, u"wizardBack"_s, t.translate(u"buttons.back"_s));
    connect(m_back, &QToolButton::clicked, this, &ActivitySchedulingWizard::goToPreviousStep);
    // As wide as the back button and visible when that is hidden, so the title keeps its place
    // between the first step and the later ones.
    m_backSpace = new QWidget;
    m_backSpace->setFixedSize(48, 48);
    row->addWidget(m_back);
    row->addWidget(m_backSpace);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = engine::look::textLabel({}, engine::look::font(18, QFont::Bold), engine::look::OnSurface);
    m_title->setObjectName(u"wizardTitle"_s);
    m_caption = engine::look::textLabel({}, engine::look::font(12), engine::look::Muted);
    m_caption->setObjectName(u"wizardCaption"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_caption);
    row->addLayout(texts, 1);
    QToolButton *close = headerButton(u"close"_s, u"wizardClose"_s, t.translate(u"buttons.close"_s));
    connect(close, &QToolButton::clicked, this, [this] { QCoro::connect(requestClose(), this, [] {}); });
    row->addWidget(close);
    layout->addWidget(header);

    m_stack = new QStackedWidget;
    // One empty slot per step; pageAt() fills a slot when its step is first shown.
    m_pages.assign(m_steps.size(), nullptr);
    layout->addWidget(m_stack, 1);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works only while the focus is in the wizard or a child of it. That is why the wizard
    // accepts focus itself and openActivitySchedulingWizard() sets it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ActivitySchedulingWizard::handleBack);

    // Comes before loadTimezone(), which may end in update() and then needs the header and a page
    // to refresh.
    showStep(0);
    QCoro::connect(loadTimezone(), this, [] {});
}

// The pages are deleted by the QWidget base destructor, after the wizard's own members are gone,
// so a page's destructor must not use the wizard.
ActivitySchedulingWizard::~ActivitySchedulingWizard() = default;

// Falls back to the identity translations when the services bring none, so callers always get a
// usable reference.
const locale::Translations &ActivitySchedulingWizard::translations() const
{
    return m_services->translations ? *m_services->translations : *locale::Translations::identity();
}

// Returns the static factory itself, not a copy: assigning to it changes how every wizard builds
// pages from then on, while pages already built stay as they are.
SchedulingPageFactory &ActivitySchedulingWizard::pageFactory()
{
    static SchedulingPageFactory factory = [](ScheduleStep step, ActivitySchedulingWizard &wizard) {
        return makeSchedulingPage(step, wizard);
    };
    return factory;
}

// Does nothing without loaded farm data. The zone then stays unset here, and submitSchedule()
// takes UTC for an unset zone.
QCoro::Task<> ActivitySchedulingWizard::loadTimezone()
{
    if (!farm::loadedFarmData(m_services->farmData.state()))
        co_return;
    QPointer<ActivitySchedulingWizard> self(this);
    // Held in the coroutine's frame, so the services outlast the wait even if the wizard is closed
    // during it; the QPointer then ends the coroutine before it touches a member.
    const SchedulingServicesPtr services = m_services;
    const QString zone = co_await settings::readFarmTimezone(services->secure);
    if (!self)
        co_return;
    // The farm's time zone arrives on its own: it is nothing the user entered.
    const bool changed = m_changed;
    // update() sets m_changed on a visible wizard, so the earlier value is put back: false stays
    // false, and a true from the user's own input is kept.
    update([&zone](ScheduleAnswers &answers) { answers.farmTimezone = zone; });
    m_changed = changed;
}

// The way to change an answer, since it keeps header and page in step with the data. A page's
// refresh() must not call it unconditionally, because update() calls refresh() again and the two
// would never end.
void ActivitySchedulingWizard::update(const std::function<void(ScheduleAnswers &)> &change)
{
    change(m_answers);
    // The pages change the answers while they are built too; only what happens on screen is the user's.
    if (isVisible())
        m_changed = true;
    refreshHeader();
    if (SchedulingPage *page = currentPage())
        page->refresh();
}

QString ActivitySchedulingWizard::title() const
{
    return translations().translate(activityTitleKey(m_answers.activityType));
}

// The index counts from 0 and the text from 1: m_current 1 of 6 steps passes "2" and "6".
QString ActivitySchedulingWizard::caption() const
{
    const locale::Translations &t = translations();
    return t.translate(u"common.stepOf"_s, {{u"currentStep"_s, QString::number(m_current + 1)},
                                             {u"totalSteps"_s, QString::number(m_steps.size())}})
           + u" - "_s + t.translate(stepTitleKey(currentStepKind()));
}

// Null when access was refused, when the index is out of range, and while the current step's page
// is still being built.
SchedulingPage *ActivitySchedulingWizard::currentPage() const
{
    if (m_refused || m_current < 0 || m_current >= int(m_pages.size()))
        return nullptr;
    return m_pages[std::size_t(m_current)];
}

// Does not check the index; showStep() has done so. The slot is filled after the factory returns,
// so an update() made while the page is being built finds no current page and does not refresh a
// half-made one.
SchedulingPage *ActivitySchedulingWizard::pageAt(int index)
{
    SchedulingPage *&page = m_pages[std::size_t(index)];
    if (!page) {
        page = pageFactory()(m_steps[std::size_t(index)], *this);
        m_stack->addWidget(page);
    }
    return page;
}

void ActivitySchedulingWizard::refreshHeader()
{
    if (m_refused)
        return;
    m_back->setVisible(m_current >= 1);
    m_backSpace->setVisible(m_current < 1);
    m_title->setText(title());
    m_caption->setText(caption());
}

// Ignores an index outside the steps. An already built page is refreshed before it is shown, since
// answers may have changed on other pages since its last visit.
void ActivitySchedulingWizard::showStep(int index)
{
    if (m_refused || index < 0 || index >= int(m_steps.size()))
        return;
    // Has to be read before m_current is overwritten, or the direction of the slide would be lost.
    const bool forward = index > m_current;
    m_current = index;
    SchedulingPage *page = pageAt(index);
    page->refresh();
    m_stack->setCurrentWidget(page);
    refreshHeader();
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.pageSlide);
    // No slide while the constructor shows the first step, as the wizard is not visible yet, or
    // when the duration is zero. In a stack 800 wide a step forward enters from x = 800 and a step
    // back from x = -800.
    if (duration.count() > 0 && isVisible()) {
        auto *slide = new QPropertyAnimation(page, "pos", page);
        slide->setDuration(int(duration.count()));
        slide->setStartValue(QPoint(forward ? m_stack->width() : -m_stack->width(), 0));
        slide->setEndValue(QPoint(0, 0));
        slide->setEasingCurve(engine::look::cubic(0.42, 0, 0.58, 1));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ActivitySchedulingWizard::goToNextStep()
{
    const int count = int(m_steps.size());
    // True on the last step but one: with five steps that is index 3, as 3 + 2 = 5. Calling
    // goToNextStep() again from there starts the check again, while goToReviewStep() goes to the
    // last page without it.
    if (count == m_current + 2) {
        // The conflict check stands between the schedule page and the review.
        runConflictCheck(*this);
        return;
    }
    if (m_current < count - 1)
        showStep(m_current + 1);
}

void ActivitySchedulingWizard::goToReviewStep()
{
    showStep(int(m_steps.size()) - 1);
}

void ActivitySchedulingWizard::goToPreviousStep()
{
    if (m_current > 0)
        showStep(m_current - 1);
}

// A refused wizard closes at once, the first step asks to close, and a later step goes back by
// one.
void ActivitySchedulingWizard::handleBack()
{
    if (m_refused)
        closeWizard();
    else if (m_current == 0)
        QCoro::connect(requestClose(), this, [] {});
    else
        goToPreviousStep();
}

// Being past the first step counts as entered data even if no answer was changed.
bool ActivitySchedulingWizard::hasEnteredData() const
{
    return !m_refused && (m_current > 0 || m_changed);
}

// Whether there is something to lose is decided at the moment of the call. The flag lives in the
// wizard, so repeated requests from Escape and the close button share it.
QCoro::Task<> ActivitySchedulingWizard::requestClose()
{
    co_await ui::DiscardChangesDialog::closeUnlessKept(this, hasEnteredData(), &m_askingDiscard,
                                                       [this] { closeWizard(); }, ui::discardTexts(translations()));
}

// Closes without asking. Success, the no-access panel and a confirmed discard come here;
// requestClose() is the way that asks first.
void ActivitySchedulingWizard::closeWizard()
{
    if (ui::AppDialogFrame::of(this)) {
        ui::AppDialogs::close(this);
        return;
    }
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

void ActivitySchedulingWizard::mousePressEvent(QMouseEvent *event)
{
    // A tap outside an input field puts the keyboard away.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// The new value is stored before the signal goes out, so slots and the refreshed page read the
// current state. Setting the same value again emits nothing.
void ActivitySchedulingWizard::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    Q_EMIT submittingChanged(submitting);
    if (SchedulingPage *page = currentPage())
        page->refresh();
}

// Without a navigator around the wizard the message is dropped.
void ActivitySchedulingWizard::message(const QString &text, const QColor &colour, engine::Duration duration)
{
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, duration, colour);
}

// The checks run in order: a request already under way, the answers, a selected farm, the same
// farm as at the start. Each returns before setSubmitting(true), so the user can correct the cause
// and send again.
QCoro::Task<> ActivitySchedulingWizard::submitSchedule()
{
    if (m_submitting)
        co_return;
    const locale::Translations &t = translations();
    const SchedulingTimings &timings = m_services->timings;
    if (const std::optional<Refusal> refusal = submitRefusal(m_answers)) {
        message(t.translate(refusal->key, refusal->params), refusal->warning ? engine::look::Orange : engine::look::Red, timings.snack);
        co_return;
    }
    const QString failurePrefix = t.translate(u"errors.errorCreatingActivity"_s) + u": "_s;
    const farm::FarmDataState state = m_services->farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->selectedFarmId) {
        message(failurePrefix + t.translate(u"common.noFarmSelected"_s), engine::look::Red, timings.failureSnack);
        co_return;
    }
    // Also refuses when no farm was selected as the wizard opened, because an empty m_farmId
    // differs from a selected one.
    if (loaded->selectedFarmId != m_farmId) {
        message(failurePrefix + t.translate(u"errors.farmChangedWhileScheduling"_s), engine::look::Red,
                timings.failureSnack);
        co_return;
    }
    const std::span<const farm::StaffSummary> staff(*loaded->staff);
    // Has to come before the request is built from m_answers below. Going through update() lets
    // the current page show the changed staff too.
    update([staff](ScheduleAnswers &answers) { dropRemovedStaff(answers, staff); });

    RequestContext context;
    context.farmId = *loaded->selectedFarmId;
    const std::optional<farm::StaffSummary> own =
        ownStaffRecord(staff, m_services->operations.currentUserId().value_or(QString()));
    // Without a staff record for the signed-in user the value 1 is sent.
    context.createdBy = own ? own->staffId : 1;
    const QString zone = m_answers.farmTimezone.value_or(u"UTC"_s);
    // The farm's date, not the device's: at 23:30 UTC on 31 December a farm two hours ahead is
    // already on 1 January.
    context.today = dayNumberSince2020(db::nowInTimeZone(zone, m_services->clock).date());
    context.clientRequestId = m_clientRequestId;
    ActivityCreateMastersEvent event{createActivityRequest(m_answers, context)};

    setSubmitting(true);
    QPointer<ActivitySchedulingWizard> self(this);
    const SchedulingServicesPtr services = m_services;
    // Past the notice time the user is told; the button stays busy until this request's own outcome arrives,
    // so the schedule is never sent twice.
    auto *notice = new QTimer(this);
    // The timer is a child of the wizard and the wizard is the lambda's context, so closing the
    // wizard ends the notice with it.
    notice->setSingleShot(true);
    notice->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(timings.outcomeNotice));
    connect(notice, &QTimer::timeout, this, [this, failurePrefix] {
        message(failurePrefix + translations().translate(u"errors.noAnswerYet"_s), engine::look::Red,
                m_services->timings.failureSnack);
    });
    notice->start();
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // The wizard may have been closed during the wait. The outcome is then not reported here, and
    // no member may be touched.
    if (!self)
        co_return;
    notice->deleteLater();
    setSubmitting(false);
    // Only success closes the wizard. After the other outcomes it stays open with its answers,
    // ready to be sent again.
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        message(t.translate(u"messages.activityScheduledSuccess"_s), engine::look::Green, timings.snack);
        closeWizard();
        break;
    case farm::OutcomeKind::AccessDenied:
        break; // the shared deny dialog says why
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        message(t.translate(u"errors.error"_s) + u": "_s + farm::shownFailureText(outcome, t), engine::look::Red, timings.failureSnack);
        break;
    }
}

// The discard texts are read from the wizard before it is handed to the dialog. A click outside
// does not dismiss it, so answers are not lost by accident.
void openActivitySchedulingWizard(QWidget *context, SchedulingServicesPtr services, SchedulingRequest request)
{
    auto *wizard = new ActivitySchedulingWizard(std::move(services), std::move(request));
    ui::AppDialogOptions options;
    options.dismissible = false;
    options.confirmDiscard = true;
    options.discardTexts = ui::discardTexts(wizard->translations());
    options.cornerRadius = 16;
    options.backgroundColor = engine::look::Background;
    ui::AppDialogs::open(wizard, context, 80, std::move(options));
    // Puts the focus inside the wizard, without which its Escape shortcut would not react until
    // the user clicked something.
    wizard->setFocus();
}

// Lets the selectors open the wizard themselves. The lambda holds the shared services, so they
// live as long as the hook does.
ui::QuickPickHooks schedulingHooks(SchedulingServicesPtr services)
{
    ui::QuickPickHooks hooks;
    hooks.clock = &services->clock;
    hooks.openActivityWizard = [services](QWidget *context, const ui::ActivityWizardPreset &preset) {
        SchedulingRequest request;
        request.activityType = preset.activityType;
        request.scopeType = preset.locationType;
        request.scopeId = preset.locationId;
        request.scopeName = preset.locationName;
        // An invalid date leaves the optional empty, and the wizard's constructor then uses its
        // default for that end.
        if (preset.start.isValid())
            request.start = preset.start;
        if (preset.end.isValid())
            request.end = preset.end;
        openActivitySchedulingWizard(context, services, std::move(request));
    };
    return hooks;
}

namespace {

// A coroutine of its own, so what it uses lives in its frame.
QCoro::Task<> pickPlaceThenSchedule(QPointer<QWidget> context, SchedulingServicesPtr services, QString activityType)
{
    // The context can be null, for example when a navigator has no current page; nothing is opened
    // then.
    if (!context)
        co_return;
    ui::QuickPickHooks hooks = schedulingHooks(services);
    const std::optional<QVariantMap> picked =
        co_await ui::selectLocationForActivity(context, services->selectors, std::move(activityType), std::move(hooks));
    Q_UNUSED(picked); // the selector opened the wizard itself
}

} // namespace

// Returns while the selector is still open. The type is copied into the coroutine's frame, so the
// caller's string may go away meanwhile, and dropping the Task does not stop the coroutine.
void scheduleActivity(QWidget *context, SchedulingServicesPtr services, const QString &activityType)
{
    QCoro::Task<> picking = pickPlaceThenSchedule(context, std::move(services), activityType);
    Q_UNUSED(picking);
}

} // namespace tolvane::activities
