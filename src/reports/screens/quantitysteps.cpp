// The pages that ask a number: feed, water, average weight, product quantity, dosage, ill animals and deaths.
// Each is the numeric keypad card; every change is kept in the wizard and a confirm moves on.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "reports/reportunits.h"
#include "ui/numerickeypad.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

using Amount = std::optional<double> DataReportWizardState::*;

// Only a missing selection leads to the fallback, which is a translation key and not a text: with
// no feed type chosen, `labels.feed` is translated and stands in for the name.
QString typeNameOr(const std::optional<db::TypeRow> &type, const QString &fallbackKey, const locale::Translations &t)
{
    return type ? locale::localizedTypeName(*type, t) : t.translate(fallbackKey);
}

/// The page around a keypad: an optional line above it (a hint or a choice), then the keypad.
QWidget *keypadPage(ui::NumericKeypadFields fields, QWidget *above = nullptr)
{
    // The page has no parent yet, so the receiver has to place it in a widget tree. The line above
    // needs no parent of its own: adding it to the page's layout makes it a child of the page.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(8);
    if (above)
        column->addWidget(above);
    // The fields are moved into the keypad here, so a page that wants to change one of them has to
    // do it before calling `keypadPage`.
    auto *keypad = new ui::NumericKeypad(std::move(fields), page);
    keypad->setObjectName(u"quantityKeypad"_s);
    column->addWidget(keypad);
    // The stretch takes the spare height, which keeps the keypad at the top of a tall page.
    column->addStretch(1);
    return page;
}

QLabel *hint(const QString &text)
{
    QFont font = look::textFont(look::TextStyle::Caption);
    font.setItalic(true);
    auto *label = look::textLabel(text, font, look::Muted);
    label->setObjectName(u"quantityHint"_s);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// What sets one amount page apart from another. The pointers own nothing and `amountFields` turns
// them into strings, so string literals suit them.
struct AmountPage {
    const char16_t *labelKey;
    const char16_t *questionKey;
    const char16_t *instructionKey;
    const char16_t *icon;
    QColor colour;
};

/// A decimal amount kept in `field`, entered in `unit`.
ui::NumericKeypadFields amountFields(ReportWizardContext &context, const AmountPage &page, Amount field,
                                     const QString &unit, const QString &question)
{
    const locale::Translations &t = context.translations();
    // The callbacks run long after this function has returned, so they hold a pointer to the
    // wizard context, which must outlive the keypad. Nothing of `page` is captured, because it is
    // a local of the caller.
    ReportWizardContext *wizard = &context;
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(t);
    fields.label = t.translate(QString::fromUtf16(page.labelKey));
    fields.unit = unit;
    // The member pointer picks the state field, so one function serves every decimal page. Storing
    // on each change keeps the number even when the user leaves the page without a confirm.
    fields.onChanged = [wizard, field](double value) { wizard->state().*field = value; };
    // The value is stored before `nextStep`, so the wizard moves on with the confirmed number
    // already in its state.
    fields.onConfirm = [wizard, field](double value) {
        wizard->state().*field = value;
        wizard->nextStep();
    };
    // A number entered earlier comes back when the page is built again; an amount that was not
    // entered yet is passed on as unset, not as 0.
    fields.initialValue = context.state().*field;
    fields.icon = QString::fromUtf16(page.icon);
    fields.iconColor = page.colour;
    // The icon's background is the accent at one fifth strength: 0x33 is 51, and 51 of 255 is 20
    // %.
    fields.iconBackgroundColor = QColor(page.colour.red(), page.colour.green(), page.colour.blue(), 0x33);
    fields.title = question;
    fields.subtitle = t.translate(QString::fromUtf16(page.instructionKey), {{u"unit"_s, unit}});
    return fields;
}

QWidget *feedQuantity(ReportWizardContext &c)
{
    const AmountPage page{u"labels.feedQuantity", u"dataReporting.questions.feedQuantity",
                          u"dataReporting.instructions.enterFeedQuantity", u"restaurant", look::Orange};
    // The question names the chosen feed, so it is translated here with its parameter and handed
    // over as finished text.
    const QString question = c.translations().translate(
        u"dataReporting.questions.feedQuantity"_s,
        {{u"feedType"_s, typeNameOr(c.state().selectedFeedType, u"labels.feed"_s, c.translations())}});
    return keypadPage(amountFields(c, page, &DataReportWizardState::feedQuantity, c.state().units.weight, question));
}

QWidget *waterIntake(ReportWizardContext &c)
{
    const AmountPage page{u"labels.waterIntake", u"dataReporting.questions.waterIntake",
                          u"dataReporting.instructions.enterWaterQuantity", u"local_drink", look::Blue};
    return keypadPage(amountFields(c, page, &DataReportWizardState::waterVolume, c.state().units.volume,
                                   c.translations().translate(u"dataReporting.questions.waterIntake"_s)));
}

QWidget *averageWeight(ReportWizardContext &c)
{
    const AmountPage page{u"labels.averageWeight", u"dataReporting.questions.averageWeight",
                          u"dataReporting.instructions.enterAverageWeight", u"fitness_center", look::Blue};
    // The weight unit is the same setting that the feed page uses, so both pages follow one choice
    // of the user.
    return keypadPage(amountFields(c, page, &DataReportWizardState::averageWeight, c.state().units.weight,
                                   c.translations().translate(u"dataReporting.questions.averageWeight"_s)));
}

/// A product's accent by its name: eggs orange, milk blue, meat red, fish teal, wool brown, others grey.
QColor productColour(const QString &name)
{
    // The whole name has to match once its case is folded: "Milk" becomes blue, while "Goat milk"
    // falls through to grey.
    const QString lower = name.toLower();
    if (lower == u"eggs"_s)
        return look::Orange;
    if (lower == u"milk"_s)
        return look::Blue;
    if (lower == u"meat"_s)
        return look::Red;
    if (lower == u"fish"_s)
        return QColor(0x00, 0x96, 0x88);
    if (lower == u"wool"_s)
        return QColor(0x79, 0x55, 0x48);
    return look::Grey;
}

QWidget *productQuantity(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    const DataReportWizardState &s = c.state();
    const QColor accent = productColour(typeNameOr(s.selectedProduceType, u"labels.product"_s, t));
    const AmountPage page{u"labels.productQuantity", u"dataReporting.questions.productQuantity",
                          u"dataReporting.instructions.enterProductQuantity", u"shopping_basket", accent};
    const QString unit = productUnitLabel(s.selectedProduceType, s.units, t);
    const QString question = t.translate(
        u"dataReporting.questions.productQuantity"_s,
        {{u"productType"_s, typeNameOr(s.selectedProduceType, u"labels.product"_s, t)}});
    // The common fields come first and are then adjusted, as the keypad gets them only at the end
    // in `keypadPage`.
    ui::NumericKeypadFields fields = amountFields(c, page, &DataReportWizardState::produceQuantity, unit, question);
    fields.allowDecimal = unit != u"pieces"_s;
    QWidget *above = nullptr;
    if (s.produceReportType == u"sales"_s) {
        // In a sale, the choice of payment status stands above the keypad. It is a step of its
        // own, borrowed through the registry; if none is registered, `above` stays null and the
        // page shows the keypad alone.
        if (const ReportStepFactory *chips = c.services().steps->find(u"payment_status_choice"_s))
            above = (*chips)(c);
    } else {
        above = hint(t.translate(u"dataReporting.hints.zeroProduceAllowed"_s));
    }
    return keypadPage(std::move(fields), above);
}

QWidget *dosage(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    const DataReportWizardState &s = c.state();
    const AmountPage page{u"labels.dosagePerAnimal", u"dataReporting.questions.dosageFor",
                          u"dataReporting.instructions.enterDosagePerAnimal", u"medical_services",
                          QColor(0x9c, 0x27, 0xb0)};
    const QString unit = dosageUnitLabel(s.selectedMedicationType, s.units, t);
    const QString question = t.translate(
        u"dataReporting.questions.dosageFor"_s,
        {{u"medication"_s, typeNameOr(s.selectedMedicationType, u"words.medication"_s, t)}});
    ui::NumericKeypadFields fields = amountFields(c, page, &DataReportWizardState::dosage, unit, question);
    ReportWizardContext *wizard = &c;
    // This replaces the confirm set by `amountFields`, which takes any number. The change callback
    // stays as it was, so the state follows the typing and the check applies when the user wants
    // to move on.
    fields.onConfirm = [wizard](double value) {
        // Zero, negative, infinite and NaN values are all turned away. A confirm of 0 shows the
        // warning and stays on the page; 0.5 is stored and leads to the next step.
        if (!std::isfinite(value) || !(value > 0)) {
            // Without a navigator around the wizard there is no message, but the step is still
            // refused.
            if (engine::Navigator *navigator = engine::Navigator::of(wizard->widget()))
                navigator->showSnackBar(wizard->translations().translate(u"validation.dosageMustBePositive"_s),
                                        wizard->services().timings.warning, look::Red);
            return;
        }
        wizard->state().dosage = value;
        wizard->nextStep();
    };
    return keypadPage(std::move(fields));
}

/// A count of animals: whole numbers, shown empty while 0; a change of the count changes the pages after it.
QWidget *countPage(ReportWizardContext &c, bool illness)
{
    const locale::Translations &t = c.translations();
    const DataReportWizardState &s = c.state();
    // The illness count is a plain number, while the mortality count is optional; an unset one is
    // treated as 0 for display.
    const qint64 current = illness ? s.illnessCount : s.mortalityCount.value_or(0);
    ReportWizardContext *wizard = &c;
    const auto store = [wizard, illness](double value) {
        // Rounding a NaN or infinite number to an integer has no defined result, so such input
        // becomes 0 first. Halves round away from zero and negatives are raised to 0: 2.5 is
        // stored as 3 and -4 as 0.
        const qint64 count = std::isfinite(value) ? std::max<qint64>(0, std::llround(value)) : 0;
        if (illness)
            wizard->state().illnessCount = count;
        else
            wizard->state().mortalityCount = count;
        // The decimal pages do not make this call. It is needed here because the count decides
        // which pages follow, so the wizard has to hear of each change.
        wizard->stateChanged();
    };
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(t);
    fields.label = t.translate(illness ? u"labels.illnessCount"_s : u"labels.mortalityCount"_s);
    fields.unit = t.translate(u"units.animals"_s);
    // The keypad gets the singular form separately, for a count of exactly one.
    fields.unitOne = locale::translateCount(t, u"units.animals"_s, 1);
    fields.allowDecimal = false;
    fields.maxFractionDigits = 0;
    fields.onChanged = store;
    // Confirming goes through the same `store`, so the rounding and the notice to the wizard
    // happen before the step changes. A count of 0 is accepted.
    fields.onConfirm = [wizard, store](double value) {
        store(value);
        wizard->nextStep();
    };
    if (current >= 1)
        fields.initialValue = double(current);
    fields.icon = illness ? u"coronavirus"_s : u"error"_s;
    fields.iconColor = illness ? look::Orange : look::Red;
    fields.iconBackgroundColor = QColor(fields.iconColor.red(), fields.iconColor.green(), fields.iconColor.blue(), 0x33);
    fields.title = t.translate(illness ? u"dataReporting.questions.howManyIll"_s : u"dataReporting.questions.howManyDeceased"_s);
    fields.subtitle = t.translate(illness ? u"dataReporting.instructions.enterNumberOfIllAnimals"_s
                                          : u"dataReporting.instructions.enterNumberOfDeaths"_s);
    return keypadPage(std::move(fields), hint(t.translate(u"dataReporting.hints.zeroCountAllowed"_s)));
}

} // namespace

// No page is built here: each step id gets a function that makes its page once it is called with a
// wizard context. The ids must be those used in the wizard's page lists, or the page will not be
// found.
void registerQuantitySteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::FeedQuantity), feedQuantity);
    registry.add(QString::fromUtf16(steps::WaterIntake), waterIntake);
    registry.add(QString::fromUtf16(steps::AverageWeight), averageWeight);
    registry.add(QString::fromUtf16(steps::ProductQuantity), productQuantity);
    registry.add(QString::fromUtf16(steps::Dosage), dosage);
    // A factory takes just the context, so the two count pages are lambdas that fix the `illness`
    // flag: true for ill animals, false for deaths.
    registry.add(QString::fromUtf16(steps::IllnessCount), [](ReportWizardContext &c) { return countPage(c, true); });
    registry.add(QString::fromUtf16(steps::MortalityCount), [](ReportWizardContext &c) { return countPage(c, false); });
}

} // namespace tolvane::reports
