/*
 * Asks the user to name new animal and flock types, in forms that can be placed in a bottom sheet.
 * TypeNameField capitalises the input and shows its own error; the two dialogs combine such fields
 * with a button, validate on submit and pass trimmed names to a callback. The forms never close
 * anything themselves. askAnimalTypeName joins the pieces: it wraps a form with titledSheet,
 * places it with sheetTopFor and lets the form's callback close the sheet with the name, which
 * then becomes the result of the coroutine.
 */
#include "flocks/screens/flocktypedialogs.h"

#include "engine/widgets/look.h"
#include "flocks/flocktypechoice.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

TypeNameField::TypeNameField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_error(look::textLabel(QString(), look::font(12), look::Red, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(look::textLabel(label, look::font(13, QFont::Medium), look::Muted, this));
    m_edit->setPlaceholderText(hint);
    m_edit->setMaxLength(MaxTypeNameLength);
    m_edit->setMinimumHeight(44);
    column->addWidget(m_edit);
    m_error->setObjectName(u"FieldError"_s);
    m_error->hide();
    column->addWidget(m_error);
    // textEdited fires for the user's edits but not for setText, so the correction below does not
    // call this handler again. For the same reason, text set from code is not capitalised here and
    // leaves an error message standing.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString capitalised = capitaliseWords(text);
        if (capitalised != text) {
            // setText moves the cursor to the end, which would disrupt typing in the middle of a
            // name, so the position is saved first. Restoring the same index relies on
            // capitaliseWords keeping the number of characters.
            const int cursor = m_edit->cursorPosition();
            m_edit->setText(capitalised);
            m_edit->setCursorPosition(cursor);
        }
        m_error->hide();
    });
}

bool TypeNameField::validate(const QString &emptyText, const QString &shortText)
{
    // The two failing cases only choose the message and leave the switch to the shared show() and
    // `return false`. The message then stays until the next edit or a successful check.
    switch (checkTypeName(m_edit->text())) {
    case NameCheck::Valid:
        m_error->hide();
        return true;
    case NameCheck::Empty:
        m_error->setText(emptyText);
        break;
    case NameCheck::TooShort:
        m_error->setText(shortText);
        break;
    }
    m_error->show();
    return false;
}

// `t` is kept as a reference because submit() translates its messages at each press, so the
// translations must outlive the form. `title` serves as the label above the field.
AnimalTypeNameDialog::AnimalTypeNameDialog(const locale::Translations &t, Variant variant, const QString &title,
                                           std::function<void(const QString &)> onSubmit, QWidget *parent)
    : QWidget(parent), m_t(t), m_variant(variant), m_onSubmit(std::move(onSubmit))
{
    setObjectName(u"AnimalTypeNameDialog"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    const bool wizard = variant == Variant::Wizard;
    m_name = new TypeNameField(title, t.translate(wizard ? u"flock.enter_name"_s : u"flock.enter_animal_type_name"_s),
                               this);
    column->addWidget(m_name);
    auto *button =
        widgets::filledButton(t.translate(wizard ? u"flock.add_type"_s : u"common.add"_s), look::Primary, this);
    button->setObjectName(u"SubmitTypeName"_s);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, &AnimalTypeNameDialog::submit);
    connect(m_name->edit(), &QLineEdit::returnPressed, this, &AnimalTypeNameDialog::submit);
}

QLineEdit *AnimalTypeNameDialog::field() const
{
    return m_name->edit();
}

// Runs for both the button and the Return key. An invalid name leaves the form as it is with a
// message under the field; a valid one is handed over trimmed, and the form accepts further
// presses until the callback's owner closes it.
void AnimalTypeNameDialog::submit()
{
    const bool wizard = m_variant == Variant::Wizard;
    if (!m_name->validate(m_t.translate(wizard ? u"flock.please_enter_name"_s : u"flock.animal_type_required"_s),
                          m_t.translate(wizard ? u"flock.name_min_2_characters"_s : u"flock.animal_type_too_short"_s)))
        return;
    if (m_onSubmit)
        m_onSubmit(m_name->edit()->text().trimmed());
}

CustomFlockTypeDialog::CustomFlockTypeDialog(const locale::Translations &t,
                                             std::function<void(const QString &, const QString &)> onSubmit,
                                             QWidget *parent)
    : QWidget(parent), m_t(t), m_onSubmit(std::move(onSubmit))
{
    setObjectName(u"CustomFlockTypeDialog"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    m_flockName = new TypeNameField(t.translate(u"flock.flock_type_name"_s), t.translate(u"flock.flock_type_hint"_s), this);
    m_flockName->edit()->setObjectName(u"FlockTypeNameField"_s);
    column->addWidget(m_flockName);
    m_animalName =
        new TypeNameField(t.translate(u"flock.animal_plant_name"_s), t.translate(u"flock.animal_plant_hint"_s), this);
    m_animalName->edit()->setObjectName(u"AnimalPlantNameField"_s);
    column->addWidget(m_animalName);
    auto *button = widgets::filledButton(t.translate(u"flock.create_custom_flock_type"_s), look::Primary, this);
    button->setObjectName(u"SubmitCustomFlockType"_s);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, &CustomFlockTypeDialog::submit);
}

QLineEdit *CustomFlockTypeDialog::flockNameField() const
{
    return m_flockName->edit();
}

QLineEdit *CustomFlockTypeDialog::animalNameField() const
{
    return m_animalName->edit();
}

// Both fields are checked before the early return, so that two bad names show two messages at
// once. Joining the calls with && would skip the second check whenever the first fails.
void CustomFlockTypeDialog::submit()
{
    const QString tooShort = m_t.translate(u"flock.name_min_2_characters"_s);
    const bool flockValid = m_flockName->validate(m_t.translate(u"flock.please_enter_flock_type_name"_s), tooShort);
    const bool animalValid = m_animalName->validate(m_t.translate(u"flock.please_enter_animal_plant_name"_s), tooShort);
    if (!flockValid || !animalValid)
        return;
    if (m_onSubmit)
        m_onSubmit(m_flockName->edit()->text().trimmed(), m_animalName->edit()->text().trimmed());
}

// `content` must not be null: it is reparented to the sheet, which then owns it. The sheet itself
// is returned without a parent, so the caller has to hand it on or delete it.
QWidget *titledSheet(const QString &icon, const QString &title, QWidget *content)
{
    auto *sheet = new QWidget();
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *bar = new QWidget(sheet);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 12, 0);
    row->addWidget(iconLabel(icon, 22, look::Primary, bar));
    auto *heading = look::textLabel(title, look::font(17, QFont::Bold), look::OnSurface, bar);
    heading->setObjectName(u"SheetTitle"_s);
    row->addWidget(heading, 1);
    auto *close = new QPushButton(bar);
    close->setObjectName(u"SheetClose"_s);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(look::icon(u"close"_s, 20, look::Muted));
    close->setStyleSheet(look::textButtonStyle(look::Muted));
    QObject::connect(close, &QPushButton::clicked, sheet, [sheet] { ui::AppDialogs::close(sheet); });
    row->addWidget(close);
    column->addWidget(bar);
    content->setParent(sheet);
    column->addWidget(content, 1);
    return sheet;
}

// `t` and `title` are taken by value so that they live in the coroutine's frame while it is
// suspended; the form holds a plain reference into `*t` during that time.
QCoro::Task<std::optional<QString>> askAnimalTypeName(QWidget *context, std::shared_ptr<const locale::Translations> t,
                                                      AnimalTypeNameDialog::Variant variant, QString title)
{
    // The form's callback needs the sheet, but the sheet can only be made around the finished
    // form. The shared cell breaks that circle: the callback captures it empty and it is filled
    // once the sheet exists. QPointer turns null when the sheet is destroyed, so a late submit
    // does nothing.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *form = new AnimalTypeNameDialog(*t, variant, title, [sheetRef](const QString &name) {
        if (*sheetRef)
            ui::AppDialogs::close(*sheetRef, name);
    });
    QWidget *sheet = titledSheet(u"add"_s, title, form);
    *sheetRef = sheet;
    const double top = sheetTopFor(context, sheet);
    std::optional<QString> name = co_await ui::AppDialogs::show<QString>(sheet, context, top);
    // An empty name counts as no answer, so callers have a single case to test.
    if (name && name->isEmpty())
        name.reset();
    co_return name;
}

// The size hint has to include the content, so call it after titledSheet. In a window 900 high, a
// hint of 400 gives 900 - 400 - 60 = 440, while a hint of 800 gives 40 and is raised to 80.
// Without a window a height of 900 is assumed.
double sheetTopFor(const QWidget *context, QWidget *sheet)
{
    const int windowHeight = context && context->window() ? context->window()->height() : 900;
    return std::max(80.0, double(windowHeight - sheet->sizeHint().height() - 60));
}

} // namespace tolvane::flocks
