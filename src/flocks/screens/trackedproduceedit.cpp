/*
 * Shows a dialog for editing one produce option and returns the user's decision as a
 * ProduceEditResult. showProduceEditDialog opens the widget and awaits its completion; save, set
 * as primary and cancel all end it through finish, which passes the result to the navigator.
 * Nothing is stored here, so edits leave the dialog only in that result. Delete takes another
 * path: the dialog closes with an empty result, which the caller cannot tell from a cancel, and a
 * separate confirmation follows in its place.
 */
#include "flocks/screens/trackedproduceedit.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "flocks/typeprices.h"
#include "locale/translations.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// Starts hidden, and a hidden widget takes no room in the layout, so the form has no gap until
// showError gives the label a text.
QLabel *fieldError(QWidget *parent)
{
    auto *label = look::textLabel(QString(), look::font(12), look::Red, parent);
    label->setObjectName(u"FieldError"_s);
    label->hide();
    return label;
}

// An empty text hides the label, so the same call both reports an error and clears an old one.
void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// The option decides what can be done: a system option has a locked name and no delete button, and
// a primary one has no button to make it primary.
ProduceEditDialog::ProduceEditDialog(FlockManagementServicesPtr services, ProduceOption option, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_option(std::move(option))
{
    const locale::Translations &t = *m_services->translations;
    setObjectName(u"ProduceEditDialog"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#ProduceEditDialog { background:#1e1e1e; border-radius:16px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(8);
    auto *title = look::textLabel(t.translate(u"common.edit"_s) + u' ' + m_option.name, look::font(18, QFont::Bold),
                                  look::OnSurface, this);
    title->setObjectName(u"DialogTitle"_s);
    column->addWidget(title);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(widgets::badge(t.translate(m_option.isPrimary ? u"overviewOptions.produceManagement.primary"_s
                                                                    : u"overviewOptions.produceManagement.secondary"_s),
                                     m_option.isPrimary ? look::Orange : look::Blue, this));
    badges->addWidget(widgets::badge(t.translate(m_option.isSystem ? u"overviewOptions.produceManagement.system"_s
                                                                   : u"overviewOptions.produceManagement.custom"_s),
                                     m_option.isSystem ? look::Blue : look::Green, this));
    badges->addStretch(1);
    column->addLayout(badges);

    // Adds the label and its input to the column straight away, so the order of the calls is the
    // order on screen.
    const auto field = [&](const QString &label, const QString &text) {
        column->addWidget(look::textLabel(label, look::font(12, QFont::Medium), look::Muted, this));
        auto *edit = new QLineEdit(text, this);
        edit->setMinimumHeight(40);
        column->addWidget(edit);
        return edit;
    };
    m_name = field(t.translate(u"overviewOptions.produceManagement.produceName"_s), m_option.name);
    m_name->setObjectName(u"ProduceNameField"_s);
    // Leaves room for ten characters beyond MaxTypeNameLength, so a name somewhat over that length
    // reaches the check in save instead of being cut off while typing.
    m_name->setMaxLength(MaxTypeNameLength + 10);
    m_name->setEnabled(!m_option.isSystem);
    m_nameError = fieldError(this);
    column->addWidget(m_nameError);
    m_unit = field(t.translate(u"overviewOptions.produceManagement.unit"_s), m_option.unit);
    m_unit->setObjectName(u"ProduceUnitField"_s);
    m_unit->setPlaceholderText(t.translate(u"overviewOptions.produceManagement.unitHint"_s));
    m_unit->setMaxLength(50);
    m_unitError = fieldError(this);
    column->addWidget(m_unitError);
    m_priceLabel = look::textLabel(t.translate(u"overviewOptions.produceManagement.pricePerUnit"_s) + u' ' + m_option.unit,
                                   look::font(12, QFont::Medium), look::Muted, this);
    column->addWidget(m_priceLabel);
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(look::textLabel(u"$"_s, look::font(15), look::OnSurface, this));
    m_price = new QLineEdit(formatCents(m_option.priceCents), this);
    m_price->setObjectName(u"ProducePriceField"_s);
    m_price->setMinimumHeight(40);
    // Only a hint for on-screen keyboards. Other text can still be entered and is checked in save.
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    priceRow->addWidget(m_price, 1);
    column->addLayout(priceRow);
    m_priceError = fieldError(this);
    column->addWidget(m_priceError);
    // Keeps the price label in step with the unit while it is typed: entering kg makes the label
    // end in kg at once.
    connect(m_unit, &QLineEdit::textChanged, this, [this](const QString &unit) {
        m_priceLabel->setText(
            m_services->translations->translate(u"overviewOptions.produceManagement.pricePerUnit"_s) + u' ' + unit);
    });

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    const auto action = [&](const QString &objectName, const QString &label, const QColor &colour) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(objectName);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(look::textButtonStyle(colour));
        actions->addWidget(button);
        return button;
    };
    if (!m_option.isSystem) {
        QPushButton *remove = action(u"DeleteProduce"_s, t.translate(u"common.delete"_s), look::Red);
        connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
    }
    // The stretch separates the buttons: delete stays on the left, those added after it move to
    // the right.
    actions->addStretch(1);
    if (!m_option.isPrimary) {
        QPushButton *primary =
            action(u"SetAsPrimary"_s, t.translate(u"overviewOptions.produceManagement.setAsPrimary"_s), look::Orange);
        // Carries the action alone, with empty name and unit and a price of 0. Whatever was typed
        // is dropped, so a receiver must not read those fields for this action.
        connect(primary, &QPushButton::clicked, this,
                [this] { finish(ProduceEditResult{ProduceEditResult::Action::SetPrimary, {}, {}, 0}); });
    }
    QPushButton *cancel = action(u"CancelEdit"_s, t.translate(u"common.cancel"_s), look::Muted);
    connect(cancel, &QPushButton::clicked, this, [this] { finish({}); });
    QPushButton *saveButton = action(u"SaveProduce"_s, t.translate(u"common.save"_s), look::Green);
    connect(saveButton, &QPushButton::clicked, this, &ProduceEditDialog::save);
    column->addLayout(actions);
}

// Checks the raw texts and closes only if all are accepted. The three labels are updated before
// the early return, so several errors show together and a corrected field loses its old message.
void ProduceEditDialog::save()
{
    const locale::Translations &t = *m_services->translations;
    // The second argument tells the check whether the name can be edited, matching the locked
    // field of a system option.
    const ProduceEditErrors errors = checkProduceEdit(m_name->text(), !m_option.isSystem, m_unit->text(), m_price->text());
    showError(m_nameError, errors.nameKey.isEmpty() ? QString() : t.translate(errors.nameKey));
    showError(m_unitError, errors.unitKey.isEmpty() ? QString() : t.translate(errors.unitKey));
    showError(m_priceError, errors.priceKey.isEmpty() ? QString() : t.translate(errors.priceKey));
    if (!errors.ok())
        return;
    // Name and unit are trimmed here, after the check, so the receiver gets them without outer
    // spaces.
    finish(ProduceEditResult{ProduceEditResult::Action::Save, m_name->text().trimmed(), m_unit->text().trimmed(),
                             priceToCents(m_price->text()).value_or(0)});
}

// Without a navigator above the widget this does nothing and the dialog stays open. The result
// type must match the one showProduceEditDialog reads from the completion.
void ProduceEditDialog::finish(ProduceEditResult result)
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this, std::move(result));
}

// Goes on after its own dialog has closed, so everything needed later is copied into locals first,
// and no member is touched after finish.
QCoro::Task<> ProduceEditDialog::confirmDelete()
{
    QPointer<ProduceEditDialog> self(this);
    // Looked up before finish, while the dialog is still in place, and held weakly because the
    // navigator may go away during the confirmation.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    // Holding the services keeps the translations behind the reference t valid through the await.
    const FlockManagementServicesPtr services = m_services;
    const locale::Translations &t = *services->translations;
    const QString name = m_option.name;
    // The edit dialog goes first; the confirmation takes its place.
    finish({});
    if (!navigator)
        co_return;
    widgets::DecisionDialog dialog;
    dialog.objectName = u"DeleteProduceDialog"_s;
    dialog.icon = u"delete"_s;
    dialog.iconColour = look::Red;
    dialog.title = t.translate(u"overviewOptions.produceManagement.deleteProduce"_s);
    QString message = t.translate(u"overviewOptions.produceManagement.deleteProduceConfirm"_s);
    // The placeholder is filled in by hand: with the name Eggs, a text such as "Delete {name}?"
    // becomes "Delete Eggs?".
    message.replace(u"{name}"_s, name);
    dialog.body.push_back(widgets::bodyText(message));
    // The order matters: the choice comes back as an index into this list, so cancel is 0 and
    // delete is 1.
    dialog.actions = {{t.translate(u"common.cancel"_s), look::Muted, false},
                      {t.translate(u"common.delete"_s), look::Red, false}};
    const std::optional<int> chosen = co_await widgets::decide(navigator, std::move(dialog));
    // An empty optional is not equal to 1, so a missing choice ends like cancel. The navigator is
    // tested again because it may have gone during the await.
    if (chosen == 1 && navigator)
        widgets::showMessage(navigator, t.translate(u"overviewOptions.produceManagement.deletionComingSoon"_s), look::SnackKind::Warning,
                             services->timings.snack);
}

// Returns a default result when no dialog could be opened, when it closed without a value and when
// the value has another type. Cancel gives the same default, so callers need just one case for
// "nothing to do".
QCoro::Task<ProduceEditResult> showProduceEditDialog(QWidget *context, FlockManagementServicesPtr services,
                                                     ProduceOption option)
{
    auto *dialog = new ProduceEditDialog(std::move(services), std::move(option));
    const std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, dialog, true);
    if (!completion)
        co_return ProduceEditResult{};
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<ProduceEditResult>(value).value_or(ProduceEditResult{});
}

} // namespace tolvane::flocks
