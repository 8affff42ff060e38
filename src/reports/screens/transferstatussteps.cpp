// The pages of an inventory report that updates an open transfer: the farm's open transfers (read each time
// the page is built, in a background job), what happened to the chosen one, its new place on the way and the
// delivery code the receiver was given. The server checks the code again: every device holds it.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "engine/widgets/directedtext.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmdatastates.h"
#include "qr/scopeentityname.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"
#include "reports/inventorycategories.h"
#include "reports/screens/offlinewidgets.h"
#include "ui/progressring.h"
#include "reports/transferrules.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// An empty status equals neither text, so a transfer without a status gets grey, as does a status
// that is not named here. statusIcon() makes the same distinction and has to be kept in step.
QColor statusColour(const std::optional<QString> &status)
{
    if (status == u"pending"_s)
        return look::Orange;
    if (status == u"in_transit"_s)
        return look::Blue;
    return look::Grey;
}

QString statusIcon(const std::optional<QString> &status)
{
    if (status == u"pending"_s)
        return u"schedule"_s;
    if (status == u"in_transit"_s)
        return u"local_shipping"_s;
    return u"help_outline"_s;
}

/// The card of one open transfer.
QWidget *transferCard(ReportWizardContext &context, const PendingTransfer &transfer, QWidget *parent)
{
    const locale::Translations &t = context.translations();
    const DataReportWizardState &state = context.state();
    // The choice is recognised by movementId and not by comparing whole transfers: the list is
    // read anew with each page, and a transfer whose place or status has changed since is still
    // the chosen one.
    const bool chosen = state.selectedTransfer && state.selectedTransfer->movementId == transfer.movementId;
    const QString unknown = t.translate(u"common.unknown"_s);
    // A place by its name where the farm data knows it ("Barn 2"), so that a route does not read "Building →
    // Coop"; else by its kind.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state());
    // Falls back to the bare kind when the farm data is not loaded or knows no name for the id.
    // The result is empty only when the kind itself is, which the destination below relies on.
    const auto place = [loaded](const std::optional<QString> &kind, std::optional<qint64> id) -> std::optional<QString> {
        if (loaded && kind)
            if (std::optional<QString> name = qr::scopeEntityName(*loaded, *kind, id))
                return name;
        return kind;
    };
    const QString origin = place(transfer.fromScopeTypeName, transfer.fromScopeId).value_or(unknown);
    // A place on the farm goes before an outside destination. Inside the first branch the kind is
    // set, so place() returns a value and may be dereferenced; without a kind the external name is
    // used, and "unknown" when that is missing too.
    const QString destination = transfer.toScopeTypeName
                                    ? *place(transfer.toScopeTypeName, transfer.toScopeId)
                                    : transfer.externalDestinationName.value_or(unknown);
    // The movement holds base units; it is shown in the unit its item's category counts in ("10.0 kg").
    const QString unit = unitForInventoryCategory(
        stockItemCategory(transfer.itemTypeName.value_or(QString()), transfer.itemTypeCategory.value_or(QString())),
        {state.units.weight, state.units.volume});
    // The first three lines are present on each card, with 0 for a missing quantity and "unknown"
    // for a missing status, so cards can be compared line by line.
    QStringList lines{
        t.translate(u"labels.quantityShort"_s) + u": "_s + locale::stockInUnitText(transfer.quantity.value_or(0.0), unit) + u' ' + unit,
        t.translate(u"labels.from"_s) + u": "_s + origin + u' ' + look::forwardArrow() + u' ' + t.translate(u"labels.to"_s) + u": "_s + destination,
        // The stored code ("in_transit") is shown by its text; a status of the farm's own as named.
        transfer.statusName ? locale::translateOr(t, u"transferStatuses."_s + *transfer.statusName, *transfer.statusName) : unknown,
    };
    // The location is a fourth line, left out when it is missing or empty, so no bare label is
    // shown.
    if (transfer.currentLocation && !transfer.currentLocation->isEmpty())
        lines << t.translate(u"labels.location"_s) + u": "_s + locale::isolated(*transfer.currentLocation);
    const QString item = transfer.itemTypeName.value_or(t.translate(u"inventory.unknownItem"_s));
    auto *card = choiceCard(u"transferCard"_s, statusIcon(transfer.statusName), statusColour(transfer.statusName), item,
                            lines, chosen, parent);
    ReportWizardContext *wizard = &context;
    // The transfer is captured by value, since the one passed in belongs to a vector that is gone
    // long before the tap. The copy kept in the state is what the later pages read, so they need
    // no second look at the database.
    QObject::connect(card, &engine::TapFrame::tapped, card, [wizard, transfer] {
        wizard->state().selectedTransfer = transfer;
        // The choice is written before stateChanged() and nextStep() run, so both find the new
        // transfer in the state.
        wizard->stateChanged();
        wizard->nextStep();
    });
    return card;
}

/// The list of open transfers: a spinner until they are read.
class TransferList final : public QWidget {
public:
    // Starts with the progress ring as its one row. The ring sits in m_rows like the cards do, so
    // show() removes it without having to know of it.
    TransferList(ReportWizardContext &context, QWidget *parent) : QWidget(parent), m_context(&context)
    {
        setObjectName(u"transferList"_s);
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(10);
        m_rows->addWidget(new ui::ProgressRing(28, look::Primary, this), 0, Qt::AlignHCenter);
    }

    // Replaces the content with the given transfers. The name hides QWidget::show(), so a call
    // through a TransferList pointer needs a list; making the widget itself visible goes through
    // its parent or through QWidget.
    void show(const std::vector<PendingTransfer> &transfers)
    {
        clearLayout(m_rows);
        // A farm without open transfers, a failed read and a missing farm selection end up here
        // alike, as each of them arrives as an empty list.
        if (transfers.empty()) {
            m_rows->addWidget(look::iconLabel(u"local_shipping"_s, 56, look::Grey, this), 0, Qt::AlignHCenter);
            auto *none = look::textLabel(m_context->translations().translate(u"transfer.noPendingTransfers"_s),
                                         look::font(15), look::Grey, this);
            none->setObjectName(u"noPendingTransfers"_s);
            none->setAlignment(Qt::AlignCenter);
            m_rows->addWidget(none);
        }
        for (const PendingTransfer &transfer : transfers)
            m_rows->addWidget(transferCard(*m_context, transfer, this));
        // The stretch takes up the spare height, so that a few cards stay at the top and are not
        // spread over the page.
        m_rows->addStretch(1);
    }

private:
    ReportWizardContext *m_context;
    QVBoxLayout *m_rows;
};

// Reads the transfers and hands them to the list if that still exists. The parameters are taken by
// value because they have to live in the coroutine across the co_await; a reference to the
// caller's data could be dangling when the read ends.
QCoro::Task<> loadTransfers(QPointer<TransferList> list, db::FarmDatabaseOptions options, qint64 farmId)
{
    // The loader turns every failure into an empty list.
    std::vector<PendingTransfer> transfers = co_await loadPendingTransfers(std::move(options), farmId);
    // Leaving the page while the read runs destroys the list, which sets the QPointer to null; the
    // result is then dropped.
    if (list)
        list->show(transfers);
}

// Returns the page at once with the progress ring in it; the cards follow when loadTransfers()
// ends. As the read belongs to building the page, coming back to this step on a new page reads the
// transfers again.
QWidget *pendingTransferPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    auto *page = stepPage(t.translate(u"dataReporting.titles.selectPendingTransfer"_s),
                          t.translate(u"dataReporting.instructions.selectTransferToUpdate"_s));
    auto *host = new QWidget(page);
    QWidget *content = look::scrollContent(host);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *list = new TransferList(context, content);
    inner->addWidget(list);
    page->layout()->addWidget(host);
    // QLayout::addWidget() takes no stretch, so it is set afterwards through the vertical layout.
    // The order matters: setStretchFactor() finds the host only once it is in the layout. The list
    // then gets the height that the heading leaves.
    static_cast<QVBoxLayout *>(page->layout())->setStretchFactor(host, 1);
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state());
    if (loaded && loaded->selectedFarmId) {
        // The task is dropped on purpose and the read goes on without it. The farm id is copied
        // here, so selecting another farm later does not change a read that is under way.
        QCoro::Task<> loading = loadTransfers(list, context.services().database, *loaded->selectedFarmId);
        Q_UNUSED(loading);
    } else {
        // With no farm data or no selected farm there is nothing to read, and the ring would turn
        // forever; the empty list replaces it with the "no pending transfers" text.
        list->show({});
    }
    return page;
}

// Offers what can be done with the chosen transfer. A tap stores the action and moves on, so the
// page has no button of its own.
QWidget *transferActionPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    const DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"dataReporting.titles.selectTransferAction"_s),
                          t.translate(u"dataReporting.instructions.whatActionToTake"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // A stored code of 0 asks for none at delivery, so it is not described as asking for one.
    const bool codeAsked =
        state.selectedTransfer && deliveryCodeRequired(state.selectedTransfer->deliveryVerificationCode);
    // One row for each card, shown in this order. The action text is data, not wording: it is
    // stored in the state, compared with it to mark the chosen card, and ends the object name, as
    // in "transferAction_mark_delivered". The other texts are an icon name and translation keys.
    const struct {
        const char16_t *action;
        QColor colour;
        const char16_t *icon;
        const char16_t *title;
        QString description;
    } actions[] = {
        {u"update_location", look::Blue, u"place", u"transfer.action.updateLocation", u"transfer.action.updateLocationDesc"_s},
        {u"mark_delivered", look::Green, u"check_circle", u"transfer.action.markDelivered",
         codeAsked ? u"transfer.action.requiresCode"_s : u"transfer.action.markDeliveredDesc"_s},
        {u"report_lost", look::Red, u"error_outline", u"transfer.action.reportLost", u"transfer.action.reportLostDesc"_s},
    };
    ReportWizardContext *wizard = &context;
    for (const auto &entry : actions) {
        // A QString of its own for each turn of the loop; the tap handler copies it, as the table
        // is local to this function and gone by the time of a tap.
        const QString action = QString::fromUtf16(entry.action);
        auto *card = choiceCard(u"transferAction_"_s + action, QString::fromUtf16(entry.icon), entry.colour,
                                t.translate(QString::fromUtf16(entry.title)), {t.translate(entry.description)},
                                state.transferAction == action, page);
        QObject::connect(card, &engine::TapFrame::tapped, card, [wizard, action] {
            wizard->state().transferAction = action;
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(card);
    }
    column->addStretch(1);
    return page;
}

// Asks for the transfer's new place as free text. The known place, if there is one, is shown above
// for comparison, and the typed one goes into state().newLocation without changing the selected
// transfer.
QWidget *newLocationPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    const DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"dataReporting.titles.updateLocation"_s),
                          t.translate(u"dataReporting.instructions.enterCurrentLocation"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    if (state.selectedTransfer && state.selectedTransfer->currentLocation) {
        // tintedBox() appends to the page at once, so calling it here puts the box between the
        // heading and the label of the new location.
        QVBoxLayout *box = tintedBox(page, u"currentLocationBox"_s, look::Blue);
        auto *head = new QHBoxLayout;
        head->addWidget(look::iconLabel(u"place"_s, 20, look::Blue, page));
        head->addWidget(look::textLabel(t.translate(u"transfer.currentLocation"_s), look::font(12), look::Muted, page), 1);
        box->addLayout(head);
        box->addWidget(look::textLabel(*state.selectedTransfer->currentLocation, look::font(14, QFont::Bold),
                                       look::OnSurface, page));
    }
    column->addWidget(look::textLabel(t.translate(u"labels.newLocation"_s), look::font(12), look::Muted, page));
    // The field is not bound to the transfer's stored place; shown anew (coming back to this step), it holds
    // what the user typed before.
    auto *field = new QPlainTextEdit(state.newLocation.value_or(QString()), page);
    field->setObjectName(u"newLocationField"_s);
    field->setPlaceholderText(t.translate(u"transfer.enterLocationText"_s));
    field->setFixedHeight(64);
    column->addWidget(field);
    auto *mapHint = look::textLabel(t.translate(u"transfer.orSelectOnMap"_s), look::font(12, QFont::Normal, true),
                                    look::Grey, page);
    mapHint->setAlignment(Qt::AlignCenter);
    column->addWidget(mapHint);
    column->addStretch(1);
    QPushButton *next = fullWidthButton(t.translate(u"buttons.continue"_s), look::Primary, u"continueButton"_s, page);
    // The field got its text in its constructor, before the handler below was connected, so no
    // textChanged has set the button; its first state has to be set by hand.
    next->setEnabled(state.newLocation.has_value());
    column->addWidget(next);
    ReportWizardContext *wizard = &context;
    QObject::connect(field, &QPlainTextEdit::textChanged, page, [wizard, field, next] {
        // Blanks count as nothing: "  " stores no location and disables the button, while " Gate 3
        // " stores "Gate 3" and enables it. The field itself keeps the text as typed, so trimming
        // does not move the cursor.
        const QString text = field->toPlainText().trimmed();
        wizard->state().newLocation = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        next->setEnabled(!text.isEmpty());
    });
    QObject::connect(next, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    return page;
}

// Confirms the arrival of the chosen transfer. When a code is asked for, the button opens only
// while the entered code equals the stored one; otherwise the page explains that none is needed
// and the button is open from the start.
QWidget *deliveryConfirmationPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    const DataReportWizardState &state = context.state();
    const std::optional<qint64> stored =
        state.selectedTransfer ? state.selectedTransfer->deliveryVerificationCode : std::nullopt;
    // Both the wording and the layout follow this one flag. It has to be false for a missing code,
    // because the branch for true dereferences stored.
    const bool codeAsked = state.selectedTransfer && deliveryCodeRequired(stored);
    auto *page = stepPage(t.translate(u"dataReporting.titles.confirmDelivery"_s),
                          t.translate(codeAsked ? u"dataReporting.instructions.enterDeliveryCode"_s
                                                : u"dataReporting.instructions.confirmDeliveryNoCode"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    QVBoxLayout *box = tintedBox(page, u"deliveryBox"_s, look::Green);
    // Made before the field because the field's handler captures it, but added to the column at
    // the very end, which keeps it at the bottom of the page.
    QPushButton *confirm =
        fullWidthButton(t.translate(u"buttons.confirmDelivery"_s), look::Green, u"confirmDeliveryButton"_s, page);
    ReportWizardContext *wizard = &context;
    if (codeAsked) {
        auto *head = new QHBoxLayout;
        head->addStretch(1);
        head->addWidget(look::iconLabel(u"lock"_s, 20, look::Green, page));
        head->addWidget(look::textLabel(t.translate(u"transfer.enterFourDigitCode"_s), look::font(13), look::OnSurface, page));
        head->addStretch(1);
        box->addLayout(head);
        auto *field = new QLineEdit(page);
        field->setObjectName(u"deliveryCodeField"_s);
        field->setPlaceholderText(u"0000"_s);
        field->setMaxLength(4);
        field->setAlignment(Qt::AlignCenter);
        // This is a hint to on-screen keyboards and does not filter what is typed;
        // deliveryCodeEntry() decides what counts as a code.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        QFont digits = look::font(24, QFont::Bold);
        digits.setLetterSpacing(QFont::AbsoluteSpacing, 12);
        field->setFont(digits);
        box->addWidget(field);
        auto *feedback = look::textLabel(QString(), look::font(13, QFont::Medium), look::Green, page);
        feedback->setObjectName(u"codeFeedback"_s);
        feedback->setAlignment(Qt::AlignCenter);
        feedback->hide();
        box->addWidget(feedback);
        // The field is empty on each new page, so the button starts disabled and the code has to
        // be entered again after coming back.
        confirm->setEnabled(false);
        // A copy for the handler, since stored is a local of this function. The code to match is
        // thus the one held when the page was built.
        const qint64 expected = *stored;
        // Capturing t by reference binds to the context's Translations object and not to the local
        // name, so that object has to live as long as the page.
        QObject::connect(field, &QLineEdit::textChanged, page, [wizard, feedback, confirm, expected, &t](const QString &text) {
            const std::optional<qint64> entered = deliveryCodeEntry(text);
            wizard->state().enteredDeliveryCode = entered;
            // An empty optional equals no number, so an unfinished entry does not match. With 4821
            // expected, no value and 4812 both give false, and 4821 gives true.
            const bool matches = entered == std::optional<qint64>(expected);
            // While there is no code to judge, the feedback is hidden, so the user is not told
            // "incorrect" in the middle of typing. The text and colour set below do not show then.
            feedback->setVisible(entered.has_value());
            feedback->setText((matches ? u"✓ "_s : u"✗ "_s)
                              + t.translate(matches ? u"transfer.codeCorrect"_s : u"transfer.codeIncorrect"_s));
            feedback->setStyleSheet(u"color:%1;"_s.arg(cssColour(matches ? look::Green : look::Red)));
            // Follows each change of the text in both directions: altering a digit after a match
            // closes the button again.
            confirm->setEnabled(matches);
        });
    } else {
        // Without a code nothing disables the button, and enteredDeliveryCode is left untouched.
        // The text and the hint tell the user that pressing the button is the whole confirmation.
        box->addWidget(look::iconLabel(u"check_circle"_s, 48, look::Green, page), 0, Qt::AlignHCenter);
        auto *none = look::textLabel(t.translate(u"transfer.noCodeRequired"_s), look::font(15, QFont::Bold),
                                     look::OnSurface, page);
        none->setObjectName(u"noCodeRequired"_s);
        none->setAlignment(Qt::AlignCenter);
        box->addWidget(none);
        auto *hint = look::textLabel(t.translate(u"transfer.clickContinueToConfirm"_s), look::font(12), look::Muted, page);
        hint->setAlignment(Qt::AlignCenter);
        box->addWidget(hint);
    }
    column->addStretch(1);
    column->addWidget(confirm);
    QObject::connect(confirm, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    return page;
}

} // namespace

// Ties the four pages to their step names. Each function runs when its page is asked for and reads
// the state then, so the later pages see the transfer and the action chosen on the earlier ones.
void registerTransferStatusSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::PendingTransfer), &pendingTransferPage);
    registry.add(QString::fromUtf16(steps::TransferAction), &transferActionPage);
    registry.add(QString::fromUtf16(steps::NewLocation), &newLocationPage);
    registry.add(QString::fromUtf16(steps::DeliveryConfirmation), &deliveryConfirmationPage);
}

} // namespace tolvane::reports
