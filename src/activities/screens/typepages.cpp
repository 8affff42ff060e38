// The pages of the feeding, cleaning, health-check, medication and production schedules: the type chosen from
// the farm's catalogue and the quantities, each typed in the unit the page shows.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/pickers/typepicker.h"
#include "ui/quantityinputcard.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

// Asks for the type and the amounts of several kinds of schedule, with makeTypePage() turning a
// wizard step into the page that fits it. The pages share no state but the wizard's answers: a
// type page stores its choice there and moves on, and a quantity page reads it for its question or
// its unit. Health checks are different in that many can be ticked and a button ends the page.
// Handlers write through update() before they call goToNextStep(), so the following page works
// from the new answers.
struct TypeListSpec {
    QString category;
    QString questionKey;
    QString instructionKey;
    // Decides two things: whether the picker offers to create a type, and whether a choice writes
    // the customType answer.
    bool allowCustom;
};

/// A type chosen from the farm's catalogue of one category.
class TypeListPage final : public SchedulingPage {
public:
    TypeListPage(ActivitySchedulingWizard &wizard, TypeListSpec spec) : SchedulingPage(wizard)
    {
        setObjectName(u"typeListPage"_s);
        const locale::Translations &t = wizard.translations();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 0);
        column->setSpacing(8);
        column->addWidget(questionLabel(t.translate(spec.questionKey)));
        column->addWidget(instructionLabel(t.translate(spec.instructionKey)));
        ui::TypePickerOptions options;
        options.category = spec.category;
        options.allowCustomCreation = spec.allowCustom;
        const ScheduleAnswers &answers = wizard.answers();
        // Marks the earlier choice when the user comes back to this page. The row is rebuilt from
        // the answers, so only its id, name and category are filled in.
        if (answers.typeId)
            options.selectedType = db::TypeRow{*answers.typeId, answers.typeName.value_or(QString()), spec.category, {}, {}, false};
        ActivitySchedulingWizard *owner = &wizard;
        // Copied to a local because the handler runs long after the constructor's spec is gone.
        const bool keepCustom = spec.allowCustom;
        auto *picker = new ui::TypePicker(wizard.services().selectors, std::move(options),
                                          [owner, keepCustom](const db::TypeRow &type) {
                                              owner->update([type, keepCustom](ScheduleAnswers &changed) {
                                                  changed.typeId = type.typeId;
                                                  changed.typeName = type.typeName;
                                                  // A farm-made type is kept whole in customType, and
                                                  // a system type clears it. Going from a custom feed
                                                  // back to a system one therefore leaves no trace of
                                                  // the custom one. Where custom types aren't allowed,
                                                  // the field is left as it was.
                                                  if (keepCustom)
                                                      changed.customType = type.isSystem ? std::nullopt : std::optional(type);
                                              });
                                              owner->goToNextStep();
                                          });
        picker->setObjectName(u"typePicker_"_s + spec.category);
        column->addWidget(picker, 1);
    }
};

/// The cleaning method: the farm's cleaning types, or the three built-in scopes where it has none.
class CleaningPage final : public SchedulingPage {
public:
    explicit CleaningPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"cleaningPage"_s);
        // Either branch lays out the page once: a second layout set on it is refused and its scroll area
        // would stand unlaid-out in the corner.
        if (!typesOfCategory(wizard.services().farmData.state(), u"cleaning_type"_s).empty()) {
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            // The whole list page is embedded as a child and talks to the wizard by itself. Which
            // branch is used is settled once, at construction; a cleaning type added later doesn't
            // replace the built-in cards.
            layout->addWidget(new TypeListPage(
                wizard, {u"cleaning_type"_s, u"questions.whatCleaningType"_s, u"instructions.selectCleaningScope"_s, false}));
            return;
        }
        const locale::Translations &t = wizard.translations();
        QVBoxLayout *column = scrollingPage(this, t.translate(u"questions.whatCleaningType"_s),
                                            t.translate(u"instructions.selectCleaningScope"_s));
        // The first column is the value stored as the answer; the other two are keys of the texts
        // on the card.
        const struct {
            const char16_t *key;
            const char16_t *titleKey;
            const char16_t *descKey;
        } scopes[] = {
            {u"both", u"cleaningTypes.completeCleaning", u"cleaningTypes.completeCleaningDesc"},
            {u"structures_only", u"cleaningTypes.structureCleaning", u"cleaningTypes.structureCleaningDesc"},
            {u"animals_only", u"cleaningTypes.animalCleaning", u"cleaningTypes.animalCleaningDesc"},
        };
        ActivitySchedulingWizard *owner = &wizard;
        for (const auto &scope : scopes) {
            const QString key = QString::fromUtf16(scope.key);
            engine::TapFrame *card = choiceCard(u"cleaningScope_"_s + key, u"cleaning_services"_s, engine::look::Green,
                                                t.translate(QString::fromUtf16(scope.titleKey)),
                                                {t.translate(QString::fromUtf16(scope.descKey))});
            connect(card, &engine::TapFrame::tapped, owner, [owner, key] {
                // The untranslated key becomes the type name: a tap on the structure card stores
                // "structures_only", whatever title is shown.
                owner->update([key](ScheduleAnswers &answers) { answers.typeName = key; });
                owner->goToNextStep();
            });
            column->addWidget(card);
        }
        column->addStretch(1);
    }
};

/// The health checks to carry out: any number of the farm's health-check types, ticked in order.
class HealthChecksPage final : public SchedulingPage {
public:
    explicit HealthChecksPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"healthChecksPage"_s);
        const locale::Translations &t = wizard.translations();
        QVBoxLayout *column = scrollingPage(this, t.translate(u"questions.selectHealthChecks"_s),
                                            t.translate(u"instructions.chooseHealthCheckTypes"_s));
        ActivitySchedulingWizard *owner = &wizard;
        for (const db::TypeRow &type : typesOfCategory(wizard.services().farmData.state(), u"health_check"_s)) {
            // The whole tile ticks its check, not only the box.
            auto *tile = new engine::TapFrame;
            tile->setObjectName(u"healthCheckTile"_s);
            tile->setAttribute(Qt::WA_StyledBackground);
            tile->setStyleSheet(u"#healthCheckTile { border: 1px solid #55ffffff; border-radius: 8px; }"_s);
            auto *row = new QHBoxLayout(tile);
            row->setContentsMargins(12, 8, 12, 8);
            auto *box = new QCheckBox;
            box->setObjectName(u"healthCheck_%1"_s.arg(type.typeId));
            row->addWidget(box);
            auto *texts = new QVBoxLayout;
            texts->addWidget(engine::look::textLabel(locale::localizedTypeName(type, t), engine::look::font(14),
                                                     engine::look::OnSurface));
            if (type.detail && !type.detail->isEmpty())
                texts->addWidget(engine::look::textLabel(locale::displayNameForTypeField(type, t), engine::look::font(12),
                                                         engine::look::Muted));
            row->addLayout(texts, 1);
            const qint64 id = type.typeId;
            // This signal also fires for changes made by code, not only for taps, so refresh() has
            // to block it.
            connect(box, &QCheckBox::toggled, owner, [owner, id](bool on) {
                owner->update([id, on](ScheduleAnswers &answers) {
                    auto &ids = answers.selectedHealthCheckIds;
                    // Removing the id first prevents duplicates and puts a newly ticked check
                    // last: from 3, 5, 8, unticking 5 leaves 3, 8, and ticking it again gives 3,
                    // 8, 5.
                    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
                    if (on)
                        ids.push_back(id);
                });
            });
            // The tile only toggles the box, so a tap on either ends in the same handler above.
            connect(tile, &engine::TapFrame::tapped, box, &QCheckBox::toggle);
            m_boxes[id] = box;
            column->addWidget(tile);
        }
        m_next = filledButton(t.translate(u"buttons.continue"_s), engine::look::Primary);
        m_next->setObjectName(u"continueWithChecks"_s);
        connect(m_next, &QPushButton::clicked, owner, [owner] { owner->goToNextStep(); });
        column->addSpacing(8);
        column->addWidget(m_next);
        column->addSpacing(50);
        column->addStretch(1);
        // Needs the boxes and the button, so it comes after both; it restores the ticks when the
        // page is opened with earlier answers.
        refresh();
    }

    void refresh() override
    {
        const auto &ids = wizard().answers().selectedHealthCheckIds;
        for (auto &[id, box] : m_boxes) {
            // Without the blocker, setChecked() would run the toggle handler and write to the
            // answers from inside refresh(). That could also change their order: with 8, 3 stored
            // and the boxes visited by rising id, the handler would leave 3, 8.
            const QSignalBlocker blocker(box);
            box->setChecked(std::find(ids.begin(), ids.end(), id) != ids.end());
        }
        // At least one check must be ticked before the page can be left by its button.
        m_next->setVisible(!ids.empty());
    }

private:
    std::map<qint64, QCheckBox *> m_boxes;
    QPushButton *m_next;
};

/// Which quantity a page asks for.
enum class Quantity { Feed, Water, Dosage, Expected };

/// One quantity, typed on the number pad in the unit shown and kept with that unit.
class QuantityPage final : public SchedulingPage {
public:
    // Only the empty layout is made here. The card needs answers that may not exist yet, so it
    // waits for refresh().
    QuantityPage(ActivitySchedulingWizard &wizard, Quantity kind) : SchedulingPage(wizard), m_kind(kind)
    {
        setObjectName(u"quantityPage"_s);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    /// Built when shown: the unit follows the type chosen on the page before.
    void refresh() override
    {
        const QString unit = unitShown();
        // A card is kept while its unit still fits. A new unit calls for a new card, because the
        // card's handlers captured the old unit and would store the numbers under it.
        if (m_card && unit == m_unit)
            return;
        m_unit = unit;
        if (m_card)
            m_card->deleteLater();
        m_card = new ui::QuantityInputCard(fields(unit));
        m_card->setObjectName(u"quantityCard"_s);
        m_layout->addWidget(m_card);
    }

private:
    // Chooses the unit from the user's unit answers, with a metric default for each kind. Water
    // and dosage read the same volume unit but fall back differently: with none set, water is
    // asked in "L" and a dosage in "mL"; with one set, both use it.
    QString unitShown() const
    {
        const ScheduleAnswers &answers = wizard().answers();
        switch (m_kind) {
        case Quantity::Feed: return answers.units.weight.value_or(u"kg"_s);
        case Quantity::Water: return answers.units.volume.value_or(u"L"_s);
        case Quantity::Dosage: return answers.units.volume.value_or(u"mL"_s);
        // This unit depends on the chosen product and the farm data, which is why refresh() asks
        // for the unit again on each call.
        case Quantity::Expected: return productUnit(answers, wizard().services().farmData.state());
        }
        // Each enumerator returns above; this covers a value outside them, so that the method
        // returns on every path.
        return u"units"_s;
    }

    // Gathers all the card needs for one kind of quantity. The unit comes in as an argument so
    // that the texts, the decimals rule and the stored values agree with the one refresh()
    // compared.
    ui::QuantityInputFields fields(const QString &unit) const
    {
        const locale::Translations &t = wizard().translations();
        const ScheduleAnswers &answers = wizard().answers();
        ui::QuantityInputFields f;
        f.texts = ui::keypadTexts(t);
        f.unit = unit;
        // Takes the colour by value and stores it before lowering the alpha, so the main colour
        // stays as given and only the light one becomes translucent.
        const auto tint = [&f](QColor colour) {
            f.colour = colour;
            colour.setAlphaF(0.2);
            f.lightColour = colour;
        };
        // The alias is declared further down in the class, which is allowed because member
        // function bodies see the complete class.
        const TranslationUnit unitParam{{u"unit"_s, unit}};
        switch (m_kind) {
        case Quantity::Feed:
            f.label = t.translate(u"labels.feedQuantity"_s);
            f.icon = u"agriculture"_s;
            tint(engine::look::Orange);
            f.question = t.translate(u"questions.feedQuantity"_s);
            f.instruction = t.translate(u"instructions.enterFeedQuantity"_s, unitParam);
            break;
        case Quantity::Water:
            f.label = t.translate(u"labels.waterQuantity"_s);
            f.icon = u"calculate"_s;
            tint(engine::look::Blue);
            f.question = t.translate(u"questions.waterQuantity"_s);
            f.instruction = t.translate(u"instructions.enterWaterQuantity"_s, unitParam);
            break;
        case Quantity::Dosage:
            f.label = t.translate(u"labels.dosage"_s);
            f.icon = u"medical_services"_s;
            tint(QColor(0x9c, 0x27, 0xb0));
            // A general word for medication stands in when no name was stored.
            f.question = t.translate(u"questions.dosageFor"_s,
                                     {{u"medication"_s, answers.typeName.value_or(t.translate(u"common.medication"_s))}});
            f.instruction = t.translate(u"instructions.enterDosage"_s, unitParam);
            break;
        case Quantity::Expected:
            f.label = t.translate(u"labels.expectedQuantity"_s);
            f.icon = u"storefront"_s;
            tint(QColor(0x00, 0x96, 0x88));
            f.question = t.translate(u"questions.expectedQuantityFor"_s,
                                     {{u"productType"_s, answers.typeName.value_or(QString()).toLower()}});
            f.instruction = t.translate(u"instructions.enterExpectedQuantity"_s, unitParam);
            break;
        }
        // Only an expected quantity counted in "pieces" is limited to whole numbers; every other
        // quantity may have decimals.
        f.allowDecimals = m_kind == Quantity::Expected ? unit != u"pieces"_s : true;
        ActivitySchedulingWizard *owner = &wizard();
        // Water has an answer field of its own, so it doesn't overwrite the feed amount: 25 kg of
        // feed stays in reportedValue while 40 L of water goes to secondaryValue. The other kinds
        // use reportedValue.
        const bool secondary = m_kind == Quantity::Water;
        // Captures by value, because the card keeps this handler after the method has returned.
        const auto store = [owner, unit, secondary](double value) {
            owner->update([unit, secondary, value](ScheduleAnswers &changed) {
                (secondary ? changed.secondaryValue : changed.reportedValue) = ShownQuantity{value, unit};
            });
        };
        f.onChanged = store;
        // Stores the submitted value once more before moving on, so the answer matches it even if
        // no change was reported first.
        f.onSubmitted = [owner, store](double value) {
            store(value);
            owner->goToNextStep();
        };
        return f;
    }

    using TranslationUnit = locale::TranslationParams;

    Quantity m_kind;
    QVBoxLayout *m_layout;
    ui::QuantityInputCard *m_card = nullptr;
    // The unit the current card was built with, compared in refresh() to decide whether the card
    // can stay.
    QString m_unit;
};

} // namespace

// Maps a step to its page and gives null for steps that belong elsewhere, which the caller has to
// check. Three list pages differ only in their category, their texts and the permission to create
// types; the four quantity steps share one class and differ by the kind passed in.
SchedulingPage *makeTypePage(ScheduleStep step, ActivitySchedulingWizard &wizard)
{
    switch (step) {
    case ScheduleStep::FeedType:
        return new TypeListPage(wizard, {u"feed_type"_s, u"questions.chooseFeedType"_s, u"instructions.selectFeedType"_s, true});
    case ScheduleStep::Medication:
        return new TypeListPage(wizard, {u"medication_type"_s, u"questions.chooseMedication"_s,
                                         u"instructions.selectMedication"_s, true});
    case ScheduleStep::ProductType:
        return new TypeListPage(wizard, {u"produce_type"_s, u"questions.chooseProductType"_s,
                                         u"instructions.selectProductType"_s, true});
    case ScheduleStep::CleaningType: return new CleaningPage(wizard);
    case ScheduleStep::HealthChecks: return new HealthChecksPage(wizard);
    case ScheduleStep::FeedQuantity: return new QuantityPage(wizard, Quantity::Feed);
    case ScheduleStep::WaterQuantity: return new QuantityPage(wizard, Quantity::Water);
    case ScheduleStep::Dosage: return new QuantityPage(wizard, Quantity::Dosage);
    case ScheduleStep::ExpectedQuantity: return new QuantityPage(wizard, Quantity::Expected);
    default: return nullptr;
    }
}

} // namespace tolvane::activities
