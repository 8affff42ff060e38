/*
 * Runs the form that records, edits, copies or deletes a transaction. What the user chooses lives
 * in m_form: tiles open pickers, the choose methods write the result into it and then call
 * refresh(), which redraws the tiles from it. m_edited separates the two modes: when set, saving
 * updates that transaction and deletion is possible, otherwise saving creates one. refreshGate()
 * swaps the form for a notice while access is missing. The pickers and the sending are coroutines
 * that can outlive the screen, so after a wait they check a QPointer before using members.
 */
#include "finance/screens/recordtransactionscreen.h"

#include "farm/operationcalls.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "finance/financeoperationscontroller.h"
#include "finance/labelstore.h"
#include "finance/screens/createaccountscreen.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financesheets.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "finance/screens/transactionpickers.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/appdialogs.h"
#include "ui/pickers/datepicker.h"
#include "ui/pickers/timepicker.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QResizeEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;
using widgets::Tile;

namespace {

// Sets the order of the selector buttons and the types that refresh() restyles. Each value is also
// the index of its button in m_types.
constexpr RecordType AllTypes[] = {RecordType::Expense, RecordType::Income, RecordType::Transfer};

/// Sends a confirmed deletion and, since the screen has closed by then, tells of a failure on the navigator.
QCoro::Task<> sendDeletion(QPointer<engine::Navigator> navigator, FinanceServicesPtr services,
                           DeleteTransactionRequested event)
{
    // What is used after the wait comes from parameters held by value, so nothing here depends on
    // the screen that started the deletion.
    const farm::OperationOutcome outcome = co_await services->operations.run(std::move(event));
    if (!navigator)
        co_return;
    // Just these two kinds are reported; other outcomes pass without a message here.
    if (outcome.kind == farm::OutcomeKind::Failed || outcome.kind == farm::OutcomeKind::NetworkFailure)
        navigator->showSnackBar(services->translations->translate(u"financeMessages.deleteError"_s, {{u"error"_s, farm::shownFailureText(outcome, *services->translations)}}),
                                services->timings.snack, look::Red);
}

} // namespace

// Edits the given transaction, or starts a new one dated now on the default account. m_form has to
// be filled before build(), which reads the amount and the record type while it creates the
// widgets, and m_gate is made first because the form page is parented to it.
RecordTransactionScreen::RecordTransactionScreen(FinanceServicesPtr services, std::optional<db::Transaction> transaction,
                                                 QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_edited(std::move(transaction)),
      m_gate(new QStackedWidget(this))
{
    const farm::FarmDataState state = m_services->farmData.state();
    if (m_edited) {
        m_form = formOfTransaction(*m_edited, state, *m_services->translations);
    } else {
        m_form.dateTime = m_services->clock->now().toLocalTime();
        m_form.selectDefaultAccount(bookableAccounts(state));
    }
    build();
}

// Takes a ready form and leaves m_edited empty, so the form is saved as a new transaction and gets
// no delete area.
RecordTransactionScreen::RecordTransactionScreen(FinanceServicesPtr services, TransactionForm form, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_form(std::move(form)), m_gate(new QStackedWidget(this))
{
    build();
}

RecordTransactionScreen *RecordTransactionScreen::copyOf(FinanceServicesPtr services, const db::Transaction &original,
                                                         QWidget *parent)
{
    TransactionForm form = formOfTransaction(original, services->farmData.state(), *services->translations);
    // Without the original's id the save is a creation: an update would overwrite the original.
    form.transactionId.reset();
    // Read before the std::move below, which takes `services` away. The copy is dated now, not at
    // the original's time.
    form.dateTime = services->clock->now().toLocalTime();
    return new RecordTransactionScreen(std::move(services), std::move(form), parent);
}

// Runs once, at the end of either constructor. The order matters: refreshGate() needs m_formPage
// in the stack, and refresh() writes to widgets that buildForm() creates.
void RecordTransactionScreen::build()
{
    setObjectName(u"RecordTransactionScreen"_s);
    widgets::paintBackground(this, look::Background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);
    m_formPage = buildForm();
    m_gate->addWidget(m_formPage);
    // Redraws when the farm data changes, since the currency and the notices about missing
    // accounts are worked out from it.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] {
        // Opened before the farm's accounts were there, a new transaction takes the default one once they come.
        if (!m_edited && !m_form.fromAccountId)
            m_form.selectDefaultAccount(bookableAccounts(m_services->farmData.state()));
        refresh();
    });
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &RecordTransactionScreen::refreshGate);
    refreshGate();
    refresh();
}

RecordTransactionScreen::~RecordTransactionScreen() = default;

QString RecordTransactionScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// True while the stack shows something other than the form, that is, the notice from
// refreshGate().
bool RecordTransactionScreen::showsAccessPanel() const
{
    return m_gate->currentWidget() != m_formPage;
}

// The enum's integer value is the index, so a further record type would need a slot in m_types as
// well as an entry in AllTypes.
QPushButton *RecordTransactionScreen::typeButton(RecordType type) const
{
    return m_types[static_cast<int>(type)];
}

// Looked up by object name at each call and not kept in a member, because refreshDeleteArea()
// destroys and rebuilds the button. A new transaction has no delete area and gets nullptr.
QPushButton *RecordTransactionScreen::deleteButton() const
{
    return m_deleteArea ? m_deleteArea->findChild<QPushButton *>(u"DeleteButton"_s) : nullptr;
}

QWidget *RecordTransactionScreen::deleteRestrictedNotice() const
{
    return m_deleteArea ? m_deleteArea->findChild<QWidget *>(u"DeleteRestricted"_s) : nullptr;
}

QColor RecordTransactionScreen::typeColour() const
{
    return recordTypeStyle(m_form.recordType).colour;
}

// The header and the submit button are fixed bands around a scrolling middle. Only the host has a
// stretch factor, so it takes the remaining height and the button stays in view.
QWidget *RecordTransactionScreen::buildForm()
{
    auto *page = new widgets::FocusDropArea(m_gate);
    page->setObjectName(u"RecordTransactionForm"_s);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader(page));

    auto *host = new QWidget(page);
    QWidget *scrolled = look::scrollContent(host);
    outer->addWidget(host, 1);
    auto *scrolledRow = new QVBoxLayout(scrolled);
    scrolledRow->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    scrolledRow->addWidget(widgets::centred(content, scrolled));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(10);
    column->addWidget(widgets::sectionHeading(tr(u"recordTransaction.general"_s), content));
    column->addWidget(buildGeneral(content));
    column->addWidget(buildMore(content));
    if (m_edited) {
        // Left empty here; refreshDeleteArea() fills it with the button or the notice, depending
        // on the access.
        m_deleteArea = new QWidget(content);
        m_deleteArea->setObjectName(u"DeleteArea"_s);
        auto *area = new QVBoxLayout(m_deleteArea);
        area->setContentsMargins(0, 8, 0, 0);
        column->addWidget(m_deleteArea);
    }
    // Room for the last tile to scroll clear of the submit button.
    column->addSpacing(24);
    column->addStretch(1);

    auto *bottom = new QWidget;
    auto *bottomRow = new QVBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 16);
    // Starts without a text: refresh() sets the words, the icon and the colour, which depend on
    // the mode, the record type and whether a save is running.
    m_submit = widgets::filledButton(QString(), typeColour(), bottom);
    m_submit->setObjectName(u"SubmitButton"_s);
    m_submit->setMinimumHeight(50);
    m_submit->setFont(look::font(16, QFont::Bold));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    bottomRow->addWidget(m_submit);
    outer->addWidget(widgets::centred(bottom, page));
    return page;
}

QWidget *RecordTransactionScreen::buildHeader(QWidget *parent)
{
    m_header = new QWidget(parent);
    m_header->setObjectName(u"TypeHeader"_s);
    m_header->setAttribute(Qt::WA_StyledBackground, true);
    auto *band = new QVBoxLayout(m_header);
    band->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    band->addWidget(widgets::centred(inner, m_header));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(12);

    auto *bar = new QHBoxLayout;
    m_cancel = new QPushButton(tr(u"recordTransaction.header.cancel"_s), m_header);
    m_cancel->setObjectName(u"CancelButton"_s);
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(look::font(15, QFont::Medium));
    m_cancel->setStyleSheet(look::textButtonStyle(Qt::white) + u" QPushButton { font-size: 15px; }"_s);
    // As large as its word with the style's padding in every language ("Abbrechen", "إلغاء"), never squeezed
    // below it by the title beside it.
    m_cancel->setMinimumSize(QFontMetrics(m_cancel->font()).horizontalAdvance(m_cancel->text()) + 32, 40);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    auto *title = look::textLabel(tr(m_edited ? u"recordTransaction.editTitle"_s : u"recordTransaction.header.addRecord"_s),
                                  look::font(18, QFont::Bold), Qt::white, m_header);
    title->setObjectName(u"ScreenTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(false);
    bar->addWidget(m_cancel, 1, Qt::AlignLeft);
    bar->addWidget(title, 0, Qt::AlignCenter);
    // Keeps the title centred against the cancel button.
    bar->addStretch(1);
    column->addLayout(bar);

    auto *selector = new QWidget(m_header);
    selector->setObjectName(u"TypeSelector"_s);
    auto *selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->setSpacing(8);
    for (const RecordType type : AllTypes) {
        auto *button = new QPushButton(tr(recordTypeStyle(type).selectorKey), selector);
        button->setObjectName(u"Type"_s + recordTypeName(type));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        button->setFont(look::font(14, QFont::Bold));
        // The type is captured by value, as the loop variable is gone when the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, type] { setRecordType(type); });
        selectorRow->addWidget(button, 1);
        m_types[static_cast<int>(type)] = button;
    }
    column->addWidget(selector);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    m_currency = look::textLabel(QString(), look::font(14, QFont::Bold), Qt::white, m_header);
    m_currency->setObjectName(u"CurrencyChip"_s);
    m_currency->setStyleSheet(u"QLabel#CurrencyChip { color: white; background: rgba(255,255,255,0.2);"
                              " border-radius: 14px; padding: 4px 12px; }"_s);
    m_currency->setWordWrap(false);
    amountRow->addWidget(m_currency, 0, Qt::AlignVCenter);
    amountRow->addStretch(1);
    // A figure reads left to right in every language: the sign stays on the left of its digits also when the
    // rest of the row is mirrored ("-0", never "0-").
    auto *figure = new QWidget(m_header);
    figure->setObjectName(u"AmountFigure"_s);
    figure->setLayoutDirection(Qt::LeftToRight);
    auto *figureRow = new QHBoxLayout(figure);
    figureRow->setContentsMargins(0, 0, 0, 0);
    figureRow->setSpacing(2);
    m_sign = look::textLabel(QString(), look::font(34, QFont::Medium), Qt::white, figure);
    m_sign->setObjectName(u"AmountSign"_s);
    m_sign->setWordWrap(false);
    figureRow->addWidget(m_sign, 0, Qt::AlignVCenter);
    // The starting text is passed before textChanged is connected, so building the header does not
    // run fitAmountField().
    m_amount = new QLineEdit(m_form.amountText, figure);
    m_amount->setObjectName(u"AmountField"_s);
    m_amount->setPlaceholderText(u"0"_s);
    // The field is as wide as its text (fitAmountField) and starts at the sign, so "-0" reads as one figure.
    m_amount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_amount->setFrame(false);
    QFont big = look::font(45, QFont::Medium);
    m_amount->setFont(big);
    m_amount->setMinimumHeight(72);
    m_amount->setStyleSheet(u"QLineEdit#AmountField { color: white; background: transparent; border: none; }"_s);
    // Allows up to 13 digits and an optional point with decimals: "12.5", ".5" and an empty text
    // pass, while "-5" and a 14th digit before the point do not. The sign is never typed; m_sign
    // shows it from the record type.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9]{0,13}(\\.[0-9]*)?$"_s), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Writes the typed text into the form without refresh(), because only the field's own width
    // depends on it.
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_form.amountText = text;
        fitAmountField();
    });
    figureRow->addWidget(m_amount);
    amountRow->addWidget(figure);
    column->addLayout(amountRow);
    return m_header;
}

// Builds its keys from one prefix: "createAccount.noAccounts" with "createAccount" takes the
// button's text from "createAccount.noAccounts.createAccount" and the message from
// "createAccount.noAccounts.message". The button opens the account screen with false, so no
// success message follows.
QWidget *RecordTransactionScreen::createAccountNotice(const QColor &colour, const QString &keys, const QString &buttonKey,
                                                      QWidget *parent)
{
    auto *create = widgets::filledButton(tr(keys + u'.' + buttonKey), colour, nullptr);
    connect(create, &QPushButton::clicked, this, [this] { openCreateAccount(false); });
    return widgets::noticeBox(colour, tr(keys + u".message"_s), create, parent);
}

QWidget *RecordTransactionScreen::buildGeneral(QWidget *parent)
{
    // Rows come and go with the record type and the farm's accounts: each carries its own divider, so a hidden
    // row leaves no line behind.
    auto *card = new widgets::Card(parent, false);

    m_fromTile = new Tile(u"account_balance_wallet"_s, tr(u"recordTransaction.account.title"_s), card);
    m_fromTile->setObjectName(u"FromAccountTile"_s);
    connect(m_fromTile, &Tile::tapped, this, [this] { openAccountPicker(false); });
    card->addRow(m_fromTile);
    // Stands in for m_fromTile while there are no accounts; refresh() shows one of the two.
    m_noAccounts = createAccountNotice(look::Blue, u"createAccount.noAccounts"_s, u"createAccount"_s, card);
    m_noAccounts->setObjectName(u"NoAccountsNotice"_s);
    card->addRow(m_noAccounts);
    // Groups the divider, the destination tile and the notice, so refresh() can hide the whole
    // part at once when the record is not a transfer.
    m_toSlot = new QWidget(card);
    auto *toColumn = new QVBoxLayout(m_toSlot);
    toColumn->setContentsMargins(0, 0, 0, 0);
    toColumn->setSpacing(0);
    toColumn->addWidget(widgets::divider(m_toSlot));

    m_toTile = new Tile(u"swap_horiz"_s, tr(u"recordTransaction.account.toAccount"_s), m_toSlot, false);
    m_toTile->setObjectName(u"ToAccountTile"_s);
    auto *small = new QPushButton(tr(u"createAccount.noAccounts.createAccount"_s), m_toTile);
    small->setObjectName(u"CreateDestinationAccount"_s);
    small->setFlat(true);
    small->setCursor(Qt::PointingHandCursor);
    small->setFont(look::font(12, QFont::Medium));
    small->setStyleSheet(look::textButtonStyle(look::Primary));
    connect(small, &QPushButton::clicked, this, [this] { openCreateAccount(true); });
    m_toTile->rowLayout()->addWidget(small);
    // Added after the small button, so the chevron stays at the end of the row.
    m_toTile->rowLayout()->addWidget(icons::label(u"chevron_right"_s, 22, look::Muted, m_toTile));
    connect(m_toTile, &Tile::tapped, this, [this] { openAccountPicker(true); });
    toColumn->addWidget(m_toTile);
    m_transferNeeds =
        createAccountNotice(look::Orange, u"createAccount.transferNeeds"_s, u"createSecondAccount"_s, m_toSlot);
    m_transferNeeds->setObjectName(u"TransferNeedsNotice"_s);
    toColumn->addWidget(m_transferNeeds);
    card->addRow(m_toSlot);

    m_categoryTile = new Tile(u"category"_s, tr(u"recordTransaction.category.title"_s), card);
    m_categoryTile->setObjectName(u"CategoryTile"_s);
    connect(m_categoryTile, &Tile::tapped, this, [this] { openCategories(); });
    card->addRow(widgets::divider(card));
    card->addRow(m_categoryTile);
    m_paymentTile = new Tile(u"credit_card"_s, tr(u"recordTransaction.paymentType.title"_s), card);
    m_paymentTile->setObjectName(u"PaymentTile"_s);
    connect(m_paymentTile, &Tile::tapped, this, [this] { openPaymentMethods(); });
    card->addRow(widgets::divider(card));
    card->addRow(m_paymentTile);
    m_dateTile = new Tile(u"event"_s, tr(u"recordTransaction.dateTime"_s), card);
    m_dateTile->setObjectName(u"DateTile"_s);
    connect(m_dateTile, &Tile::tapped, this, [this] { pickDateTime(); });
    card->addRow(widgets::divider(card));
    card->addRow(m_dateTile);
    return card;
}

// Holds the optional details in a card that starts folded, also when an edited transaction already
// has some of them set.
QWidget *RecordTransactionScreen::buildMore(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *toggle = new QPushButton(tr(u"recordTransaction.moreDetail"_s), section);
    toggle->setObjectName(u"MoreDetailToggle"_s);
    toggle->setFlat(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFont(look::font(15, QFont::Bold));
    toggle->setIcon(icons::icon(u"expand_more"_s, 22, look::OnSurface));
    toggle->setIconSize(QSize(22, 22));
    toggle->setStyleSheet(look::textButtonStyle(look::OnSurface)
                          + u" QPushButton { text-align: left; font-size: 15px; font-weight: 700; padding: 8px 4px; }"_s);
    column->addWidget(toggle, 0, Qt::AlignLeft);

    auto *card = new widgets::Card(section);
    m_more = card;
    m_labelTile = new Tile(u"label"_s, tr(u"recordTransaction.labels"_s), card);
    m_labelTile->setObjectName(u"LabelTile"_s);
    connect(m_labelTile, &Tile::tapped, this, [this] { openLabels(); });
    card->addRow(m_labelTile);
    m_orderTile = new Tile(u"receipt"_s, tr(u"recordTransaction.order.title"_s), card);
    m_orderTile->setObjectName(u"OrderTile"_s);
    connect(m_orderTile, &Tile::tapped, this, [this] { openOrders(); });
    card->addRow(m_orderTile);
    m_statusTile = new Tile(u"check_circle_outline"_s, tr(u"recordTransaction.status.title"_s), card);
    m_statusTile->setObjectName(u"StatusTile"_s);
    connect(m_statusTile, &Tile::tapped, this, [this] { openStatus(); });
    card->addRow(m_statusTile);
    // The contact tile exists only when the services offer a way to open contacts, so other code
    // cannot count on m_contactTile.
    if (m_services->openContacts) {
        m_contactTile = new Tile(u"contacts"_s, tr(u"recordTransaction.contact"_s), card);
        m_contactTile->setObjectName(u"ContactTile"_s);
        connect(m_contactTile, &Tile::tapped, this, [this] {
            // The form is drawn again once the contact page has closed, not while it opens over it.
            QCoro::connect(m_services->openContacts(this), this, [this] { refresh(); });
        });
        card->addRow(m_contactTile);
    }
    card->hide();
    connect(toggle, &QPushButton::clicked, this, [this, toggle] {
        // The icon is chosen after the card has been switched, so isVisible() already gives the
        // new state: a card just opened gets "expand_less".
        m_more->setVisible(!m_more->isVisible());
        toggle->setIcon(icons::icon(m_more->isVisible() ? u"expand_less"_s : u"expand_more"_s, 22, look::OnSurface));
    });
    column->addWidget(card);
    return section;
}

// Acts when the access has changed, or when it is denied and no notice is up yet, which covers a
// denied first call whatever m_accessAllowed starts as. An allowed first call may have nothing to
// do, because the first page added to a QStackedWidget is already the current one.
void RecordTransactionScreen::refreshGate()
{
    const bool allowed = m_services->access.hasFeatureAccess(501);
    if (allowed != m_accessAllowed || (!allowed && !m_panel)) {
        m_accessAllowed = allowed;
        if (allowed) {
            // The form page is kept while access is denied, so what was entered is there again
            // when access returns. The notice is destroyed and made anew for the next denial.
            m_gate->setCurrentWidget(m_formPage);
            if (m_panel) {
                m_panel->deleteLater();
                m_panel = nullptr;
            }
        } else {
            m_panel = new access::NoAccessPanel(m_services->access, m_services->translations, 501,
                                                tr(u"privy.features.transactionRecording"_s),
                                                tr(u"privy.messages.transactionRecordingDesc"_s));
            m_gate->addWidget(m_panel);
            m_gate->setCurrentWidget(m_panel);
        }
    }
    // Runs on each call, even if nothing changed above, because deletion is checked under its own
    // feature number and can change on its own.
    refreshDeleteArea();
}

void RecordTransactionScreen::refreshDeleteArea()
{
    if (!m_deleteArea)
        return;
    const bool allowed = m_services->access.hasFeatureAccess(506);
    // An empty layout means the first call, which must build even if the answer equals the
    // starting value of m_deleteAllowed. Later calls with the same answer keep the existing
    // widget.
    if (allowed == m_deleteAllowed && m_deleteArea->layout()->count() > 0)
        return;
    m_deleteAllowed = allowed;
    QLayout *area = m_deleteArea->layout();
    // A layout item does not own its widget, so the two are released separately.
    while (QLayoutItem *item = area->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (allowed) {
        auto *remove = widgets::filledButton(tr(u"recordTransaction.delete"_s), look::Red, m_deleteArea);
        remove->setObjectName(u"DeleteButton"_s);
        remove->setIcon(icons::icon(u"delete"_s, 20, Qt::white));
        connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
        area->addWidget(remove);
    } else {
        QWidget *notice = widgets::noticeBox(look::Grey, tr(u"recordTransaction.deleteRestricted"_s), nullptr, m_deleteArea);
        notice->setObjectName(u"DeleteRestricted"_s);
        area->addWidget(notice);
    }
}

// Draws from m_form, m_submitting and the farm data and changes none of them, so it can be
// repeated freely once buildForm() has made the widgets.
void RecordTransactionScreen::refresh()
{
    const QColor colour = typeColour();
    m_header->setStyleSheet(u"QWidget#TypeHeader { background: %1; }"_s.arg(colour.name()));
    for (const RecordType type : AllTypes) {
        QPushButton *button = typeButton(type);
        const bool selected = type == m_form.recordType;
        button->setStyleSheet(
            selected ? u"QPushButton { background: white; color: %1; border: none; border-radius: 19px; }"_s.arg(colour.name())
                     : u"QPushButton { background: transparent; color: white; border: 1px solid rgba(255,255,255,0.6);"
                       " border-radius: 19px; }"_s);
    }
    m_sign->setText(recordTypeStyle(m_form.recordType).sign);
    // Written only when different: setText() puts the cursor at the end, which would disturb
    // someone typing in the middle of the number.
    if (m_amount->text() != m_form.amountText)
        m_amount->setText(m_form.amountText);

    const farm::FarmDataState state = m_services->farmData.state();
    const std::vector<db::Account> accounts = bookableAccounts(state);
    // The amount is in the from-account's currency; before an account is known the farm's usual one shows.
    QString currency = u"USD"_s;
    // A from-account that is not among the bookable ones, or that has an empty currency, leaves
    // the starting value in place.
    for (const db::Account &account : accounts)
        if (m_form.fromAccountId && account.accountId == *m_form.fromAccountId && !account.currency.isEmpty())
            currency = account.currency;
    m_currency->setText(currency);

    const bool hasAccounts = !accounts.empty();
    m_fromTile->setVisible(hasAccounts);
    m_noAccounts->setVisible(!hasAccounts);
    // The name comes from the form and not from the account list, so it does not depend on the
    // account being among the bookable ones.
    if (m_form.fromAccountName.isEmpty())
        m_fromTile->setSubtitle(tr(u"recordTransaction.account.selectAccount"_s), true);
    else
        m_fromTile->setSubtitle(m_form.fromAccountName);
    const bool transfer = m_form.recordType == RecordType::Transfer;
    // A destination must differ from the source. With account 7 as source, a list of just 7 gives
    // false and brings up the notice, while 7 and 9 give true. With no source chosen any account
    // counts, and an empty list gives false.
    const bool hasCandidates = std::any_of(accounts.begin(), accounts.end(), [this](const db::Account &account) {
        return !m_form.fromAccountId || account.accountId != *m_form.fromAccountId;
    });
    m_toSlot->setVisible(transfer);
    m_toTile->setVisible(hasCandidates);
    m_transferNeeds->setVisible(!hasCandidates);
    if (m_form.toAccountName.isEmpty())
        m_toTile->setSubtitle(tr(u"recordTransaction.account.selectAccount"_s), true);
    else
        m_toTile->setSubtitle(m_form.toAccountName);

    if (m_form.categoryLabel.isEmpty())
        m_categoryTile->setSubtitle(tr(u"recordTransaction.category.selectCategory"_s), true);
    else
        m_categoryTile->setSubtitle(m_form.categoryLabel);
    // m_form keeps the type row and not a shown text, so the name is translated at each redraw.
    if (m_form.paymentMethod)
        m_paymentTile->setSubtitle(locale::localizedTypeName(m_form.paymentMethod->typeName, m_form.paymentMethod->typeType,
                                                             m_form.paymentMethod->isSystem, *m_services->translations));
    else
        m_paymentTile->setSubtitle(tr(u"recordTransaction.paymentType.selectPaymentMethod"_s), true);
    // Converted for display only; m_form.dateTime is left as it is.
    const QDateTime local = m_form.dateTime.toLocalTime();
    m_dateTile->setSubtitle(locale::longDateText(local.date(), *m_services->translations) + u", "_s + ui::timeOfDayText(local.time()));
    if (m_form.labelName.isEmpty())
        m_labelTile->setSubtitle(m_services->translations->translate(u"financeMessages.noLabel"_s), true);
    else
        m_labelTile->setSubtitle(LabelStore::shownName(m_form.labelName, *m_services->translations));
    // An order id below 1 counts as no order, for the text as well as for the flag beside it.
    m_orderTile->setSubtitle(m_form.orderId < 1 ? tr(u"recordTransaction.order.noOrder"_s) : QString::number(m_form.orderId),
                             m_form.orderId < 1);
    // Options are matched by their stored value, while the tile shows the translated label.
    for (const StatusOption &option : statusOptions())
        if (option.value == m_form.status)
            m_statusTile->setSubtitle(tr(option.labelKey));

    m_submit->setStyleSheet(look::filledButtonStyle(colour)
                            + u" QPushButton { font-size: 16px; font-weight: 700; border-radius: 20px; }"_s);
    if (m_submitting) {
        m_submit->setText(tr(u"recordTransaction.creatingRecord"_s));
        m_submit->setIcon(icons::icon(u"schedule"_s, 18, Qt::white));
    } else {
        m_submit->setText(tr(m_edited ? u"recordTransaction.updateRecord"_s : u"recordTransaction.submitRecord"_s));
        m_submit->setIcon(QIcon());
    }
    // Tests the same flag as the guard at the start of submit(), so a running save blocks a second
    // one both on the button and in the code.
    m_submit->setEnabled(!m_submitting);
}

// The style is applied before measuring, so the font measured is the one the field is drawn with.
// An empty field is measured by its placeholder "0", and 12 pixels are added to the text's width.
void RecordTransactionScreen::fitAmountField()
{
    // The sign stands right before the digits: the field is as wide as its text, up to the row's room.
    m_amount->ensurePolished();
    const QString shown = m_amount->text().isEmpty() ? m_amount->placeholderText() : m_amount->text();
    const int wanted = QFontMetrics(m_amount->font()).horizontalAdvance(shown) + 12;
    // Keeps 160 pixels of the header for what stands beside the field but gives the field at least
    // 80. In a header 400 wide the room is 240, so a text that wants 312 gets 240 and scrolls
    // inside the field; a header 200 wide gives 80, not 40.
    const int room = std::max(80, m_header->width() - 160);
    m_amount->setFixedWidth(std::min(wanted, room));
}

// The room for the amount depends on the header's width, so the field is fitted again when the
// size changes.
void RecordTransactionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitAmountField();
}

// Before the screen is shown and laid out the header may not have its real width, so a fit made
// earlier can be off.
void RecordTransactionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitAmountField();
}

void RecordTransactionScreen::setRecordType(RecordType type)
{
    // Nothing else is reset: a destination chosen for a transfer stays for the next time it is one.
    m_form.recordType = type;
    refresh();
}

// Id and name are stored together: refresh() shows the name but looks the currency up by the id.
void RecordTransactionScreen::chooseFromAccount(const db::Account &account)
{
    m_form.fromAccountId = account.accountId;
    m_form.fromAccountName = account.accountName;
    refresh();
}

void RecordTransactionScreen::chooseToAccount(const db::Account &account)
{
    m_form.toAccountId = account.accountId;
    m_form.toAccountName = account.accountName;
    refresh();
}

// The main category serves only to word the label; the form stores typeId alone.
void RecordTransactionScreen::chooseCategory(qint64 typeId, std::optional<qint64> mainCategoryId)
{
    m_form.categoryId = typeId;
    const QString label = chosenCategoryLabel(typeId, mainCategoryId, m_services->farmData.state(), *m_services->translations);
    if (!label.isEmpty())
        m_form.categoryLabel = label;
    refresh();
}

// The row and its id are set together so that they cannot name different methods; refresh() draws
// from the row.
void RecordTransactionScreen::choosePaymentMethod(const db::TypeRow &method)
{
    m_form.paymentMethod = method;
    m_form.paymentMethodId = method.typeId;
    refresh();
}

// Example: where the clocks jump from 02:00 to 03:00 and 02:30 comes in as invalid, the day's
// start is 00:00 and 02:30 is 9000 seconds, which lands on 03:30. A valid moment is stored
// unchanged.
void RecordTransactionScreen::chooseDateTime(const QDateTime &dateTime)
{
    m_form.dateTime = dateTime;
    // A time the clocks skip where summer time starts is no moment (it would go out as an empty date): counted
    // from the day's first moment, it lands past the skip by as much as it lay inside it.
    if (!dateTime.isValid() && dateTime.date().isValid() && dateTime.time().isValid())
        m_form.dateTime = dateTime.date().startOfDay().addSecs(QTime(0, 0).secsTo(dateTime.time()));
    refresh();
}

// No label becomes an empty name, which refresh() shows as "no label". Until the farm data is
// loaded the form gets an empty type list; `none` is a named local because a span merely points at
// its elements.
void RecordTransactionScreen::chooseLabel(const std::optional<QString> &label)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    const std::vector<db::TypeRow> none;
    m_form.chooseLabel(label.value_or(QString()), loaded ? std::span<const db::TypeRow>(*loaded->types)
                                                         : std::span<const db::TypeRow>(none));
    refresh();
}

void RecordTransactionScreen::chooseStatus(const QString &value)
{
    m_form.status = value;
    refresh();
}

// Goes through refresh(), so the button's words, icon and enabled state change together with the
// flag.
void RecordTransactionScreen::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    refresh();
}

// Checks the form, locks the button, sends, and then either closes with true or unlocks for
// another try. It does nothing while a save is running or while recording is not allowed.
QCoro::Task<> RecordTransactionScreen::submit()
{
    if (m_submitting || !m_accessAllowed)
        co_return;
    // Checked before the lock, so a rejected form can be corrected and sent again right away.
    if (const QString failure = transactionCheckFailure(m_form, *m_services->translations); !failure.isEmpty()) {
        widgets::showMessage(this, *m_services, failure);
        co_return;
    }
    setSubmitting(true);
    const std::optional<qint64> farmId = farm::farmData(m_services->farmData.state()).selectedFarmId;
    // The map is taken before the wait, so changes made to the form while the save runs do not
    // reach this request.
    nlohmann::json map = transactionMap(m_form, farmId);
    const bool editing = m_edited.has_value();
    QPointer<RecordTransactionScreen> self(this);
    // A copy of the pointer, because *services is passed into a wait that the screen may not
    // survive.
    const FinanceServicesPtr services = m_services;
    const QString late = m_services->translations->translate(u"financeMessages.recordLate"_s, {{u"seconds"_s, locale::integerText(120)}});
    farm::OperationOutcome outcome;
    if (editing) {
        UpdateTransactionRequested event{std::move(map)};
        outcome = co_await widgets::runWithNotice(*services, this, std::move(event), late);
    } else {
        // The same transaction sent again (after a reply was lost) keeps its request id: it is recorded once.
        CreateTransactionRequested event{m_requestIds.stamped(std::move(map))};
        outcome = co_await widgets::runWithNotice(*services, this, std::move(event), late);
    }
    if (!self)
        co_return;
    // Unlocks whatever the outcome was. After a failure the form is still filled in and can be
    // sent again.
    setSubmitting(false);
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        widgets::showMessage(this, *m_services,
                             m_services->translations->translate(editing ? u"financeMessages.updated"_s : u"financeMessages.recorded"_s),
                             look::Green);
        // Closing with true tells the opener that something was saved; cancel() closes without a
        // value.
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, true);
        break;
    case farm::OutcomeKind::AccessDenied:
        break; // the shared deny dialog says why
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        widgets::showMessage(this, *m_services, m_services->translations->translate(u"financeMessages.error"_s, {{u"error"_s, farm::shownFailureText(outcome, *m_services->translations)}}), look::Red);
        break;
    }
}

// Builds its keys from one prefix: "recordTransaction.discardChanges" with "keepEditing" gives
// "recordTransaction.discardChanges.keepEditing". It is no coroutine itself: the texts are
// translated at once, and the caller waits on the task that confirm() returns.
QCoro::Task<bool> RecordTransactionScreen::ask(QString name, QString keys, QString cancelKey, QString confirmKey)
{
    const QString prefix = keys + u'.';
    return widgets::confirm(this, std::move(name), tr(prefix + u"title"_s), tr(prefix + u"message"_s),
                            tr(prefix + cancelKey), tr(prefix + confirmKey));
}

QCoro::Task<> RecordTransactionScreen::cancel()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    // The amount alone decides whether to ask: an empty text or exactly "0" closes at once, while
    // "12" or "0.0" brings up the question.
    if (m_form.amountText.isEmpty() || m_form.amountText == u"0"_s) {
        navigator->finish(this);
        co_return;
    }
    QPointer<RecordTransactionScreen> self(this);
    QCoro::Task<bool> asking = ask(u"DiscardChangesDialog"_s, u"recordTransaction.discardChanges"_s, u"keepEditing"_s,
                                   u"discard"_s);
    const bool discard = co_await std::move(asking);
    if (!self || !discard)
        co_return;
    // Looked up again, as the plain pointer from before the wait may no longer be valid.
    if (auto *owner = engine::Navigator::of(this))
        owner->finish(this);
}

QCoro::Task<> RecordTransactionScreen::confirmDelete()
{
    // Access is tested again at the tap, because it can differ from what it was when the button
    // was drawn.
    if (!m_edited || !m_services->access.hasFeatureAccess(506))
        co_return;
    QPointer<RecordTransactionScreen> self(this);
    QCoro::Task<bool> asking = ask(u"ConfirmDeleteDialog"_s, u"recordTransaction.confirmDelete"_s, u"cancel"_s, u"delete"_s);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    // A guarded pointer, since the navigator may be gone before the answer to the deletion
    // arrives.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    DeleteTransactionRequested event{m_edited->transactionId};
    // Sending starts before the screen closes and is not awaited; the task goes on with its own
    // copies of what it needs. Closing with true therefore means that the deletion was sent, not
    // that it succeeded.
    QCoro::Task<> sending = sendDeletion(navigator, m_services, std::move(event));
    Q_UNUSED(sending);
    if (navigator)
        navigator->finish(this, true);
}

// Asks for the date and then the time, and writes to the form only when both were given.
// Cancelling either picker leaves the old moment.
QCoro::Task<> RecordTransactionScreen::pickDateTime()
{
    QPointer<RecordTransactionScreen> self(this);
    const FinanceServicesPtr services = m_services;
    // Read once, so that both pickers start from the same local moment.
    const QDateTime current = m_form.dateTime.toLocalTime();
    ui::DatePickerOptions options;
    options.initial = current.date();
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2100, 1, 1);
    const std::optional<QDate> date = co_await ui::showDatePicker(this, *services->translations, std::move(options));
    if (!self || !date)
        co_return;
    ui::TimePickerOptions timeOptions;
    // Seconds are dropped here and in the result: 14:35:48 is offered as 14:35, and confirming it
    // stores 14:35:00.
    timeOptions.initial = QTime(current.time().hour(), current.time().minute());
    // The locale's own short time form says whether the clock runs to 12 or 24.
    timeOptions.twelveHour = ui::isTwelveHourFormat(ui::shortTimeFormat());
    timeOptions.titleKey = u"recordTransaction.selectTime"_s;
    timeOptions.cancelKey = u"common.cancel"_s;
    timeOptions.confirmKey = u"datePicker.confirm"_s;
    const std::optional<QTime> time = co_await ui::showTimePicker(this, *services->translations, std::move(timeOptions));
    if (!self || !time)
        co_return;
    chooseDateTime(QDateTime(*date, QTime(time->hour(), time->minute())));
}

QCoro::Task<> RecordTransactionScreen::openAccountPicker(bool destination)
{
    QPointer<RecordTransactionScreen> self(this);
    std::vector<db::Account> accounts = bookableAccounts(m_services->farmData.state());
    // A destination list leaves out the chosen source account, the same rule by which refresh()
    // decides whether there are candidates.
    if (destination) {
        std::erase_if(accounts, [this](const db::Account &account) {
            return m_form.fromAccountId && account.accountId == *m_form.fromAccountId;
        });
    }
    const std::optional<qint64> selected = destination ? m_form.toAccountId : m_form.fromAccountId;
    const std::optional<db::Account> picked =
        co_await pickAccount(this, std::move(accounts), selected, m_services->translations.get());
    if (!self || !picked)
        co_return;
    if (destination)
        chooseToAccount(*picked);
    else
        chooseFromAccount(*picked);
}

QCoro::Task<> RecordTransactionScreen::openCategories()
{
    QPointer<RecordTransactionScreen> self(this);
    // A transfer picks among the income categories.
    const QString filter = m_form.recordType == RecordType::Expense ? u"expense"_s : u"income"_s;
    // The choice comes through the callback, and the closing value is not used. The callback is
    // handed to another screen, so it holds a QPointer and not a bare `this`.
    auto *screen = new TransactionCategoriesScreen(m_services, filter, [self](qint64 typeId, std::optional<qint64> mainId) {
        if (self)
            self->chooseCategory(typeId, mainId);
    });
    const std::any closed = co_await ui::pushScreenDynamic(this, screen);
    Q_UNUSED(closed);
}

QCoro::Task<> RecordTransactionScreen::openPaymentMethods()
{
    QPointer<RecordTransactionScreen> self(this);
    const QString title = tr(u"recordTransaction.paymentType.title"_s);
    const QString hint = tr(u"recordTransaction.paymentType.selectPaymentMethod"_s);
    const QString category = u"payment_method_type"_s;
    const std::optional<db::TypeRow> current = m_form.paymentMethod;
    const std::optional<db::TypeRow> picked = co_await pickType(this, m_services, category, title, hint, current);
    // Closing the picker without a choice keeps the current method.
    if (self && picked)
        choosePaymentMethod(*picked);
}

QCoro::Task<> RecordTransactionScreen::openLabels()
{
    QPointer<RecordTransactionScreen> self(this);
    const std::optional<QString> current =
        m_form.labelName.isEmpty() ? std::nullopt : std::optional<QString>(m_form.labelName);
    // Both ways of answering are needed. "No label" closes without a value, just as going back
    // does, so it is the callback that clears the label. A chosen label comes by both ways and is
    // simply set twice to the same text.
    auto *screen = new LabelsScreen(m_services, current, [self](const std::optional<QString> &label) {
        if (self)
            self->chooseLabel(label);
    });
    const std::optional<QString> closed = co_await ui::pushScreen<QString>(this, screen);
    if (self && closed)
        chooseLabel(closed->isEmpty() ? std::nullopt : closed);
}

QCoro::Task<> RecordTransactionScreen::openOrders()
{
    QPointer<RecordTransactionScreen> self(this);
    const std::any closed = co_await ui::pushScreenDynamic(this, new OrdersPage(m_services));
    Q_UNUSED(closed);
    // The closing value is not used; the form is just drawn again once the page is gone.
    if (self)
        refresh();
}

QCoro::Task<> RecordTransactionScreen::openStatus()
{
    QPointer<RecordTransactionScreen> self(this);
    const std::optional<QString> picked = co_await pickStatus(this, m_services);
    if (self && picked)
        chooseStatus(*picked);
}

// reportResult is true for the small button on the destination tile and false for the notices.
// With false nothing more happens here: a form still without an account gets its default from the
// farm data listener in build().
QCoro::Task<> RecordTransactionScreen::openCreateAccount(bool reportResult)
{
    QPointer<RecordTransactionScreen> self(this);
    const std::optional<bool> created = co_await openCreateAccountScreen(this, m_services);
    if (!self || !reportResult || !created || !*created)
        co_return;
    reselectDefaultAccountLater();
    widgets::showMessage(this, *m_services, tr(u"createAccount.success"_s), look::Green);
}

void RecordTransactionScreen::reselectDefaultAccountLater()
{
    // An edited transaction keeps its own account instead of being moved to the default one.
    if (m_edited)
        return;
    // The farm data brings the new account meanwhile.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.reselectAccount), this,
                       [this] {
                           // The accounts are read when the timer fires, not when it is set. With
                           // `this` as its context the timer does not call in once the screen is
                           // gone, so no QPointer is needed.
                           m_form.selectDefaultAccount(bookableAccounts(m_services->farmData.state()));
                           refresh();
                       });
}

// Gives back what the screen closed with: submit() and confirmDelete() finish with true, cancel()
// without a value. The arguments are taken by value, so they stay valid for as long as the
// coroutine runs.
QCoro::Task<std::optional<bool>> showRecordTransactionScreen(QWidget *context, FinanceServicesPtr services,
                                                             std::optional<db::Transaction> transaction)
{
    auto *screen = new RecordTransactionScreen(std::move(services), std::move(transaction));
    co_return co_await ui::showRecordTransactionScreen(context, screen);
}

// Same flow on a screen from copyOf(): saving creates a further transaction and leaves the
// original as it is.
QCoro::Task<std::optional<bool>> showDuplicateTransactionScreen(QWidget *context, FinanceServicesPtr services,
                                                                db::Transaction original)
{
    RecordTransactionScreen *screen = RecordTransactionScreen::copyOf(std::move(services), original);
    co_return co_await ui::showRecordTransactionScreen(context, screen);
}

} // namespace tolvane::finance
