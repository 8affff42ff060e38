/*
 * Runs the flock creation wizard over one shared form record, switching between a page for having
 * no farm, a denied panel and the wizard itself. Moves between steps go through showStep: it sets
 * m_step, builds a fresh page, slides it in and ends in refresh, which picks the mode and updates
 * title, progress and the review page. The form steps are handed the same m_record, and
 * submitFlock turns it into a request, with m_submitting blocking steps back and a second send
 * until the outcome arrives. Farm data comes in through onFarmData, which also settles whether the
 * produce page is part of the sequence.
 */
#include "flocks/screens/addflockscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/apierrordialog.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/flockpayload.h"
#include "flocks/screens/flockdetailsstep.h"
#include "flocks/screens/flockinfostep.h"
#include "flocks/screens/flockreviewstep.h"
#include "flocks/screens/flocksuccessstep.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flocktypestep.h"
#include "flocks/screens/flockwidgets.h"
#include "flocks/screens/produceselectionstep.h"
#include "flocks/screens/structureassignmentstep.h"
#include "locale/translations.h"
#include "net/apierror.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// Holds the page on show and slides the next one in from the side it comes from.
class PageHost final : public QWidget {
public:
    PageHost(engine::Duration duration, QWidget *parent) : QWidget(parent), m_duration(duration) {}

    // Takes page over as a child and replaces the current one. Direction 1 brings it in from the
    // right, -1 from the left: at width 400 and direction 1 the new page travels from x 400 to 0
    // while the old one goes from 0 to -400.
    void setPage(QWidget *page, int direction)
    {
        QWidget *old = m_page;
        m_page = page;
        page->setParent(this);
        const int w = width();
        page->setGeometry(rect().translated(direction * w, 0));
        page->show();
        // With no previous page, no duration or a host without width there is nothing to slide, so
        // the page takes its final place and the old one goes at once. On the first call old is
        // null and the delete does nothing.
        if (!old || m_duration.count() <= 0 || w <= 0) {
            page->setGeometry(rect());
            delete old;
            return;
        }
        const QEasingCurve curve = look::cubic(0.42, 0, 0.58, 1);
        // Both animations are children of the page they move, so a page deleted during the slide
        // takes its animation with it.
        auto *in = new QPropertyAnimation(page, "pos", page);
        in->setDuration(engine::toTimerMs(m_duration));
        in->setStartValue(QPoint(direction * w, 0));
        in->setEndValue(QPoint(0, 0));
        in->setEasingCurve(curve);
        auto *out = new QPropertyAnimation(old, "pos", old);
        out->setDuration(engine::toTimerMs(m_duration));
        out->setStartValue(QPoint(0, 0));
        out->setEndValue(QPoint(-direction * w, 0));
        out->setEasingCurve(curve);
        // The old page has to live until it is out of view, so its deletion hangs on the end of
        // its own slide.
        connect(out, &QPropertyAnimation::finished, old, &QObject::deleteLater);
        // Without this, a second click during the slide could still press a button on the leaving
        // page and move the wizard again.
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        in->start(QAbstractAnimation::DeleteWhenStopped);
        out->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    // Pages are placed by hand, not by a layout, so the current one has to follow the host's size
    // here. A page on its way out keeps the size it had.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_page)
            m_page->setGeometry(rect());
    }

private:
    engine::Duration m_duration;
    // Becomes null if the page is destroyed elsewhere, so a resize does not touch a dead widget.
    QPointer<QWidget> m_page;
};

} // namespace

AddFlockScreen::AddFlockScreen(FlockServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::make_shared<AddAnimalsFormData>()),
      m_notice(new QTimer(this))
{
    setObjectName(u"AddFlockScreen"_s);
    // Runs once per request: submitFlock starts it and stops it when the outcome arrives. Its
    // firing shows a notice and does not cancel the request.
    m_notice->setSingleShot(true);
    m_notice->setInterval(engine::toTimerMs(m_services->timings.wizardNotice));
    connect(m_notice, &QTimer::timeout, this, &AddFlockScreen::showTimedOutNotice);

    m_modes = new QStackedLayout(this);
    m_noFarm = buildNoFarmPage();
    m_modes->addWidget(m_noFarm);

    m_wizard = new QWidget(this);
    m_wizard->setObjectName(u"FlockWizard"_s);
    auto *column = new QVBoxLayout(m_wizard);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new QWidget(m_wizard);
    auto *titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setContentsMargins(4, 4, 16, 0);
    auto *back = new QPushButton(m_titleBar);
    back->setObjectName(u"TitleBack"_s);
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(look::icon(u"arrow_back"_s, 22, look::OnSurface));
    back->setStyleSheet(look::textButtonStyle(look::OnSurface));
    connect(back, &QPushButton::clicked, this, &AddFlockScreen::requestBack);
    titleRow->addWidget(back);
    m_title = look::textLabel(QString(), look::font(17, QFont::Bold), look::OnSurface, m_titleBar);
    m_title->setObjectName(u"WizardTitle"_s);
    titleRow->addWidget(m_title, 1);
    column->addWidget(m_titleBar);

    m_progress = new QWidget(m_wizard);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(16, 4, 16, 4);
    progressColumn->setSpacing(4);
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    progressColumn->addWidget(m_progressBar);
    auto *progressTexts = new QHBoxLayout();
    m_stepOf = look::textLabel(QString(), look::font(11), look::Muted, m_progress);
    m_stepOf->setObjectName(u"WizardStepOf"_s);
    m_percent = look::textLabel(QString(), look::font(11), look::Muted, m_progress);
    m_percent->setObjectName(u"WizardPercent"_s);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressTexts->addWidget(m_stepOf, 1);
    progressTexts->addWidget(m_percent, 1);
    progressColumn->addLayout(progressTexts);
    column->addWidget(m_progress);

    m_pageHost = new PageHost(m_services->timings.page, m_wizard);
    column->addWidget(m_pageHost, 1);
    m_modes->addWidget(m_wizard);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to the times when the focus is in this screen or one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &AddFlockScreen::requestBack);

    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &AddFlockScreen::onFarmData);
    // Called by hand because the signal reports later changes, not the state already there. It
    // comes before showStep so that, with a farm loaded, the produce page is decided before the
    // first page is built.
    onFarmData();
    showStep(0, 1);
}

AddFlockScreen::~AddFlockScreen() = default;

QString AddFlockScreen::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

// Maps a step to its page through one of two lists, whose last index has to equal lastStep: 6 with
// the produce page, 5 without. Step 3 is Type in the first list and Assignment in the second. A
// step out of range is clamped to the first or last page.
AddFlockScreen::Page AddFlockScreen::pageAt(int step) const
{
    static const Page withProduce[] = {Page::Info,       Page::Details, Page::Produce, Page::Type,
                                       Page::Assignment, Page::Review,  Page::Success};
    static const Page withoutProduce[] = {Page::Info, Page::Details, Page::Type, Page::Assignment, Page::Review,
                                          Page::Success};
    const int last = lastStep();
    const int index = std::clamp(step, 0, last);
    return m_showProduceStep ? withProduce[index] : withoutProduce[index];
}

void AddFlockScreen::onFarmData()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    m_hasFarm = data && data->farm.has_value();
    // Decided once, from the first loaded farm: the flock just created does not take the page away.
    if (m_hasFarm && !m_produceDecided) {
        // Set even if the wizard has already left the welcome page, so a later load does not
        // reopen the question.
        m_produceDecided = true;
        // Both conditions are needed: a farm without flocks but with primaryProduceId 5 skips the
        // produce page, with 0 or 1 it gets it.
        const bool needsProduce = data->flocks->empty() && data->farm->primaryProduceId <= 1;
        // Changing the list later would shift the pages under the user: step 2 is Produce in one
        // list and Type in the other.
        if (m_step == 0) {
            m_showProduceStep = needsProduce;
            m_record->needsPrimaryProduce = needsProduce;
        }
    }
    refresh();
}

// Picks the mode in a fixed order: no farm, then missing access, then the wizard. Switching modes
// leaves m_step and the built page alone, so the wizard comes back where it was.
void AddFlockScreen::refresh()
{
    if (!m_hasFarm) {
        m_modes->setCurrentWidget(m_noFarm);
        return;
    }
    if (!m_services->access.hasFeatureAccess(FeatureCode)) {
        // Built on first need and kept, since a new panel on each refresh would pile up in
        // m_modes.
        if (!m_denied) {
            m_denied = new QWidget(this);
            auto *layout = new QVBoxLayout(m_denied);
            widgets::showDeniedPanel(*m_services, layout, FeatureCode, u"privy.features.flockCreation"_s,
                                     u"privy.messages.flockCreationDesc"_s);
            m_modes->addWidget(m_denied);
        }
        m_modes->setCurrentWidget(m_denied);
        return;
    }
    m_modes->setCurrentWidget(m_wizard);
    const int last = lastStep();
    const bool chrome = m_step > 0 && m_step < last;
    m_titleBar->setVisible(chrome);
    m_progress->setVisible(chrome);
    m_title->setText(titleText());
    m_stepOf->setText(stepText());
    m_percent->setText(percentText());
    // The first step after the welcome counts as empty and success would be full. With last 5,
    // step 2 gives 1000 * 1 / 4 = 250 and the review, step 4, gives 750.
    if (chrome)
        m_progressBar->setValue(int(std::lround(1000.0 * (m_step - 1) / (last - 1))));
    // The review page learns of m_submitting here, so a change of that flag has to be followed by
    // refresh.
    if (m_review)
        m_review->setSubmitting(m_submitting);
}

QString AddFlockScreen::titleText() const
{
    const int last = lastStep();
    if (m_step <= 0 || m_step >= last)
        return {};
    // The early return has already caught the steps of Info and Success, so those cases just
    // complete the switch.
    const auto key = [](Page page) {
        switch (page) {
        case Page::Info:
            return u"flockCreation.flow.welcome"_s;
        case Page::Details:
            return u"flockCreation.flow.flockDetails"_s;
        case Page::Produce:
            return u"flockCreation.flow.produceSelection"_s;
        case Page::Type:
            return u"flockCreation.flow.typeSelection"_s;
        case Page::Assignment:
            return u"flockCreation.flow.structureAssignment"_s;
        case Page::Review:
            return u"flockCreation.flow.review"_s;
        case Page::Success:
            break;
        }
        return u"flockCreation.flow.success"_s;
    };
    // The total is lastStep, which counts the success page, so the review reads 4/5, or 5/6 with
    // the produce page.
    return tr(key(pageAt(m_step))) + u" ("_s + QString::number(m_step) + u'/' + QString::number(last) + u')';
}

QString AddFlockScreen::stepText() const
{
    const int last = lastStep();
    if (m_step <= 0 || m_step >= last)
        return {};
    return tr(u"flockCreation.flow.stepOf"_s,
              {{u"current"_s, QString::number(m_step)}, {u"total"_s, QString::number(last)}});
}

QString AddFlockScreen::percentText() const
{
    const int last = lastStep();
    if (m_step <= 0 || m_step >= last)
        return {};
    // To the nearest whole number, a half going up.
    const int percent = int(std::floor(100.0 * (m_step - 1) / (last - 1) + 0.5));
    return tr(u"flockCreation.flow.percentComplete"_s, {{u"percent"_s, QString::number(percent)}});
}

// Makes a new page on each visit. What is to survive a step back and forth therefore has to be in
// m_record, not in a page's widgets.
QWidget *AddFlockScreen::buildPage(Page page)
{
    const auto next = [this] { nextStep(); };
    const auto back = [this] { previousStep(); };
    // An earlier review page may still be sliding out; clearing the pointer keeps refresh from
    // addressing it. The Review case below sets it again.
    m_review = nullptr;
    switch (page) {
    case Page::Info:
        return new FlockInfoStep(m_services, next, [this] { closeScreen(); });
    case Page::Details:
        return new FlockDetailsStep(m_services, m_record, next, back);
    case Page::Produce:
        return new ProduceSelectionStep(m_services, m_record, next, back);
    case Page::Type:
        return new FlockTypeStep(m_services, m_record, next, back);
    case Page::Assignment:
        return new StructureAssignmentStep(m_services, m_record, next, back);
    case Page::Review: {
        // The review gets submitFlock in place of next, so its button leads to success through the
        // request's outcome. The returned task is dropped, and a QCoro task runs on without it.
        auto *review = new FlockReviewStep(m_services, m_record, [this] {
            // A press while the request runs does nothing.
            if (!m_submitting)
                submitFlock();
        }, back);
        m_review = review;
        return review;
    }
    case Page::Success:
        return new FlockSuccessStep(m_services, *m_record, [this] { closeScreen(); },
                                    [this] { startAnotherFlock(); });
    }
    return new QWidget();
}

// The step is stored as given, so callers have to keep it between 0 and lastStep. The closing
// refresh needs both the new m_step and the m_review that buildPage has just set or cleared.
void AddFlockScreen::showStep(int step, int direction)
{
    m_step = step;
    QWidget *page = buildPage(pageAt(step));
    m_page = page;
    // m_pageHost is a plain QWidget pointer because PageHost is local to this file. The cast holds
    // as long as the constructor puts a PageHost there.
    static_cast<PageHost *>(m_pageHost)->setPage(page, direction);
    refresh();
}

void AddFlockScreen::nextStep()
{
    if (m_step < lastStep())
        showStep(m_step + 1, 1);
}

void AddFlockScreen::previousStep()
{
    // While a request runs the review page stays in place to show its state.
    if (m_submitting || m_step <= 0)
        return;
    showStep(m_step - 1, -1);
}

bool AddFlockScreen::handleBackRequest()
{
    if (m_submitting)
        return false;
    // From the success page a step back would lead to the review of a flock already created, so
    // back closes the screen there.
    if (m_step > 0 && m_step < lastStep()) {
        previousStep();
        return false;
    }
    return true;
}

void AddFlockScreen::requestBack()
{
    // Without a farm the steps are out of view, so back closes at once instead of moving a hidden
    // page.
    if (!m_hasFarm || handleBackRequest())
        closeScreen();
}

void AddFlockScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AddFlockScreen::closeScreen()
{
    // Outside a navigator there is nothing to finish, and the call does nothing.
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// Called from the success page, when a flock exists, so the produce page is dropped and lastStep
// becomes 5. The welcome is skipped: step 1 is Details in both lists, and it slides in from the
// left.
void AddFlockScreen::startAnotherFlock()
{
    m_showProduceStep = false;
    m_record->reset();
    showStep(1, -1);
}

// Sends the record and waits without blocking the window. m_submitting is raised before the wait,
// which makes a second call return at once, and lowered before a result or error is shown.
QCoro::Task<> AddFlockScreen::submitFlock()
{
    if (m_submitting)
        co_return;
    m_submitting = true;
    refresh();
    // The screen can be destroyed during the wait, and self tells so afterwards.
    QPointer<AddFlockScreen> self(this);
    const FlockServicesPtr services = m_services;
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(services->farmData.state());
    // The selected farm wins over the loaded farm's own id: with 7 selected and farm 3 loaded, the
    // flock goes to 7. Without loaded data, or with neither id, nothing is sent.
    const std::optional<qint64> farmId =
        data ? (data->selectedFarmId ? data->selectedFarmId
                                     : (data->farm ? std::optional<qint64>(data->farm->farmId) : std::nullopt))
             : std::nullopt;
    if (!farmId) {
        m_submitting = false;
        refresh();
        access::showApiErrorDialog(
            this, std::make_exception_ptr(std::runtime_error(tr(u"flockCreation.flow.noFarmDataAvailable"_s).toStdString())),
            services->translations);
        co_return;
    }
    // Built before the wait, from the record as it stands when the request is made.
    farm::CreateFlockEvent event{createFlockPayload(*m_record, *farmId)};
    m_notice->start();
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // No member, m_notice included, may be touched before this check.
    if (!self)
        co_return;
    m_notice->stop();
    // Lowered ahead of the switch because refresh and showStep pass the flag on to the review
    // page.
    m_submitting = false;
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        // Wherever the user went meanwhile, the created flock is confirmed on the success page.
        showStep(lastStep(), 1);
        break;
    case farm::OutcomeKind::AccessDenied:
        refresh(); // the shared deny dialog says why
        break;
    case farm::OutcomeKind::NetworkFailure:
        refresh();
        access::showApiErrorDialog(this,
                                   // The notice tells a lost connection by its words: the English table's.
                                   std::make_exception_ptr(std::runtime_error(
                                       locale::Translations::english()->translate(u"apiErrors.cannotConnect"_s).toStdString())),
                                   services->translations);
        break;
    case farm::OutcomeKind::Failed:
        refresh();
        access::showApiErrorDialog(
            this, std::make_exception_ptr(net::ApiError(0, net::ApiErrorCode::UNKNOWN_ERROR, outcome.message)),
            services->translations);
        break;
    }
}

void AddFlockScreen::showTimedOutNotice()
{
    if (!m_submitting)
        return;
    // The request goes on: create stays disabled until its own outcome, so no second flock is sent.
    access::showApiErrorDialog(this,
                               std::make_exception_ptr(net::ApiError(0, net::ApiErrorCode::CONNECTION_TIMEOUT,
                                                                     tr(u"flockCreation.flow.requestTimedOut"_s))),
                               m_services->translations);
}

// The ways out of this page call closeScreen directly, as the step logic of requestBack has no
// meaning here.
QWidget *AddFlockScreen::buildNoFarmPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"NoFarmPage"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 16, 16);
    auto *titleRow = new QHBoxLayout();
    auto *back = new QPushButton(page);
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(look::icon(u"arrow_back"_s, 22, look::OnSurface));
    back->setStyleSheet(look::textButtonStyle(look::OnSurface));
    connect(back, &QPushButton::clicked, this, &AddFlockScreen::closeScreen);
    titleRow->addWidget(back);
    titleRow->addWidget(look::textLabel(tr(u"flockCreation.flow.title"_s), look::font(17, QFont::Bold),
                                        look::OnSurface, page),
                        1);
    column->addLayout(titleRow);
    column->addStretch(1);
    column->addWidget(iconLabel(u"agriculture"_s, 72, look::Muted, page), 0, Qt::AlignHCenter);
    auto *heading = look::textLabel(tr(u"flockCreation.noFarm.title"_s), look::font(20, QFont::Bold), look::OnSurface,
                                    page);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *message = look::textLabel(tr(u"flockCreation.noFarm.message"_s), look::font(13), look::Muted, page);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    if (m_services->openCreateFarm) {
        auto *create = widgets::filledButton(tr(u"flockCreation.noFarm.createFarm"_s), look::Primary, page, u"add"_s);
        connect(create, &QPushButton::clicked, this, [this] {
            // Navigator and callback are taken before closeScreen, after which this screen may be
            // gone and m_services with it. The callback gets the page that is current once this
            // one has closed, and is skipped if there is none.
            QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
            const std::function<void(QWidget *)> open = m_services->openCreateFarm;
            closeScreen();
            if (navigator && navigator->currentPage() && open)
                open(navigator->currentPage());
        });
        column->addWidget(create, 0, Qt::AlignHCenter);
    }
    auto *goBack = widgets::textButton(tr(u"common.goBack"_s), look::Muted, page);
    connect(goBack, &QPushButton::clicked, this, &AddFlockScreen::closeScreen);
    column->addWidget(goBack, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace tolvane::flocks
