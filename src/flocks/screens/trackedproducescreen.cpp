/*
 * Shows a farm's tracked produce as cards and carries out adding, removing, editing and promoting
 * them. rebuild() draws the list from m_options, m_filter, m_loading and m_busy, and runs again
 * whenever one of these changes; the options are worked out from the farm data state. User actions
 * are coroutines: a dialog gathers the choice, the request is built from the farm as it is at that
 * moment, and the server's answer is awaited with the screen marked busy. The screen can be
 * destroyed during a wait, so a QPointer to it is tested before its members are used again.
 */
#include "flocks/screens/trackedproducescreen.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "locale/typenames.h"
#include "flocks/screens/trackedproduceedit.h"
#include "flocks/typebody.h"
#include "flocks/typeprices.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"
#include "ui/appdialogs.h"
#include "ui/pickers/typepicker.h"
#include "ui/screenstarts.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// The index ties several things together: it is the button id in m_segments, the position of the
// text that m_filter holds, and the position of the label key in FilterKeys. A new filter needs an
// entry in both arrays and a higher bound in the loops of the constructor and setFilter().
const QString Filters[] = {u"All"_s, u"System"_s, u"Custom"_s};
const QString FilterKeys[] = {u"overviewOptions.produceManagement.all"_s, u"overviewOptions.produceManagement.system"_s,
                              u"overviewOptions.produceManagement.custom"_s};

/// The loaded farm row and types, or none.
struct FarmAndTypes {
    // Both pointers reach into the farm data state they were read from and own nothing. That state
    // may be replaced while a coroutine waits, so a fresh FarmAndTypes is fetched after a wait
    // instead of using one from before it.
    const db::Farm *farm = nullptr;
    const std::vector<db::TypeRow> *types = nullptr;
    qint64 farmId = 0;
};

// Gives the empty value both when the data is not loaded and when it is loaded without a farm.
// Testing `farm` is therefore enough: `types` is set whenever `farm` is.
FarmAndTypes farmAndTypes(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->farm)
        return {};
    return {&*loaded->farm, &*loaded->types, loaded->farm->farmId};
}

// The object name goes on the value's label, not on the box, so a lookup by name finds the text
// that varies and not the caption.
QWidget *captionValue(const QString &caption, const QString &value, const QString &objectName, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(look::textLabel(caption, look::font(11), look::Grey, box));
    auto *shown = look::textLabel(value, look::font(13, QFont::Medium), look::OnSurface, box);
    shown->setObjectName(objectName);
    column->addWidget(shown);
    return box;
}

} // namespace

// The order of the steps matters: m_filter is set before the segments are made, so that the
// matching one starts checked, and m_list exists before the state connection and the first
// rebuild(), which write into it.
TrackedProduceScreen::TrackedProduceScreen(FlockManagementServicesPtr services, std::function<void()> onChanged,
                                           QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onChanged(std::move(onChanged))
{
    const ui::starts::ProduceManagementStart start;
    m_loading = start.loading;
    m_filter = start.filter;
    setObjectName(u"TrackedProduceScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(tr(FilterKeys[i]), this);
        segment->setObjectName(u"Filter"_s + Filters[i]);
        segment->setCheckable(true);
        segment->setChecked(Filters[i] == m_filter);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setStyleSheet(u"QPushButton { background:transparent; color:#b3b3b3; border:1px solid #555555;"
                               " border-radius:14px; padding:6px 12px; }"
                               " QPushButton:checked { background:%1; color:#ffffff; border-color:%2; }"_s.arg(
                                   widgets::tint(look::Green, 0.25), look::Green.name()));
        m_segments->addButton(segment, i);
        segments->addWidget(segment);
    }
    // idClicked is emitted for a user's click, not for setChecked(), so the setChecked() calls in
    // setFilter() do not lead back into this handler.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setFilter(Filters[id]); });
    header->addLayout(segments);
    header->addStretch(1);
    m_add = new QPushButton(look::icon(u"add"_s, 18, look::OnSurface), tr(u"overviewOptions.produceManagement.addProduce"_s),
                            this);
    m_add->setObjectName(u"AddProduceButton"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(look::filledButtonStyle(look::Green));
    connect(m_add, &QPushButton::clicked, this, [this] { showAddProduceFlow(); });
    header->addWidget(m_add);
    layout->addLayout(header);

    m_list = widgets::scrollingList(this, layout, 10);

    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &TrackedProduceScreen::followFarmData);
    // The first rebuild() draws the starting state. loadProduceOptions() then picks up farm data
    // that is already there, for which no stateChanged would arrive.
    rebuild();
    loadProduceOptions();
}

// Stands beside Qt's own tr(const char *): the "_s" keys are QStrings and so reach this overload,
// while a plain char literal would go to Qt's translation instead.
QString TrackedProduceScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Finds the card by the object name buildCard() gives it, so the two name patterns have to stay
// the same. A produce that the current filter hides has no card and gives nullptr.
QWidget *TrackedProduceScreen::card(qint64 typeId) const
{
    return findChild<QWidget *>(u"ProduceCard_%1"_s.arg(typeId));
}

void TrackedProduceScreen::setFilter(const QString &filter)
{
    m_filter = filter;
    // In an exclusive group setChecked(false) on the checked button is ignored; it is the
    // setChecked(true) on the new one that releases it. Going from "All" to "Custom", button 0
    // stays checked until the loop reaches button 2. A text that is not in Filters leaves the old
    // segment checked.
    for (int i = 0; i < 3; ++i)
        m_segments->button(i)->setChecked(Filters[i] == filter);
    rebuild();
}

// Reads the options at once, without waiting for a state change: at the start, and after a change
// the server took. followFarmData() covers whatever arrives later.
void TrackedProduceScreen::loadProduceOptions()
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (data.farm) {
        m_options = produceOptions(*data.farm, *data.types);
        // Built with the same order and separator as in followFarmData(), which compares the two
        // texts; if they differed in form, each state change would rebuild the list.
        m_shownUnits = shownUnit(u"weight_unit"_s) + u'|' + shownUnit(u"volume_unit"_s);
    }
    // Loading ends here with or without a farm. Without one m_options stays as it was, and
    // followFarmData() fills it when a farm arrives.
    m_loading = false;
    rebuild();
}

// Answers a change of the farm data by working out the options anew and comparing them with the
// shown ones, so changes that do not touch this list leave the cards alone. While no farm is
// loaded the list on screen stays.
void TrackedProduceScreen::followFarmData()
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm)
        return;
    std::vector<ProduceOption> fresh = produceOptions(*data.farm, *data.types);
    // A saved edit shows too (its name, unit or price), not only a change of the tracked set; so does a new
    // weight or volume unit of the farm, which every price of what it counts is read in.
    const QString units = shownUnit(u"weight_unit"_s) + u'|' + shownUnit(u"volume_unit"_s);
    // Two farms' worth of equal options can still read differently: if the weight unit goes from
    // "kg" to "lb", the options may match while "kg|L" has become "lb|L", and the prices need
    // redrawing.
    if (fresh == m_options && units == m_shownUnits && !m_loading)
        return;
    QPointer<TrackedProduceScreen> self(this);
    // The rebuild waits for the next turn of the event loop, so cards are not replaced while
    // stateChanged is still being delivered. The new options travel in the lambda and m_options
    // keeps the old ones until then. With `this` as the context the call is dropped if the screen
    // is destroyed first.
    QTimer::singleShot(0, this, [self, fresh = std::move(fresh), units]() mutable {
        if (!self)
            return;
        self->m_options = std::move(fresh);
        self->m_shownUnits = units;
        self->m_loading = false;
        self->rebuild();
    });
}

// The card buttons take their enabled state from m_busy when they are built, so the list is
// rebuilt both on entering and on leaving the busy state. m_add lives outside the list and is
// switched directly.
void TrackedProduceScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    rebuild();
}

// Draws the whole list anew in one of three forms: progress while loading, the empty state when
// the filter leaves nothing, or one card per option. Pointers to earlier cards must not be kept
// across a call.
void TrackedProduceScreen::rebuild()
{
    widgets::clearLayout(m_list);
    QWidget *content = m_list->parentWidget();
    if (m_loading) {
        m_list->addWidget(widgets::progress(content));
    } else {
        const std::vector<ProduceOption> shown = filterProduceOptions(m_options, m_filter);
        if (shown.empty()) {
            QWidget *empty = widgets::emptyState(content, u"egg"_s, tr(u"overviewOptions.produceManagement.noProduceFound"_s),
                                                 tr(u"overviewOptions.produceManagement.noProduceFoundSubtitle"_s));
            auto *add = new QPushButton(look::icon(u"add"_s, 18, look::OnSurface),
                                        tr(u"overviewOptions.produceManagement.addProduce"_s), empty);
            add->setObjectName(u"EmptyAddProduceButton"_s);
            add->setStyleSheet(look::outlinedButtonStyle(look::Green));
            // This button belongs to the list, so setBusy() reaches it through the rebuild and not
            // through m_add.
            add->setEnabled(!m_busy);
            connect(add, &QPushButton::clicked, this, [this] { showAddProduceFlow(); });
            empty->layout()->addWidget(add);
            empty->layout()->setAlignment(add, Qt::AlignHCenter);
            m_list->addWidget(empty);
        }
        for (const ProduceOption &option : shown)
            m_list->addWidget(buildCard(option, content));
    }
    // The stretch takes the spare height, which keeps a short list at the top. The signal follows
    // last, when the new cards are in place.
    m_list->addStretch(1);
    Q_EMIT rebuilt();
}

QString TrackedProduceScreen::shownUnit(const QString &unit) const
{
    // Catalogue produce name the kind of unit they are counted in; the farm's unit of that kind is what a person
    // reads.
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    // Without a farm there is no unit to look up, so the key itself comes back, for example
    // "weight_unit".
    if (!data.farm)
        return unit;
    // Counted produce reads "units" whatever the farm's weight and volume units are.
    if (unit == u"count_unit"_s)
        return u"units"_s;
    return locale::shownUnitOf(unit, *data.farm, *data.types);
}

// Builds one card from a copy of the option's values; nothing on it updates by itself. The click
// handlers capture the option by value, since the reference passed in points into a list local to
// rebuild().
QWidget *TrackedProduceScreen::buildCard(const ProduceOption &option, QWidget *parent)
{
    QWidget *card = widgets::card(parent, u"ProduceCard_%1"_s.arg(option.typeId));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 12);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(widgets::tintedIcon(u"egg"_s, option.isPrimary ? look::Orange : look::Blue, 36, 20, card));
    auto *name = look::textLabel(option.name, look::font(15, QFont::Bold), look::OnSurface, card);
    name->setObjectName(u"ProduceName"_s);
    top->addWidget(name, 1);
    QLabel *role = widgets::badge(tr(option.isPrimary ? u"overviewOptions.produceManagement.primary"_s
                                                      : u"overviewOptions.produceManagement.secondary"_s),
                                  option.isPrimary ? look::Orange : look::Blue, card);
    role->setObjectName(u"RoleBadge"_s);
    top->addWidget(role);
    // Captures by reference, which holds because it is called within buildCard() alone; the
    // handlers that outlive this call are connected separately below.
    const auto iconButton = [&](const QString &objectName, const QString &icon, const QColor &colour,
                                const QString &tip) {
        auto *button = new QToolButton(card);
        button->setObjectName(objectName);
        button->setText(widgets::iconText(icon));
        button->setFont(look::iconFont(20));
        button->setStyleSheet(u"QToolButton { color:%1; border:none; padding:4px; }"_s.arg(colour.name()));
        button->setToolTip(tip.toHtmlEscaped());
        button->setCursor(Qt::PointingHandCursor);
        button->setEnabled(!m_busy);
        top->addWidget(button);
        return button;
    };
    QToolButton *edit = iconButton(u"EditProduce"_s, u"edit"_s, look::Muted, tr(u"common.edit"_s));
    connect(edit, &QToolButton::clicked, this, [this, option] { editProduce(option); });
    // The primary produce gets no remove button; removeSecondarySettings() deals with the
    // secondary ones.
    if (!option.isPrimary) {
        QToolButton *remove = iconButton(u"RemoveProduce"_s, u"remove_circle_outline"_s, look::Red,
                                         tr(u"overviewOptions.produceManagement.removeFromTracked"_s));
        connect(remove, &QToolButton::clicked, this, [this, option] { confirmRemoval(option); });
    }
    column->addLayout(top);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(16);
    // The same unit text feeds the unit column, the price conversion and the suffix, so the figure
    // and the unit named after it belong together.
    const QString unit = shownUnit(option.unit);
    facts->addWidget(captionValue(tr(u"overviewOptions.produceManagement.unit"_s), unit, u"ProduceUnit"_s, card), 1);
    facts->addWidget(captionValue(tr(u"overviewOptions.produceManagement.price"_s),
                                  widgets::dollars(locale::priceInShownUnit(option.unit, option.priceCents, unit))
                                      + locale::perUnitSuffix(option.unit, unit, *m_services->translations),
                                  u"ProducePrice"_s, card),
                     1);
    facts->addWidget(captionValue(tr(u"overviewOptions.produceManagement.type"_s),
                                  tr(option.isSystem ? u"overviewOptions.produceManagement.system"_s
                                                     : u"overviewOptions.produceManagement.custom"_s),
                                  u"ProduceKind"_s, card),
                     1);
    column->addLayout(facts);
    return card;
}

// Marks the screen busy, runs the settings update and reports a failure itself, so callers have
// only the success to handle. False covers a refusal by the server, a missing farm, a change
// already under way and a screen destroyed during the wait.
QCoro::Task<bool> TrackedProduceScreen::sendSettings(nlohmann::json settings)
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm || m_busy)
        co_return false;
    QPointer<TrackedProduceScreen> self(this);
    // Fetched before the wait, because it cannot be looked up through a destroyed screen. If the
    // user closes the screen meanwhile, a failure is still shown over the navigator.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    // The coroutine keeps its own handle on the services, since m_services goes away with the
    // screen and the failure message still needs them.
    const FlockManagementServicesPtr services = m_services;
    setBusy(true);
    farm::UpdateFarmSettingsEvent event{data.farmId, std::move(settings)};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    if (self)
        self->setBusy(false);
    if (!outcome.succeeded()) {
        // A denial is told by the application-wide dialog.
        QWidget *context = self ? static_cast<QWidget *>(self.data()) : navigator.data();
        if (context && outcome.kind != farm::OutcomeKind::AccessDenied)
            widgets::showMessage(context, farm::shownFailureText(outcome, *services->translations), look::SnackKind::Error,
                                 services->timings.snack);
        co_return false;
    }
    // A change the server took still gives false when the screen is gone, so true also tells the
    // caller that the screen exists.
    co_return bool(self);
}

// Opens the type picker in a sheet and hands the picked type to onProduceTypePicked(). The picker
// also lets the user define a type, which arrives there with typeId 0.
QCoro::Task<> TrackedProduceScreen::showAddProduceFlow()
{
    if (m_busy)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    const FlockManagementServicesPtr services = m_services;
    ui::TypePickerOptions options;
    options.category = u"produce_type"_s;
    options.allowCustomCreation = true;
    // The callback has to close the picker it is passed to, whose address is not known until the
    // constructor returns. The shared holder is filled right after that, and its QPointer turns
    // null if the picker is destroyed, which makes a late callback do nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *picker = new ui::TypePicker(services->selectors, std::move(options), [holder](const db::TypeRow &type) {
        if (*holder)
            ui::AppDialogs::close(*holder, type);
    });
    *holder = picker;
    ui::AppDialogOptions dialog = widgets::sheetOptions(*services, widgets::sheetHeader(u"egg"_s, look::Green, tr(u"overviewOptions.produceManagement.addProduce"_s),
                                         tr(u"overviewOptions.produceManagement.selectProduceTypeSubtitle"_s)));
    const std::optional<db::TypeRow> picked = co_await ui::AppDialogs::show<db::TypeRow>(picker, this, widgets::sheetTop(this, 0.2),
                                                                                       std::move(dialog));
    // Dismissing the sheet gives no type, and the flow ends without a message.
    if (!self || !picked)
        co_return;
    co_await onProduceTypePicked(*picked);
}

// Takes a type to the point where the farm can track it, then asks for the role. A newly defined
// type is first created on the server; one from the list is turned away if it is tracked already.
QCoro::Task<> TrackedProduceScreen::onProduceTypePicked(db::TypeRow type)
{
    // Checked again although showAddProduceFlow() tested m_busy: the farm data and the busy state
    // may have changed while the picker was open.
    FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm || m_busy)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    const FlockManagementServicesPtr services = m_services;
    const locale::Translations &t = *services->translations;
    if (type.typeId == 0) {
        // Defined in the picker: it has to exist on the server before the farm can track it.
        setBusy(true);
        type.typeType = u"produce_type"_s;
        const CreatedProduceType created = co_await createDefinedType(
            services->operations, data.farmId, type, typedPriceUnit(type, farm::loadedFarmData(services->farmData.state())));
        if (!self)
            co_return;
        // Has to be cleared before the role is chosen, because sendSettings() refuses to run while
        // m_busy is set.
        setBusy(false);
        if (!created.row) {
            if (created.outcome.kind != farm::OutcomeKind::AccessDenied)
                widgets::showMessage(this, farm::shownFailureText(created.outcome, *services->translations),
                                     look::SnackKind::Error, services->timings.snack);
            co_return;
        }
        // The server's row replaces the typed one, so the role requests below carry its id and not
        // 0. The farm is read again because the state may have been replaced during the wait.
        type = *created.row;
        data = farmAndTypes(services->farmData.state());
        if (!data.farm)
            co_return;
    } else if (isTracked(*data.farm, type.typeId)) {
        widgets::showMessage(this, t.translate(u"overviewOptions.produceManagement.alreadyTracked"_s),
                             look::SnackKind::Warning, services->timings.snack);
        co_return;
    }

    // Makes one tappable role tile. It has no parent yet and goes to the dialog through `body`;
    // the navigator is therefore looked up at the tap, when the tile stands inside the shown
    // dialog. The tap ends the dialog with `value`.
    const auto choice = [](const QString &icon, const QColor &colour, const QString &title, const QString &subtitle,
                           int value, const QString &objectName) {
        auto *tile = new engine::TapFrame;
        tile->setObjectName(objectName);
        tile->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(12);
        row->addWidget(widgets::materialIconLabel(icon, 24, colour, tile));
        auto *texts = new QVBoxLayout;
        texts->addWidget(look::textLabel(title, look::font(14, QFont::Medium), look::OnSurface, tile));
        texts->addWidget(look::textLabel(subtitle, look::font(12), look::Muted, tile));
        row->addLayout(texts, 1);
        QObject::connect(tile, &engine::TapFrame::tapped, tile, [tile, value] {
            if (auto *navigator = engine::Navigator::of(tile))
                navigator->finish(tile, value);
        });
        return tile;
    };
    widgets::DecisionDialog dialog;
    dialog.objectName = u"ChooseProduceRole"_s;
    dialog.icon = u"egg"_s;
    dialog.iconColour = look::Green;
    dialog.title = locale::translateTypeName(type.typeName, t);
    dialog.body.push_back(widgets::bodyText(t.translate(u"overviewOptions.produceManagement.chooseRole"_s)));
    // The tiles answer with 10 and 11, which keeps them apart from small numbers such as the 1
    // that confirmRemoval() reads as its second action.
    dialog.body.push_back(choice(u"star"_s, look::Orange, t.translate(u"overviewOptions.produceManagement.setPrimary"_s),
                                 t.translate(u"overviewOptions.produceManagement.primaryDescription"_s), 10,
                                 u"ChoosePrimary"_s));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color:#424242;"_s);
    dialog.body.push_back(divider);
    dialog.body.push_back(choice(u"add_circle_outline"_s, look::Blue,
                                 t.translate(u"overviewOptions.produceManagement.addSecondary"_s),
                                 t.translate(u"overviewOptions.produceManagement.secondaryDescription"_s), 11,
                                 u"ChooseSecondary"_s));
    dialog.actions = {{t.translate(u"common.cancel"_s), look::Muted, false}};
    const std::optional<int> chosen = co_await widgets::decide(this, std::move(dialog));
    // An empty result means the dialog was dismissed. A value other than 10 or 11, as for Cancel,
    // passes both tests below and changes nothing.
    if (!self || !chosen)
        co_return;
    if (*chosen == 10)
        co_await setPrimaryProduce(type.typeId);
    else if (*chosen == 11)
        co_await addSecondaryProduce(type.typeId);
}

// Used by the add flow and by the edit dialog. It neither reloads the list nor shows a success
// message: the new roles appear when the farm data changes and followFarmData() runs.
QCoro::Task<> TrackedProduceScreen::setPrimaryProduce(qint64 typeId)
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    // Built from the farm before the wait, so the farm pointer in `data` is not needed after it.
    nlohmann::json settings = setPrimarySettings(*data.farm, typeId);
    const bool taken = co_await sendSettings(std::move(settings));
    if (!self || !taken)
        co_return;
    if (m_onChanged)
        m_onChanged();
}

QCoro::Task<> TrackedProduceScreen::addSecondaryProduce(qint64 typeId)
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm)
        co_return;
    // The helper may return no settings when there is nothing to change; changeSecondary() then
    // stops before a request is sent.
    std::optional<nlohmann::json> settings = addSecondarySettings(*data.farm, typeId);
    const QString doneKey = u"overviewOptions.produceManagement.addedAsSecondary"_s;
    co_await changeSecondary(std::move(settings), doneKey);
}

// The shared second half of adding and removing a secondary produce. Both parameters are taken by
// value and so live in the coroutine, where `doneKey` is still needed after the server's answer.
QCoro::Task<> TrackedProduceScreen::changeSecondary(std::optional<nlohmann::json> settings, QString doneKey)
{
    if (!settings)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    const FlockManagementServicesPtr services = m_services;
    const bool taken = co_await sendSettings(std::move(*settings));
    if (!self || !taken)
        co_return;
    // The list is refreshed before m_onChanged runs, so a listener that looks at options() sees
    // what the farm data holds by now.
    loadProduceOptions();
    if (m_onChanged)
        m_onChanged();
    widgets::showMessage(this, services->translations->translate(doneKey), look::SnackKind::Success,
                         services->timings.snack);
}

// Asks before removing. The option is taken by value because the card whose button was clicked can
// be replaced by a rebuild while the dialog is open.
QCoro::Task<> TrackedProduceScreen::confirmRemoval(ProduceOption option)
{
    if (m_busy)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    const locale::Translations &t = *m_services->translations;
    widgets::DecisionDialog dialog;
    dialog.objectName = u"RemoveProduceDialog"_s;
    dialog.icon = u"remove_circle_outline"_s;
    dialog.iconColour = look::Red;
    dialog.title = t.translate(u"overviewOptions.produceManagement.removeFromTracked"_s);
    QString message = t.translate(u"overviewOptions.produceManagement.confirmRemoveSecondary"_s);
    message.replace(u"{name}"_s, option.name);
    dialog.body.push_back(widgets::bodyText(message));
    dialog.actions = {{t.translate(u"common.cancel"_s), look::Muted, false},
                      {t.translate(u"common.remove"_s), look::Red, false}};
    const std::optional<int> chosen = co_await widgets::decide(this, std::move(dialog));
    // 1 stands for the second action, Remove. An empty optional also compares unequal to 1, so
    // dismissing the dialog removes nothing.
    if (!self || chosen != 1)
        co_return;
    co_await removeSecondaryProduce(option.typeId);
}

QCoro::Task<> TrackedProduceScreen::removeSecondaryProduce(qint64 typeId)
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm)
        co_return;
    // Computed after the confirmation, from the farm as it is then, so a list that changed while
    // the dialog was open is not overwritten with an older one.
    std::optional<nlohmann::json> settings = removeSecondarySettings(*data.farm, typeId);
    const QString doneKey = u"overviewOptions.produceManagement.removedFromTracked"_s;
    co_await changeSecondary(std::move(settings), doneKey);
}

// Opens the edit dialog and carries out what it returns. `option` keeps the stored unit and price
// for the way back, while the dialog gets a converted copy.
QCoro::Task<> TrackedProduceScreen::editProduce(ProduceOption option)
{
    if (m_busy)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    // The dialog reads and takes the price per the unit the farm shows ("gal", never the kind's key
    // "volume_unit"); it is kept per the reference unit.
    const QString shown = shownUnit(option.unit);
    ProduceOption asShown = option;
    asShown.unit = shown;
    asShown.priceCents = locale::priceInShownUnit(option.unit, option.priceCents, shown);
    const ProduceEditResult result = co_await showProduceEditDialog(this, m_services, asShown);
    if (!self)
        co_return;
    switch (result.action) {
    case ProduceEditResult::Action::None:
        break;
    case ProduceEditResult::Action::Save: {
        // The unit in use left as it stood keeps the produce counted as it was (in the farm's unit, whichever it
        // is then); a unit typed over it counts the produce in that unit from now on, priced per it as entered.
        const bool sameUnit = result.unit == shown;
        // With "volume_unit" shown as "gal" and 300 entered: if the unit still reads "gal",
        // "volume_unit" is sent and 300 is converted to the price per reference unit; if it now
        // reads "dozen", "dozen" is sent with 300.0 as it stands.
        const double cents = sameUnit ? locale::priceToStore(option.unit, result.cents, shown) : double(result.cents);
        co_await saveProduceEdit(option, result.name, sameUnit ? option.unit : result.unit, cents);
        break;
    }
    case ProduceEditResult::Action::SetPrimary:
        co_await setPrimaryProduce(option.typeId);
        break;
    }
}

// Sends the edited type itself, not the farm settings, so it does its own busy handling and
// failure message. `cents` is a double because a converted price need not be whole: 100 per pound
// is about 220.46 per kilogram.
QCoro::Task<> TrackedProduceScreen::saveProduceEdit(ProduceOption option, QString name, QString unit, double cents)
{
    const FarmAndTypes data = farmAndTypes(m_services->farmData.state());
    if (!data.farm || m_busy)
        co_return;
    QPointer<TrackedProduceScreen> self(this);
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    setBusy(true);
    // A system produce keeps its name whatever the dialog returned; the unit and price are sent
    // for both kinds.
    farm::CreateOrUpdateTypeEvent event{data.farmId,
                                        produceEditBody(option.typeId, option.isSystem ? option.name : name, unit, cents)};
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    if (self)
        self->setBusy(false);
    if (!outcome.succeeded()) {
        QWidget *context = self ? static_cast<QWidget *>(self.data()) : navigator.data();
        if (context && outcome.kind != farm::OutcomeKind::AccessDenied)
            widgets::showMessage(context, farm::shownFailureText(outcome, *services->translations), look::SnackKind::Error,
                                 services->timings.snack);
        co_return;
    }
    // The change has been taken at this point, but with the screen gone there is no list to
    // refresh and no member callback to run.
    if (!self)
        co_return;
    loadProduceOptions();
    if (m_onChanged)
        m_onChanged();
}

QCoro::Task<> showTrackedProduceScreen(QWidget *context, FlockManagementServicesPtr services,
                                       std::function<void()> onChanged)
{
    const QString title = services->translations->translate(u"overviewOptions.farmSettings.trackedProduce"_s);
    // settingsFormOrPanel() gets a builder and not a finished screen, so it decides whether the
    // screen is made. The builder moves `onChanged` out and must therefore not run twice.
    QWidget *screen = widgets::settingsFormOrPanel(
        *services, [&]() -> QWidget * { return new TrackedProduceScreen(services, std::move(onChanged)); });
    ui::AppDialogOptions options = widgets::sheetOptions(*services, widgets::sheetHeader(u"egg"_s, look::Green, title));
    // The coroutine completes when the sheet is closed; the bool is just the result type show()
    // needs and is not read.
    co_await ui::AppDialogs::show<bool>(screen, context, widgets::sheetTop(context, 0.12), std::move(options));
}

} // namespace tolvane::flocks
