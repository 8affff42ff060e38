/*
 * Leads the user through adding animals to one flock: choose an animal type, place batches and
 * perhaps give them a shared birth date, review, apply. Type step and form are two pages of a
 * stacked layout, while the review is pushed as a screen of its own. They work on one shared
 * record, m_form, whose batches review and apply read back; chosen type and date are also held in
 * members. apply is a coroutine that may outlive the screen, so it copies what it needs before its
 * first co_await and tests guarded pointers afterwards.
 */
#include "flocks/screens/addanimalsscreen.h"

#include "locale/textforms.h"
#include "farm/operationcalls.h"

#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/addanimalspayload.h"
#include "flocks/assignment.h"
#include "flocks/customtypes.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/addanimalsreview.h"
#include "flocks/screens/animaltypestep.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "flocks/screens/flockwidgets.h"
#include "flocks/screens/structureassignmentstep.h"
#include "ui/pickers/datepicker.h"
#include "ui/screenpush.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

AddAnimalsScreen::AddAnimalsScreen(FlockServicesPtr services, farm::FlockSummary flock, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_flock(std::move(flock)),
      m_form(std::make_shared<AddAnimalsFormData>())
{
    setObjectName(u"AddAnimalsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#AddAnimalsScreen { background:%1; }"_s.arg(look::Background.name()));
    // Stays 0 while no farm data is loaded. m_farmId notes the farm the screen was opened on,
    // which apply later compares with the one selected by then.
    qint64 current = 0;
    if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state())) {
        current = qint64(data->animalsOfFlock(m_flock.id).size());
        m_farmId = data->selectedFarmId;
    }
    m_form->flockName = farm::flockDisplayName(m_flock, *m_services->translations);
    m_form->useIndividualDates = false;
    m_form->dateAtDayOld.reset();
    m_form->flockDetails.clear();
    // The record's total covers the animals already in the flock plus the staged ones. Nothing is
    // staged yet, so it starts at the present count.
    m_form->totalNumberOfFlock = current;

    m_views = new QStackedLayout(this);
    // The steps hold these callbacks, so they capture a guarded pointer and do nothing once the
    // screen is gone.
    QPointer<AddAnimalsScreen> self(this);
    m_typeStep = new AnimalTypeStep(
        m_services, m_flock, [self] {
            if (self)
                self->closeScreen();
        },
        [self](const QString &name, std::optional<qint64> typeId) {
            if (self)
                self->chooseType(name, typeId);
        },
        this);
    m_views->addWidget(m_typeStep);
    m_formView = buildForm();
    m_views->addWidget(m_formView);
    // The type step is built once and kept, so returning to it finds the same widget; the
    // placement step is rebuilt by showForm.
    m_views->setCurrentWidget(m_typeStep);
}

AddAnimalsScreen::~AddAnimalsScreen() = default;

QString AddAnimalsScreen::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

qint64 AddAnimalsScreen::stagedTotal() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return flocks::stagedTotal(m_form->flockDetails);
}

qint64 AddAnimalsScreen::existingCount() const
{
    // Works only while the record's total grows with its batches: 40 animals and batches of 10 and
    // 5 make a total of 55, and 55 - 15 gives 40 again.
    return m_form->totalNumberOfFlock - stagedTotal();
}

// Builds the frame of the form with empty texts. refreshForm fills them, and m_assignmentSlot
// stays empty until showForm puts a placement step in it, so showForm has to run before the page
// is shown.
QWidget *AddAnimalsScreen::buildForm()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"AddAnimalsForm"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(widgets::banner(view, u"playlist_add"_s, look::Green, tr(u"flockManagement.addAnimals.title"_s),
                                      [this] { showTypeSelection(); }));

    QWidget *header = widgets::card(view, u"AddAnimalsHeader"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 10, 12, 10);
    headerRow->addWidget(widgets::tintedIcon(u"pets"_s, look::Green, 40, 22, header));
    m_header = look::textLabel(QString(), look::font(15, QFont::Bold), look::OnSurface, header);
    m_header->setObjectName(u"AddAnimalsFlockLine"_s);
    headerRow->addWidget(m_header, 1);
    m_typeChip = widgets::badge(QString(), look::Blue, header);
    m_typeChip->setObjectName(u"AnimalTypeChip"_s);
    headerRow->addWidget(m_typeChip, 0, Qt::AlignVCenter);
    m_stagedChip = widgets::badge(QString(), look::Green, header);
    m_stagedChip->setObjectName(u"StagedChip"_s);
    headerRow->addWidget(m_stagedChip, 0, Qt::AlignVCenter);

    QWidget *batch = widgets::card(view, u"BatchDateCard"_s);
    auto *batchColumn = new QVBoxLayout(batch);
    batchColumn->setContentsMargins(12, 10, 12, 10);
    batchColumn->setSpacing(8);
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(widgets::materialIconLabel(u"cake"_s, 20, look::Primary, batch));
    switchRow->addWidget(look::textLabel(tr(u"flockManagement.addAnimals.batchDOB"_s), look::font(14, QFont::Medium),
                                         look::OnSurface, batch),
                         1);
    m_switch = new QCheckBox(batch);
    m_switch->setObjectName(u"BatchDateSwitch"_s);
    m_switch->setCursor(Qt::PointingHandCursor);
    // Set before the signal is connected: toggled would otherwise run setUseBatchDOB, whose
    // refreshForm reaches m_dateButton before it is created.
    m_switch->setChecked(m_useBatchDOB);
    connect(m_switch, &QCheckBox::toggled, this, &AddAnimalsScreen::setUseBatchDOB);
    switchRow->addWidget(m_switch);
    batchColumn->addLayout(switchRow);
    m_dateButton = new QPushButton(batch);
    m_dateButton->setObjectName(u"BatchDateButton"_s);
    m_dateButton->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped on purpose; a QCoro::Task starts at once and runs on without an
    // owner.
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickBatchDate(); });
    batchColumn->addWidget(m_dateButton);

    // The outer layout has no margins, which lets the banner span the full width, so the cards get
    // their side margins from a row of their own.
    for (QWidget *card : {header, batch}) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(card);
        layout->addLayout(row);
    }
    m_assignmentSlot = new QWidget(view);
    auto *slot = new QVBoxLayout(m_assignmentSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_assignmentSlot, 1);
    return view;
}

// A missing id marks the type as custom; apply then looks the name up or creates it. The choice is
// written both to the members, which apply and the chip read, and to the record shared with the
// placement step.
void AddAnimalsScreen::chooseType(const QString &name, std::optional<qint64> typeId)
{
    m_animalTypeName = name;
    m_animalTypeId = typeId;
    m_form->animalType = name;
    m_form->animalTypeId = typeId;
    m_form->isCustomAnimalType = !typeId.has_value();
    showForm();
}

void AddAnimalsScreen::showTypeSelection()
{
    m_typeSelection = true;
    m_views->setCurrentWidget(m_typeStep);
}

void AddAnimalsScreen::showForm()
{
    m_typeSelection = false;
    // A fresh placement page each time: it starts from the batches the record holds, so those not yet
    // confirmed with its continue are dropped, as going back promised.
    widgets::clearLayout(m_assignmentSlot->layout());
    QPointer<AddAnimalsScreen> self(this);
    m_assignment = new StructureAssignmentStep(
        m_services, m_form,
        [self] {
            if (self)
                self->review();
        },
        [self] {
            if (self)
                self->showTypeSelection();
        },
        m_assignmentSlot);
    m_assignmentSlot->layout()->addWidget(m_assignment);
    connect(m_assignment, &StructureAssignmentStep::assignmentChanged, this, &AddAnimalsScreen::refreshForm);
    // Runs after m_assignment points to the new step, so the staged chip counts that step's
    // batches and not the previous one's.
    refreshForm();
    m_views->setCurrentWidget(m_formView);
}

void AddAnimalsScreen::refreshForm()
{
    m_header->setText(farm::flockDisplayName(m_flock, *m_services->translations) + u" • "_s
                      + locale::translateCount(*m_services->translations, u"flockManagement.flockCard.animalCount"_s,
                                               existingCount()));
    const QString typeName = m_animalTypeName.value_or(QString());
    m_typeChip->setText(typeName);
    m_typeChip->setVisible(!typeName.isEmpty());
    // The chip follows the placement page as batches are added, before they are confirmed into the record.
    const qint64 staged = m_assignment ? m_assignment->assignment().assigned() : stagedTotal();
    m_stagedChip->setText(u"+"_s + QString::number(staged));
    m_stagedChip->setVisible(staged > 0);
    {
        // Without the blocker a changed check state would emit toggled, and setUseBatchDOB would
        // call back into this method.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_useBatchDOB);
    }
    m_dateButton->setVisible(m_useBatchDOB);
    // Red marks a date that is still missing, which review and apply refuse while the batch date
    // is on.
    if (m_batchDate) {
        m_dateButton->setText(widgets::formatDate(*m_batchDate, *m_services->translations));
        m_dateButton->setIcon(look::icon(u"calendar_today"_s, 18, look::Green));
        m_dateButton->setStyleSheet(look::outlinedButtonStyle(look::Green));
    } else {
        m_dateButton->setText(tr(u"common.selectDate"_s));
        m_dateButton->setIcon(look::icon(u"calendar_today"_s, 18, look::Red));
        m_dateButton->setStyleSheet(look::outlinedButtonStyle(look::Red));
    }
}

// Switching off keeps m_batchDate, so switching on again brings the earlier date back without a
// new pick. useIndividualDates is the exact opposite of the switch and must be set together with
// it.
void AddAnimalsScreen::setUseBatchDOB(bool on)
{
    m_useBatchDOB = on;
    m_form->useIndividualDates = !on;
    if (on && m_batchDate)
        m_form->dateAtDayOld = m_batchDate;
    // The placement step works on the same record, so it is told of the change made here.
    if (m_assignment)
        m_assignment->recordChanged();
    refreshForm();
}

void AddAnimalsScreen::setBatchDateOfBirth(const QDate &date)
{
    // An invalid date is ignored, and a date picked earlier stays in force.
    if (!date.isValid())
        return;
    m_batchDate = date;
    m_form->dateAtDayOld = date;
    if (m_assignment)
        m_assignment->recordChanged();
    refreshForm();
}

QCoro::Task<> AddAnimalsScreen::pickBatchDate()
{
    QPointer<AddAnimalsScreen> self(this);
    const QDate today = m_services->clock.today();
    ui::DatePickerOptions options;
    options.initial = m_batchDate.value_or(today);
    options.first = QDate(2000, 1, 1);
    options.last = today;
    // The picker takes the translations by reference, so this copy of the pointer keeps them alive
    // while the coroutine waits, even if the screen is destroyed meanwhile.
    const std::shared_ptr<const locale::Translations> t = m_services->translations;
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, *t, std::move(options));
    if (self && picked)
        setBatchDateOfBirth(*picked);
}

// Checks the confirmed batches and the date, then opens the review. Both refusals leave the form
// open, so the user can correct it and continue again.
void AddAnimalsScreen::review()
{
    refreshForm();
    if (stagedTotal() <= 0) {
        widgets::showMessage(this, tr(u"flockManagement.addAnimals.noAnimalsToAdd"_s), look::SnackKind::Warning,
                             m_services->timings.snack);
        return;
    }
    if (m_useBatchDOB && !m_batchDate) {
        widgets::showMessage(this, tr(u"flockManagement.addAnimals.selectBatchDate"_s), look::SnackKind::Error,
                             m_services->timings.snack);
        return;
    }
    std::vector<ReviewRow> rows;
    LocationLabels labels;
    const farm::FarmDataState &state = m_services->farmData.state();
    // Tag and name are left empty, so the sheet gives each row its general batch title and tells
    // the batches apart by place and count.
    for (const AssignmentEntry &entry : m_form->flockDetails)
        rows.push_back(ReviewRow{entry.number, labels.label(entry.pathId, state, *m_services->translations), {}, {}});
    QPointer<AddAnimalsScreen> self(this);
    auto *sheet = new FlockChangesReviewSheet(
        m_services->translations, m_flock.id, farm::flockDisplayName(m_flock, *m_services->translations), std::move(rows),
        [self] {
            if (self)
                self->apply();
        },
        [self] {
            // Back to the form, as it was; a change on its way goes on and is reported.
            auto *navigator = self && self->m_review ? engine::Navigator::of(self->m_review) : nullptr;
            if (navigator)
                navigator->finish(self->m_review);
        });
    // A review can be closed and opened again while a change still runs; the new sheet then starts
    // with apply disabled.
    sheet->setApplying(m_applying);
    m_review = sheet;
    // The result of the pushed screen is not awaited: the two callbacks above carry the user's
    // decision.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, sheet);
    Q_UNUSED(pushed);
}

// Checks everything again, since farm data or the selected farm may have changed while the review
// was open. It then settles the animal type's id, sends the batches and reports the outcome.
QCoro::Task<> AddAnimalsScreen::apply()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (m_applying || !data)
        co_return;
    if (!data->selectedFarmId) {
        widgets::showMessage(this, tr(u"common.noFarmSelected"_s), look::SnackKind::Error, m_services->timings.snack);
        co_return;
    }
    // The batches were placed with the paths of the farm the screen opened on, so they are not
    // sent to another one. Without a noted farm the comparison is skipped.
    if (m_farmId && data->selectedFarmId != m_farmId) {
        widgets::showMessage(this, tr(u"flockManagement.farmChanged"_s), look::SnackKind::Error,
                             m_services->timings.snack);
        co_return;
    }
    if (m_useBatchDOB && !m_batchDate) {
        widgets::showMessage(this, tr(u"flockManagement.addAnimals.selectBatchDOB"_s), look::SnackKind::Error,
                             m_services->timings.snack);
        co_return;
    }
    const qint64 count = stagedTotal();
    if (count <= 0)
        co_return;
    // One change at a time: apply stays disabled until this one's own outcome, however long the server takes.
    m_applying = true;
    if (m_review)
        m_review->setApplying(true);
    QPointer<AddAnimalsScreen> self(this);
    // Looked up now, because it could not be found through the screen once that is destroyed.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    // Holding the services keeps them, and the translations that t refers to, alive across each
    // co_await.
    const FlockServicesPtr services = m_services;
    const qint64 farmId = *data->selectedFarmId;
    const qint64 flockId = m_flock.id;
    const QString flockName = farm::flockDisplayName(m_flock, *m_services->translations);
    // Batches, date and type are copied here because the form can still be edited while the
    // request runs. data points into the controller's state and is not used after the first
    // co_await.
    const std::vector<AssignmentEntry> batches = m_form->flockDetails;
    const bool useBatch = m_useBatchDOB;
    const std::optional<QDate> batchDate = m_batchDate;
    std::optional<qint64> typeId = m_animalTypeId;
    const QString typeName = m_animalTypeName.value_or(QString()).trimmed();
    const std::optional<db::TypeRow> flockType = flockTypeWithId(*data->types, m_flock.typeId);
    const QString flockTypeName = flockType ? flockType->typeName : QString();
    // A typed name is first looked up among the stored animal types, so a type that exists already
    // is reused and not created twice.
    if (!typeId && !typeName.isEmpty())
        typeId = animalTypeNamed(*data->types, flockTypeName, typeName);
    const locale::Translations &t = *services->translations;
    // Messages go to this screen while it exists, otherwise to the page the navigator yields; the
    // result can be null, so callers test it. Capturing by reference works because the locals live
    // in the coroutine frame.
    const auto contextNow = [&self, &navigator]() -> QWidget * {
        return self ? static_cast<QWidget *>(self.data()) : widgets::pageOf(navigator);
    };
    // Has to run on each way out after m_applying was set, or the test at the top of apply would
    // refuse later attempts.
    const auto stopApplying = [&self] {
        if (!self)
            return;
        self->m_applying = false;
        if (self->m_review)
            self->m_review->setApplying(false);
    };

    if (!typeId && !typeName.isEmpty()) {
        // A type typed on the first page is stored first, so the animals carry its id.
        QCoro::Task<CreatedType> creating =
            createCustomType(services->operations, farmId, customAnimalTypeDraft(typeName, flockTypeName));
        const CreatedType created = co_await std::move(creating);
        // Ends here when the type could not be stored, so no animals are sent without the type the
        // user typed.
        if (!created.row) {
            stopApplying();
            if (QWidget *context = contextNow())
                widgets::showMessage(context, t.translate(u"common.error"_s) + u": "_s + created.errorText(t),
                                     look::SnackKind::Error, services->timings.snack);
            co_return;
        }
        typeId = created.row->typeId;
    }
    if (self) {
        // A retry after a failure sends the same type instead of creating it again.
        self->m_animalTypeId = typeId;
        self->m_form->animalTypeId = typeId;
    }

    // The same animals sent again (after a reply was lost) keep their request id, so they are added once.
    nlohmann::json payload = addAnimalsPayload(batches, typeId, useBatch, batchDate);
    // With the screen gone there is no retry to match, so the payload gets its request id without
    // m_requestIds.
    if (self)
        payload = self->m_requestIds.stamped(std::move(payload));
    else
        farm::withClientRequestId(payload);
    farm::AddAnimalsEvent event{farmId, flockId, std::move(payload)};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    // Comes before the outcome is looked at, so success and failure both release the button, and
    // before finish, while the screen can still be reached.
    stopApplying();
    // Closes the review with this screen, back to the one that opened it; the notice is shown there, after the
    // pages changed, so the page coming back does not cover it.
    if (outcome.succeeded() && self && navigator)
        navigator->finish(self);
    QWidget *context = outcome.succeeded() ? widgets::pageOf(navigator) : contextNow();
    if (!context)
        co_return;
    // count and flockName were taken before the first wait, so the notice describes what was sent,
    // not what the form holds by now.
    widgets::showOutcome(context, outcome,
                         locale::translateCount(t, u"flockManagement.addAnimals.successMessage"_s, count,
                                                {{u"flockName"_s, flockName}}),
                         t.translate(u"common.error"_s), t, services->timings.snack);
}

// Outside a navigator there is nothing to close, and the call has no effect.
void AddAnimalsScreen::closeScreen()
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

} // namespace tolvane::flocks
