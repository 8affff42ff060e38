/*
 * Lists the farm's types of one category with their prices and lets the user change a price. A tap
 * on an entry goes from editPrice(), which converts the stored price to the unit the farm reads,
 * through askTypePrice(), which asks for a new figure, to sendPrice(), which sends it and covers
 * the screen meanwhile. The list is redrawn when the category, the search text or the farm data
 * changes. After each wait the coroutines test whether the screen still exists.
 */
#include "flocks/screens/typepricesscreen.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "locale/typenames.h"
#include "flocks/typeprices.h"
#include "locale/unitdisplay.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/screenstarts.h"

#include <QtCore/QPointer>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// Matched by position to ui::starts::TypePriceCategories, whose size bounds the loop in the
// constructor, so a category added there needs an icon here in the same place.
const QString CategoryIcons[] = {u"egg"_s, u"grass"_s, u"medication"_s};

// Finds the position of a category key. An unknown or empty key gives 0, so the result can be used
// as an index without a further test.
int categoryIndex(const QString &category)
{
    for (std::size_t i = 0; i < ui::starts::TypePriceCategories.size(); ++i) {
        if (category == QStringView(ui::starts::TypePriceCategories[i].key))
            return int(i);
    }
    return 0;
}

/// The unit a type's price is read in: the farm's one for what its weight or volume unit counts (the unit it is
/// kept per while no farm is loaded), the type's own unit otherwise; empty for a type priced per no named unit.
QString shownPriceUnit(const db::TypeRow &type, const farm::FarmDataState &state)
{
    const std::optional<QString> detail = locale::priceUnitDetail(type);
    if (!detail)
        return {};
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (data && data->farm)
        return locale::shownUnitOf(*detail, *data->farm, *data->types);
    // With no farm loaded, a weight or volume kind falls back to its reference unit, and a detail
    // that has no reference unit is returned as it stands.
    return locale::priceReferenceUnit(*detail).value_or(*detail);
}

/// How the price dialog names the unit of a type's price: the unit in use for what the farm's weight or volume
/// unit counts ("kg", "gal", never the kind "Weight"), the type's own unit otherwise; empty when it names none.
QString priceUnitName(const db::TypeRow &type, const farm::FarmDataState &state, const locale::Translations &t)
{
    const std::optional<QString> detail = locale::priceUnitDetail(type);
    if (!detail)
        return {};
    // Having a reference unit is the test for a weight or volume kind. Such a type is named by the
    // unit in use, so the name agrees with the figure shown beside it.
    return locale::priceReferenceUnit(*detail) ? shownPriceUnit(type, state) : locale::displayNameForTypeField(type, t);
}

/// A dim layer with a progress indicator over its parent, following its size.
class BusyCover final : public QWidget {
public:
    explicit BusyCover(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"BusyCover"_s);
        // A QWidget subclass does not paint a stylesheet background without this attribute, and
        // the layer would not dim what lies under it.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"#BusyCover { background:rgba(0,0,0,0.45); }"_s);
        auto *column = new QVBoxLayout(this);
        column->addWidget(widgets::progress(this), 0, Qt::AlignCenter);
        // The cover is in no layout, so it follows its parent's size by watching the parent's
        // events. It starts hidden and is shown by setSaving().
        parent->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The event is passed on in each case, so the parent still handles its own resize.
        return false;
    }
};

} // namespace

// The widgets that rebuild() reads or fills are created before the state connection and the first
// rebuild(), since a state change may call it from then on.
ItemPricesSettingsScreen::ItemPricesSettingsScreen(FlockManagementServicesPtr services, std::function<void()> onChanged,
                                                   QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onChanged(std::move(onChanged))
{
    setObjectName(u"ItemPricesSettingsScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(10);
    m_category = new QComboBox(this);
    m_category->setObjectName(u"PriceCategory"_s);
    m_category->setMinimumHeight(44);
    for (std::size_t i = 0; i < ui::starts::TypePriceCategories.size(); ++i) {
        const ui::starts::Choice &choice = ui::starts::TypePriceCategories[i];
        m_category->addItem(look::icon(CategoryIcons[i], 20, choice.colour),
                            tr(QString::fromUtf16(choice.labelKey)), QString::fromUtf16(choice.key));
    }
    // Connected after the items are added: the first item put into an empty combo box changes the
    // current index, and at that moment m_search and m_list do not exist yet.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int) {
        // Clearing the field calls rebuild() through textChanged only if it held text. The
        // explicit call below covers a field that was already empty, where the category change
        // would otherwise not show.
        m_searchText.clear();
        m_search->clear();
        rebuild();
    });
    layout->addWidget(m_category);
    m_search = widgets::searchField(tr(u"search.searchTypes"_s), this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is kept in lower case for priceListTypes(); the field goes on showing what the
        // user typed.
        m_searchText = text.toLower();
        rebuild();
    });
    layout->addWidget(m_search);
    m_list = widgets::scrollingList(this, layout, 8);
    m_cover = new BusyCover(this);
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &ItemPricesSettingsScreen::rebuild);
    rebuild();
}

QString ItemPricesSettingsScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Looks the entry up by the object name buildEntry() sets. A type that the category or the search
// leaves out has no entry and gives nullptr.
QWidget *ItemPricesSettingsScreen::entry(qint64 typeId) const
{
    return findChild<QWidget *>(u"PriceEntry:%1"_s.arg(typeId));
}

void ItemPricesSettingsScreen::setSaving(bool saving)
{
    m_saving = saving;
    // The cover is given the current size before it appears and then raised above its siblings, so
    // it lies over the whole screen while a price is on its way.
    m_cover->setGeometry(rect());
    m_cover->setVisible(saving);
    m_cover->raise();
}

// Draws the list anew and records the shown type ids in m_listed in the same order. A farm is not
// required here: loaded data with types is enough, and prices then read in their reference unit.
void ItemPricesSettingsScreen::rebuild()
{
    widgets::clearLayout(m_list);
    m_listed.clear();
    QWidget *content = m_list->parentWidget();
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data) {
        m_list->addWidget(widgets::progress(content));
        m_list->addStretch(1);
        Q_EMIT rebuilt();
        return;
    }
    const QString category = m_category->currentData().toString();
    const std::vector<db::TypeRow> types = priceListTypes(*data->types, category, m_searchText);
    if (types.empty()) {
        // The text depends on the search: with no search text the category itself has no types,
        // otherwise nothing matched.
        m_list->addWidget(widgets::emptyState(content, u"search_off"_s,
                                              tr(m_searchText.isEmpty() ? u"typePrices.noTypesFound"_s
                                                                        : u"search.noResults"_s)));
    }
    for (const db::TypeRow &type : types) {
        m_list->addWidget(buildEntry(type, content));
        m_listed.push_back(type.typeId);
    }
    m_list->addStretch(1);
    Q_EMIT rebuilt();
}

// Builds one row: icon, translated name, a line of detail and a chip with the price. Icon and
// colour follow the selected category, not the type.
QWidget *ItemPricesSettingsScreen::buildEntry(const db::TypeRow &type, QWidget *parent)
{
    const int index = categoryIndex(m_category->currentData().toString());
    const QColor colour = ui::starts::TypePriceCategories[std::size_t(index)].colour;
    auto *entry = new engine::TapFrame(parent);
    entry->setObjectName(u"PriceEntry:%1"_s.arg(type.typeId));
    entry->setCursor(Qt::PointingHandCursor);
    // A colon starts a pseudo-state in a stylesheet, so the one in the object name is escaped:
    // type 42 is named "PriceEntry:42" and selected as "#PriceEntry\:42". Selecting by name keeps
    // the border and background off the child widgets.
    entry->setStyleSheet(u"#PriceEntry\\:%1 { background:#262626; border:1px solid #333333; border-radius:12px; }"_s.arg(
        type.typeId));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(widgets::tintedIcon(CategoryIcons[index], colour, 38, 20, entry));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = look::textLabel(locale::translateTypeName(type.typeName, *m_services->translations),
                                 look::font(14, QFont::Medium), look::OnSurface, entry);
    name->setObjectName(u"TypeName"_s);
    texts->addWidget(name);
    // A type without a detail says whether it is a system or a custom type, so the second line is
    // not left empty.
    const QString subtitle = type.detail && !type.detail->isEmpty()
                                 ? locale::displayNameForTypeField(type, *m_services->translations)
                                 : tr(type.isSystem ? u"common.system"_s : u"common.custom"_s);
    QLabel *subtitleLabel = look::textLabel(subtitle, look::font(12), look::Muted, entry);
    subtitleLabel->setObjectName(u"TypeDetail"_s);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    const bool priced = hasPrice(type);
    const std::optional<QString> unitDetail = locale::priceUnitDetail(type);
    const QString shown = shownPriceUnit(type, m_services->farmData.state());
    // The figure is per the unit in use, which a change of the farm's unit changes: the chip names it.
    const QString price =
        priced ? widgets::dollars(locale::priceInShownUnit(unitDetail.value_or(QString()), *type.secondaryDetail, shown))
                     + (unitDetail ? locale::perUnitSuffix(*unitDetail, shown, *m_services->translations) : QString())
               : tr(u"typePrices.noPrice"_s);
    auto *chip = new QPushButton(look::icon(u"edit"_s, 14, priced ? look::Green : look::Grey), price, entry);
    chip->setObjectName(u"PriceChip"_s);
    chip->setCursor(Qt::PointingHandCursor);
    const QColor chipColour = priced ? look::Green : look::Grey;
    chip->setStyleSheet(u"QPushButton { background:%1; color:%2; border:1px solid %3; border-radius:14px;"
                        " padding:4px 10px; }"_s.arg(widgets::tint(chipColour, 0.15), chipColour.name(),
                                                     widgets::tint(chipColour, 0.5)));
    row->addWidget(chip);
    // Tapping the row and clicking the chip do the same. The type is copied into both handlers
    // because the list it comes from is local to rebuild() and gone by then.
    connect(entry, &engine::TapFrame::tapped, this, [this, type] { editPrice(type); });
    connect(chip, &QPushButton::clicked, this, [this, type] { editPrice(type); });
    return entry;
}

// Converts in both directions around the dialog, using the same `shown` each time. The unit is
// read once before the wait, so the entered figure is converted from the unit the user saw even if
// the farm's unit changes while the dialog is open.
QCoro::Task<> ItemPricesSettingsScreen::editPrice(db::TypeRow type)
{
    if (m_saving)
        co_return;
    QPointer<ItemPricesSettingsScreen> self(this);
    // What the farm's weight or volume unit counts is priced per that unit here and kept per kilogram or litre.
    const QString unitDetail = locale::priceUnitDetail(type).value_or(QString());
    const QString shown = shownPriceUnit(type, m_services->farmData.state());
    db::TypeRow asShown = type;
    // A type without a price stays without one, so the dialog opens with an empty field and not
    // with a zero.
    if (asShown.secondaryDetail)
        asShown.secondaryDetail = locale::priceInShownUnit(unitDetail, *asShown.secondaryDetail, shown);
    const std::optional<qint64> cents = co_await askTypePrice(this, m_services, asShown);
    if (!self || !cents)
        co_return;
    // The original `type` is sent, not `asShown`, whose price is in the farm's unit. The result is
    // a double, since a whole figure per shown unit need not be whole per reference unit.
    co_await sendPrice(std::move(type), locale::priceToStore(unitDetail, *cents, shown));
}

// Sends one price, given in hundredths per the unit it is kept in. Farm and saving state are
// tested here again, because the dialog may have been open for a while.
QCoro::Task<> ItemPricesSettingsScreen::sendPrice(db::TypeRow type, double cents)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data || !data->farm || m_saving)
        co_return;
    QPointer<ItemPricesSettingsScreen> self(this);
    // Taken before the wait, so that the outcome can still be shown over the navigator if the
    // screen has been closed by then.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    setSaving(true);
    farm::CreateOrUpdateTypeEvent event{data->farm->farmId, priceChange(type, cents)};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    if (self)
        self->setSaving(false);
    // Used for success and failure alike. If neither the screen nor the navigator is left, the
    // outcome goes unreported.
    QWidget *context = self ? static_cast<QWidget *>(self.data()) : navigator.data();
    if (!context)
        co_return;
    if (outcome.succeeded()) {
        widgets::showMessage(context, services->translations->translate(u"typePrices.priceUpdated"_s),
                             look::SnackKind::Success, services->timings.shortSnack);
        // The callback is a member, so it runs only while the screen exists, whereas the message
        // above needs just a context. The list itself is redrawn by the farm data's state change.
        if (self && self->m_onChanged)
            self->m_onChanged();
    } else if (outcome.kind != farm::OutcomeKind::AccessDenied) {
        // An access denial gets no message here, the same exception that the tracked produce
        // screen makes.
        widgets::showMessage(context, farm::shownFailureText(outcome, *services->translations), look::SnackKind::Error,
                             services->timings.snack);
    }
}

// Asks for one price and completes with it in hundredths, or with nothing if the user cancels. The
// price in `type` must already be converted to the unit the farm shows, because it is put into the
// field as it is while the unit is worked out here.
QCoro::Task<std::optional<qint64>> askTypePrice(QWidget *context, FlockManagementServicesPtr services,
                                                db::TypeRow type)
{
    const locale::Translations &t = *services->translations;
    auto *dialog = new QWidget;
    dialog->setObjectName(u"PriceDialog"_s);
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setStyleSheet(u"#PriceDialog { background:#1e1e1e; border-radius:16px; }"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(widgets::tintedIcon(u"sell"_s, look::Green, 36, 20, dialog));
    titleRow->addWidget(look::textLabel(t.translate(u"typePrices.editPrice"_s), look::font(18, QFont::Bold),
                                        look::OnSurface, dialog),
                        1);
    column->addLayout(titleRow);
    QWidget *box = widgets::card(dialog, u"PriceTypeBox"_s);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->addWidget(look::textLabel(locale::translateTypeName(type.typeName, t), look::font(15, QFont::Bold),
                                         look::OnSurface, box));
    const QString detail = priceUnitName(type, services->farmData.state(), t);
    if (!detail.isEmpty()) {
        QLabel *unit = look::textLabel(t.translate(u"common.unit"_s) + u": "_s + detail, look::font(12), look::Muted, box);
        unit->setObjectName(u"PriceUnit"_s);
        boxColumn->addWidget(unit);
    }
    column->addWidget(box);
    column->addWidget(look::textLabel(t.translate(u"overviewOptions.typePrices.marketPrice"_s),
                                      look::font(12, QFont::Medium), look::Muted, dialog));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(look::textLabel(u"$ "_s, look::font(15), look::OnSurface, dialog));
    auto *field = new QLineEdit(hasPrice(type) ? formatCents(*type.secondaryDetail) : QString(), dialog);
    field->setObjectName(u"PriceField"_s);
    field->setPlaceholderText(u"0.00"_s);
    field->setMinimumHeight(40);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldRow->addWidget(field, 1);
    // The suffix depends on the same test as the unit line above, so a type priced per no named
    // unit shows neither.
    if (!detail.isEmpty()) {
        QLabel *per = look::textLabel(locale::perUnitSuffix(locale::priceUnitDetail(type).value_or(QString()),
                                                            shownPriceUnit(type, services->farmData.state()), t),
                                      look::font(14), look::Muted, dialog);
        per->setObjectName(u"PriceUnitSuffix"_s);
        fieldRow->addWidget(per);
    }
    column->addLayout(fieldRow);
    auto *error = look::textLabel(QString(), look::font(12), look::Red, dialog);
    error->setObjectName(u"FieldError"_s);
    error->hide();
    column->addWidget(error);
    column->addWidget(look::textLabel(t.translate(u"overviewOptions.typePrices.priceNote"_s), look::font(12),
                                      look::Muted, dialog));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(t.translate(u"common.cancel"_s), dialog);
    cancel->setObjectName(u"CancelPrice"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    auto *save = new QPushButton(t.translate(u"common.save"_s), dialog);
    save->setObjectName(u"SavePrice"_s);
    save->setStyleSheet(look::filledButtonStyle(look::Green));
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    // Finishing without a value makes the result at the end empty, which the caller takes as no
    // change.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] {
        if (auto *navigator = engine::Navigator::of(dialog))
            navigator->finish(dialog);
    });
    // Runs for Save and for Enter in the field. A refused text leaves the dialog open with the
    // reason under the field; otherwise the dialog ends with the figure. `services` is captured by
    // value because the lambda looks up the error text after this setup.
    const auto accept = [dialog, field, error, services] {
        const PriceReading reading = readPrice(field->text());
        QString refusal;
        switch (reading.kind) {
        case PriceReading::Kind::NotANumber:
            refusal = u"overviewOptions.produceManagement.enterValidNumber"_s;
            break;
        case PriceReading::Kind::Negative:
            refusal = u"overviewOptions.produceManagement.priceNotNegative"_s;
            break;
        case PriceReading::Kind::TooLarge:
            refusal = u"overviewOptions.produceManagement.priceTooLarge"_s;
            break;
        // An empty field is not refused: the dialog ends with the cents that readPrice() gives for
        // it.
        case PriceReading::Kind::Empty:
        case PriceReading::Kind::Cents:
            break;
        }
        if (!refusal.isEmpty()) {
            error->setText(services->translations->translate(refusal));
            error->show();
            return;
        }
        // The type must be qint64 exactly, because valueAs<qint64>() reads it back out of a
        // std::any, which does not convert between number types.
        if (auto *navigator = engine::Navigator::of(dialog))
            navigator->finish(dialog, qint64(reading.cents));
    };
    QObject::connect(save, &QPushButton::clicked, dialog, accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, accept);
    field->setFocus();
    const std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, dialog, true);
    // Without a completion there is nothing to wait for, and the caller gets the same empty answer
    // as after a cancel.
    if (!completion)
        co_return std::nullopt;
    // Focus is asked for again now that the dialog has been handed to the host, so the user can
    // type at once.
    field->setFocus();
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<qint64>(value);
}

QCoro::Task<> showItemPricesScreen(QWidget *context, FlockManagementServicesPtr services, std::function<void()> onChanged)
{
    const locale::Translations &t = *services->translations;
    // The screen is made by a builder that settingsFormOrPanel() may call. It moves `onChanged`
    // into the screen, so a second call would pass on an emptied callback.
    QWidget *screen = widgets::settingsFormOrPanel(
        *services, [&]() -> QWidget * { return new ItemPricesSettingsScreen(services, std::move(onChanged)); });
    ui::AppDialogOptions options = widgets::sheetOptions(*services, widgets::sheetHeader(u"sell"_s, look::Green, t.translate(u"overviewOptions.farmSettings.itemPrices"_s),
                                          t.translate(u"overviewOptions.farmSettings.setDefaultPrices"_s)));
    // Waits until the sheet is closed. Prices are sent one by one while it is open, so the result
    // of the sheet itself carries nothing and is dropped.
    co_await ui::AppDialogs::show<bool>(screen, context, widgets::sheetTop(context, 0.12), std::move(options));
}

} // namespace tolvane::flocks
