// The six pages that pick one catalogue type of the farm: cleaning, feed, product, medication, illness and
// cause of death. Each is the shared type picker for one category; a choice is stored and the wizard moves
// on at once.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/customtypes.h"
#include "locale/translations.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

using Slot = std::optional<db::TypeRow> DataReportWizardState::*;

struct TypePage {
    const char16_t *stepId;
    const char16_t *category;
    const char16_t *titleKey;
    const char16_t *questionKey;
    Slot slot;
};

constexpr TypePage TypePages[] = {
    {steps::CleaningType, u"cleaning_type", u"dataReporting.titles.selectCleaningType",
     u"dataReporting.questions.whatCleaningType", &DataReportWizardState::selectedCleaningType},
    {steps::FeedType, u"feed_type", u"dataReporting.titles.selectFeedType", u"dataReporting.questions.whatFeedType",
     &DataReportWizardState::selectedFeedType},
    {steps::ProductType, u"produce_type", u"dataReporting.titles.selectProductType",
     u"dataReporting.questions.whatProductType", &DataReportWizardState::selectedProduceType},
    {steps::Medication, u"medication_type", u"dataReporting.titles.selectMedicationType",
     u"dataReporting.questions.whatMedicationType", &DataReportWizardState::selectedMedicationType},
    {steps::IllnessType, u"illness_type", u"dataReporting.titles.selectIllnessType",
     u"dataReporting.questions.whatIllnessType", &DataReportWizardState::selectedIllnessType},
    {steps::VisitorType, u"visitor_type", u"dataReporting.titles.selectVisitorType",
     u"dataReporting.questions.whatVisitorType", &DataReportWizardState::selectedVisitorType},
    {steps::CauseOfDeath, u"mortality_cause_type", u"dataReporting.titles.selectCauseOfDeath",
     u"dataReporting.questions.whatCausedDeath", &DataReportWizardState::selectedMortalityCause},
};

/// A sale or a remittance is made from stock.
bool selling(const DataReportWizardState &state)
{
    return state.produceReportType == u"sales"_s || state.produceReportType == u"remit_payment"_s;
}

/// The type the server stored for a type made in the picker's create tab (id 0): a report names types by id,
/// so a new one is saved first, its price sent the one way every type the app creates is. None when it could not
/// be saved.
QCoro::Task<std::optional<db::TypeRow>> savedType(ReportWizardContext *context, db::TypeRow type)
{
    const ReportScreenServices &services = context->services();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services.farmData.state());
    if (!services.farmOperations || !loaded || !loaded->selectedFarmId)
        co_return std::nullopt;
    const QString shownUnit = flocks::typedPriceUnit(type, loaded);
    // The stored row, not the draft: its price is the one kept (hundredths), which the amount page reads.
    flocks::CreatedType created =
        co_await flocks::createCustomType(*services.farmOperations, *loaded->selectedFarmId, std::move(type), shownUnit);
    co_return std::move(created.row);
}

QCoro::Task<> choose(QPointer<QWidget> page, ReportWizardContext *context, Slot slot, db::TypeRow type)
{
    if (type.typeId <= 0) {
        std::optional<db::TypeRow> saved = co_await savedType(context, std::move(type));
        if (!page)
            co_return;
        if (!saved) {
            look::showSnack(context->widget(), context->translations().translate(u"validation.customTypeNotSaved"_s),
                            look::SnackKind::Error);
            co_return;
        }
        type = std::move(*saved);
    }
    context->state().*slot = std::move(type);
    context->stateChanged();
    context->nextStep();
}

QWidget *typePage(ReportWizardContext &context, const TypePage &page)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    const bool product = page.category == std::u16string_view(u"produce_type");
    const bool fromStock = product && selling(state);
    const QString question = t.translate(fromStock ? u"dataReporting.questions.selectProductFromInventory"_s
                                                   : QString::fromUtf16(page.questionKey));
    auto *widget = stepPage(t.translate(QString::fromUtf16(page.titleKey)), question);

    ui::TypePickerOptions options;
    options.category = QString::fromUtf16(page.category);
    options.allowCustomCreation = !fromStock;
    options.showStock = fromStock;
    options.inStockOnly = fromStock;
    options.selectedType = state.*page.slot;
    options.database = context.services().database;
    ReportWizardContext *wizard = &context;
    const Slot slot = page.slot;
    QPointer<QWidget> guard(widget);
    auto *picker = new ui::TypePicker(context.services().selectors, std::move(options),
                                      [wizard, slot, guard](const db::TypeRow &type) {
                                          QCoro::Task<> choosing = choose(guard, wizard, slot, type);
                                          Q_UNUSED(choosing);
                                      });
    picker->setObjectName(u"typePicker"_s);
    widget->layout()->addWidget(picker);
    static_cast<QVBoxLayout *>(widget->layout())->setStretchFactor(picker, 1);
    return widget;
}

} // namespace

void registerTypeSteps(ReportStepRegistry &registry)
{
    for (const TypePage &page : TypePages)
        registry.add(QString::fromUtf16(page.stepId), [&page](ReportWizardContext &context) { return typePage(context, page); });
}

} // namespace tolvane::reports
