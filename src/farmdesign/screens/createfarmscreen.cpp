/*
 * Runs the farm creation wizard as one screen with steps 0 to 5: welcome, details, location,
 * design, review, success. The pages share one design and report back through callbacks, which end
 * in goTo(); it replaces the page, slides the new one in and calls refreshChrome() to bring the
 * app bar and progress header in line with the step. On the review step submit() hands the payload
 * to the submission object, whose signals lead to the success page or to a snack with a retry. The
 * success page then runs finish(), which selects the new farm and returns to the home screen.
 */
#include "farmdesign/screens/createfarmscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/detailsstep.h"
#include "farmdesign/screens/introsteps.h"
#include "farmdesign/screens/locationstep.h"
#include "farmdesign/screens/reviewstep.h"
#include "farmdesign/screens/structureeditor.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "settings/securestorage.h"
#include "ui/appdialogs.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// Index of the success page. It is also the total in "3/5" and in the step caption, because the
// welcome page at 0 is not counted.
constexpr int LastStep = 5;

// Covers just the steps that show the app bar; other steps yield an empty key, and titleText()
// returns before asking for one.
const char16_t *titleKeyOf(int step)
{
    switch (step) {
    case 1:
        return u"farmCreation.flow.farmDetails";
    case 2:
        return u"farmCreation.flow.location";
    case 3:
        return u"farmCreation.flow.farmDesign";
    case 4:
        return u"farmCreation.flow.review";
    default:
        return u"";
    }
}

} // namespace

// An empty factory makes buildStepPage() use the built-in location step.
CreateFarmScreen::CreateFarmScreen(CreateFarmServices services, QWidget *parent)
    : CreateFarmScreen(std::move(services), LocationPagesFactory{}, parent)
{
}

// Builds the frame around the pages once, then puts in the first page. The services are held by
// value, but the controllers reached through them are shared, so they have to outlive the screen.
CreateFarmScreen::CreateFarmScreen(CreateFarmServices services, LocationPagesFactory locationPages, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"CreateFarmScreen"_s);
    // Lets the screen take keyboard focus, which keyPressEvent() needs to see Escape.
    setFocusPolicy(Qt::StrongFocus);
    // A QWidget subclass paints a style sheet background only with this attribute. The selector
    // below names this object, so the colour is not inherited by the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#CreateFarmScreen { background: %1; }"_s.arg(look::Background.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const locale::Translations &t = *m_services.translations;

    // Without access only the panel is built, and the constructor ends before the submission, app
    // bar, pager and snack exist. That is why methods reachable from outside, such as nextStep(),
    // refreshChrome() and errorText(), test those pointers first.
    if (!m_services.access.hasFeatureAccess(100)) {
        const locale::Translations &t = *m_services.translations;
        auto *panel = new access::NoAccessPanel(m_services.access, m_services.translations, 100,
                                                t.translate(u"farmCreation.access.title"_s),
                                                t.translate(u"farmCreation.access.message"_s));
        panel->setObjectName(u"noAccessPanel"_s);
        outer->addWidget(panel);
        return;
    }

    // The location lookup starts with the wizard, so the location page can open on a found place.
    if (locationPages) {
        // The factory receives a callable rather than a number, so the location pages read the
        // step that is current when they ask. It may return null, and then the built-in location
        // step is used.
        m_locationPages = locationPages(m_design, [this] { return m_step; });
        if (m_locationPages)
            m_locationPages->startLookup();
    }

    // The lambda below keeps this plain pointer and uses it at each submission, so the operations
    // controller must live as long as the submission object.
    farm::FarmOperationsController *operations = &m_services.operations;
    m_submission = new CreationSubmission(
        [operations](nlohmann::ordered_json payload) { return operations->run(farm::CreateFarmEvent{std::move(payload)}); },
        m_services.timings.submission, this);
    // Connected before the first page exists, so no result can be missed. The submission reports
    // through these four signals alone: a change of state updates the chrome, and the three
    // outcomes lead to the success page or the error snack.
    connect(m_submission, &CreationSubmission::changed, this, &CreateFarmScreen::refreshChrome);
    connect(m_submission, &CreationSubmission::succeeded, this, &CreateFarmScreen::onCreated);
    connect(m_submission, &CreationSubmission::failed, this, &CreateFarmScreen::showCreationError);
    connect(m_submission, &CreationSubmission::timedOut, this,
            [this] { showCreationError(m_services.translations->translate(u"farmCreation.flow.farmCreationTimeout"_s)); });

    // The app bar of steps 1 to 4.
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(u"wizardAppBar"_s);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(4, 4, 4, 4);
    m_appBack = appBarButton(u"arrow_back"_s, look::OnSurface, t.translate(u"common.back"_s), u"appBarBack"_s, m_appBar);
    connect(m_appBack, &QPushButton::clicked, this, &CreateFarmScreen::previousStep);
    bar->addWidget(m_appBack);
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    m_title = look::textLabel(QString(), titleFont, look::OnSurface, m_appBar);
    m_title->setObjectName(u"wizardTitle"_s);
    m_title->setWordWrap(false);
    bar->addWidget(m_title, 1);
    m_help = appBarButton(u"help_outline"_s, look::Primary, t.translate(u"farmCreation.flow.help"_s), u"appBarHelp"_s, m_appBar);
    connect(m_help, &QPushButton::clicked, this, &CreateFarmScreen::showDesignHelp);
    bar->addWidget(m_help);
    m_close = appBarButton(u"close"_s, look::Red, t.translate(u"farmCreation.flow.close"_s), u"appBarClose"_s, m_appBar);
    // The dialog is a coroutine that goes on by itself after the handle is dropped; nothing here
    // waits for the answer.
    connect(m_close, &QPushButton::clicked, this, [this] {
        QCoro::Task<> warning = showCloseWarning();
        Q_UNUSED(warning);
    });
    bar->addWidget(m_close);
    outer->addWidget(m_appBar);

    // The progress header.
    m_header = new QWidget(this);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(16, 0, 16, 8);
    m_progress = new QProgressBar(m_header);
    m_progress->setObjectName(u"wizardProgress"_s);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(u"QProgressBar { background: %1; border: none; border-radius: 3px; } "
                              "QProgressBar::chunk { background: %2; border-radius: 3px; }"_s.arg(look::Outline.name(),
                                                                                              look::Primary.name()));
    header->addWidget(m_progress);
    auto *captions = new QHBoxLayout;
    m_stepOf = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Muted, m_header);
    m_stepOf->setObjectName(u"stepOf"_s);
    m_percent = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Muted, m_header);
    m_percent->setObjectName(u"percentComplete"_s);
    m_percent->setAlignment(Qt::AlignRight);
    captions->addWidget(m_stepOf);
    captions->addStretch(1);
    captions->addWidget(m_percent);
    header->addLayout(captions);
    outer->addWidget(m_header);

    m_pager = new QWidget(this);
    m_pager->setObjectName(u"stepPager"_s);
    // The pager has no layout, because its pages are moved freely during a slide. The filter
    // therefore has to pass on its size.
    m_pager->installEventFilter(this);
    outer->addWidget(m_pager, 1);
    // One animation serves all moves. It runs from 0 to 1, and the handler turns that share into
    // pixel positions, so a change of width during a slide is picked up at the next tick.
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(look::cubic(0.42, 0, 0.58, 1));
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int width = m_pager->width();
        const double progress = value.toDouble();
        // Both pages move in the same direction, edge to edge. At width 400 and progress 0.25, a
        // forward move puts the new page at 300 and the old one at -100; a backward move gives
        // -300 and 100.
        const int direction = m_slideForward ? 1 : -1;
        if (m_page)
            m_page->move(int(std::lround(direction * width * (1 - progress))), 0);
        if (m_leaving)
            m_leaving->move(int(std::lround(-direction * width * progress)), 0);
    });
    // Runs when a slide reaches its end, not when goTo() stops one halfway; goTo() clears the old
    // page itself in that case.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = nullptr;
        if (m_page)
            m_page->move(0, 0);
    });

    m_snack = new ActionSnack(this);
    // The first page is placed directly, since there is no earlier page to slide out. setParent()
    // hides a widget, so show() has to come after it.
    m_page = buildStepPage(0);
    m_page->setParent(m_pager);
    m_page->resize(m_pager->size());
    m_page->show();
    refreshChrome();
}

CreateFarmScreen::~CreateFarmScreen() = default;

// Creates a new page at each visit, so what must survive going back and forth has to live in the
// screen, as the design and the typed location do. The page comes back without a parent; the
// caller puts it into the pager, sizes and shows it.
QWidget *CreateFarmScreen::buildStepPage(int step)
{
    switch (step) {
    case 0:
        return new FarmCreationWelcomeStep(m_services, [this] { nextStep(); }, [this] { closeWizard(); });
    case 1:
        return new FarmDetailsStep(m_services, m_design, [this] { nextStep(); }, [this] { previousStep(); });
    case 2:
        if (m_locationPages)
            return m_locationPages->makeStep([this] { nextStep(); }, [this] { previousStep(); });
        return new FarmLocationStep(m_services, m_design, m_typedLocation, [this] { nextStep(); },
                                    [this] { previousStep(); });
    case 3: {
        auto *editor = new StructureEditor(m_services, m_design, StructureEditorOptions{});
        auto *frame = new FarmDesignStepFrame(m_services, editor, [this] { previousStep(); }, [this] { nextStep(); });
        // The sink is set before start(), so that a hint given while the editor starts already has
        // a frame to show it.
        editor->setHintSink([frame](const QString &text, const QColor &colour) { frame->showHint(text, colour); });
        editor->start();
        return frame;
    }
    case 4: {
        // The review's forward action is submit() rather than nextStep(): the success page is
        // reached through onCreated(), once the server has answered.
        auto *review = new FarmCreationReviewStep(m_services, m_design, [this] { submit(); }, [this] { previousStep(); });
        review->setSubmitting(isSubmitting());
        return review;
    }
    case 5:
        return new FarmCreationSuccessStep(m_services, m_design, [this] {
            QCoro::Task<> finishing = finish();
            Q_UNUSED(finishing);
        });
    default:
        return new QWidget;
    }
}

// Swaps the page for that of `step`; `forward` only chooses the side it enters from. It checks no
// limits and no design lock, so callers such as nextStep() and previousStep() must do that first.
void CreateFarmScreen::goTo(int step, bool forward)
{
    // Set before the page is built and the chrome refreshed, as both can depend on the current
    // step.
    m_step = step;
    // Stopping halfway does not emit finished(), so a page still sliding out from the previous
    // move is removed just below. Otherwise the assignment to m_leaving would lose it and it would
    // stay in the pager.
    m_slide->stop();
    // Pages go with deleteLater: the button that asked for the move may belong to one of them.
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    m_leaving = m_page;
    m_page = buildStepPage(step);
    m_page->setParent(m_pager);
    m_page->resize(m_pager->size());
    m_slideForward = forward;
    // Placed outside the visible area before show(), so the page does not flash at its final
    // position before the first tick.
    m_page->move(forward ? m_pager->width() : -m_pager->width(), 0);
    m_page->show();
    // Has to follow the change of m_page, because refreshChrome() also updates the review page if
    // that is the current one.
    refreshChrome();
    const int duration = engine::toTimerMs(m_services.timings.pageSlide);
    // With no duration, or while the screen is not visible, the end state of the slide is set at
    // once: old page gone, new page at 0.
    if (duration <= 0 || !isVisible()) {
        if (m_leaving) {
            m_leaving->hide();
            m_leaving->deleteLater();
        }
        m_leaving = nullptr;
        m_page->move(0, 0);
        return;
    }
    m_slide->setDuration(duration);
    m_slide->start();
}

// Does nothing on the last step or when the wizard was not built for lack of access.
void CreateFarmScreen::nextStep()
{
    if (!m_pager || m_step >= LastStep)
        return;
    // Leaving the details: the location lookup starts now if it has not yet.
    if (m_step == 1 && m_locationPages)
        m_locationPages->startLookup();
    goTo(m_step + 1, true);
}

// Shared by the app bar arrow, the pages' own back buttons and, through onBackPressed(), Escape
// and the mouse back button, so the lock on the design holds for all of them. On the welcome step
// it does nothing.
void CreateFarmScreen::previousStep()
{
    if (!m_pager || m_step <= 0)
        return;
    if (m_step == LastStep)
        return; // the farm exists: there is no way back into its design
    if (m_step == 4 && designLocked()) {
        // The request on its way carries this design; a change now would never reach the server, and
        // the farm would be created from the design as it was sent.
        if (!isSubmitting())
            m_snack->show(m_services.translations->translate(u"farmCreation.flow.designLockedWhileCreating"_s),
                          QString(), {}, m_services.timings.errorSnack);
        return;
    }
    goTo(m_step - 1, false);
}

// True while the user is still kept waiting for the answer. It turns false after the timeout
// notice even if the request goes on, which is what separates it from designLocked().
bool CreateFarmScreen::isSubmitting() const
{
    return m_submission && m_submission->isWaiting();
}

// True as long as a request is under way, also after the timeout notice.
bool CreateFarmScreen::designLocked() const
{
    return m_submission && m_submission->isRunning();
}

// Sends the design as it is at this moment; the payload is built here and later edits do not reach
// it. A second tap during the wait is ignored, as is a call from another step.
void CreateFarmScreen::submit()
{
    if (!m_submission || m_submission->isWaiting() || m_step != 4)
        return;
    m_snack->dismiss();
    m_submission->submit(buildFarmCreationPayload(m_design));
}

// The id may be empty when the answer carried none; finish() then looks for it in the storage.
void CreateFarmScreen::onCreated(std::optional<qint64> farmId)
{
    m_createdFarmId = farmId;
    m_snack->dismiss();
    // A success after the notice still leads on: the wizard stayed on the review while the request ran.
    goTo(LastStep, true);
}

// Serves both failures and the timeout. On the success page it is ignored, since the farm exists
// by then and a retry would be out of place.
void CreateFarmScreen::showCreationError(const QString &text)
{
    if (m_step == LastStep)
        return;
    m_snack->show(text, m_services.translations->translate(u"farmCreation.flow.retry"_s), [this] {
        // The snack can outlive the review: after a failure the design is unlocked and the user
        // may have gone back. submit() works on step 4 only, so a retry from step 2, say, first
        // returns to the review and then sends the design as edited.
        if (m_step != 4)
            goTo(4, false);
        submit();
    }, m_services.timings.errorSnack);
}

// Derives the whole chrome from the step and the state of the submission, so it can be called at
// any time and in any order. goTo() calls it after a move, and the submission whenever its state
// changes.
void CreateFarmScreen::refreshChrome()
{
    if (!m_appBar)
        return;
    // The welcome and success pages fill the screen without app bar and progress header.
    const bool chrome = m_step >= 1 && m_step <= 4;
    m_appBar->setVisible(chrome);
    m_header->setVisible(chrome);
    m_title->setText(titleText());
    m_help->setVisible(m_step == 3);
    // While the answer is awaited the wizard cannot be closed from the app bar; the button returns
    // once the wait is over.
    m_close->setVisible(!(m_step == 4 && isSubmitting()));
    // After the notice the back arrow stays live, so that a tap can say why the design cannot change.
    m_appBack->setEnabled(!(m_step == 4 && isSubmitting()));
    m_progress->setValue(progressValue());
    m_stepOf->setText(stepText());
    m_percent->setText(percentText());
    if (auto *review = qobject_cast<FarmCreationReviewStep *>(m_page.data()))
        review->setSubmitting(m_submission->isRunning());
}

// On step 3 this gives the translated design title followed by " (3/5)".
QString CreateFarmScreen::titleText() const
{
    if (m_step < 1 || m_step > 4)
        return {};
    return m_services.translations->translate(QString::fromUtf16(titleKeyOf(m_step))) + u" ("_s
           + QString::number(m_step) + u"/5)"_s;
}

// Counts finished steps, not the current one: step 1 gives 0, step 3 gives 50 and step 4 gives 75.
// 100 is never shown, as the header is hidden on the success page.
int CreateFarmScreen::progressValue() const
{
    return m_step >= 1 && m_step <= 4 ? (m_step - 1) * 25 : 0;
}

QString CreateFarmScreen::stepText() const
{
    return m_services.translations->translate(u"farmCreation.flow.stepOf"_s,
                                              {{u"current"_s, QString::number(m_step)}, {u"total"_s, u"5"_s}});
}

QString CreateFarmScreen::percentText() const
{
    return m_services.translations->translate(u"farmCreation.flow.percentComplete"_s,
                                              {{u"percent"_s, QString::number(progressValue())}});
}

bool CreateFarmScreen::appBarShown() const
{
    // isHidden() tells whether the bar itself was hidden, so the answer is right even before the
    // screen is shown; isVisible() would be false then.
    return m_appBar && !m_appBar->isHidden();
}

QString CreateFarmScreen::errorText() const
{
    return m_snack ? m_snack->text() : QString();
}

// Null unless the snack is up and has an action. The notice about the locked design is shown with
// an empty action text, unlike creation errors.
QPushButton *CreateFarmScreen::retryButton() const
{
    return m_snack && !m_snack->isHidden() && !m_snack->actionButton()->isHidden() ? m_snack->actionButton() : nullptr;
}

// Selects the created farm, then leaves for the home screen. It suspends up to twice, and the
// screen may be deleted meanwhile, so `self` is tested after each wait before a member is used.
QCoro::Task<> CreateFarmScreen::finish()
{
    if (m_finishing)
        co_return;
    // Never reset: the first tap starts the way out, and further taps must not select the farm or
    // empty the navigator again.
    m_finishing = true;
    QPointer<CreateFarmScreen> self(this);
    QPointer<net::AuthController> auth(&m_services.auth);
    std::optional<qint64> farmId = m_createdFarmId;
    try {
        if (!farmId) {
            // The key the controller wrote when the farm was created.
            const std::optional<QString> user = m_services.auth.userId();
            if (user) {
                const std::optional<QString> stored = co_await m_services.secure.read(u"selectedFarmId_"_s + *user);
                bool ok = false;
                // Only a positive number counts as an id: "42" is taken, while a missing entry,
                // "0" or text that is no number leaves farmId empty and the selection is skipped.
                const qint64 id = stored ? stored->toLongLong(&ok) : 0;
                if (ok && id > 0)
                    farmId = id;
            }
        }
    } catch (const std::exception &) {
        // Leaving for the home screen still happens.
    }
    if (!self)
        co_return;
    // The auth controller is tested too, because it may have gone during the read above.
    if (farmId && auth) {
        QCoro::Task<> selecting = auth->add(net::SelectFarm{*farmId});
        Q_UNUSED(selecting);
        // The selection runs on its own; this fixed pause gives it time before the home screen
        // appears, but does not wait for its result.
        co_await QCoro::sleepFor(m_services.timings.selectWait);
    }
    if (!self)
        co_return;
    if (engine::Navigator *navigator = engine::Navigator::of(this)) {
        // Back to the home screen, after the tap that asked for it has ended.
        QPointer<engine::Navigator> home(navigator);
        // The pops delete or detach this screen, so they run from the event loop with the
        // navigator as context and touch no member of it. The pointer is tested at each turn, in
        // case a pop brings down the navigator itself.
        QTimer::singleShot(0, navigator, [home] {
            while (home && home->canPop())
                home->pop();
        });
    }
}

void CreateFarmScreen::closeWizard()
{
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// Steps 1 to 4 go back one page. The welcome page, the success page and the panel shown without
// access have nothing to go back to, so the screen closes without a question.
void CreateFarmScreen::onBackPressed()
{
    if (m_step >= 1 && m_step <= 4) {
        previousStep();
        return;
    }
    closeWizard();
}

// Asks before the entered design is given up. The screen may be gone by the time the answer comes,
// hence the guarded pointer.
QCoro::Task<> CreateFarmScreen::showCloseWarning()
{
    QPointer<CreateFarmScreen> self(this);
    const locale::Translations &t = *m_services.translations;
    ConfirmTexts texts{t.translate(u"farmCreation.flow.closeWarningTitle"_s),
                       t.translate(u"farmCreation.flow.closeWarningMessage"_s),
                       t.translate(u"farmCreation.flow.continueEditing"_s),
                       t.translate(u"farmCreation.flow.closeFlow"_s),
                       look::Red,
                       u"warning"_s,
                       look::Orange,
                       {},
                       {},
                       {}};
    const bool close = co_await askConfirmation(this, std::move(texts));
    if (close && self)
        self->closeWizard();
}

// Builds the help for the design step and hands it to the dialog host. The content starts without
// a parent, and its close button closes the dialog through the content widget.
void CreateFarmScreen::showDesignHelp()
{
    const locale::Translations &t = *m_services.translations;
    auto *content = new QWidget;
    content->setObjectName(u"designHelp"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(tintedIconBox(u"help_outline"_s, 22, look::Primary, content));
    auto *titles = new QVBoxLayout;
    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    titles->addWidget(look::textLabel(t.translate(u"farmCreation.flow.designHelpTitle"_s), bold, look::OnSurface, content));
    titles->addWidget(look::textLabel(t.translate(u"farmCreation.flow.designHelpSubtitle"_s),
                                      look::textFont(look::TextStyle::Caption), look::Muted, content));
    header->addLayout(titles, 1);
    auto *close = new QPushButton(look::icon(u"close"_s, 20, look::Muted), QString(), content);
    close->setObjectName(u"designHelpClose"_s);
    close->setFlat(true);
    close->setStyleSheet(look::textButtonStyle(look::Muted));
    connect(close, &QPushButton::clicked, content, [content] { ui::AppDialogs::close(content); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    const struct {
        const char16_t *icon;
        QColor colour;
        const char16_t *title;
        const char16_t *description;
    } entries[] = {
        {u"domain", BuildingColour, u"farmCreation.flow.helpBuildings", u"farmCreation.flow.helpBuildingsDesc"},
        {u"view_quilt", SectionColour, u"farmCreation.flow.helpSections", u"farmCreation.flow.helpSectionsDesc"},
        {u"grid_view", CoopColour, u"farmCreation.flow.helpCoops", u"farmCreation.flow.helpCoopsDesc"},
    };
    for (const auto &entry : entries)
        column->addWidget(iconRow(QString::fromUtf16(entry.icon), entry.colour, t.translate(QString::fromUtf16(entry.title)),
                                  t.translate(QString::fromUtf16(entry.description)), content));
    auto *tip = new QFrame(content);
    tip->setObjectName(u"HelpTip"_s);
    // A copy, so that the shared colour keeps its full opacity. HexArgb is needed below because
    // the default name() leaves out the alpha and the box would be solid.
    QColor amber = look::Amber;
    amber.setAlphaF(0.12);
    tip->setStyleSheet(u"#HelpTip { background: %1; border-radius: 10px; }"_s.arg(amber.name(QColor::HexArgb)));
    auto *tipLayout = new QHBoxLayout(tip);
    tipLayout->addWidget(designIcon(u"lightbulb"_s, 20, look::Amber, tip), 0, Qt::AlignTop);
    tipLayout->addWidget(look::textLabel(t.translate(u"farmCreation.flow.helpTip"_s),
                                         look::font(10, QFont::Normal, true), look::Amber, tip),
                         1);
    column->addWidget(tip);
    column->addStretch(1);
    ui::AppDialogs::open(content, this, 0.3 * height());
}

// Escape acts like the back arrow. Accepting the event keeps it from travelling on to a parent
// that might go back a second time.
void CreateFarmScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        onBackPressed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CreateFarmScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        onBackPressed();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Keeps both pages as large as the pager, also in the middle of a slide.
bool CreateFarmScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pager && event->type() == QEvent::Resize) {
        for (QWidget *page : {m_page.data(), m_leaving.data()})
            if (page)
                page->resize(m_pager->size());
        // During a slide the position is left to the animation, which works it out from the new
        // width; moving the page to 0 here would make it jump.
        if (m_page && m_slide->state() != QAbstractAnimation::Running)
            m_page->move(0, 0);
    }
    return QWidget::eventFilter(watched, event);
}

// The screen comes back without a parent, so the caller has to place it or delete it.
QWidget *newCreateFarmScreen(const CreateFarmServices &services)
{
    return new CreateFarmScreen(services);
}

// Does nothing if `context` has no navigator. The screen is created after that check, so none is
// left without an owner.
void showCreateFarmScreen(QWidget *context, const CreateFarmServices &services)
{
    engine::Navigator *navigator = engine::navigatorFor(context);
    if (!navigator)
        return;
    navigator->pushPage(new CreateFarmScreen(services), QString::fromUtf16(CreateFarmScreen::RouteName));
}

// Same as above, but with the caller's own location pages in place of the built-in step.
void showCreateFarmScreen(QWidget *context, const CreateFarmServices &services, LocationPagesFactory locationPages)
{
    engine::Navigator *navigator = engine::navigatorFor(context);
    if (!navigator)
        return;
    navigator->pushPage(new CreateFarmScreen(services, std::move(locationPages)),
                        QString::fromUtf16(CreateFarmScreen::RouteName));
}

} // namespace tolvane::farmdesign
