/*
 * Builds a wizard page where the user picks a flock type from a drop-down and then an animal type
 * from a grid; the continue button opens up once both have a name. Farm data state changes drive
 * loadTypes, which reads the type lists and then refills the drop-down, the grid and the remaining
 * widgets. The choice is held twice, in the page's own fields and in the shared record. Flock
 * types and custom names reach the record as soon as they are chosen, a listed animal type only
 * when confirmSelection runs. A custom type has a name but no id.
 */
#include "flocks/screens/flocktypestep.h"

#include "engine/widgets/look.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/animaltypegrid.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// A drop-down entry's icon: the type's icon in its colour.
QIcon typeIcon(const QString &iconName, const QColor &colour)
{
    // Drawn at 40 by 40 and shown at the drop-down's 22 by 22 icon size, so the glyph is scaled
    // down, not up. The transparent fill is needed because a new pixmap starts with undefined
    // contents.
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setFont(look::iconFont(36));
    p.setPen(colour);
    p.drawText(pixmap.rect(), Qt::AlignCenter, iconText(iconName));
    return QIcon(pixmap);
}

} // namespace

// The selection is read through m_record because the parameter `record` is empty after the move;
// this works since the header declares m_record ahead of the m_selected fields. A record that is
// already filled in thus restores the earlier choice. The record must not be null.
FlockTypeStep::FlockTypeStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                             std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::move(record)), m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack)), m_selectedFlockType(m_record->flockType),
      m_selectedFlockTypeId(m_record->flockTypeId), m_selectedAnimalType(m_record->animalType),
      m_selectedAnimalTypeId(m_record->animalTypeId)
{
    setObjectName(u"FlockTypeStep"_s);
    build();
}

FlockTypeStep::~FlockTypeStep() = default;

// Hides QObject::tr within this class, so tr(...) here looks a key up in the app's own
// translations and not in Qt's catalogues.
QString FlockTypeStep::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

void FlockTypeStep::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    // On denial the panel is all the page shows and the widget pointers keep their null defaults,
    // which is why fillBox, refresh, rebuildGrid and tiles test for null.
    if (widgets::showDeniedPanel(*m_services, layout, 201, u"privy.features.flockTypeSelection"_s,
                                 u"privy.messages.flockTypeSelectionDesc"_s))
        return;
    m_loading = widgets::loadingView(*m_services->translations, this);
    layout->addWidget(m_loading, 1);
    m_content = new QWidget(this);
    layout->addWidget(m_content, 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(widgets::heading(tr(u"flock.select_flock_type"_s), tr(u"flock.choose_type_of_animals_or_plants"_s),
                                       m_content));

    auto *card = new widgets::Card(m_content);
    auto *boxRow = new QHBoxLayout();
    boxRow->addWidget(iconLabel(u"category"_s, 24, look::Primary, card));
    m_box = new QComboBox(card);
    m_box->setObjectName(u"FlockTypeBox"_s);
    m_box->setPlaceholderText(tr(u"flock.select_flock_category"_s));
    m_box->setMinimumHeight(44);
    m_box->setIconSize(QSize(22, 22));
    boxRow->addWidget(m_box, 1);
    card->column()->addLayout(boxRow);
    m_flockDetail = look::textLabel(QString(), look::font(12), look::Muted, card);
    m_flockDetail->setObjectName(u"FlockTypeDetail"_s);
    card->column()->addWidget(m_flockDetail);
    column->addWidget(card);
    // The activated signal comes from user choices, even when the current entry is picked again,
    // and not from filling the box in code. Picking the same flock type again therefore clears the
    // animal type.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_box->itemData(index);
        if (id.isValid())
            selectFlockType(id.toLongLong());
    });

    m_animalGrid = new AnimalTypeGrid(m_services, {}, m_content);
    // Both pointers name the same widget: this one serves to show and hide it, m_animalGrid to
    // fill it and set its selection.
    m_animalSection = m_animalGrid;
    connect(m_animalGrid, &AnimalTypeGrid::typeTapped, this, &FlockTypeStep::selectAnimalType);
    connect(m_animalGrid, &AnimalTypeGrid::customNamed, this, &FlockTypeStep::applyCustomAnimalType);
    column->addWidget(m_animalSection, 1);
    // While the grid is hidden this spacer takes up the free height, so the heading and the card
    // stay at the top.
    column->addStretch(0);

    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] { confirmSelection(); });
    m_continue = bar.next;
    layout->addWidget(bar.bar);

    loadTypes();
    // The types come with the first loaded state when the page opened before it, and follow later loads.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { loadTypes(); });
}

// Until the farm data is loaded, the lists keep what they had and refresh shows the loading view.
// The animal types are looked up by the selected flock type's name, so a caller must update the
// selection and the record's custom flag before calling this.
void FlockTypeStep::loadTypes()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (data) {
        m_typesRead = true;
        m_flockTypes = flockTypesOf(*data->types);
        // A custom flock type has no listed animal types.
        m_animalTypes = m_record->isCustomFlockType ? std::vector<db::TypeRow>{}
                                                    : animalTypesOf(*data->types, m_selectedFlockType);
    }
    fillBox();
    rebuildGrid();
    refresh();
}

void FlockTypeStep::fillBox()
{
    if (!m_box)
        return;
    // Clearing and refilling moves the current index; the blocker keeps those moves from reaching
    // listeners of the box.
    const QSignalBlocker blocker(m_box);
    m_box->clear();
    const locale::Translations &t = *m_services->translations;
    // With -1 no entry is current and the box shows its placeholder, as it does for a custom flock
    // type. With listed ids 7 and 9 and 9 selected, the count is 2 after the second entry is
    // added, so current becomes 1.
    int current = -1;
    for (const db::TypeRow &row : m_flockTypes) {
        m_box->addItem(typeIcon(flockTypeIcon(row.typeName), flockTypeColour(row.typeName)),
                       locale::localizedTypeName(row, t), QVariant::fromValue(row.typeId));
        if (!m_record->isCustomFlockType && m_selectedFlockTypeId == row.typeId)
            current = m_box->count() - 1;
    }
    m_box->addItem(typeIcon(u"add"_s, look::Primary), tr(u"flock.add_custom_flock_type"_s),
                   QVariant::fromValue(CustomFlockEntry));
    m_box->setCurrentIndex(current);
}

// Brings the widgets in line with the fields without touching the type lists, so a change of
// animal type alone needs only this call.
void FlockTypeStep::refresh()
{
    if (!m_content)
        return;
    const bool loaded = farm::isFarmDataLoaded(m_services->farmData.state());
    m_loading->setVisible(!loaded);
    m_content->setVisible(loaded);
    QString detail;
    if (!m_record->isCustomFlockType) {
        for (const db::TypeRow &row : m_flockTypes)
            if (m_selectedFlockTypeId == row.typeId && row.detail)
                detail = *row.detail;
    }
    m_flockDetail->setText(detail);
    m_flockDetail->setVisible(!detail.isEmpty());
    m_animalSection->setVisible(!m_selectedFlockType.isEmpty());
    m_animalGrid->setSelection(m_selectedAnimalType, m_selectedAnimalTypeId);
    // The names decide here, because requiring ids would lock out custom types.
    m_continue->setEnabled(!m_selectedFlockType.isEmpty() && !m_selectedAnimalType.isEmpty());
}

std::vector<AnimalTypeTile *> FlockTypeStep::tiles() const
{
    return m_animalGrid ? m_animalGrid->tiles() : std::vector<AnimalTypeTile *>{};
}

void FlockTypeStep::rebuildGrid()
{
    if (m_animalGrid)
        m_animalGrid->setTypes(m_animalTypes, m_selectedFlockType);
}

void FlockTypeStep::selectFlockType(qint64 typeId)
{
    if (typeId == CustomFlockEntry) {
        fillBox(); // the drop-down keeps showing the earlier choice
        // The returned task is dropped on purpose of flow: a QCoro task starts at once and carries
        // on by itself after this method has returned.
        openCustomFlockTypeDialog();
        return;
    }
    const auto it = std::find_if(m_flockTypes.begin(), m_flockTypes.end(),
                                 [typeId](const db::TypeRow &row) { return row.typeId == typeId; });
    if (it == m_flockTypes.end())
        return;
    // `it` points into m_flockTypes, which loadTypes replaces, so everything needed from the row
    // is copied before that call.
    m_selectedFlockType = it->typeName;
    m_selectedFlockTypeId = it->typeId;
    m_selectedAnimalType.clear();
    m_selectedAnimalTypeId.reset();
    m_record->flockType = it->typeName;
    m_record->flockTypeId = it->typeId;
    m_record->animalType.clear();
    m_record->animalTypeId.reset();
    // A listed flock type is no custom one, and its animal type is chosen anew.
    m_record->isCustomFlockType = false;
    m_record->isCustomAnimalType = false;
    loadTypes();
}

// Changes only the page's fields; the record keeps its earlier animal type until confirmSelection.
void FlockTypeStep::selectAnimalType(const db::TypeRow &row)
{
    m_selectedAnimalType = row.typeName;
    m_selectedAnimalTypeId = row.typeId;
    refresh();
}

// With either name empty nothing changes. Both ids are reset so that a typed name is never paired
// with the id of an earlier listed choice, and the custom flag is set before loadTypes, which
// reads it.
void FlockTypeStep::applyCustomFlockType(const QString &flockName, const QString &animalName)
{
    if (flockName.isEmpty() || animalName.isEmpty())
        return;
    m_selectedFlockType = flockName;
    m_selectedFlockTypeId.reset();
    m_selectedAnimalType = animalName;
    m_selectedAnimalTypeId.reset();
    m_record->flockType = flockName;
    m_record->flockTypeId.reset();
    m_record->animalType = animalName;
    m_record->animalTypeId.reset();
    m_record->isCustomFlockType = true;
    m_record->isCustomAnimalType = true;
    // The listed animal types belong to another flock type: none fits a new one.
    loadTypes();
}

// Keeps the flock type, listed or custom, and replaces only the animal type, so the lists need no
// reload.
void FlockTypeStep::applyCustomAnimalType(const QString &name)
{
    if (name.isEmpty())
        return;
    m_selectedAnimalType = name;
    m_selectedAnimalTypeId.reset();
    m_record->animalType = name;
    m_record->animalTypeId.reset();
    m_record->isCustomAnimalType = true;
    refresh();
}

QCoro::Task<> FlockTypeStep::openCustomFlockTypeDialog()
{
    QPointer<FlockTypeStep> self(this);
    // The dialog's callback is made before the sheet that it has to close exists. It therefore
    // shares this holder, which is filled in once the sheet is there and turns null if the sheet
    // is deleted.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *dialog = new CustomFlockTypeDialog(*m_services->translations,
                                             [sheetRef](const QString &flockName, const QString &animalName) {
                                                 if (*sheetRef)
                                                     ui::AppDialogs::close(
                                                         *sheetRef, QVariantMap{{u"flockName"_s, flockName},
                                                                                {u"animalName"_s, animalName}});
                                             });
    QWidget *sheet = titledSheet(u"add"_s, tr(u"flock.add_custom_flock_type"_s), dialog);
    *sheetRef = sheet;
    const double top = sheetTopFor(this, sheet);
    const std::optional<QVariantMap> result = co_await ui::AppDialogs::show<QVariantMap>(sheet, this, top);
    // The page may have been destroyed while the dialog was open, so `self` is tested before any
    // member is used. A dialog closed without a result changes nothing.
    if (!self || !result)
        co_return;
    applyCustomFlockType(result->value(u"flockName"_s).toString(), result->value(u"animalName"_s).toString());
}

QCoro::Task<> FlockTypeStep::openCustomAnimalTypeDialog()
{
    if (m_animalGrid)
        co_await m_animalGrid->openCustomDialog();
}

void FlockTypeStep::confirmSelection()
{
    if (m_selectedFlockType.isEmpty() || m_selectedAnimalType.isEmpty())
        return;
    // The flock type is already in the record, so only the animal type is written. A listed type
    // with id 12 clears the custom flag below; a custom one has no id and keeps the flag set when
    // its name was applied.
    m_record->animalType = m_selectedAnimalType;
    m_record->animalTypeId = m_selectedAnimalTypeId;
    // A listed animal type is sent by its id alone.
    if (m_selectedAnimalTypeId)
        m_record->isCustomAnimalType = false;
    if (m_onNext)
        m_onNext();
}

} // namespace tolvane::flocks
