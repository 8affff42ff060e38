// The pages of a new transfer after its item and quantity: who carries it (the user, a staff member picked in
// a dialog, or an outside person whose name and phone a dialog takes), whether the receiver confirms it with a
// four-digit code and in which state it starts, and where it goes: a place of the farm picked in the embedded
// selector, or an outside address with its receiver.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "access/roles.h"
#include "engine/completion.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "reports/screens/offlinewidgets.h"
#include "reports/transferanswers.h"
#include "reports/transferrules.h"
#include "ui/selectors/entityselector.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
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

// Takes a translation key, not finished text, so callers can pass on the key a rule function
// returned, as picked() does with its refusal.
void warnOfKey(ReportWizardContext &context, const QString &key)
{
    const engine::Duration fourSeconds = std::chrono::seconds(4);
    look::showSnack(context.widget(), context.translations().translate(key), look::SnackKind::Warning,
                    {fourSeconds, fourSeconds});
}

// Returns a copy of the loaded staff list, so the result stays unchanged for a caller that holds
// it across a dialog. While the farm data is in any other state the list is empty, which the pages
// treat the same as a farm without staff.
std::vector<farm::StaffSummary> farmStaff(const ReportWizardContext &context)
{
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state()))
        return *loaded->staff;
    return {};
}

/// A dialog's frame: title, content column, and a row of actions at the bottom.
QVBoxLayout *dialogFrame(QWidget *dialog, const QString &name, const QString &title)
{
    // The frame installs the dialog's layout, so each dialog calls this first and adds its own
    // widgets to the returned column.
    dialog->setObjectName(name);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(12);
    auto *heading = look::textLabel(title, look::font(18, QFont::Bold), look::OnSurface, dialog);
    heading->setObjectName(u"dialogTitle"_s);
    column->addWidget(heading);
    return column;
}

// Closes the dialog through the navigator that shows it and hands over the result. The default
// empty value stands for a cancel, and dialogAnswer turns it into no answer. Without a navigator
// around the dialog nothing happens.
void finishDialog(QWidget *dialog, std::any value = {})
{
    if (engine::Navigator *navigator = engine::Navigator::of(dialog))
        navigator->finish(dialog, std::move(value));
}

/// The farm's staff, one row each; a tap closes the dialog with that member's index.
class StaffHandlerDialog final : public QWidget {
public:
    // The staff list is read only while the rows are built. What a row reports is its position in
    // this list, so the caller has to look the index up in the very same list.
    StaffHandlerDialog(std::shared_ptr<const locale::Translations> translations,
                       const std::vector<farm::StaffSummary> &staff)
        : m_translations(std::move(translations))
    {
        const locale::Translations &t = *m_translations;
        QVBoxLayout *column = dialogFrame(this, u"StaffHandlerDialog"_s, t.translate(u"transfer.handler.selectStaffMember"_s));
        auto *host = new QWidget(this);
        // Leaves room for up to six rows of 60 pixels plus 8; longer lists scroll. Three members
        // give 3 * 60 + 8 = 188, six or more give 368, and an empty list gives 8.
        host->setMinimumHeight(std::min<int>(int(staff.size()), 6) * 60 + 8);
        auto *rows = new QVBoxLayout(look::scrollContent(host));
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        // An empty list shows a line of text in place of rows, so the dialog then has only its
        // cancel action to offer.
        if (staff.empty()) {
            auto *none = look::textLabel(t.translate(u"transfer.handler.noStaffMembers"_s), look::font(14), look::Muted, this);
            none->setObjectName(u"noStaff"_s);
            rows->addWidget(none);
        }
        for (std::size_t i = 0; i < staff.size(); ++i) {
            const farm::StaffSummary &member = staff[i];
            auto *row = new engine::TapFrame(this);
            row->setObjectName(u"staffRow"_s);
            row->setStyleSheet(look::cardStyle(u"staffRow"_s, 10));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(10, 8, 10, 8);
            // A member without a name still gets a round avatar, with a person in it.
            const QString initial = member.name.trimmed().isEmpty() ? QString() : look::initialOf(member.name);
            auto *avatar = initial.isEmpty() ? look::iconLabel(u"person"_s, 20, Qt::white, row)
                                             : look::textLabel(initial, look::font(15, QFont::Bold), Qt::white, row);
            // The radius of 19 in the style below is half of this fixed size, which is what makes
            // the avatar round; change the two together.
            avatar->setFixedSize(38, 38);
            avatar->setAlignment(Qt::AlignCenter);
            avatar->setStyleSheet(u"background:%1; color:white; border-radius:19px;"_s.arg(cssColour(look::Blue)));
            line->addWidget(avatar);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(look::textLabel(member.name, look::font(14, QFont::Medium), look::OnSurface, row));
            // A member without a role is labelled with the general word for staff, so the second
            // line is not left blank.
            texts->addWidget(look::textLabel(member.role.isEmpty() ? t.translate(u"labels.staff"_s)
                                                                   : access::roleDisplayName(member.role, t),
                                             look::font(12), look::Muted, row));
            line->addLayout(texts, 1);
            // The value put into the std::any must be an int, because askStaffHandler asks for
            // dialogAnswer<int> and std::any does not convert between number types. The lambda
            // copies it, as the loop variable is gone by the time of a tap.
            const int index = int(i);
            connect(row, &engine::TapFrame::tapped, this, [this, index] { finishDialog(this, index); });
            rows->addWidget(row);
        }
        // Takes up the spare height, so a short list stays at the top instead of being spread over
        // the whole area.
        rows->addStretch(1);
        column->addWidget(host, 1);
        dialogActions(column, this, t.translate(u"buttons.cancel"_s), [this] { finishDialog(this); });
    }

private:
    // Shared ownership keeps the translations alive for as long as the dialog exists, whatever
    // happens to the wizard that supplied them.
    std::shared_ptr<const locale::Translations> m_translations;
};

/// An outside person's name and phone number; saved only with both.
class ExternalHandlerDialog final : public QWidget {
public:
    // The name and phone passed in fill the two fields, so reopening the dialog lets the user
    // correct an entry instead of typing it again.
    ExternalHandlerDialog(std::shared_ptr<const locale::Translations> translations, const QString &name,
                          const QString &contact)
        : m_translations(std::move(translations))
    {
        const locale::Translations &t = *m_translations;
        QVBoxLayout *column =
            dialogFrame(this, u"ExternalHandlerDialog"_s, t.translate(u"transfer.handler.externalPersonDetails"_s));
        m_name = labelledField(column, this, u"handlerNameField"_s, t.translate(u"labels.fullName"_s),
                               t.translate(u"transfer.handler.enterPersonName"_s), u"person"_s, name);
        m_contact = labelledField(column, this, u"handlerContactField"_s, t.translate(u"labels.phoneNumber"_s),
                                  t.translate(u"transfer.handler.enterPhoneNumber"_s), u"phone"_s, contact);
        // This only guides input methods such as an on-screen keyboard; it does not validate the
        // text. The check happens in externalPersonEntry when the user saves.
        m_contact->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        QHBoxLayout *actions =
            dialogActions(column, this, t.translate(u"buttons.cancel"_s), [this] { finishDialog(this); });
        auto *save = new QPushButton(t.translate(u"buttons.save"_s), this);
        save->setObjectName(u"saveButton"_s);
        save->setCursor(Qt::PointingHandCursor);
        save->setStyleSheet(look::filledButtonStyle(look::Primary));
        // When externalPersonEntry gives no person, the click does nothing and the dialog stays
        // open with what was typed. Otherwise the dialog closes with an ExternalPerson, the exact
        // type askExternalHandler waits for.
        connect(save, &QPushButton::clicked, this, [this] {
            if (const std::optional<ExternalPerson> person = externalPersonEntry(m_name->text(), m_contact->text()))
                finishDialog(this, *person);
        });
        actions->addWidget(save);
    }

private:
    std::shared_ptr<const locale::Translations> m_translations;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_contact = nullptr;
};

/// Shows `dialog` over the page and gives what it closed with; none when it was dismissed or when the page
/// (and with it the wizard) is gone, or another step shown, by the time it closes.
template<typename T>
QCoro::Task<std::optional<T>> dialogAnswer(QPointer<QWidget> page, QWidget *dialog)
{
    // No completion means the dialog was not shown, so there is nothing to wait for and the caller
    // gets the same result as for a cancel.
    const std::shared_ptr<engine::Completion> shown = engine::showCentredDialog(page, dialog, /*dismissible=*/true);
    if (!shown)
        co_return std::nullopt;
    // The coroutine is suspended here until the dialog closes, and the page can be destroyed
    // meanwhile. That is why the page comes in by value as a QPointer, which turns null on
    // destruction, and is tested again right after.
    const std::any value = co_await engine::Completion::wait(shown);
    if (!page)
        co_return std::nullopt;
    // A cancel closes with an empty value, which holds no T and so comes out as none.
    co_return engine::Navigator::valueAs<T>(value);
}

// The wizard is a raw pointer, so after the wait the page guard has to be tested before the
// pointer is used: a null page means the wizard may be gone too.
QCoro::Task<> askStaffHandler(QPointer<QWidget> page, ReportWizardContext *wizard)
{
    // This copy serves both the dialog and the lookup afterwards. Reading the farm data again
    // after the wait could give a changed list, in which the returned index would point to
    // somebody else.
    const std::vector<farm::StaffSummary> staff = farmStaff(*wizard);
    auto *dialog = new StaffHandlerDialog(wizard->services().translations, staff);
    const std::optional<int> index = co_await dialogAnswer<int>(page, dialog);
    // The order of the tests matters: the index is dereferenced only once it is known to exist,
    // and the negative check comes before the cast, since -1 as std::size_t would become a huge
    // number.
    if (!page || !index || *index < 0 || std::size_t(*index) >= staff.size())
        co_return;
    // The choice is stored first, then announced, and only then does the wizard move on, so
    // whatever reacts to either call already finds the new handler in the state.
    chooseStaffHandler(wizard->state(), staff[std::size_t(*index)]);
    wizard->stateChanged();
    wizard->nextStep();
}

// Runs like askStaffHandler, but the answer is the person's details themselves, so no list has to
// be kept for a lookup. A cancel leaves the stored handler untouched and the user on this page.
QCoro::Task<> askExternalHandler(QPointer<QWidget> page, ReportWizardContext *wizard)
{
    // This reference into the wizard's state is used only before the wait, to copy the stored name
    // and phone into the dialog. Do not use it further down without the page check.
    const DataReportWizardState &s = wizard->state();
    auto *dialog = new ExternalHandlerDialog(wizard->services().translations, s.handlerName.value_or(QString()),
                                             s.handlerContact.value_or(QString()));
    const std::optional<ExternalPerson> person = co_await dialogAnswer<ExternalPerson>(page, dialog);
    if (!page || !person)
        co_return;
    chooseExternalHandler(wizard->state(), person->name, person->contact);
    wizard->stateChanged();
    wizard->nextStep();
}

// Builds the three cards once from the current state and does not refresh them. The self card
// stores its choice directly, while the other two start a coroutine that asks in a dialog; all
// three end in stateChanged() and nextStep().
QWidget *transferHandlerPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    const DataReportWizardState &s = context.state();
    auto *page = stepPage(t.translate(u"dataReporting.titles.selectTransferHandler"_s),
                          t.translate(u"dataReporting.instructions.whoWillHandleTransfer"_s));
    // The cast relies on stepPage giving its page a QVBoxLayout; the other pages here depend on
    // the same thing.
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    const std::vector<farm::StaffSummary> staff = farmStaff(context);
    // None when the signed-in user has no record in the staff list, which includes the time before
    // the farm data is loaded. The self card then shows its general line and chooseSelfHandler
    // receives no record.
    const std::optional<farm::StaffSummary> own = ownStaffRecord(staff, context.services().auth.userId());
    const QString kind = s.handlerKind.value_or(QString());
    // Guards the dereferences of handlerName below: a card shows a name only if its own kind is
    // the chosen one and the stored name is not empty.
    const bool named = s.handlerName && !s.handlerName->isEmpty();

    const QString selfLine = own ? t.translate(u"transfer.handler.handledBy"_s) + u' ' + own->name
                                 : t.translate(u"transfer.handler.handleYourself"_s);
    const QString staffLine = kind == u"staff"_s && named ? t.translate(u"transfer.handler.assignedTo"_s) + u' ' + *s.handlerName
                                                          : t.translate(u"transfer.handler.selectFromStaff"_s);
    // Shows the stored person as name, dash and phone. A missing phone leaves the part after the
    // dash empty.
    const QString externalLine = kind == u"external"_s && named
                                     ? *s.handlerName + u" - "_s + s.handlerContact.value_or(QString())
                                     : t.translate(u"transfer.handler.enterExternalDetails"_s);
    auto *self = choiceCard(u"handler_self"_s, u"person"_s, look::Green, t.translate(u"transfer.handler.self"_s),
                            {selfLine}, kind == u"self"_s, page);
    auto *member = choiceCard(u"handler_staff"_s, u"people"_s, look::Blue, t.translate(u"transfer.handler.assignStaff"_s),
                              {staffLine}, kind == u"staff"_s, page);
    auto *outside = choiceCard(u"handler_external"_s, u"local_shipping"_s, look::Orange,
                               t.translate(u"transfer.handler.externalPerson"_s), {externalLine}, kind == u"external"_s, page);
    // The handlers copy this pointer and the page guard, because both locals end with this
    // function while the cards live on.
    ReportWizardContext *wizard = &context;
    QPointer<QWidget> guard(page);
    // The staff record is copied into the handler, so a tap uses the record found when the page
    // was built. With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(self, &engine::TapFrame::tapped, page, [wizard, own] {
        chooseSelfHandler(wizard->state(), own);
        wizard->stateChanged();
        wizard->nextStep();
    });
    QObject::connect(member, &engine::TapFrame::tapped, page, [wizard, guard] {
        // A QCoro task starts running at once and goes on after its Task object is destroyed, so
        // the local may go out of scope while the dialog is still open. Q_UNUSED only silences the
        // compiler warning.
        QCoro::Task<> asking = askStaffHandler(guard, wizard);
        Q_UNUSED(asking);
    });
    QObject::connect(outside, &engine::TapFrame::tapped, page, [wizard, guard] {
        QCoro::Task<> asking = askExternalHandler(guard, wizard);
        Q_UNUSED(asking);
    });
    for (QWidget *card : {static_cast<QWidget *>(self), static_cast<QWidget *>(member), static_cast<QWidget *>(outside)})
        column->addWidget(card);
    column->addStretch(1);
    return page;
}

/// The delivery confirmation switch with its code, and the state the transfer starts in.
class TransferOptionsPage final : public QWidget {
public:
    // Only the scrolled content is rebuilt on a change. The title and the continue button sit
    // outside m_content and live as long as the page.
    explicit TransferOptionsPage(ReportWizardContext &context) : m_context(context)
    {
        const locale::Translations &t = context.translations();
        QWidget *frame = stepPage(t.translate(u"dataReporting.titles.transferOptions"_s),
                                  t.translate(u"dataReporting.instructions.configureTransferOptions"_s));
        // The step frame is made without a parent, so it is adopted here and laid out as the only
        // child that fills this widget.
        frame->setParent(this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        auto *column = static_cast<QVBoxLayout *>(frame->layout());
        auto *host = new QWidget(frame);
        m_content = new QVBoxLayout(look::scrollContent(host));
        m_content->setContentsMargins(0, 0, 0, 0);
        m_content->setSpacing(10);
        column->addWidget(host, 1);
        m_continue = fullWidthButton(t.translate(u"buttons.continue"_s), look::Primary, u"continueButton"_s, frame);
        column->addWidget(m_continue);
        ReportWizardContext *wizard = &m_context;
        // Repeats the condition behind the button's enabled state, so the wizard cannot leave this
        // step without an initial status even if the two get out of step.
        connect(m_continue, &QPushButton::clicked, this, [wizard] {
            if (wizard->state().initialStatus)
                wizard->nextStep();
        });
        // Must come last, since rebuild() uses both m_content and m_continue.
        rebuild();
    }

private:
    // Throws the content away and builds it again from the wizard's state, so a handler only has
    // to change the state and call this. It is called from signals of widgets it removes, so
    // clearLayout must not destroy those widgets while their signal is still being delivered.
    void rebuild()
    {
        clearLayout(m_content);
        const locale::Translations &t = m_context.translations();
        const DataReportWizardState &s = m_context.state();
        QWidget *parent = m_content->parentWidget();

        auto *card = new QFrame(parent);
        card->setObjectName(u"confirmationCard"_s);
        card->setStyleSheet(look::cardStyle(u"confirmationCard"_s, 12));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(look::iconLabel(u"verified_user"_s, 26, s.requireDeliveryConfirmation ? look::Blue : look::Grey, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(look::textLabel(t.translate(u"transfer.deliveryConfirmation"_s), look::font(15, QFont::Bold),
                                         look::OnSurface, card));
        texts->addWidget(look::textLabel(t.translate(s.requireDeliveryConfirmation
                                                         ? u"transfer.confirmationCodeWillBeGenerated"_s
                                                         : u"transfer.noConfirmationRequired"_s),
                                         look::font(12), look::Muted, card));
        row->addLayout(texts, 1);
        auto *toggle = new QCheckBox(card);
        toggle->setObjectName(u"confirmationSwitch"_s);
        toggle->setCursor(Qt::PointingHandCursor);
        // Set before the signal is connected. The other way round, building the page with the
        // switch on would emit toggled, which calls rebuild(), which would set the switch again
        // without end.
        toggle->setChecked(s.requireDeliveryConfirmation);
        toggle->setStyleSheet(u"QCheckBox::indicator { width:22px; height:22px; }"_s);
        row->addWidget(toggle);
        // The code box below appears or goes because the state is changed first and the page is
        // then rebuilt from it.
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) {
            setDeliveryConfirmation(m_context.state(), on);
            rebuild();
        });
        m_content->addWidget(card);

        // Both are needed: the flag decides whether a code applies, and the code is optional and
        // is dereferenced below.
        if (s.requireDeliveryConfirmation && s.generatedDeliveryCode) {
            auto *box = new QFrame(parent);
            box->setObjectName(u"deliveryCodeBox"_s);
            // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame
            // rule would draw the same border and background around each label inside the box. The
            // name has to match the object name set above.
            box->setStyleSheet(u"QFrame#deliveryCodeBox { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
                cssColour(look::Blue, 0.15), cssColour(look::Blue, 0.5)));
            auto *inner = new QVBoxLayout(box);
            inner->setContentsMargins(14, 12, 14, 12);
            auto *caption = look::textLabel(t.translate(u"transfer.deliveryCode"_s), look::font(12), look::Muted, box);
            caption->setAlignment(Qt::AlignCenter);
            inner->addWidget(caption);
            QFont digits = look::font(30, QFont::Bold);
            digits.setLetterSpacing(QFont::AbsoluteSpacing, 10);
            // The number is printed without padding, so a code shows four digits only if the
            // stored value is at least 1000; 42 would appear as 42, not 0042.
            auto *code = look::textLabel(QString::number(*s.generatedDeliveryCode), digits, look::OnSurface, box);
            code->setObjectName(u"deliveryCode"_s);
            code->setAlignment(Qt::AlignCenter);
            inner->addWidget(code);
            auto *note = look::textLabel(t.translate(u"transfer.shareCodeWithReceiver"_s), look::font(12), look::Muted, box);
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            inner->addWidget(note);
            m_content->addWidget(box);
        }

        auto *heading = look::textLabel(t.translate(u"transfer.initialStatus"_s), look::font(15, QFont::Bold),
                                        look::OnSurface, parent);
        m_content->addSpacing(6);
        m_content->addWidget(heading);
        // One row per state a transfer can start in, in the order shown. The first column is the
        // value stored as initialStatus and also the end of the card's object name, such as
        // status_in_transit, so changing it changes both. The last two columns are translation
        // keys.
        const struct {
            const char16_t *status;
            QColor colour;
            const char16_t *icon;
            const char16_t *title;
            const char16_t *description;
        } statuses[] = {
            {u"in_transit", look::Orange, u"local_shipping", u"transfer.status.inTransit", u"transfer.status.inTransitDesc"},
            {u"delivered", look::Green, u"check_circle", u"transfer.status.delivered", u"transfer.status.deliveredDesc"},
        };
        for (const auto &entry : statuses) {
            const QString status = QString::fromUtf16(entry.status);
            // Comparing the optional with a string is false while nothing is stored, so no card is
            // marked until the user or the state has picked a status.
            auto *option = choiceCard(u"status_"_s + status, QString::fromUtf16(entry.icon), entry.colour,
                                      t.translate(QString::fromUtf16(entry.title)),
                                      {t.translate(QString::fromUtf16(entry.description))}, s.initialStatus == status,
                                      parent, /*arrow=*/false);
            // Picking a status only marks it and rebuilds the page; moving on is left to the
            // continue button, because the confirmation switch is on the same page.
            connect(option, &engine::TapFrame::tapped, this, [this, status] {
                m_context.state().initialStatus = status;
                rebuild();
            });
            m_content->addWidget(option);
        }
        m_content->addStretch(1);
        // Runs on each rebuild, so the button follows the state: it is disabled as long as no
        // status is set.
        m_continue->setEnabled(s.initialStatus.has_value());
    }

    // Held by reference, so the context has to outlive the page.
    ReportWizardContext &m_context;
    QVBoxLayout *m_content = nullptr;
    QPushButton *m_continue = nullptr;
};

/// Where the transfer goes: a place of the farm or an outside address.
class TransferDestinationPage final : public QWidget {
public:
    // The title and the two mode cards are built once; everything below them goes into m_body,
    // which showMode() fills for the current mode.
    explicit TransferDestinationPage(ReportWizardContext &context) : m_context(context)
    {
        const locale::Translations &t = context.translations();
        const DataReportWizardState &s = context.state();
        // Picks the name for the question in this order: the custom name if a custom item is in
        // use and has one, then the name of the chosen inventory item, then the general word for
        // an item.
        const QString itemName = s.useCustomItem && s.customItemName
                                     ? *s.customItemName
                                     : s.selectedInventoryItem
                                           ? s.selectedInventoryItem->value(u"itemName"_s).toString()
                                           : t.translate(u"words.item"_s);
        QWidget *frame = stepPage(t.translate(u"dataReporting.titles.transferDestination"_s),
                                  t.translate(u"dataReporting.questions.whereToTransfer"_s, {{u"itemName"_s, itemName}}));
        frame->setParent(this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        auto *column = static_cast<QVBoxLayout *>(frame->layout());
        auto *modes = new QHBoxLayout;
        modes->setSpacing(10);
        m_internal = modeCard(u"mode_internal"_s, u"home"_s, u"dataReporting.inventoryDestination.internal"_s,
                              u"dataReporting.inventoryDestination.useScopeSelector"_s, false, frame);
        m_external = modeCard(u"mode_external"_s, u"place"_s, u"dataReporting.inventoryDestination.external"_s,
                              u"dataReporting.inventoryDestination.enterAnAddress"_s, true, frame);
        modes->addWidget(m_internal, 1);
        modes->addWidget(m_external, 1);
        column->addLayout(modes);
        m_body = new QVBoxLayout;
        m_body->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_body, 1);
        // Comes last because it needs both mode cards and m_body.
        showMode();
    }

private:
    // There is no separate mode flag: the mode is read from the stored destination each time.
    // Changing the mode therefore means changing toLocation through the two choose functions, then
    // calling showMode().
    bool external() const { return isExternalDestination(m_context.state().toLocation); }

    engine::TapFrame *modeCard(const QString &name, const QString &icon, const QString &title, const QString &subtitle,
                               bool toExternal, QWidget *parent)
    {
        const locale::Translations &t = m_context.translations();
        engine::TapFrame *card = radioRow(name, icon, t.translate(title), t.translate(subtitle), look::Primary, parent);
        connect(card, &engine::TapFrame::tapped, this, [this, toExternal] {
            // A tap on the mode already in use is ignored; otherwise it would run the choose
            // function again and rebuild the form under the user's hands.
            if (toExternal == external())
                return;
            if (toExternal)
                chooseExternalMode(m_context.state());
            else
                chooseInternalMode(m_context.state());
            m_context.stateChanged();
            showMode();
        });
        return card;
    }

    // Brings the page in line with the state: marks the matching card, empties m_body and builds
    // the part for the current mode. It is also the way to undo a selection in the selector that
    // the rules refused.
    void showMode()
    {
        const bool outside = external();
        for (auto [card, on] : {std::pair(m_internal, !outside), std::pair(m_external, outside)}) {
            // The object name serves as the style selector, so the colours apply to the card
            // itself and not to the widgets in it.
            card->setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:12px; }"_s.arg(
                card->objectName(), on ? cssColour(look::Primary, 0.18) : cssColour(look::Card),
                on ? cssColour(look::Primary) : cssColour(look::Outline)));
            setRadioChosen(card, on);
        }
        clearLayout(m_body);
        // These point to widgets just removed from m_body. The builder below sets m_continue again
        // in both modes, while m_chosenBox stays null in the external mode.
        m_chosenBox = nullptr;
        m_continue = nullptr;
        if (outside)
            buildExternal();
        else
            buildInternal();
    }

    void buildInternal()
    {
        const locale::Translations &t = m_context.translations();
        const DataReportWizardState &s = m_context.state();
        QWidget *parent = m_internal->parentWidget();
        m_body->addWidget(look::textLabel(t.translate(u"dataReporting.inventoryDestination.selectDestinationScope"_s),
                                          look::font(13), look::Muted, parent));
        ui::EntitySelectorOptions options;
        options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
        // The selector opens on the type of the stored place, for example Coop for a coop. With
        // nothing stored, or with the farm itself, it opens on All.
        const bool farmOrNone = !s.destinationScopeType || *s.destinationScopeType == u"Farm"_s;
        options.preselectedType = farmOrNone ? u"All"_s : *s.destinationScopeType;
        options.hideFooter = true;
        QVariantList initial;
        // A place counts as chosen only with both its type and its id, the same test as in
        // refreshChosen(). With either missing the selector starts without a selection.
        if (s.destinationScopeType && s.destinationScopeId)
            initial.append(QVariant(internalDestination(*s.destinationScopeType, *s.destinationScopeId)));
        auto *selector = new ui::EntitySelector(
            m_context.services().selectors, std::move(options), std::move(initial), {},
            [this](const ui::SelectableEntity &entry) { picked(entry); }, {}, parent);
        selector->setObjectName(u"destinationSelector"_s);
        m_body->addWidget(selector, 1);
        // The box is created even when nothing is chosen yet; refreshChosen() shows or hides it,
        // so a pick does not need a rebuild of the selector.
        m_chosenBox = new QFrame(parent);
        m_chosenBox->setObjectName(u"chosenDestination"_s);
        m_chosenBox->setStyleSheet(u"QFrame#chosenDestination { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
            cssColour(look::Green, 0.15), cssColour(look::Green, 0.5)));
        auto *row = new QHBoxLayout(m_chosenBox);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(look::iconLabel(u"check_circle"_s, 22, look::Green, m_chosenBox));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(look::textLabel(t.translate(u"labels.selectedDestination"_s), look::font(12), look::Muted, m_chosenBox));
        m_chosenName = look::textLabel(QString(), look::font(14, QFont::Bold), look::OnSurface, m_chosenBox);
        m_chosenName->setObjectName(u"chosenDestinationName"_s);
        texts->addWidget(m_chosenName);
        row->addLayout(texts, 1);
        m_body->addWidget(m_chosenBox);
        m_continue = fullWidthButton(t.translate(u"buttons.continue"_s), look::Primary, u"continueButton"_s, parent);
        ReportWizardContext *wizard = &m_context;
        // No check is needed in the handler, because refreshChosen() keeps the button disabled
        // until a place is chosen.
        connect(m_continue, &QPushButton::clicked, this, [wizard] { wizard->nextStep(); });
        m_body->addWidget(m_continue);
        // Must follow the creation of the box, the name label and the button, as it touches all
        // three.
        refreshChosen();
    }

    // Called by the selector for a tapped entry. chooseInternalDestination either takes the place
    // or returns the translation key of the reason it refused; only an accepted place is announced
    // with stateChanged().
    void picked(const ui::SelectableEntity &entry)
    {
        if (const std::optional<QString> refused = chooseInternalDestination(m_context.state(), entry.type, entry.id, entry.name)) {
            warnOfKey(m_context, *refused);
            // The selector marks what was tapped: show the kept choice again.
            showMode();
            // Nothing is left to do after a refusal, since showMode() has already built a new box
            // and button and refreshed them.
            return;
        }
        m_context.stateChanged();
        refreshChosen();
    }

    // Updates the box and the button from the state in place, leaving the selector with its scroll
    // position and search as they are.
    void refreshChosen()
    {
        const DataReportWizardState &s = m_context.state();
        const bool chosen = s.destinationScopeType && s.destinationScopeId;
        m_chosenBox->setVisible(chosen);
        if (chosen)
            m_chosenName->setText(chosenDestinationLabel(s));
        m_continue->setEnabled(chosen);
    }

    // Builds the address form from the single stored destination, which is split into address,
    // receiver and contact for the fields and put together again on each edit.
    void buildExternal()
    {
        const locale::Translations &t = m_context.translations();
        QWidget *parent = m_internal->parentWidget();
        auto *host = new QWidget(parent);
        auto *form = new QVBoxLayout(look::scrollContent(host));
        form->setContentsMargins(0, 4, 0, 0);
        form->setSpacing(6);
        // The fields belong to the scrolled content widget, not to the page frame, so they scroll
        // together.
        QWidget *content = form->parentWidget();
        // Each time the form is shown it starts from the stored destination.
        const ExternalDestination parts = parseExternalDestination(m_context.state().toLocation);
        form->addWidget(look::textLabel(t.translate(u"labels.address"_s), look::font(12), look::Muted, content));
        m_address = new QPlainTextEdit(parts.address, content);
        m_address->setObjectName(u"addressField"_s);
        m_address->setPlaceholderText(t.translate(u"hints.enterDestinationAddress"_s));
        m_address->setFixedHeight(76);
        form->addWidget(m_address);
        m_receiver = labelledField(form, content, u"receiverField"_s, t.translate(u"labels.receiverName"_s),
                                   t.translate(u"hints.fullNameOfReceiver"_s), {}, parts.receiver);
        m_contact = labelledField(form, content, u"contactField"_s, t.translate(u"labels.receiverContactOptional"_s),
                                  t.translate(u"hints.phoneNumberFormat"_s), {}, parts.contact);
        m_contact->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        form->addStretch(1);
        m_body->addWidget(host, 1);
        // Any edit passes all three fields, because they are stored together as one destination.
        // The handler is connected after the fields got their first text, so filling them does not
        // count as an edit.
        const auto edited = [this] {
            editExternalDestination(m_context.state(), m_address->toPlainText(), m_receiver->text(), m_contact->text());
        };
        connect(m_address, &QPlainTextEdit::textChanged, this, edited);
        connect(m_receiver, &QLineEdit::textChanged, this, edited);
        connect(m_contact, &QLineEdit::textChanged, this, edited);
        m_continue = fullWidthButton(t.translate(u"buttons.continue"_s), look::Primary, u"continueButton"_s, parent);
        // Unlike in the internal mode, the button stays enabled, and a click on an incomplete form
        // tells the user that address and receiver are required. The contact is optional.
        connect(m_continue, &QPushButton::clicked, this, [this] {
            if (!externalDestinationComplete(m_context.state())) {
                warnOfKey(m_context, u"validation.addressAndReceiverRequired"_s);
                return;
            }
            // Takes the focus off the field being edited before the step changes. The pointer is
            // null when nothing in the window has the focus.
            if (QWidget *focused = window()->focusWidget())
                focused->clearFocus();
            m_context.nextStep();
        });
        m_body->addWidget(m_continue);
    }

    ReportWizardContext &m_context;
    engine::TapFrame *m_internal = nullptr;
    engine::TapFrame *m_external = nullptr;
    QVBoxLayout *m_body = nullptr;
    // Set only in the internal mode, so refreshChosen() may be called only there.
    QFrame *m_chosenBox = nullptr;
    QLabel *m_chosenName = nullptr;
    // The continue button of the mode now shown; each mode builds its own, with its own click
    // handler.
    QPushButton *m_continue = nullptr;
    // This and the two fields below are set by buildExternal() and are used only by the handlers
    // it connects, which end together with the form.
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_receiver = nullptr;
    QLineEdit *m_contact = nullptr;
};

} // namespace

// Ties each step's identifier to the function that builds its page. The two lambdas name QWidget *
// as their return type so that all three entries have the same signature. The pages are created
// without a parent, so the caller has to take them over.
void registerTransferSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::TransferHandler), &transferHandlerPage);
    registry.add(QString::fromUtf16(steps::TransferOptions),
                 [](ReportWizardContext &context) -> QWidget * { return new TransferOptionsPage(context); });
    registry.add(QString::fromUtf16(steps::TransferDestination),
                 [](ReportWizardContext &context) -> QWidget * { return new TransferDestinationPage(context); });
}

} // namespace tolvane::reports
