/*
 * Builds the form in which a user defines a new type for one category, checks what was typed and
 * hands the result to a callback as a db::TypeRow. The rules sit in free functions that need no
 * form: the category picks a field layout, which decides the checks that run and the values that
 * reach the row. The form follows the same layout, so some widget pointers stay null for some
 * categories. A press on the button runs check, messages, callback and notice in that order.
 */
#include "ui/pickers/customtypeform.h"

#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"
#include "ui/pickers/typecatalogue.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace look = engine::look;

namespace {

/// The local types table keeps names of at most 50 characters; at least 2 make a name.
constexpr int MinNameLength = 2;
constexpr int MaxNameLength = 50;
// Each string serves twice: behind "unitTypes." it forms the translation key of the shown text,
// and on its own it is the item data that becomes the row's detail.
const QStringList UnitKinds{u"weight_unit"_s, u"volume_unit"_s, u"count_unit"_s};

std::optional<double> numberIn(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QLabel *errorLabel(QWidget *parent)
{
    QLabel *label = look::textLabel(QString(), look::font(12), look::Red, parent);
    label->setObjectName(u"FieldError"_s);
    label->hide();
    return label;
}

void setError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// The lists fill CustomTypeFields by position, so they must follow the order in which the struct
// declares its members; empty braces leave a text empty. The texts are translation keys except the
// last, secondaryHint, which the form shows as it stands. An unlisted category falls through to a
// name and a multi-line description.
CustomTypeFields customTypeFieldsFor(const QString &category)
{
    using D = CustomTypeFields::Detail;
    using S = CustomTypeFields::Secondary;
    if (category == u"feed_type"_s)
        return {u"customTypes.feedName"_s, u"customTypes.feedNameHint"_s, D::FlockTypeChoice, u"customTypes.flockType"_s,
                {}, S::Price, u"customTypes.marketPricePerKg"_s, u"currency.perKg"_s, u"0.00"_s};
    if (category == u"produce_type"_s)
        return {u"customTypes.productName"_s, u"customTypes.productNameHint"_s, D::UnitKindChoice,
                u"customTypes.unitType"_s, {}, S::Price, u"customTypes.marketPricePerUnit"_s, u"currency.perUnit"_s,
                u"0.00"_s};
    if (category == u"medication_type"_s)
        return {u"customTypes.medicationName"_s, u"customTypes.medicationNameHint"_s, D::MultiLine,
                u"customTypes.medicationPurpose"_s, u"customTypes.medicationPurposeHint"_s, S::Dosage,
                u"customTypes.recommendedDosage"_s, u"units.mlPerKg"_s, u"0.0"_s};
    if (category == u"visitor_type"_s)
        return {u"customTypes.visitorTypeName"_s, u"customTypes.visitorTypeNameHint"_s, D::SingleLine,
                u"customTypes.visitorDescription"_s, u"customTypes.visitorDescriptionHint"_s, S::None, {}, {}, {}};
    if (category == u"animal_type"_s)
        return {u"customTypes.animalTypeName"_s, u"customTypes.animalTypeNameHint"_s, D::SingleLine,
                u"customTypes.flockName"_s, u"customTypes.flockNameHint"_s, S::None, {}, {}, {}};
    return {u"customTypes.typeName"_s, u"customTypes.typeNameHint"_s, D::MultiLine, u"customTypes.description"_s,
            u"customTypes.descriptionHint"_s, S::None, {}, {}, {}};
}

// Judges each field on its own, so one press can report several problems. Lengths count after
// trimming: " A " has size 1 and is too short, while names of exactly 2 or 50 characters pass. A
// free-text detail may stay empty.
CustomTypeProblems checkCustomType(const QString &category, const QString &name, const QString &detail,
                                   const QString &secondary)
{
    const CustomTypeFields fields = customTypeFieldsFor(category);
    CustomTypeProblems problems;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        problems.name = u"validation.required"_s;
    else if (trimmed.size() < MinNameLength)
        problems.name = u"validation.tooShort"_s;
    else if (trimmed.size() > MaxNameLength)
        problems.name = u"validation.tooLong"_s;
    if (fields.detail == CustomTypeFields::Detail::FlockTypeChoice && detail.trimmed().isEmpty())
        problems.detail = u"validation.pleaseSelectFlockType"_s;
    if (fields.detail == CustomTypeFields::Detail::UnitKindChoice && detail.trimmed().isEmpty())
        problems.detail = u"validation.pleaseSelectUnitType"_s;
    // A blank price skips the block. Otherwise "abc" and "-1" are invalid, 0 passes, and so does
    // 1000000000, because the bound itself is allowed.
    if (fields.secondary == CustomTypeFields::Secondary::Price && !secondary.trimmed().isEmpty()) {
        const std::optional<double> price = numberIn(secondary);
        // The bound every price form of the farm keeps; far beyond it ("1e300") the hundredths sent would not
        // fit their integer and reach the server as a negative price.
        constexpr double MaxPrice = 1'000'000'000.0;
        if (!price || *price < 0)
            problems.secondary = u"validation.invalidPrice"_s;
        else if (*price > MaxPrice)
            problems.secondary = u"overviewOptions.produceManagement.priceTooLarge"_s;
    }
    return problems;
}

// Does no checks itself, so submit() calls it after checkCustomType has found no problem. Id 0
// sets the new row apart from listed types, and existingTypeNamed passes over such rows.
db::TypeRow definedType(const QString &category, const QString &name, const QString &detail, const QString &secondary)
{
    db::TypeRow row;
    row.typeId = 0;
    row.typeName = name.trimmed();
    row.typeType = category;
    if (!detail.trimmed().isEmpty())
        row.detail = detail.trimmed();
    if (customTypeFieldsFor(category).secondary != CustomTypeFields::Secondary::None)
        row.secondaryDetail = numberIn(secondary);
    row.isSystem = false;
    return row;
}

// The wanted name is trimmed and both names are lower-cased, so " Maize " finds "maize". The match
// is returned as a copy and does not depend on how long the list lives.
std::optional<db::TypeRow> existingTypeNamed(std::span<const db::TypeRow> types, const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const db::TypeRow &type : types)
        if (type.typeId != 0 && type.typeName.toLower() == wanted)
            return type;
    return std::nullopt;
}

// m_fields is built from m_category and not from the parameter, which has been moved from by then;
// this relies on m_category being declared before m_fields. The services are kept by reference and
// must outlive the form.
CustomTypeForm::CustomTypeForm(const SelectorServices &services, QString category,
                               std::function<void(const db::TypeRow &)> onDefined, QWidget *parent)
    : QWidget(parent), m_services(services), m_category(std::move(category)),
      m_fields(customTypeFieldsFor(m_category)), m_onDefined(std::move(onDefined))
{
    setObjectName(u"createCustomForm"_s);
    const locale::Translations &t = m_services.texts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    const QString categoryName = t.translate(u"typeCategories."_s + m_category);
    column->addWidget(look::textLabel(t.translate(u"customTypes.createNew"_s, {{u"typeCategory"_s, categoryName}}),
                                      look::textFont(look::TextStyle::Title), look::OnSurface, this));
    const auto label = [this, &t](const QString &key) {
        return look::textLabel(t.translate(key), look::font(13, QFont::Medium), look::Muted, this);
    };

    column->addWidget(label(m_fields.nameLabel));
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"customTypeName"_s);
    m_name->setPlaceholderText(t.translate(m_fields.nameHint));
    m_name->setMaxLength(MaxNameLength);
    m_name->setMinimumHeight(44);
    column->addWidget(m_name);
    m_nameError = errorLabel(this);
    column->addWidget(m_nameError);
    connect(m_name, &QLineEdit::textChanged, this, &CustomTypeForm::checkDuplicate);

    column->addWidget(label(m_fields.detailLabel));
    // Exactly one of m_choice, m_detailText and m_detailLine is created here; detailText() relies
    // on the other two staying null to know where to read.
    switch (m_fields.detail) {
    case CustomTypeFields::Detail::FlockTypeChoice:
    case CustomTypeFields::Detail::UnitKindChoice: {
        m_choice = new QComboBox(this);
        m_choice->setObjectName(u"customTypeDetailChoice"_s);
        m_choice->setMinimumHeight(44);
        m_choice->setPlaceholderText(t.translate(m_fields.detailLabel));
        // Each item pairs a translated label with an untranslated value, so the detail handed on
        // does not depend on the language. Without loaded farm data the flock list stays empty.
        if (m_fields.detail == CustomTypeFields::Detail::UnitKindChoice) {
            for (const QString &kind : UnitKinds)
                m_choice->addItem(t.translate(u"unitTypes."_s + kind), kind);
        } else if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state())) {
            for (const db::TypeRow &type : filterTypesByCategory(*data->types, u"flock_type"_s))
                m_choice->addItem(locale::localizedTypeName(type, t), type.typeName);
        }
        // Index -1 means that nothing is selected, whatever adding the items did. The placeholder
        // shows and detailText() is empty, so the user has to choose rather than accept a default.
        m_choice->setCurrentIndex(-1);
        column->addWidget(m_choice);
        break;
    }
    case CustomTypeFields::Detail::MultiLine:
        m_detailText = new QPlainTextEdit(this);
        m_detailText->setObjectName(u"customTypeDetailText"_s);
        m_detailText->setPlaceholderText(t.translate(m_fields.detailHint));
        m_detailText->setFixedHeight(64);
        column->addWidget(m_detailText);
        break;
    case CustomTypeFields::Detail::SingleLine:
        m_detailLine = new QLineEdit(this);
        m_detailLine->setObjectName(u"customTypeDetailLine"_s);
        m_detailLine->setPlaceholderText(t.translate(m_fields.detailHint));
        m_detailLine->setMaxLength(200);
        m_detailLine->setMinimumHeight(44);
        column->addWidget(m_detailLine);
        break;
    }
    m_detailError = errorLabel(this);
    column->addWidget(m_detailError);

    if (m_fields.secondary != CustomTypeFields::Secondary::None) {
        column->addWidget(label(m_fields.secondaryLabel));
        auto *row = new QHBoxLayout();
        m_secondary = new QLineEdit(this);
        m_secondary->setObjectName(u"customTypeSecondary"_s);
        m_secondary->setPlaceholderText(m_fields.secondaryHint);
        m_secondary->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_secondary->setMinimumHeight(44);
        row->addWidget(m_secondary, 1);
        m_secondarySuffix = look::textLabel(t.translate(m_fields.secondarySuffix), look::font(13), look::Muted, this);
        m_secondarySuffix->setObjectName(u"customTypeSecondarySuffix"_s);
        row->addWidget(m_secondarySuffix);
        column->addLayout(row);
        // The suffix label must exist before this connection, as showPriceUnit writes to it.
        // Connecting after the index was reset also keeps the building of the form from triggering
        // it.
        if (m_choice && m_fields.detail == CustomTypeFields::Detail::UnitKindChoice)
            connect(m_choice, &QComboBox::currentIndexChanged, this, &CustomTypeForm::showPriceUnit);
        m_secondaryError = errorLabel(this);
        column->addWidget(m_secondaryError);
    }
    column->addStretch(1);

    m_submit = new QPushButton(t.translate(u"buttons.createAndUse"_s), this);
    m_submit->setObjectName(u"customTypeSubmit"_s);
    m_submit->setStyleSheet(look::filledButtonStyle(look::Primary));
    m_submit->setMinimumHeight(44);
    m_submit->setCursor(Qt::PointingHandCursor);
    connect(m_submit, &QPushButton::clicked, this, &CustomTypeForm::submit);
    column->addWidget(m_submit);
}

CustomTypeForm::~CustomTypeForm() = default;

// isVisibleTo(this) asks whether the label would show if the form did, so the message can be read
// while the form itself is hidden; isVisible() would be false then.
QString CustomTypeForm::nameError() const
{
    return m_nameError->isVisibleTo(this) ? m_nameError->text() : QString();
}

QString CustomTypeForm::detailError() const
{
    return m_detailError->isVisibleTo(this) ? m_detailError->text() : QString();
}

QString CustomTypeForm::secondaryError() const
{
    return m_secondaryError && m_secondaryError->isVisibleTo(this) ? m_secondaryError->text() : QString();
}

// A choice gives its item data, not the translated label, and an unselected one gives an empty
// text, which the check reports as missing. Trimming is left to the callers' helpers.
QString CustomTypeForm::detailText() const
{
    if (m_choice)
        return m_choice->currentIndex() < 0 ? QString() : m_choice->currentData().toString();
    if (m_detailText)
        return m_detailText->toPlainText();
    return m_detailLine ? m_detailLine->text() : QString();
}

// Runs on each change of the name, typed or set from code, and just informs: a match does not stop
// submit(). Without loaded farm data or a navigator there is no notice.
void CustomTypeForm::checkDuplicate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state());
    if (!data)
        return;
    // Every loaded type of the category counts, whatever the list's search shows.
    const std::optional<db::TypeRow> match =
        existingTypeNamed(filterTypesByCategory(*data->types, m_category), text);
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!match || !navigator)
        return;
    const locale::Translations &t = m_services.texts();
    // The snack bar's action can run after this call has returned and the form is gone. It
    // therefore holds its own copy of the row and a QPointer that turns null with the form.
    QPointer<CustomTypeForm> self(this);
    const db::TypeRow existing = *match;
    navigator->showSnackBar(t.translate(u"customTypes.typeExists"_s, {{u"name"_s, text.trimmed()}}),
                            std::chrono::seconds(4), look::Orange,
                            engine::Navigator::SnackAction{t.translate(u"buttons.useExisting"_s), [self, existing] {
                                                               if (self && self->m_onDefined)
                                                                   self->m_onDefined(existing);
                                                           }});
}

// Swaps the generic suffix for the farm's own unit of the chosen kind, and goes back to the
// generic one when no kind is chosen or no farm is loaded.
void CustomTypeForm::showPriceUnit()
{
    // A produce's price is typed per the unit the farm counts its kind in ("/lb" when it weighs in pounds).
    const locale::Translations &t = m_services.texts();
    const QString kind = detailText();
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state());
    if (kind.isEmpty() || !data || !data->farm) {
        m_secondarySuffix->setText(t.translate(m_fields.secondarySuffix));
        return;
    }
    m_secondarySuffix->setText(locale::perUnitSuffix(kind, locale::shownUnitOf(kind, *data->farm, *data->types), t));
}

// Writes the labels of fields without a problem too, so a corrected field loses its old message.
// Empty keys are not translated, because setError needs an empty text to hide the label.
void CustomTypeForm::showProblems(const CustomTypeProblems &problems)
{
    const locale::Translations &t = m_services.texts();
    const auto text = [&t](const QString &key) { return key.isEmpty() ? QString() : t.translate(key); };
    setError(m_nameError, text(problems.name));
    setError(m_detailError, text(problems.detail));
    if (m_secondaryError)
        setError(m_secondaryError, text(problems.secondary));
}

// Nothing is stored here: a valid form yields a row that goes to m_onDefined. A failed check
// returns before the button changes, so the user can correct the fields and press again.
void CustomTypeForm::submit()
{
    if (m_submitting)
        return;
    const QString secondary = m_secondary ? m_secondary->text() : QString();
    const CustomTypeProblems problems = checkCustomType(m_category, m_name->text(), detailText(), secondary);
    showProblems(problems);
    if (problems.any())
        return;
    const locale::Translations &t = m_services.texts();
    // The callback may lead to the form being deleted. After it the function works with locals and
    // the guarded navigator, and touches members again only once self has been found alive.
    QPointer<CustomTypeForm> self(this);
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    // submit() is public, so a disabled button alone would not stop a second call made from within
    // m_onDefined; the flag does.
    m_submitting = true;
    m_submit->setEnabled(false);
    m_submit->setText(t.translate(u"buttons.creating"_s));
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state());
    const QString name = m_name->text().trimmed();
    if (!data || !data->farm) {
        const QString error = t.translate(data ? u"errors.typeFormNoFarm"_s : u"errors.typeFormNotLoaded"_s);
        if (navigator)
            navigator->showSnackBar(t.translate(u"errors.failedToCreateType"_s, {{u"error"_s, error}}),
                                    std::chrono::seconds(4), look::Red);
    } else {
        const db::TypeRow defined = definedType(m_category, name, detailText(), secondary);
        if (m_onDefined)
            m_onDefined(defined);
        if (navigator)
            navigator->showSnackBar(t.translate(u"customTypes.willBeCreated"_s, {{u"name"_s, name}}),
                                    std::chrono::seconds(4), look::Blue);
    }
    if (!self)
        return;
    m_submitting = false;
    m_submit->setEnabled(true);
    m_submit->setText(t.translate(u"buttons.createAndUse"_s));
}

} // namespace tolvane::ui
