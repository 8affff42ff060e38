/*
 * Lets the user pick one produce type from a two-column grid of tiles and stores its id in the
 * shared form record. build() creates the widgets once; after that, typing, farm data changes and
 * choices all go through rebuild(), which refills the grid from the loaded farm state and ends in
 * refreshSelection() for the selected card and the buttons. A type that comes back from the picker
 * dialog with id 0 first goes to the server in takePickedType(). The coroutines watch the page
 * through a QPointer, because it can be destroyed while they wait.
 */
#include "flocks/screens/produceselectionstep.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/customtypes.h"
#include "flocks/producechoice.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "flocks/screens/producepresentation.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/appdialogs.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// One produce tile: its icon on a tinted square, its name and, for a system type, a badge.
QWidget *produceTile(const db::TypeRow &row, bool selected, const locale::Translations &t, QWidget *parent)
{
    auto *tile = new engine::TapFrame(parent);
    tile->setObjectName(u"ProduceTile"_s);
    // The id and the selected state can be read from outside as dynamic properties. The style
    // sheet below does not match on them; it gets its colours as text.
    tile->setProperty("typeId", row.typeId);
    tile->setProperty("selected", selected);
    tile->setCursor(Qt::PointingHandCursor);
    const QColor colour = produceColour(row.typeName);
    QColor tint = colour;
    tint.setAlphaF(selected ? 0.15 : 0.0);
    // The tint has to be written as HexArgb, since a plain name() drops the alpha: 0.15 becomes
    // the leading 26 in #26rrggbb. The selector names the frame, so the labels inside do not take
    // over its border and background.
    tile->setStyleSheet(u"QFrame#ProduceTile { background: %1; border: %2px solid %3; border-radius: 12px; }"_s.arg(
        selected ? tint.name(QColor::HexArgb) : look::Card.name(), selected ? u"2"_s : u"1"_s,
        selected ? colour.name() : look::Outline.name()));
    tile->setMinimumHeight(112);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(6);
    QLabel *icon = iconLabel(produceIcon(row.typeName), 26, colour, tile);
    QColor square = colour;
    square.setAlphaF(0.18);
    icon->setStyleSheet(u"color: %1; background: %2; border-radius: 8px;"_s.arg(colour.name(), square.name(QColor::HexArgb)));
    icon->setFixedSize(44, 44);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QFont nameFont = look::font(13, selected ? QFont::Bold : QFont::Medium);
    // Only the shown text is translated. Colour and icon are looked up by the stored name, so they
    // stay the same in every language.
    QLabel *name = look::textLabel(locale::translateTypeName(row.typeName, t), nameFont,
                                   selected ? colour : look::OnSurface, tile);
    name->setObjectName(u"ProduceName"_s);
    name->setAlignment(Qt::AlignCenter);
    // Caps the name at two lines plus 4 pixels, so a long one cannot stretch its grid row: a line
    // spacing of 16 gives 36.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(name);
    if (row.isSystem) {
        QLabel *badge = look::textLabel(t.translate(u"flockCreation.produceSelection.system"_s), look::font(10),
                                        look::Grey, tile);
        badge->setAlignment(Qt::AlignCenter);
        column->addWidget(badge);
    }
    // Lets presses on the icon and texts reach the tile, which is what reports the tap. This has
    // to come after the badge is added, because findChildren only returns labels that already
    // exist.
    for (QLabel *label : tile->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

} // namespace

// The selection is restored before build(), because build() ends with a rebuild() that draws the
// marked tile and the selected card from m_selected.
ProduceSelectionStep::ProduceSelectionStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                                           std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::move(record)), m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack))
{
    setObjectName(u"ProduceSelectionStep"_s);
    restoreSelection();
    build();
}

ProduceSelectionStep::~ProduceSelectionStep() = default;

// Hides QObject::tr, so the keys used in this class are resolved by the app's own translations and
// not by Qt's translators.
QString ProduceSelectionStep::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

// Finds the row for the id already in the record, so coming back to this page shows the earlier
// choice. With no loaded data, no id or no matching row, m_selected stays empty and the record is
// left alone.
void ProduceSelectionStep::restoreSelection()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data || !m_record->primaryProduceId)
        return;
    // The id alone is not enough: the row must also be a produce type, and 0 is refused because it
    // marks a type that has not been stored yet.
    for (const db::TypeRow &row : *data->types)
        if (row.typeId == *m_record->primaryProduceId && row.typeType == u"produce_type"_s && row.typeId != 0) {
            // Keeps a copy of the row, so the choice does not depend on the farm state holding on
            // to this list.
            m_selected = row;
            return;
        }
}

void ProduceSelectionStep::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    // With access denied, the panel is the whole page: no grid, no buttons and no farm data
    // connection are made. m_grid stays null, which is what rebuild() tests.
    if (widgets::showDeniedPanel(*m_services, layout, 205, u"privy.features.produceSelection"_s,
                                 u"privy.messages.produceSelectionDesc"_s))
        return;
    layout->addWidget(widgets::heading(tr(u"flockCreation.produceSelection.title"_s),
                                       tr(u"flockCreation.produceSelection.subtitle"_s), this));
    auto *scroll = new QWidget(this);
    QWidget *content = look::scrollContent(scroll);
    layout->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);

    auto *info = new QWidget(content);
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->addWidget(widgets::tintedBox(u"info"_s,
                                             tr(u"flockCreation.produceSelection.whyThisMatters"_s) + u"\n"_s +
                                                 tr(u"flockCreation.produceSelection.info"_s),
                                             look::Blue, info));
    column->addWidget(info);

    auto *selectedCard = new widgets::Card(content);
    m_selectedCard = selectedCard;
    m_selectedCard->setObjectName(u"SelectedProduceCard"_s);
    auto *selectedRow = new QHBoxLayout();
    m_selectedIcon = iconLabel(u"agriculture"_s, 26, look::Primary, selectedCard);
    m_selectedIcon->setFixedSize(44, 44);
    selectedRow->addWidget(m_selectedIcon);
    auto *selectedTexts = new QVBoxLayout();
    selectedTexts->addWidget(look::textLabel(tr(u"flockCreation.produceSelection.selectedProduce"_s), look::font(12),
                                             look::Muted, selectedCard));
    m_selectedName = look::textLabel(QString(), look::font(18, QFont::Bold), look::OnSurface, selectedCard);
    m_selectedName->setObjectName(u"SelectedProduceName"_s);
    selectedTexts->addWidget(m_selectedName);
    m_selectedUnit = look::textLabel(QString(), look::font(12), look::Muted, selectedCard);
    selectedTexts->addWidget(m_selectedUnit);
    selectedRow->addLayout(selectedTexts, 1);
    selectedRow->addWidget(iconLabel(u"check_circle"_s, 24, look::Green, selectedCard));
    selectedCard->column()->addLayout(selectedRow);
    column->addWidget(m_selectedCard);

    m_search = new QLineEdit(content);
    m_search->setObjectName(u"ProduceSearch"_s);
    m_search->setPlaceholderText(tr(u"flockCreation.produceSelection.searchProduce"_s));
    m_search->addAction(look::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(44);
    // The text is stored first because visibleProduce() reads m_searchText, not the field. Each
    // edit rebuilds the whole grid.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        rebuild();
    });
    column->addWidget(m_search);

    m_gridHost = new QWidget(content);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    column->addWidget(m_gridHost);

    // Created without text; rebuild() writes the label, since it contains a count that depends on
    // the farm data.
    m_showAllButton = widgets::textButton(QString(), look::Primary, content, u"expand_more"_s);
    m_showAllButton->setObjectName(u"ShowAllProduce"_s);
    connect(m_showAllButton, &QPushButton::clicked, this, &ProduceSelectionStep::setShowAll);
    column->addWidget(m_showAllButton);
    m_createCustom = widgets::outlinedButton(tr(u"flockCreation.produceSelection.createCustomProduce"_s), content,
                                             u"add"_s);
    m_createCustom->setObjectName(u"CreateCustomProduce"_s);
    // The returned task is dropped on purpose of the signal: a QCoro task starts at once and runs
    // on without its handle.
    connect(m_createCustom, &QPushButton::clicked, this, [this] { openCustomProduceDialog(); });
    column->addWidget(m_createCustom);
    column->addStretch(1);

    // Continue writes the id before calling m_onNext, so the following step finds it in the
    // record. Back goes straight to m_onBack and undoes nothing that selectProduce() has already
    // written.
    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] {
        if (!m_selected)
            return;
        m_record->primaryProduceId = m_selected->typeId;
        if (m_onNext)
            m_onNext();
    });
    m_continue = bar.next;
    layout->addWidget(bar.bar);
    // From here on a farm data change redraws the grid. The first rebuild() must stay last, since
    // it uses the card, both buttons and m_continue without null checks.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

// Returns an empty list until the farm data is loaded. The call is qualified because this method's
// name hides the free function that does the filtering.
std::vector<db::TypeRow> ProduceSelectionStep::visibleProduce() const
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data)
        return {};
    return flocks::visibleProduce(*data->types, m_searchText, m_showAll);
}

// Throws away all tiles and makes them again, so selection marks, search result and translated
// names come from one pass over the current state.
void ProduceSelectionStep::rebuild()
{
    if (!m_grid)
        return;
    widgets::clearLayout(m_grid);
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    const locale::Translations &t = *m_services->translations;
    if (!data) {
        // The loading view, like the empty message below, sits at row 0, column 0 and spans both
        // columns.
        m_grid->addWidget(widgets::loadingView(t, m_gridHost), 0, 0, 1, 2);
    } else {
        const std::vector<db::TypeRow> rows = visibleProduce();
        if (rows.empty()) {
            auto *empty = new QWidget(m_gridHost);
            empty->setObjectName(u"NoProduceFound"_s);
            auto *emptyColumn = new QVBoxLayout(empty);
            emptyColumn->addWidget(iconLabel(u"search_off"_s, 44, look::Muted, empty), 0, Qt::AlignHCenter);
            for (const QString &key :
                 {u"flockCreation.produceSelection.noProduceFound"_s, u"flockCreation.produceSelection.tryDifferentSearch"_s}) {
                QLabel *line = look::textLabel(t.translate(key), look::font(13), look::Muted, empty);
                line->setAlignment(Qt::AlignCenter);
                emptyColumn->addWidget(line);
            }
            m_grid->addWidget(empty, 0, 0, 1, 2);
        }
        int index = 0;
        for (const db::TypeRow &row : rows) {
            QWidget *tile = produceTile(row, m_selected && m_selected->typeId == row.typeId, t, m_gridHost);
            // The row is captured by value: the vector it comes from is local and gone by the time
            // the tile is tapped.
            connect(qobject_cast<engine::TapFrame *>(tile), &engine::TapFrame::tapped, this,
                    [this, row] { selectProduce(row); });
            // Fills the grid from left to right, two per row: index 5 lands in row 2, column 1.
            m_grid->addWidget(tile, index / 2, index % 2);
            ++index;
        }
        // Equal stretch keeps both columns the same width, also when the last row has one tile.
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    }
    // Testing data first guards the dereference, so the button is hidden while nothing is loaded.
    const bool offer = data && offersShowAll(*data->types, m_searchText, m_showAll);
    m_showAllButton->setVisible(offer);
    if (data)
        m_showAllButton->setText(tr(u"flockCreation.produceSelection.showAllTypes"_s,
                                    {{u"count"_s, QString::number(produceTypeCount(*data->types))}}));
    // Creating a type needs a farm id from the loaded data, so the button appears only with it.
    m_createCustom->setVisible(data != nullptr);
    refreshSelection();
}

// Updates the card and the buttons without touching the tiles. takePickedType() calls it directly
// when only m_creating has changed.
void ProduceSelectionStep::refreshSelection()
{
    m_selectedCard->setVisible(m_selected.has_value());
    // Continue is also blocked while a type is being created; otherwise the page could be left
    // with the previous choice before the new one arrives.
    m_continue->setEnabled(m_selected.has_value() && !m_creating);
    m_createCustom->setEnabled(!m_creating);
    if (!m_selected)
        return;
    const QColor colour = produceColour(m_selected->typeName);
    QColor square = colour;
    square.setAlphaF(0.18);
    m_selectedIcon->setText(iconText(produceIcon(m_selected->typeName)));
    m_selectedIcon->setStyleSheet(
        u"color: %1; background: %2; border-radius: 8px;"_s.arg(colour.name(), square.name(QColor::HexArgb)));
    m_selectedName->setText(locale::translateTypeName(m_selected->typeName, *m_services->translations));
    // For produce, the detail holds the unit. Both a missing and an empty one hide the line, so no
    // bare label with a colon appears.
    const bool hasUnit = m_selected->detail && !m_selected->detail->isEmpty();
    m_selectedUnit->setText(hasUnit ? tr(u"flockCreation.produceSelection.unit"_s) + u": "_s + *m_selected->detail
                                    : QString());
    m_selectedUnit->setVisible(hasUnit);
}

// Row is read completely before rebuild(), because it may belong to the tap handler of a tile that
// rebuild() clears away. The record is written here already, not just on Continue.
void ProduceSelectionStep::selectProduce(const db::TypeRow &row)
{
    m_selected = row;
    m_record->primaryProduceId = row.typeId;
    rebuild();
}

// Works in one direction: nothing in this class sets m_showAll back to false.
void ProduceSelectionStep::setShowAll()
{
    m_showAll = true;
    rebuild();
}

// The row is taken by value because a coroutine's reference parameter could dangle once it has
// been suspended.
QCoro::Task<> ProduceSelectionStep::takePickedType(db::TypeRow row)
{
    if (row.typeId != 0) {
        selectProduce(row);
        co_return;
    }
    // A type defined in the picker is stored first: the flock is sent with the id the server gave it.
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    // The selected farm comes first, then the loaded farm, then none: with nothing selected and
    // farm 3 loaded the result is 3.
    const std::optional<qint64> farmId =
        data ? (data->selectedFarmId ? data->selectedFarmId
                                     : (data->farm ? std::optional<qint64>(data->farm->farmId) : std::nullopt))
             : std::nullopt;
    // Both pointers are taken before the wait and turn null if their object is destroyed
    // meanwhile.
    QPointer<ProduceSelectionStep> self(this);
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    if (!farmId) {
        if (navigator)
            navigator->showSnackBar(tr(u"errors.failedToCreateType"_s, {{u"error"_s, u"No farm selected"_s}}),
                                    m_services->timings.snack, look::Red);
        co_return;
    }
    // Set and shown before the wait, so the create and continue buttons are disabled for its whole
    // length.
    m_creating = true;
    refreshSelection();
    const FlockServicesPtr services = m_services;
    // Worked out in its own statement, since the next one moves the row away and the order in
    // which arguments are evaluated is not fixed. It also uses data before the wait, during which
    // the farm state may change.
    const QString shownUnit = typedPriceUnit(row, data);
    const CreatedType created = co_await createCustomType(services->operations, *farmId, std::move(row), shownUnit);
    if (!self)
        co_return;
    // Cleared before selectProduce(), whose refresh reads it to enable the buttons again.
    m_creating = false;
    if (created.row) {
        selectProduce(*created.row);
        co_return;
    }
    // On failure the earlier selection stays as it was and only the buttons come back.
    refreshSelection();
    if (navigator)
        navigator->showSnackBar(tr(u"errors.failedToCreateType"_s, {{u"error"_s, created.errorText(*services->translations)}}),
                                services->timings.snack, look::Red);
}

QCoro::Task<> ProduceSelectionStep::openCustomProduceDialog()
{
    QPointer<ProduceSelectionStep> self(this);
    const FlockServicesPtr services = m_services;
    ui::TypePickerOptions options;
    options.category = u"produce_type"_s;
    options.allowCustomCreation = true;
    options.title = tr(u"flockCreation.produceSelection.chooseProduceType"_s);
    options.subtitle = tr(u"flockCreation.produceSelection.chooseProduceTypeSubtitle"_s);
    options.selectedType = m_selected;
    // The picker's callback needs the sheet, but the sheet is built around the picker. The shared
    // holder is therefore empty at first and filled once the sheet exists; its QPointer makes a
    // late pick do nothing after the sheet is gone.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *picker = new ui::TypePicker(services->selectors, std::move(options), [sheetRef](const db::TypeRow &type) {
        if (*sheetRef)
            ui::AppDialogs::close(*sheetRef, type);
    });
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(look::textLabel(tr(u"flockCreation.produceSelection.createCustomSubtitle"_s), look::font(12),
                                      look::Muted, content));
    // The column has no margins so that the picker can use the full width; only the label, item 0,
    // is inset by 20.
    column->itemAt(0)->widget()->setContentsMargins(20, 0, 20, 0);
    column->addWidget(picker, 1);
    QWidget *sheet = titledSheet(u"add"_s, tr(u"flockCreation.produceSelection.createCustomTitle"_s), content);
    *sheetRef = sheet;
    const std::optional<db::TypeRow> picked = co_await ui::AppDialogs::show<db::TypeRow>(sheet, this, 80);
    // An empty result means nothing was picked, and the page keeps its selection.
    if (!self || !picked)
        co_return;
    co_await takePickedType(*picked);
}

} // namespace tolvane::flocks
