// The four pages of a transfer: the stock item moved, why, how much (never more than is in stock, compared in
// the unit shown), and where to: a place of the farm other than the source, or a place outside the farm.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"
#include "activities/stockloader.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"
#include "ui/pickers/frequenttypes.h"
#include "ui/quantityinputcard.h"
#include "ui/selectors/locationselectorfield.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

namespace {

// Takes the user through a stock transfer by means of four pages that share no state but the
// wizard's answers. The items page loads the stock in a coroutine and stores the tapped item
// whole, as JSON, beside its id and type name. The reason and destination pages read that type
// name for their instruction, and the quantity page reads the stored item for its unit and its
// upper limit, so an item has to be chosen before a quantity can be typed. Each choice is written
// through update() before goToNextStep() is called, so the following page finds it in the answers.
QString itemText(const json &item, const char *key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A field that is missing, null or not a number reads as 0.0, so an item without a usable
// "quantity" is treated as having no stock.
double numberOf(const json &item, const char *key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Looks the type up in lower case and falls back to the name as stored: "Feed" is sought as
// "transferItems.feed", and if that text is absent, "Feed" itself is shown. Before an item is
// chosen the general word for items is used.
QString itemTypeText(const ScheduleAnswers &answers, const locale::Translations &t)
{
    // A farm-made item type ("layer feed") has no text of its own: it is shown as named.
    if (!answers.itemTypeName)
        return t.translate(u"transferItems.items"_s);
    return locale::translateOr(t, u"transferItems."_s + answers.itemTypeName->toLower(), *answers.itemTypeName);
}

// Shows the refusal on the navigator found from the context widget, for the wizard's configured
// snack time. Without a navigator nothing is shown, so callers must stop the action themselves by
// returning.
void refuse(QWidget *context, const ActivitySchedulingWizard &wizard, const QString &key)
{
    if (engine::Navigator *navigator = engine::Navigator::of(context))
        navigator->showSnackBar(wizard.translations().translate(key), wizard.services().timings.snack, engine::look::Red);
}

/// The category the unit rules read: the stock item's own, else its type's name.
QString unitCategoryOf(const StockItem &item)
{
    const QString category = itemText(item, "category");
    return category.isEmpty() ? itemText(item, "itemTypeName") : category;
}

// The lookup ignores case, and a name outside the table gets the general icon: "Feed" gives
// "grass", while "Layer feed" gives "category".
QString categoryIcon(const QString &category)
{
    static const QHash<QString, QString> icons{{u"feed"_s, u"grass"_s},         {u"medicine"_s, u"healing"_s},
                                               {u"equipment"_s, u"build"_s},    {u"product"_s, u"shopping_basket"_s},
                                               {u"animal"_s, u"pets"_s},        {u"waste"_s, u"delete"_s}};
    return icons.value(category.toLower(), u"category"_s);
}

QColor categoryColour(const QString &category)
{
    // The values are laid out as 0xAARRGGBB, so the leading ff makes each colour opaque and
    // fromRgba() is needed to read it. Names outside the table get the grey fallback.
    static const QHash<QString, QRgb> colours{{u"feed"_s, 0xff4caf50},     {u"medicine"_s, 0xff9c27b0},
                                              {u"equipment"_s, 0xff2196f3}, {u"product"_s, 0xffff9800},
                                              {u"animal"_s, 0xff795548},    {u"waste"_s, 0xfff44336}};
    return QColor::fromRgba(colours.value(category.toLower(), 0xff9e9e9e));
}

// Starts with a progress ring and swaps it once for the outcome of load(): an error view, an empty
// view or the grouped stock. The list is not reloaded when the farm data changes later.
class TransferItemsPage final : public SchedulingPage {
public:
    explicit TransferItemsPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"transferItemsPage"_s);
        const locale::Translations &t = wizard.translations();
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(16, 16, 16, 0);
        m_layout->setSpacing(8);
        m_layout->addWidget(questionLabel(t.translate(u"questions.whatTransferring"_s)));
        m_layout->addWidget(instructionLabel(t.translate(u"instructions.selectAvailableInventoryItems"_s)));
        // The ring must be in place before load() starts, because show() deletes whatever m_body
        // points to.
        m_body = progressRing();
        m_layout->addWidget(m_body, 1, Qt::AlignCenter);
        // Starts the load without blocking the constructor. The callback is empty because load()
        // shows its own result.
        QCoro::connect(load(), this, [] {});
    }

private:
    QCoro::Task<> load()
    {
        // The page can be closed while the load is waiting. This pointer turns null then, and it
        // is the only thing that may be asked about the page after the co_await.
        QPointer<TransferItemsPage> self(this);
        // A shared copy keeps the services alive across the wait even if the wizard is destroyed
        // meanwhile.
        const SchedulingServicesPtr services = wizard().servicesPtr();
        StockGroups groups;
        QString error;
        try {
            QCoro::Task<StockGroups> loading = loadInventoryByLocation(services->farmData.state(), services->database);
            groups = co_await std::move(loading);
        } catch (const std::exception &e) {
            // The exception is turned into text here so that a failed load ends on the page as an
            // error view and doesn't leave the coroutine.
            error = QString::fromUtf8(e.what());
        }
        // Past this point members are used again, so a page that has gone must end the coroutine
        // here.
        if (!self)
            co_return;
        show(groups, error);
    }

    void show(const StockGroups &groups, const QString &error)
    {
        const locale::Translations &t = wizard().translations();
        // Each branch below assigns a new widget to m_body, so the pointer doesn't stay on the one
        // being deleted.
        m_body->deleteLater();
        if (!error.isEmpty()) {
            m_body = emptyView(u"error"_s, t.translate(u"errors.loadingInventoryError"_s), error);
            m_layout->addWidget(m_body, 1);
            return;
        }
        if (groups.empty()) {
            m_body = emptyView(u"inventory"_s, t.translate(u"messages.noInventoryItemsFound"_s),
                               t.translate(u"messages.addInventoryItemsFirst"_s));
            m_body->setObjectName(u"noStockView"_s);
            m_layout->addWidget(m_body, 1);
            return;
        }
        m_body = new QWidget;
        QWidget *content = engine::look::scrollContent(m_body);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(8);
        for (const auto &[typeName, items] : groups) {
            engine::TapFrame *header =
                choiceCard(u"stockGroup"_s, categoryIcon(typeName), categoryColour(typeName), typeName,
                        {t.translate(u"messages.itemsAvailable"_s, {{u"count"_s, QString::number(items.size())}})});
            column->addWidget(header);
            auto *list = new QWidget;
            // Groups start collapsed, and a tap on the header opens or closes only the list below
            // it.
            list->setVisible(false);
            auto *listColumn = new QVBoxLayout(list);
            listColumn->setContentsMargins(24, 0, 0, 0);
            listColumn->setSpacing(6);
            for (const StockItem &item : items)
                listColumn->addWidget(itemRow(item, t));
            column->addWidget(list);
            // isVisible() also depends on the parents being shown, which they are when a tap
            // reaches the header. The list is the context object, so the connection ends with it.
            connect(header, &engine::TapFrame::tapped, list, [list] { list->setVisible(!list->isVisible()); });
        }
        column->addStretch(1);
        m_layout->addWidget(m_body, 1);
    }

    QWidget *itemRow(const StockItem &item, const locale::Translations &t)
    {
        // This is the type's name, kept for the texts of the later pages. The unit below goes by
        // unitCategoryOf() instead, which prefers the item's own category, so the two can differ.
        const QString category = itemText(item, "itemTypeName");
        // Shown in the item's own unit, as the report wizard shows stock ("450.0 kg", not 450000 base units).
        const QString unit = itemCategoryUnit(unitCategoryOf(item), wizard().answers().units);
        // One decimal is shown where the unit allows fractions and none where it is counted in
        // whole numbers.
        const QString inStock =
            locale::stockInUnitText(numberOf(item, "quantity"), unit, allowsDecimalQuantity(unit) ? 1 : 0) + u' ' + unit;
        QStringList lines;
        lines << t.translate(u"labels.inStock"_s, {{u"quantity"_s, inStock}});
        lines << t.translate(u"labels.locationIs"_s, {{u"location"_s, itemText(item, "location")}});
        engine::TapFrame *row = choiceCard(u"stockItem"_s, QString(), QColor(), itemText(item, "itemName"), lines);
        row->setProperty("inventoryId", item.value("inventoryId", qint64(0)));
        ActivitySchedulingWizard *owner = &wizard();
        // The item and its type name are captured by value, because the groups passed to show()
        // don't live on after the load has finished.
        connect(row, &engine::TapFrame::tapped, owner, [owner, item, category] {
            owner->update([&item, &category](ScheduleAnswers &answers) {
                // These four answers belong together. The quantity page decides by the id whether
                // to rebuild and then reads the stored item, so changing one without the other
                // would leave it with the wrong unit and limit. A missing id reads as 0.
                answers.inventoryId = item.value("inventoryId", qint64(0));
                answers.selectedInventoryItem = item;
                answers.itemTypeName = category;
                answers.itemName = itemText(item, "itemName");
            });
            owner->goToNextStep();
        });
        return row;
    }

    QVBoxLayout *m_layout;
    QWidget *m_body;
};

// Offers the farm's own movement reasons, or seven built-in ones when its catalogue has none. The
// cards are made once in the constructor; only the instruction line changes afterwards, because it
// names the type of the chosen item.
class TransferReasonPage final : public SchedulingPage {
public:
    explicit TransferReasonPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"transferReasonPage"_s);
        const locale::Translations &t = wizard.translations();
        // The instruction is passed empty and its label handed back through the last argument, for
        // refresh() to fill.
        QVBoxLayout *column = scrollingPage(this, t.translate(u"questions.whyTransferring"_s), QString(), &m_instruction);
        ActivitySchedulingWizard *owner = &wizard;
        const QColor amber(0xff, 0xc1, 0x07);
        const std::vector<db::TypeRow> reasons = typesOfCategory(wizard.services().farmData.state(), u"movement_reason"_s);
        for (const db::TypeRow &reason : reasons) {
            QStringList lines;
            if (reason.detail && !reason.detail->isEmpty())
                lines << locale::displayNameForTypeField(reason, t);
            engine::TapFrame *card = choiceCard(u"transferReason"_s, u"help_outline"_s, amber,
                                             locale::localizedTypeName(reason, t), lines);
            // The handler needs its own copy, since the list of reasons ends with the constructor.
            const db::TypeRow chosen = reason;
            connect(card, &engine::TapFrame::tapped, owner, [owner, chosen] {
                // The answer is the type's stored name, not the localized name on the card, so it
                // doesn't depend on the language shown.
                owner->update([&chosen](ScheduleAnswers &answers) { answers.transferReason = chosen.typeName; });
                const SchedulingServices &services = owner->services();
                // Remembering the choice is optional: without a storage it is skipped and the
                // wizard still moves on.
                if (services.selectors.secure) {
                    const farm::FarmDataState state = services.farmData.state();
                    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
                    // The task is not awaited and its result is ignored, so neither a slow nor an
                    // unsuccessful save holds up the step. Farm id 0 is passed when no data is
                    // loaded or no farm is selected.
                    QCoro::Task<bool> remembering = ui::rememberFrequentType(
                        *services.selectors.secure, u"movement_reason"_s, chosen.typeId,
                        loaded && loaded->selectedFarmId ? *loaded->selectedFarmId : 0);
                    Q_UNUSED(remembering);
                }
                owner->goToNextStep();
            });
            column->addWidget(card);
        }
        if (reasons.empty()) {
            // The reasons as they are sent, each with the key of its shown name.
            static constexpr std::pair<const char16_t *, const char16_t *> builtIns[] = {
                {u"Purchase", u"transferReasons.purchase"},       {u"Sale", u"transferReasons.sale"},
                {u"Transfer", u"transferReasons.transfer"},       {u"Disposal", u"transferReasons.disposal"},
                {u"Usage", u"transferReasons.usage"},             {u"Maintenance", u"transferReasons.maintenance"},
                {u"Emergency", u"transferReasons.emergency"},
            };
            for (const auto &[sent, key] : builtIns) {
                const QString reason = QString::fromUtf16(sent);
                engine::TapFrame *card = choiceCard(u"transferReason"_s, u"help_outline"_s, amber,
                                                 t.translate(QString::fromUtf16(key)), {});
                // The answer gets the sent name and not the text on the card: a tap on the card
                // labelled by "transferReasons.sale" stores "Sale". A built-in reason has no type
                // id, so it is not remembered as a frequent type.
                connect(card, &engine::TapFrame::tapped, owner, [owner, reason] {
                    owner->update([&reason](ScheduleAnswers &answers) { answers.transferReason = reason; });
                    owner->goToNextStep();
                });
                column->addWidget(card);
            }
        }
        column->addStretch(1);
        // Fills the instruction label for the first time, as it was created empty.
        refresh();
    }

    // The text is worked out anew on each call, because the user can go back and choose an item of
    // another type.
    void refresh() override
    {
        m_instruction->setText(wizard().translations().translate(
            u"instructions.selectTransferReason"_s, {{u"itemType"_s, itemTypeText(wizard().answers(), wizard().translations())}}));
    }

private:
    QLabel *m_instruction;
};

// Builds its body in refresh() and not in the constructor, because the unit, the texts and the
// limit all come from the item chosen earlier. The stock is converted once into the shown unit,
// and the typed value is then compared in that same unit.
class TransferQuantityPage final : public SchedulingPage {
public:
    explicit TransferQuantityPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"transferQuantityPage"_s);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    /// Rebuilt when another item was chosen since.
    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        // Keeping the card for an unchanged item also keeps what was typed in it. The check on
        // m_body matters on the first call: with no item chosen both ids are empty and compare
        // equal, yet something still has to be built.
        if (m_body && answers.inventoryId == m_inventoryId)
            return;
        // Recorded before the early returns, so the two message bodies also count as built for
        // this item.
        m_inventoryId = answers.inventoryId;
        if (m_body)
            m_body->deleteLater();
        const locale::Translations &t = wizard().translations();
        // Without an item there is neither a unit nor a limit, so a message takes the place of the
        // number pad.
        if (!answers.selectedInventoryItem) {
            QLabel *none = engine::look::textLabel(t.translate(u"errors.noItemSelected"_s), engine::look::font(14),
                                                   engine::look::Muted);
            none->setAlignment(Qt::AlignCenter);
            m_body = none;
            m_layout->addWidget(m_body, 1);
            return;
        }
        const json &item = *answers.selectedInventoryItem;
        const QString name = itemText(item, "itemName");
        // The same category rule as in the stock list, so the amount is asked for in the unit in
        // which the list showed the stock.
        const QString category = unitCategoryOf(item);
        const QString unit = itemCategoryUnit(category, answers.units);
        // The stock is kept in base units; it is compared in the unit the page shows. A unit the conversion
        // table lacks is refused: nothing can be compared in it.
        const std::optional<double> inUnit = locale::stockInUnit(numberOf(item, "quantity"), unit);
        if (!inUnit) {
            QLabel *none = engine::look::textLabel(t.translate(locale::UnitConversion::refusalKey(), {{u"unit"_s, unit}}),
                                                   engine::look::font(14), engine::look::Muted);
            none->setAlignment(Qt::AlignCenter);
            m_body = none;
            m_layout->addWidget(m_body, 1);
            return;
        }
        // The limit is the unrounded stock, while the text beside it has at most one decimal: with
        // 12.34 kg in stock the page says 12.3, but 12.34 is still accepted.
        const double available = *inUnit;
        const QString availableText = locale::stockInUnitText(numberOf(item, "quantity"), unit,
                                                              allowsDecimalQuantity(unit) ? 1 : 0);
        ui::QuantityInputFields f;
        f.texts = ui::keypadTexts(t);
        f.label = t.translate(itemCategoryQuantityLabel(category));
        f.unit = unit;
        f.allowDecimals = allowsDecimalQuantity(unit);
        // The number pad draws the icons it has glyphs for.
        f.icon = u"inventory"_s;
        QColor colour = categoryColour(category);
        f.colour = colour;
        // The opaque colour was copied into the fields just before. Setting the alpha earlier
        // would make the main colour translucent as well.
        colour.setAlphaF(0.2);
        f.lightColour = colour;
        f.question = t.translate(u"questions.transferQuantityFor"_s, {{u"itemName"_s, name}});
        f.instruction = t.translate(u"instructions.enterTransferQuantityFromInventory"_s,
                                    {{u"unit"_s, unit}, {u"availableQuantity"_s, availableText}, {u"itemName"_s, name}});
        ActivitySchedulingWizard *owner = &wizard();
        // Values are stored while typing without any check; the limits are applied when the value
        // is submitted. The unit is captured along with the value, so the answer says what the
        // number is measured in.
        f.onChanged = [owner, unit](double value) {
            owner->update([value, unit](ScheduleAnswers &changed) { changed.reportedValue = ShownQuantity{value, unit}; });
        };
        // Lets the submit handler refer to the page without keeping a dangling pointer to it.
        QPointer<TransferQuantityPage> self(this);
        f.onSubmitted = [self, owner, unit, available](double value) {
            // The small tolerance absorbs rounding from the conversion: if 450 kg of stock comes
            // out as 449.9999999999999, typing 450 still passes, while 450.01 is refused.
            if (value > available + 1e-9) {
                refuse(self, *owner, u"errors.exceedsAvailableInventory"_s);
                return;
            }
            // Zero and negative amounts are refused too, so with an empty stock no value gets past
            // both checks.
            if (value <= 0) {
                refuse(self, *owner, u"errors.quantityMustBePositive"_s);
                return;
            }
            // Stored again so that the answer is the submitted value whatever was reported while
            // typing, and before the step so that the next page sees it.
            owner->update([value, unit](ScheduleAnswers &changed) { changed.reportedValue = ShownQuantity{value, unit}; });
            owner->goToNextStep();
        };
        m_body = new ui::QuantityInputCard(std::move(f));
        m_body->setObjectName(u"transferQuantityCard"_s);
        m_layout->addWidget(m_body, 1);
    }

private:
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    // The item the current body was built for, which may lag behind the answers until the next
    // refresh().
    std::optional<qint64> m_inventoryId;
};

// Offers two ways to name a destination, and both write the same group of answers. A place of the
// farm is taken as soon as it is picked, while an outside place is typed first and then confirmed.
// Picking a farm place leaves a typed outside name in the answers, so isExternalTransfer records
// which way was taken.
class DestinationPage final : public SchedulingPage {
public:
    explicit DestinationPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"destinationPage"_s);
        const locale::Translations &t = wizard.translations();
        QVBoxLayout *column = scrollingPage(this, t.translate(u"questions.whereTransferringTo"_s), QString(), &m_instruction);

        column->addWidget(engine::look::textLabel(t.translate(u"labels.internalFarmDestination"_s),
                                                  engine::look::font(14, QFont::Bold), engine::look::OnSurface));
        ActivitySchedulingWizard *owner = &wizard;
        QPointer<DestinationPage> self(this);
        auto *picker = new ui::LocationSelectorField(
            wizard.services().selectors, [self, owner](const QString &scopeType, qint64 id, const QString &name) {
                // Checked before anything is written, so refusing the source place leaves an
                // earlier destination untouched.
                if (isSourcePlace(owner->answers(), scopeType, id)) {
                    refuse(self, *owner, u"validation.cannotTransferToSameLocation"_s);
                    return;
                }
                // The change borrows the picker's arguments by reference, so it relies on update()
                // running it before returning.
                owner->update([&](ScheduleAnswers &changed) {
                    changed.destinationLabel = name;
                    changed.toScopeType = scopeType;
                    changed.toScopeId = id;
                    changed.isExternalTransfer = false;
                });
                owner->goToNextStep();
            });
        picker->setObjectName(u"destinationPicker"_s);
        column->addWidget(picker);

        column->addSpacing(28);
        column->addWidget(engine::look::textLabel(t.translate(u"labels.externalDestination"_s),
                                                  engine::look::font(14, QFont::Bold), engine::look::OnSurface));
        m_external = new QLineEdit;
        m_external->setObjectName(u"externalDestinationField"_s);
        // The earlier name is put in before textChanged is connected, so filling the field doesn't
        // write to the answers during construction.
        m_external->setText(wizard.answers().externalDestinationName.value_or(QString()));
        m_external->setPlaceholderText(t.translate(u"hints.enterExternalDestination"_s));
        m_external->setStyleSheet(u"QLineEdit { background: %1; color: white; border: 1px solid #66ffffff; border-radius: 4px;"
                                  u" padding: 10px; font-size: 15px; }"_s.arg(engine::look::Card.name()));
        connect(m_external, &QLineEdit::textChanged, this, [this](const QString &text) {
            const QString trimmed = text.trimmed();
            // The constructor's parameter hides the method of the same name, hence the explicit
            // "this". A field of blanks clears the answer: "  Market " is stored as "Market", "
            // " as no name.
            this->wizard().update([&trimmed](ScheduleAnswers &answers) {
                answers.externalDestinationName = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
            });
        });
        connect(m_external, &QLineEdit::returnPressed, this, [this] { useExternal(); });
        column->addWidget(m_external);
        m_useExternal = filledButton(t.translate(u"buttons.useExternalDestination"_s), engine::look::Orange);
        m_useExternal->setObjectName(u"useExternalDestination"_s);
        connect(m_useExternal, &QPushButton::clicked, this, [this] { useExternal(); });
        column->addWidget(m_useExternal);
        column->addSpacing(150);
        column->addStretch(1);
        // Must follow the creation of the button and the label, both of which refresh() uses
        // without a null check.
        refresh();
    }

    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        m_instruction->setText(wizard().translations().translate(
            u"instructions.selectDestinationLocation"_s, {{u"itemType"_s, itemTypeText(answers, wizard().translations())}}));
        // The button appears only once there is a name to use. The field itself is not rewritten
        // here, so a refresh doesn't disturb the text or the cursor while the user types.
        m_useExternal->setVisible(answers.externalDestinationName.has_value());
    }

private:
    // Serves both the button and the Enter key. Enter also works while the button is hidden, which
    // is why a blank text has to be turned away here.
    void useExternal()
    {
        const QString trimmed = m_external->text().trimmed();
        if (trimmed.isEmpty())
            return;
        // The scope id is cleared because an earlier pick of a farm place may have set it, and it
        // would otherwise stand beside the "External" scope.
        wizard().update([&trimmed](ScheduleAnswers &answers) {
            answers.destinationLabel = trimmed;
            answers.toScopeType = u"External"_s;
            answers.toScopeId.reset();
            answers.isExternalTransfer = true;
            answers.externalDestinationName = trimmed;
        });
        wizard().goToNextStep();
    }

    QLabel *m_instruction;
    QLineEdit *m_external;
    QPushButton *m_useExternal;
};

} // namespace

// Gives a new page for the four transfer steps and null for any other step, so a caller has to
// check the result before using it.
SchedulingPage *makeTransferPage(ScheduleStep step, ActivitySchedulingWizard &wizard)
{
    switch (step) {
    case ScheduleStep::TransferItems: return new TransferItemsPage(wizard);
    case ScheduleStep::TransferReason: return new TransferReasonPage(wizard);
    case ScheduleStep::TransferQuantity: return new TransferQuantityPage(wizard);
    case ScheduleStep::Destination: return new DestinationPage(wizard);
    default: return nullptr;
    }
}

} // namespace tolvane::activities
