// The pages of an inventory report that adds or removes stock: what to do, the stock item to take from (the
// farm's stock grouped by type, read once each time the page is built, in a background job), the item type to
// add (an item category, then a type of it) and the quantity, entered, shown and checked against the stock in
// the unit of the item's category.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "locale/textforms.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"
#include "reports/inventorycategories.h"
#include "farm/inventorybylocation.h"
#include "reports/screens/offlinewidgets.h"
#include "ui/progressring.h"
#include "reports/transferanswers.h"
#include "ui/numerickeypad.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// fromRgba() keeps the alpha byte of the value; building a QColor directly from the number would
// ignore it and give an opaque colour.
QColor colourOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// Picks out the two units the user works in, weight and volume, in the form
// unitForInventoryCategory() takes.
InventoryUnits unitsOf(const DataReportWizardState &state)
{
    return {state.units.weight, state.units.volume};
}

// Whole amounts lose their decimals and others are rounded to one: 12.0 gives "12" and 12.34 gives
// "12.3". The result is for display; the check in quantityPage() compares the unrounded numbers.
QString amountText(double value)
{
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
}

/// A stock amount in the unit shown; "?" for a unit outside the conversion table (never a guessed amount).
QString stockText(double base, const QString &unit)
{
    // An empty result means the unit has no conversion, and only then does the text come from
    // stockInUnitText(). An amount of 0 is a valid result and is shown as "0".
    const std::optional<double> amount = locale::stockInUnit(base, unit);
    return amount ? amountText(*amount) : locale::stockInUnitText(base, unit);
}

void warn(ReportWizardContext &context, const QString &text)
{
    look::showSnack(context.widget(), text, look::SnackKind::Error);
}

// Builds the first page of the flow, with a button for each action on offer. The chosen string is
// kept in inventoryAction, and stockItemPage() and quantityPage() branch on it.
QWidget *inventoryActionPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    auto *page = stepPage(t.translate(u"dataReporting.titles.inventoryAction"_s),
                          t.translate(u"dataReporting.questions.whatInventoryAction"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    auto *badge = look::iconLabel(u"inventory_2"_s, 32, Qt::white, page);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(u"background:#8e24aa; border-radius:32px;"_s);
    column->insertWidget(0, badge, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    // `action` serves as the button's object name, the question put to the step registry and the
    // value stored in the state. The later pages compare it with "add", "remove" and "transfer",
    // so a renamed action has to be renamed there as well.
    const struct {
        const char16_t *action;
        const char16_t *key;
        QColor colour;
        const char16_t *icon;
    } actions[] = {
        {u"add", u"dataReporting.inventoryActions.add", QColor(0x43, 0xa0, 0x47), u"add_circle"},
        {u"remove", u"dataReporting.inventoryActions.remove", QColor(0xe5, 0x39, 0x35), u"remove_circle"},
        {u"transfer", u"dataReporting.inventoryActions.transfer", QColor(0xfb, 0x8c, 0x00), u"local_shipping"},
        {u"update_transfer_status", u"dataReporting.inventoryActions.updateTransferStatus", QColor(0x1e, 0x88, 0xe5),
         u"update"},
    };
    ReportWizardContext *wizard = &context;
    // The registry may be null, and then every action is listed, since there is nothing to ask
    // about missing pages.
    const ReportStepRegistry *registry = context.services().steps.get();
    for (const auto &entry : actions) {
        const QString action = QString::fromUtf16(entry.action);
        // An action whose pages are not all there yet is not offered.
        if (registry && !registry->offersInventoryAction(action))
            continue;
        auto *button = new QPushButton(look::icon(QString::fromUtf16(entry.icon), 22, Qt::white),
                                       t.translate(QString::fromUtf16(entry.key)), page);
        button->setObjectName(u"action_"_s + action);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(52);
        button->setStyleSheet(look::filledButtonStyle(entry.colour)
                              + u" QPushButton { text-align:left; padding-left:18px; font-weight:bold; }"_s);
        // The action is stored before stateChanged() and nextStep(), so what follows already sees
        // the new one. `action` is captured by value because the loop variable is gone by the time
        // of the click.
        QObject::connect(button, &QPushButton::clicked, page, [wizard, action] {
            wizard->state().inventoryAction = action;
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    return page;
}

/// One stock row: name, quantity in the category's unit and place; a tap chooses it.
QWidget *stockItemTile(ReportWizardContext &context, const farm::StockItem &item, QWidget *parent)
{
    const locale::Translations &t = context.translations();
    // The unit depends on the item's own category, so rows in the same list can show different
    // units.
    const QString unit = unitForInventoryCategory(item.category, unitsOf(context.state()));
    auto *tile = new engine::TapFrame(parent);
    tile->setObjectName(u"stockItem"_s);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 8, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The fallback name is for the row only; a tap stores item.itemName as it stands.
    const QString name = item.itemName.isEmpty() ? t.translate(u"inventory.unnamedItem"_s) : item.itemName;
    texts->addWidget(look::textLabel(name, look::font(14, QFont::Medium), look::OnSurface, tile));
    auto *amount = look::textLabel(
        t.translate(u"labels.quantityAvailable"_s,
                    {{u"quantity"_s, stockText(double(item.quantity), unit)}, {u"unit"_s, unit}}),
        look::font(12), look::Green, tile);
    amount->setObjectName(u"stockAmount"_s);
    texts->addWidget(amount);
    // The label may name the place itself ("At {location}") or only head it ("Location").
    QString place = t.translate(u"labels.location"_s, {{u"location"_s, item.location}});
    // For the place "Barn", a label reading "At Barn" already contains it and is left alone, while
    // a plain "Location" becomes "Location: Barn". An empty place adds nothing, so no stray colon
    // appears.
    if (!item.location.isEmpty() && !place.contains(item.location))
        place += u": "_s + item.location;
    texts->addWidget(look::textLabel(place, look::font(12), look::Grey, tile));
    row->addLayout(texts, 1);
    row->addWidget(look::iconLabel(u"chevron_right"_s, 18, look::Muted, tile));
    ReportWizardContext *wizard = &context;
    // The item is captured by value: the reference points into the groups owned by loadStock(),
    // which are destroyed when that coroutine ends, long before a tap may come.
    QObject::connect(tile, &engine::TapFrame::tapped, tile, [wizard, item] {
        // These keys are the contract with quantityPage(), which reads "quantity", "category" and
        // "itemName" back from the map. The quantity is stored unconverted, as it was read, and is
        // converted there; storing the displayed amount would convert it twice. A missing type id
        // is stored as an invalid QVariant.
        wizard->state().selectedInventoryItem =
            QVariantMap{{u"inventoryId"_s, item.inventoryId},     {u"itemName"_s, item.itemName},
                        {u"quantity"_s, item.quantity},           {u"location"_s, item.location},
                        {u"itemTypeId"_s, item.itemTypeId ? QVariant(*item.itemTypeId) : QVariant()},
                        {u"itemTypeName"_s, item.itemTypeName}, {u"category"_s, item.category}};
        wizard->stateChanged();
        wizard->nextStep();
    });
    return tile;
}

/// The stock listing: a spinner until the stock is read, then one card per type with its items.
class StockList final : public QWidget {
public:
    // The list starts with the spinner and the loading text. They stay until show() or failed()
    // replaces them, so whoever creates a list must see to it that one of the two is called.
    StockList(ReportWizardContext &context, QWidget *parent) : QWidget(parent), m_context(&context)
    {
        setObjectName(u"stockList"_s);
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(10);
        m_rows->addWidget(new ui::ProgressRing(28, look::Primary, this), 0, Qt::AlignHCenter);
        m_rows->addWidget(look::textLabel(context.translations().translate(u"dataReporting.messages.loadingInventory"_s),
                                          look::font(13), look::Muted, this),
                          0, Qt::AlignHCenter);
    }

    // Replaces the rows with one card per group, or with the empty notice when there are no
    // groups. It hides QWidget::show() on this type, so making the widget visible through a
    // StockList pointer needs the base class named explicitly.
    void show(const std::vector<farm::StockGroup> &groups)
    {
        clear();
        const locale::Translations &t = m_context->translations();
        if (groups.empty()) {
            m_rows->addWidget(look::iconLabel(u"inventory_2"_s, 56, look::Grey, this), 0, Qt::AlignHCenter);
            auto *none = look::textLabel(t.translate(u"dataReporting.messages.noInventoryFound"_s),
                                         look::font(15, QFont::Bold), look::OnSurface, this);
            none->setObjectName(u"noInventory"_s);
            none->setAlignment(Qt::AlignCenter);
            m_rows->addWidget(none);
            auto *hint = look::textLabel(t.translate(u"dataReporting.messages.addInventoryFirst"_s), look::font(13),
                                         look::Grey, this);
            hint->setAlignment(Qt::AlignCenter);
            m_rows->addWidget(hint);
        }
        for (const farm::StockGroup &group : groups) {
            auto *card = new QFrame(this);
            card->setObjectName(u"stockGroup"_s);
            card->setStyleSheet(look::cardStyle(u"stockGroup"_s, 12));
            auto *column = new QVBoxLayout(card);
            column->setContentsMargins(8, 10, 8, 6);
            auto *head = new QHBoxLayout;
            // The icon and colour of the card come from its first item, so a group passed in here
            // has to hold at least one item.
            const QString category = group.items.front().category;
            const QColor colour = colourOf(inventoryCategoryColour(category));
            auto *badge = look::iconLabel(inventoryCategoryIcon(category), 22, colour, card);
            badge->setFixedSize(40, 40);
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet(u"background:%1; border-radius:20px;"_s.arg(cssColour(lightTint(colour, 0.2))));
            head->addWidget(badge);
            auto *titles = new QVBoxLayout;
            auto *title = look::textLabel(locale::localizedTypeName(group.typeName, u"item_type"_s, false, t),
                                          look::font(15, QFont::Bold), look::OnSurface, card);
            title->setObjectName(u"stockGroupTitle"_s);
            titles->addWidget(title);
            titles->addWidget(look::textLabel(
                locale::translateCount(t, u"dataReporting.messages.itemsAvailable"_s, qint64(group.items.size())),
                look::font(12), look::Muted, card));
            head->addLayout(titles, 1);
            column->addLayout(head);
            // The tile copies what it needs from the item, so the groups need not outlive this
            // call.
            for (const farm::StockItem &item : group.items)
                column->addWidget(stockItemTile(*m_context, item, card));
            m_rows->addWidget(card);
        }
        // Runs for the empty notice too, and keeps the rows at the top instead of letting them
        // spread over the height.
        m_rows->addStretch(1);
    }

    // Shows a translated heading with the exception's own text, untranslated, beneath it.
    void failed(const QString &error)
    {
        clear();
        const locale::Translations &t = m_context->translations();
        m_rows->addWidget(look::iconLabel(u"error_outline"_s, 56, look::Red, this), 0, Qt::AlignHCenter);
        m_rows->addWidget(look::textLabel(t.translate(u"errors.loadingInventoryError"_s), look::font(14), look::OnSurface, this));
        m_rows->addWidget(look::textLabel(error, look::font(12), look::Grey, this));
    }

private:
    void clear() { clearLayout(m_rows); }

    ReportWizardContext *m_context;
    QVBoxLayout *m_rows;
};

// Reads the stock and hands it to the list. The parameters are taken by value because the
// coroutine goes on after addStockList() has returned, and the list is held through a QPointer
// because the page can be closed while the read is running.
QCoro::Task<> loadStock(QPointer<StockList> list, db::FarmDatabaseOptions options, qint64 farmId)
{
    std::vector<farm::StockGroup> groups;
    QString error;
    // addStockList() drops the task, so nobody would receive an exception from it. It is turned
    // into text here and shown in the list instead.
    try {
        groups = co_await farm::loadStockByType(std::move(options), farmId);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The list can have been destroyed during the co_await; the QPointer is then null and the
    // result is dropped. This check has to stay between the await and the first use of `list`.
    if (!list)
        co_return;
    if (error.isEmpty())
        list->show(groups);
    else
        list->failed(error);
}

/// The stock listing of a page, in a scroll area that takes the page's free height; its load starts here.
void addStockList(ReportWizardContext &context, QWidget *page, QVBoxLayout *column)
{
    auto *host = new QWidget(page);
    QWidget *content = look::scrollContent(host);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *list = new StockList(context, content);
    inner->addWidget(list);
    column->addWidget(host, 1);
    // With no farm data loaded, or no farm selected, there is nothing to read. The list then goes
    // straight to its empty notice, as otherwise the spinner would never be replaced.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state());
    if (loaded && loaded->selectedFarmId) {
        // A QCoro task starts running when it is called, and letting the task object go does not
        // stop it. The coroutine finishes by itself, so the page is built without waiting for the
        // stock.
        QCoro::Task<> loading = loadStock(list, context.services().database, *loaded->selectedFarmId);
        Q_UNUSED(loading);
    } else {
        list->show({});
    }
}

/// The transfer's item: one of the stock items, or an item typed in by name and type.
class TransferItemPage final : public QWidget {
public:
    // Lays out the fixed parts, which are the two source rows, an empty body and the continue
    // button, and leaves the body to showSource(). The source and the typed answers are kept in
    // the wizard state, so the page opens on whatever was chosen there before.
    explicit TransferItemPage(ReportWizardContext &context) : m_context(context)
    {
        const locale::Translations &t = context.translations();
        m_frame = stepPage(t.translate(u"dataReporting.titles.selectTransferItem"_s),
                           t.translate(u"dataReporting.instructions.selectItemOrEnterCustom"_s));
        m_frame->setParent(this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(m_frame);
        auto *column = static_cast<QVBoxLayout *>(m_frame->layout());

        QVBoxLayout *box = tintedBox(m_frame, u"itemSourceBox"_s, look::Blue);
        box->setSpacing(6);
        m_stockRow = sourceRow(u"source_stock"_s, t.translate(u"inventory.useExistingInventory"_s),
                               t.translate(u"inventory.selectFromStock"_s), false);
        box->addWidget(m_stockRow);
        auto *line = new QFrame(m_frame);
        line->setFixedHeight(1);
        line->setStyleSheet(u"background:%1;"_s.arg(cssColour(look::Blue, 0.4)));
        box->addWidget(line);
        m_customRow = sourceRow(u"source_custom"_s, t.translate(u"inventory.enterCustomItem"_s),
                                t.translate(u"inventory.forItemsNotInStock"_s), true);
        box->addWidget(m_customRow);

        m_body = new QWidget(m_frame);
        m_bodyColumn = new QVBoxLayout(m_body);
        m_bodyColumn->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_body, 1);
        m_continue = fullWidthButton(t.translate(u"buttons.continue"_s), look::Primary, u"continueButton"_s, m_frame);
        column->addWidget(m_continue);
        ReportWizardContext *wizard = &m_context;
        // The click asks canContinueTransferItem() again, the same test refresh() uses to enable
        // the button, so the step depends on the state at that moment and not on how the button
        // was last drawn.
        connect(m_continue, &QPushButton::clicked, this, [wizard] {
            if (canContinueTransferItem(wizard->state()))
                wizard->nextStep();
        });
        // Must come last: showSource() fills m_bodyColumn, marks both rows and ends in refresh(),
        // which uses m_continue.
        showSource();
    }

private:
    // Makes one of the two source rows. `custom` is fixed for each row, so a tap always selects
    // that row's source and never toggles.
    engine::TapFrame *sourceRow(const QString &name, const QString &title, const QString &subtitle, bool custom)
    {
        engine::TapFrame *row = radioRow(name, {}, title, subtitle, look::Blue, m_frame);
        connect(row, &engine::TapFrame::tapped, this, [this, custom] {
            // The state has to change first, because showSource() takes no argument and reads
            // useCustomItem from it to decide which row to mark and which body to build.
            chooseTransferItemSource(m_context.state(), custom);
            m_context.stateChanged();
            showSource();
        });
        return row;
    }

    // Rebuilds the body for the current source. Tapping the row that is already chosen comes
    // through here as well, so the stock listing is then made anew and read again.
    void showSource()
    {
        const bool custom = m_context.state().useCustomItem;
        setRadioChosen(m_stockRow, !custom);
        setRadioChosen(m_customRow, custom);
        clearLayout(m_bodyColumn);
        // Each body gets its own content widget, so the form or the listing can be laid out
        // without touching m_bodyColumn, which lasts as long as the page.
        auto *content = new QWidget(m_body);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 0);
        m_bodyColumn->addWidget(content, 1);
        if (custom)
            addCustomForm(content, column);
        else
            addStockList(m_context, content, column);
        refresh();
    }

    // Fills the fields from the state before connecting them, so putting the earlier answers in
    // does not run the change handlers.
    void addCustomForm(QWidget *content, QVBoxLayout *column)
    {
        const locale::Translations &t = m_context.translations();
        const DataReportWizardState &s = m_context.state();
        QLineEdit *name = labelledField(column, content, u"customItemName"_s, t.translate(u"labels.itemName"_s),
                                        t.translate(u"inventory.enterItemName"_s), u"inventory_2"_s,
                                        s.customItemName.value_or(QString()));
        QLineEdit *type = labelledField(column, content, u"customItemType"_s, t.translate(u"labels.itemType"_s),
                                        t.translate(u"inventory.enterItemType"_s), u"category"_s,
                                        s.customItemType.value_or(QString()));
        column->addStretch(1);
        // Each keystroke goes through trimmedOrNone() into the state, and refresh() then re-tests
        // the button. Without that call the button would keep the setting it had when the form was
        // built.
        connect(name, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_context.state().customItemName = trimmedOrNone(text);
            refresh();
        });
        connect(type, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_context.state().customItemType = trimmedOrNone(text);
            refresh();
        });
    }

    void refresh() { m_continue->setEnabled(canContinueTransferItem(m_context.state())); }

    ReportWizardContext &m_context;
    QWidget *m_frame = nullptr;
    engine::TapFrame *m_stockRow = nullptr;
    engine::TapFrame *m_customRow = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    QPushButton *m_continue = nullptr;
};

// Chooses the page by action: a transfer can also take a typed-in item and gets TransferItemPage,
// while the others get the plain stock listing, where tapping a row is what moves the wizard on.
QWidget *stockItemPage(ReportWizardContext &context)
{
    if (context.state().inventoryAction == u"transfer"_s)
        return new TransferItemPage(context);
    const locale::Translations &t = context.translations();
    const bool removing = context.state().inventoryAction == u"remove"_s;
    auto *page = stepPage(t.translate(u"dataReporting.titles.selectInventoryItem"_s),
                          t.translate(removing ? u"dataReporting.instructions.selectItemToRemove"_s
                                               : u"dataReporting.instructions.selectItemToTransfer"_s));
    addStockList(context, page, static_cast<QVBoxLayout *>(page->layout()));
    return page;
}

// Builds the page in two stages: the menu picks an item category, and the picker below it then
// offers the types of that category. Choosing a type stores it and goes to the next step, so the
// page has no continue button.
QWidget *addItemTypePage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"dataReporting.titles.selectItemType"_s),
                          t.translate(u"dataReporting.questions.whatItemTypeToAdd"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // Holds the categories in menu order, so a menu index is also an index into this vector.
    // Filtering or sorting one without the other would open the picker for the wrong category.
    // Without loaded farm data it stays empty and only the hint is shown.
    std::vector<db::TypeRow> categories;
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state()))
        for (const db::TypeRow &type : *loaded->types)
            if (type.typeType == u"item_type"_s)
                categories.push_back(type);
    auto *menu = new QComboBox(page);
    menu->setObjectName(u"itemCategory"_s);
    menu->setPlaceholderText(t.translate(u"inventory.selectItemType"_s));
    for (const db::TypeRow &category : categories)
        menu->addItem(look::icon(itemCategoryMenuIcon(category.typeName), 18, colourOf(itemCategoryMenuColour(category.typeName))),
                      category.typeName, category.typeId);
    const auto current = std::find_if(categories.begin(), categories.end(),
                                      [&](const db::TypeRow &c) { return state.selectedItemCategory == c.typeName; });
    // Restores the category chosen earlier. When none was chosen, or it is no longer in the list,
    // the index is -1: the menu shows its placeholder and showPicker() shows the hint.
    menu->setCurrentIndex(current == categories.end() ? -1 : int(current - categories.begin()));
    column->addWidget(menu);
    ReportWizardContext *wizard = &context;
    auto *pickerHost = new QWidget(page);
    auto *pickerColumn = new QVBoxLayout(pickerHost);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pickerHost, 1);
    // showPicker is copied into the menu's handler, so the two copies need one shared record of
    // the widget on display. With a plain captured pointer, the handler's copy would not know
    // about the picker made by the first call below. The inner QPointer turns null if that widget
    // is destroyed.
    auto shown = std::make_shared<QPointer<QWidget>>();
    // Swaps the area under the menu for the picker of the given category, or for a hint when the
    // index is out of range. `categories` is captured by value because the local vector is gone
    // once the page is returned.
    const auto showPicker = [wizard, pickerHost, pickerColumn, categories, shown](int index) {
        if (*shown)
            (*shown)->deleteLater();
        const locale::Translations &tr = wizard->translations();
        if (index < 0 || index >= int(categories.size())) {
            auto *hint = look::textLabel(tr.translate(u"inventory.selectCategoryFirst"_s), look::font(14), look::Grey, pickerHost);
            hint->setAlignment(Qt::AlignCenter);
            pickerColumn->addWidget(hint);
            *shown = hint;
            return;
        }
        const db::TypeRow &category = categories[std::size_t(index)];
        // The category's detail says which kind of type the picker lists, such as "feed_type"; a
        // category without one falls back to the general "item_type".
        const QString detail = category.detail.value_or(u"item_type"_s);
        ui::TypePickerOptions options;
        options.category = detail;
        options.selectedType = wizard->state().selectedItemType;
        options.database = wizard->services().database;
        // An item the catalogue lacks can be made on the spot, as on the other report pickers.
        options.allowCustomCreation = true;
        auto *picker = new ui::TypePicker(wizard->services().selectors, std::move(options),
                                          [wizard, detail](const db::TypeRow &type) {
                                              DataReportWizardState &s = wizard->state();
                                              s.selectedItemType = type;
                                              // The choice always goes into selectedItemType.
                                              // Feed, medication and produce types are also stored
                                              // in their own field; any other detail sets only the
                                              // general one.
                                              if (detail == u"feed_type"_s)
                                                  s.selectedFeedType = type;
                                              else if (detail == u"medication_type"_s)
                                                  s.selectedMedicationType = type;
                                              else if (detail == u"produce_type"_s)
                                                  s.selectedProduceType = type;
                                              wizard->stateChanged();
                                              wizard->nextStep();
                                          },
                                          pickerHost);
        picker->setObjectName(u"itemTypePicker"_s);
        pickerColumn->addWidget(picker, 1);
        *shown = picker;
    };
    // activated fires only when the user picks an entry, even the current one again. The
    // setCurrentIndex() call above therefore cannot reach this handler and clear the stored types.
    QObject::connect(menu, &QComboBox::activated, page, [wizard, categories, showPicker](int index) {
        if (index < 0 || index >= int(categories.size()))
            return;
        DataReportWizardState &s = wizard->state();
        // A type belongs to its category, so a real change of category drops all four stored
        // types. Picking the same category again keeps them and only rebuilds the picker, which is
        // then given the earlier choice.
        if (s.selectedItemCategory != categories[std::size_t(index)].typeName) {
            s.selectedItemType.reset();
            s.selectedFeedType.reset();
            s.selectedProduceType.reset();
            s.selectedMedicationType.reset();
        }
        s.selectedItemCategory = categories[std::size_t(index)].typeName;
        wizard->stateChanged();
        showPicker(index);
    });
    // The handler runs only on a user's choice, so the first picker or hint has to be shown here.
    showPicker(menu->currentIndex());
    return page;
}

// Builds the keypad page for three cases: adding an item type, taking from a stock item, and
// transferring a typed-in item. The case decides where the name and category come from and whether
// a stock limit applies. Where the needed answer is missing or the unit cannot be converted, the
// page holds only a message and no keypad.
QWidget *quantityPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    const bool adding = state.inventoryAction == u"add"_s;
    // An item typed in for a transfer has no stock here to show or to stay within.
    const bool custom = transfersCustomItem(state);
    const bool fromStock = !adding && !custom;
    auto *page = stepPage(t.translate(u"dataReporting.titles.enterQuantity"_s), {});
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // Each case needs a different answer: the typed name, the chosen item type or the chosen stock
    // item. The code below dereferences the first two without asking again, so this return must
    // stay ahead of it.
    if (custom ? !state.customItemName : adding ? !state.selectedItemType : !state.selectedInventoryItem) {
        auto *none = look::textLabel(t.translate(adding ? u"errors.noItemTypeSelected"_s : u"errors.noInventoryItemSelected"_s),
                                     look::font(14), look::Grey, page);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        column->addStretch(1);
        return page;
    }
    const QString unit = inventoryUnitOf(state);
    // Without a stock item the map is empty and its quantity reads as 0. The conversion below is
    // still worth making then, because it also tells whether the unit is known.
    const QVariantMap item = state.selectedInventoryItem.value_or(QVariantMap{});
    // A typed-in item uses its typed type as the category, so the colour, icon and label lookups
    // below can receive free text here.
    const QString category = custom   ? state.customItemType.value_or(QString())
                             : adding ? state.selectedItemCategory.value_or(QString())
                                      : item.value(u"category"_s).toString();
    const QColor colour = colourOf(inventoryCategoryColour(category));
    // The stock in the unit shown, so the check compares like with like; a unit that cannot be converted is
    // refused rather than taken at a guessed factor.
    const std::optional<double> inUnit = locale::stockInUnit(item.value(u"quantity"_s).toDouble(), unit);
    // This applies to added and typed-in items too, although they have no stock limit: an unknown
    // unit stops the page in all three cases.
    if (!inUnit) {
        auto *none = look::textLabel(t.translate(locale::UnitConversion::refusalKey(), {{u"unit"_s, unit}}),
                                     look::font(14), look::Grey, page);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addWidget(none);
        column->addStretch(1);
        return page;
    }
    // For a stock item this is the amount saved when its row was tapped, converted to the shown
    // unit. The stock is not read again on this page.
    const double stock = *inUnit;
    const QString name = custom   ? *state.customItemName
                         : adding ? locale::localizedTypeName(*state.selectedItemType, t)
                                  : item.value(u"itemName"_s).toString();

    auto *card = new QFrame(page);
    card->setObjectName(u"stockCard"_s);
    // The #stockCard selector keeps the border and background on the card itself; a bare rule
    // would be passed on to the labels inside it.
    card->setStyleSheet(u"#stockCard { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        cssColour(lightTint(adding ? QColor(0x9c, 0x27, 0xb0) : look::Blue, 0.15)),
        cssColour(adding ? QColor(0x9c, 0x27, 0xb0) : look::Blue, 0.5)));
    auto *row = new QHBoxLayout(card);
    row->addWidget(look::iconLabel(inventoryCategoryIcon(category), 24, adding ? colour : look::Blue, card));
    auto *texts = new QVBoxLayout;
    texts->addWidget(look::textLabel(name, look::font(15, QFont::Bold), look::OnSurface, card));
    texts->addWidget(look::textLabel(fromStock ? t.translate(u"labels.currentStock"_s) : category, look::font(12),
                                     look::Muted, card));
    row->addLayout(texts, 1);
    // Only an item taken from stock shows an amount, and for the other two cases `stock` is just a
    // converted 0.
    if (fromStock) {
        auto *amount = look::textLabel(amountText(stock) + u' ' + unit, look::font(15, QFont::Bold), look::Green, card);
        amount->setObjectName(u"currentStock"_s);
        row->addWidget(amount);
    }
    column->addWidget(card);

    ReportWizardContext *wizard = &context;
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(t);
    fields.label = t.translate(quantityLabelKeyForInventoryCategory(category));
    fields.unit = unit;
    // Whether decimals can be typed follows from the unit, not from the item or the action.
    fields.allowDecimal = allowsDecimalInventoryQuantity(unit);
    fields.icon = inventoryCategoryIcon(category);
    fields.iconColor = colour;
    fields.iconBackgroundColor = lightTint(colour, 0.2);
    const QString action = t.translate(u"dataReporting.inventoryActions."_s + state.inventoryAction.value_or(QString()));
    fields.title = adding ? t.translate(u"dataReporting.questions.howMuchToAdd"_s)
                          : t.translate(state.inventoryAction == u"remove"_s ? u"dataReporting.questions.howMuchToRemove"_s
                                                                              : u"dataReporting.questions.howMuchToTransfer"_s,
                                        {{u"itemName"_s, name}});
    // Only the stock case names a maximum. It is rounded by amountText(), while onConfirm compares
    // with the exact amount.
    fields.subtitle = !fromStock ? t.translate(adding ? u"dataReporting.instructions.enterQuantityToAdd"_s
                                                      : u"dataReporting.instructions.enterQuantityToTransfer"_s,
                                               {{u"itemType"_s, name}, {u"unit"_s, unit}})
                                 : t.translate(u"dataReporting.instructions.enterQuantityFromStock"_s,
                                           {{u"action"_s, action}, {u"maxQuantity"_s, amountText(stock)}, {u"unit"_s, unit}});
    // Keeps the state up to date while the user types, before any check. The limits are applied in
    // onConfirm, which is what leads to the next step.
    fields.onChanged = [wizard](double value) { wizard->state().inventoryQuantity = value; };
    // The keypad calls this after quantityPage() has returned, so the limit and the unit are
    // captured by value.
    fields.onConfirm = [wizard, fromStock, stock, unit](double value) {
        const locale::Translations &tr = wizard->translations();
        // Written as a negation so that NaN is refused along with zero and negative amounts;
        // `value <= 0` would let NaN through.
        if (!(value > 0)) {
            warn(*wizard, tr.translate(u"validation.quantityMustBePositive"_s));
            return;
        }
        // Taking the whole stock is allowed: with 12 in stock, 12 passes and 12.5 is refused with
        // a message giving the available amount. Both sides are in the shown unit. Added and
        // typed-in items skip the test, as their `stock` of 0 would refuse every amount.
        if (fromStock && value > stock) {
            warn(*wizard, tr.translate(u"validation.exceedsAvailableStock"_s, {{u"available"_s, amountText(stock)}, {u"unit"_s, unit}}));
            return;
        }
        wizard->state().inventoryQuantity = value;
        wizard->nextStep();
    };
    auto *keypad = new ui::NumericKeypad(std::move(fields), page);
    keypad->setObjectName(u"quantityKeypad"_s);
    column->addWidget(keypad, 1);
    return page;
}

} // namespace

// Registers the builder of each page under its step key. A builder runs with the wizard context
// and returns a new page that reads its starting values from the state, so nothing is kept here
// between visits.
void registerInventorySteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::InventoryAction), &inventoryActionPage);
    registry.add(QString::fromUtf16(steps::InventoryItem), &stockItemPage);
    registry.add(QString::fromUtf16(steps::ItemTypeToAdd), &addItemTypePage);
    registry.add(QString::fromUtf16(steps::InventoryQuantity), &quantityPage);
}

} // namespace tolvane::reports
