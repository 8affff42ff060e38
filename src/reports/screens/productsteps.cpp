// The pages of a product report besides its type and quantity: what kind of product report, the payment status
// of a sale, the amounts, the buyer, the pending sale a remittance pays, and whether the money is booked.
#include "reports/screens/reportsteps.h"
#include "reports/screens/reportwizard.h"
#include "reports/screens/steppage.h"

#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"
#include "reports/producesales.h"
#include "ui/numerickeypad.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// Times 100 this is 1e14, which fits a qint64 and stays below 2^53, so a double still holds the
// cents of the largest accepted amount exactly.
constexpr double MaxAmount = 1e12;

// Amounts are compared and subtracted as whole cents, since doubles can differ in their last bits
// where the shown figures are equal. llround rounds halves away from zero and has no defined
// result for NaN or values outside the integer's range, so keypad input goes through acceptable()
// first.
qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

// Goes through cents() so that the text shows the same rounded figure the checks compare. There
// are two decimals even for whole numbers, 7 giving "7.00", and QString::number uses a point
// whatever the system locale is.
QString money(double amount)
{
    return QString::number(double(cents(amount)) / 100.0, 'f', 2);
}

/// A number the keypad handed over that a sale may hold: finite, not negative, at most a trillion.
bool acceptable(double value)
{
    return std::isfinite(value) && value >= 0 && value <= MaxAmount;
}

// Takes a translation key, not finished text. Where no navigator is found for the wizard's widget
// the message is dropped, so callers must refuse the input themselves and not rely on the bar
// being seen.
void snack(ReportWizardContext &c, const QString &key, const QColor &colour)
{
    if (engine::Navigator *navigator = engine::Navigator::of(c.widget()))
        navigator->showSnackBar(c.translations().translate(key), c.services().timings.warning, colour);
}

QLabel *infoBox(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *box = look::textLabel(text, look::textFont(look::TextStyle::Body), colour, parent);
    // Each arg() call fills all places that carry the lowest remaining number, so one set of red,
    // green and blue serves both the border and the fainter background. The order of the calls
    // must follow the numbers.
    box->setStyleSheet(u"QLabel { border: 1px solid rgba(%1,%2,%3,90); border-radius: 10px; padding: 10px;"
                       u" background: rgba(%1,%2,%3,30); color: %4; }"_s.arg(colour.red())
                           .arg(colour.green())
                           .arg(colour.blue())
                           .arg(colour.name()));
    return box;
}

/// A choice card: a circle in its colour with an icon, title and description, tinted and checked when chosen.
QPushButton *productChoiceCard(const QString &icon, const QString &title, const QString &description,
                               const QColor &colour, bool chosen, const QString &name)
{
    // Created without a parent: the card belongs to the page once the caller adds it to the page's
    // layout.
    auto *card = new QPushButton;
    card->setObjectName(name);
    card->setProperty("chosen", chosen);
    // A push button takes its size hint from its own text and icon, both empty here, and not from
    // the layout placed inside it. Without a minimum height the icon and the texts would be
    // squeezed.
    card->setMinimumHeight(72);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(u"QPushButton { text-align: left; border-radius: 12px; border: 1px solid %1; background: %2; }"_s.arg(
        chosen ? colour.name() : look::Outline.name(),
        chosen ? u"rgba(%1,%2,%3,40)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()) : look::Card.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    auto *circle = look::iconLabel(icon, 22, look::OnSurface);
    circle->setFixedSize(40, 40);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(u"color:white; background:%1; border-radius:20px;"_s.arg(colour.name()));
    // The labels lie on top of the button and would otherwise be the target of the mouse. Letting
    // events through makes the whole card react as one button, so the heading, the description and
    // the check mark get the same attribute.
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(circle);
    auto *texts = new QVBoxLayout;
    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    auto *heading = look::textLabel(title, bold, look::OnSurface);
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = look::textLabel(description, look::textFont(look::TextStyle::Caption), look::Muted);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(heading);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    if (chosen) {
        auto *check = look::iconLabel(u"check_circle"_s, 22, colour);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(check);
    }
    return card;
}

// Builds one card per report type. A tap stores the type, drops the answers that this type has no
// use for, and moves the wizard on.
QWidget *reportType(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    QWidget *page = stepPage(t.translate(u"dataReporting.titles.selectReportType"_s),
                             t.translate(u"dataReporting.questions.productReportType"_s));
    // The cast is unchecked: it relies on stepPage() giving its page a QVBoxLayout, as do the
    // other pages here. A different layout there would make this undefined behaviour.
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    struct Card {
        const char16_t *type, *titleKey, *descriptionKey, *icon;
        QColor colour;
    };
    const Card cards[] = {
        {u"collection", u"product.reportType.collection", u"product.reportType.collectionDesc", u"shopping_basket", look::Green},
        {u"sales", u"product.reportType.sales", u"product.reportType.salesDesc", u"point_of_sale", look::Blue},
        {u"remit_payment", u"product.reportType.remitPayment", u"product.reportType.remitPaymentDesc", u"receipt_long",
         look::Orange},
    };
    // The handlers run long after this function has returned, so they hold the context's address
    // and look up the state afresh on each click. The context must therefore outlive the page.
    ReportWizardContext *wizard = &c;
    for (const Card &card : cards) {
        const QString type = QString::fromUtf16(card.type);
        QPushButton *button =
            productChoiceCard(QString::fromUtf16(card.icon), t.translate(QString::fromUtf16(card.titleKey)),
                              t.translate(QString::fromUtf16(card.descriptionKey)), card.colour,
                              c.state().produceReportType == type, u"reportType_"_s + type);
        // The page is the connection's context object, so the handler goes away with the page. The
        // type string is captured by value because the card table is local to this function.
        QObject::connect(button, &QPushButton::clicked, page, [wizard, type] {
            DataReportWizardState &s = wizard->state();
            s.produceReportType = type;
            // Going back and choosing another type would otherwise leave old answers in the state.
            // A collection has no payment or buyer, a sale does not refer to a pending sale, and a
            // remittance takes its produce from the sale it pays, so it needs no type or quantity
            // of its own.
            if (type == u"collection"_s) {
                s.paymentStatus.reset();
                s.paidAmount.reset();
                s.totalAmount.reset();
                s.buyerName.reset();
                s.buyerContact.reset();
            } else if (type == u"sales"_s) {
                s.selectedPendingSaleId.reset();
                s.selectedPendingSale.reset();
            } else {
                s.selectedProduceType.reset();
                s.produceQuantity.reset();
            }
            // The state is complete before the wizard is told and moved on, because later pages
            // read it while they are built. amountPage, for one, picks its form by the type stored
            // here.
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    return page;
}

/// The status chips above a sale's quantity card; a tap stores the status and stays on the page.
QWidget *paymentStatusChoice(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    auto *box = new QWidget;
    box->setObjectName(u"paymentStatusChoice"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(look::textLabel(t.translate(u"product.labels.paymentStatus"_s), look::font(11, QFont::Medium),
                                      look::OnSurface, box));
    auto *row = new QHBoxLayout;
    struct Status {
        const char16_t *key, *icon;
        QColor colour;
    };
    // "free" is not offered: nothing in a sale's flow asks for it, and a free sale needs no amounts.
    const Status statuses[] = {{u"fully_paid", u"check_circle", look::Green},
                               {u"partially_paid", u"hourglass_top", look::Orange},
                               {u"unpaid", u"error", look::Red}};
    ReportWizardContext *wizard = &c;
    QList<QPushButton *> chips;
    for (const Status &status : statuses) {
        const QString key = QString::fromUtf16(status.key);
        auto *chip = new QPushButton(look::icon(QString::fromUtf16(status.icon), 20, status.colour),
                                     t.translate(u"paymentStatusTypes."_s + key), box);
        // The object name doubles as storage for the status key: painting and clicking both read
        // it back with mid(7), the length of "status_". So "status_unpaid" yields "unpaid", and a
        // prefix of another length would break both places.
        chip->setObjectName(u"status_"_s + key);
        chip->setCheckable(true);
        chip->setMinimumHeight(40);
        chip->setCursor(Qt::PointingHandCursor);
        // Kept on the chip because the status table is gone by the time a click repaints the
        // chips.
        chip->setProperty("colour", status.colour);
        chips.append(chip);
        row->addWidget(chip, 1);
    }
    // Captures the chip list and the wizard pointer by value, since the click handlers keep their
    // own copies after this function returns. It repaints the whole row from the state, which
    // makes the chips exclusive without a button group.
    const auto paint = [chips, wizard] {
        for (QPushButton *chip : chips) {
            // An unset status equals no key, so before the first choice no chip is marked.
            const bool chosen = wizard->state().paymentStatus == chip->objectName().mid(7);
            chip->setChecked(chosen);
            chip->setStyleSheet(look::chipStyle(chip->property("colour").value<QColor>(), chosen));
        }
    };
    for (QPushButton *chip : chips) {
        QObject::connect(chip, &QPushButton::clicked, box, [wizard, chip, paint] {
            // The state is written before painting, as paint reads it. Painting also undoes the
            // toggle Qt applies to a checkable button: a second tap on the chosen chip unchecks
            // it, and paint checks it again.
            wizard->state().paymentStatus = chip->objectName().mid(7);
            paint();
            wizard->stateChanged();
        });
    }
    // Shows a status stored earlier when the user returns to the page.
    paint();
    column->addLayout(row);
    return box;
}

// Serves both the payment and the remittance step. The form follows the report type in the state,
// not the step it was opened for: one amount capped by the balance for a remittance, total and
// paid for a partial payment, and a single total otherwise. Typing stores raw values; confirming
// checks them, rounds them to cents and moves on.
QWidget *amountPage(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    DataReportWizardState &s = c.state();
    const bool remittance = s.produceReportType == u"remit_payment"_s;
    const QString currency = s.units.currency.isEmpty() ? u"USD"_s : s.units.currency;
    // At most one of these two is set: the balance for a remittance with a chosen sale, the
    // reference price for other reports whose produce type carries a price. Each decides below
    // whether its info box is shown.
    std::optional<double> balance;
    std::optional<double> reference;
    if (remittance && s.selectedPendingSale) {
        const double total = s.selectedPendingSale->value(u"total_amount"_s).toDouble();
        const double paid = s.selectedPendingSale->value(u"paid_amount"_s).toDouble();
        // Subtracted in cents: a total of 100.10 with 30.05 paid gives 10010 - 3005 = 7005, thus
        // 70.05. onConfirm compares against this same figure, so the full balance shown can be
        // entered.
        balance = double(cents(total) - cents(paid)) / 100.0;
    } else if (!remittance && s.selectedProduceType && s.selectedProduceType->secondaryDetail) {
        // The quantity is in the farm's unit; the produce's price is kept per its reference unit.
        const QString detail = s.selectedProduceType->detail.value_or(QString());
        // The two placeholder names stand for whatever weight or volume unit the farm uses; any
        // other detail is taken as the unit itself.
        const QString shown = detail == u"weight_unit"_s ? s.units.weight : detail == u"volume_unit"_s ? s.units.volume : detail;
        // The converted price is divided by 100 before use, so a result of 320 is shown and
        // multiplied as 3.20.
        reference = locale::priceInShownUnit(detail, *s.selectedProduceType->secondaryDetail, shown) / 100.0;
        // Suggests a total only while none is stored, so an amount the user has entered survives a
        // rebuild of the page. With a quantity of 12.5 at 3.20 the suggestion is 40.00. It must
        // run before the info box and the keypad below, which both read totalAmount.
        if (s.produceQuantity && !s.totalAmount)
            s.totalAmount = double(cents(*s.produceQuantity * *reference)) / 100.0;
    }
    QWidget *page = stepPage(t.translate(u"product.titles.paymentAmount"_s),
                             t.translate(remittance ? u"product.questions.howMuchToRemit"_s : u"product.questions.paymentAmount"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    if (balance) {
        auto *owed = infoBox(t.translate(u"product.labels.outstandingBalance"_s) + u"\n"_s + currency + u' ' + money(*balance),
                             look::Orange, page);
        owed->setObjectName(u"outstandingBalance"_s);
        column->addWidget(owed);
    }
    if (reference) {
        auto *info = infoBox(t.translate(u"product.info.referencePrice"_s,
                                         {{u"price"_s, money(*reference)},
                                          {u"quantity"_s, money(s.produceQuantity.value_or(0))},
                                          {u"total"_s, money(s.totalAmount.value_or(0))}}),
                             look::Blue, page);
        info->setObjectName(u"referencePrice"_s);
        column->addWidget(info);
    }
    ReportWizardContext *wizard = &c;
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(t);
    fields.unit = currency;
    fields.allowDecimal = true;
    fields.maxFractionDigits = 2;
    fields.icon = u"point_of_sale"_s;
    fields.iconColor = remittance ? look::Orange : look::Green;
    // The icon's colour at 0x33, that is 51 of 255 or a fifth of full opacity.
    fields.iconBackgroundColor = QColor(fields.iconColor.red(), fields.iconColor.green(), fields.iconColor.blue(), 0x33);
    if (remittance) {
        fields.label = t.translate(u"product.labels.remittanceAmount"_s);
        // The entry starts from what is still owed; the sale's earlier payments are not this one.
        fields.initialValue = balance;
        fields.title = t.translate(u"product.questions.enterRemittanceAmount"_s);
        fields.subtitle = t.translate(u"product.instructions.maxBalance"_s, {{u"balance"_s, money(balance.value_or(0))}});
        // From here paidAmount means this remittance. Choosing the pending sale had filled it with
        // what was paid before, and the first change on the keypad replaces that.
        fields.onChanged = [wizard](double v) { wizard->state().paidAmount = v; };
        fields.onConfirm = [wizard, balance](double v) {
            // acceptable() must stand first, since cents() may not see NaN or huge values. The
            // rest works on rounded cents: with 70.05 owed, 70.05 passes, 70.06 is refused, and
            // 0.004 is refused because it rounds to zero. Without a balance the limit is 0, so no
            // amount gets through.
            if (!acceptable(v) || cents(v) <= 0 || cents(v) > cents(balance.value_or(0))) {
                snack(*wizard, u"validation.remittanceExceedsBalance"_s, look::Red);
                return;
            }
            wizard->state().paidAmount = double(cents(v)) / 100.0;
            wizard->nextStep();
        };
    } else if (s.paymentStatus == u"partially_paid"_s) {
        fields.label = t.translate(u"product.labels.totalAmount"_s);
        fields.initialValue = s.totalAmount;
        fields.secondLabel = t.translate(u"product.labels.paidAmount"_s);
        fields.secondInitialValue = s.paidAmount;
        fields.title = t.translate(u"product.questions.enterBothAmounts"_s);
        fields.subtitle = t.translate(u"product.instructions.tapToSwitchFields"_s);
        fields.onChanged = [wizard](double v) { wizard->state().totalAmount = v; };
        fields.onSecondChanged = [wizard](double v) { wizard->state().paidAmount = v; };
        fields.onConfirmBoth = [wizard](double total, double paid) {
            // Both values are checked before either is turned into cents, and the state gets the
            // rounded pair only after both tests have passed.
            if (!acceptable(total) || !acceptable(paid)) {
                snack(*wizard, u"validation.enterTotalAmount"_s, look::Red);
                return;
            }
            // Equal amounts pass. Comparing cents means that a paid 100.004 against a total of 100
            // is not refused, as both are 10000 cents.
            if (cents(paid) > cents(total)) {
                snack(*wizard, u"validation.paidAmountExceedsTotal"_s, look::Red);
                return;
            }
            wizard->state().totalAmount = double(cents(total)) / 100.0;
            wizard->state().paidAmount = double(cents(paid)) / 100.0;
            wizard->nextStep();
        };
    } else {
        // This form also serves a report without a payment status; it then stores the total and
        // leaves paidAmount alone. The status is read once while the page is built, and the
        // handlers keep that answer.
        const bool unpaid = s.paymentStatus == u"unpaid"_s;
        fields.label = t.translate(unpaid ? u"product.labels.totalAmount"_s : u"product.labels.paymentAmount"_s);
        fields.initialValue = s.totalAmount;
        fields.title = t.translate(unpaid ? u"product.questions.enterTotalAmount"_s : u"product.questions.enterPaymentAmount"_s);
        fields.subtitle = reference ? t.translate(u"product.instructions.referencePrice"_s, {{u"price"_s, money(*reference)}})
                                    : t.translate(u"product.instructions.enterAmount"_s);
        const bool fully = s.paymentStatus == u"fully_paid"_s;
        // For a fully paid sale the paid amount follows the total while typing, so the two do not
        // drift apart before the confirmation.
        fields.onChanged = [wizard, fully](double v) {
            wizard->state().totalAmount = v;
            if (fully)
                wizard->state().paidAmount = v;
        };
        fields.onConfirm = [wizard, fully, unpaid](double v) {
            if (!acceptable(v)) {
                snack(*wizard, u"validation.enterTotalAmount"_s, look::Red);
                return;
            }
            const double amount = double(cents(v)) / 100.0;
            wizard->state().totalAmount = amount;
            if (fully)
                wizard->state().paidAmount = amount;
            // An explicit zero replaces a paid amount left from an earlier choice: 40 entered as a
            // partial payment becomes 0 once the sale is marked unpaid and its total confirmed.
            if (unpaid)
                wizard->state().paidAmount = 0.0;
            wizard->nextStep();
        };
    }
    // The fields are moved into the keypad, so whatever the form sets must be set above this line.
    auto *keypad = new ui::NumericKeypad(std::move(fields), page);
    keypad->setObjectName(u"amountKeypad"_s);
    column->addWidget(keypad);
    column->addStretch(1);
    return page;
}

// The pointer to member names the state field to edit, so one builder serves both the name and the
// contact. The caller gets the edit back to give it its object name and input hints.
QLineEdit *buyerField(ReportWizardContext &c, const QString &labelKey, const QString &hintKey,
                      std::optional<QString> DataReportWizardState::*field, QWidget *page, QVBoxLayout *column)
{
    const locale::Translations &t = c.translations();
    column->addWidget(look::textLabel(t.translate(labelKey), look::textFont(look::TextStyle::Caption), look::Muted, page));
    auto *edit = new QLineEdit(page);
    edit->setPlaceholderText(t.translate(hintKey));
    // Filled before textChanged is connected, so showing a stored value does not write it back
    // into the state.
    edit->setText(c.state().*field ? *(c.state().*field) : QString());
    edit->setMaxLength(100);
    edit->setMinimumHeight(40);
    ReportWizardContext *wizard = &c;
    QObject::connect(edit, &QLineEdit::textChanged, page, [wizard, field](const QString &text) {
        // The state gets the trimmed text while the edit keeps what was typed. A field that is
        // empty or holds only spaces becomes unset, so later readers need not tell a blank buyer
        // from a missing one.
        const QString trimmed = text.trimmed();
        wizard->state().*field = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    });
    column->addWidget(edit);
    return edit;
}

// Both answers are optional, so nothing is validated here. The edits write to the state on every
// change, which leaves the button only the task of moving on.
QWidget *buyer(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    QWidget *page = stepPage(t.translate(u"product.titles.buyerInfo"_s), t.translate(u"product.questions.buyerInfo"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    buyerField(c, u"product.labels.buyerName"_s, u"product.hints.buyerName"_s, &DataReportWizardState::buyerName, page,
               column)
        ->setObjectName(u"buyerName"_s);
    QLineEdit *contact = buyerField(c, u"product.labels.buyerContact"_s, u"product.hints.buyerContact"_s,
                                    &DataReportWizardState::buyerContact, page, column);
    contact->setObjectName(u"buyerContact"_s);
    // A hint for on-screen keyboards only; it does not filter what a hardware keyboard types.
    contact->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(infoBox(t.translate(u"product.info.buyerInfoOptional"_s), look::Grey, page));
    auto *next = new QPushButton(t.translate(u"buttons.continue"_s), page);
    next->setObjectName(u"continueButton"_s);
    next->setMinimumHeight(48);
    next->setStyleSheet(look::filledButtonStyle(look::Primary));
    ReportWizardContext *wizard = &c;
    QObject::connect(next, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    column->addWidget(next);
    column->addStretch(1);
    return page;
}

QWidget *financeTracking(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    QWidget *page = stepPage(t.translate(u"product.titles.financeTracking"_s),
                             t.translate(u"product.questions.createFinanceTransaction"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    ReportWizardContext *wizard = &c;
    // Read once for the whole page: it marks one of the two cards and picks the text of the box
    // below them. A tap advances the wizard and does not repaint this page.
    const bool flag = c.state().createFinanceTransaction;
    for (const bool create : {true, false}) {
        QPushButton *card = productChoiceCard(
            create ? u"receipt_long"_s : u"close"_s,
            t.translate(create ? u"product.finance.createTransaction"_s : u"product.finance.skipTransaction"_s),
            t.translate(create ? u"product.finance.createTransactionDesc"_s : u"product.finance.skipTransactionDesc"_s),
            create ? look::Green : look::Grey, flag == create, create ? u"createTransaction"_s : u"skipTransaction"_s);
        QObject::connect(card, &QPushButton::clicked, page, [wizard, create] {
            wizard->state().createFinanceTransaction = create;
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(card);
    }
    column->addWidget(infoBox(t.translate(flag ? u"product.finance.transactionWillBeCreated"_s
                                               : u"product.finance.transactionWillNotBeCreated"_s),
                              look::Blue, page));
    column->addStretch(1);
    return page;
}

/// The sales still owed, read again each time the page is built.
class PendingSaleStep final : public QWidget {
public:
    // Shows a loading line at once and starts the query, whose answer replaces that line. The
    // context is kept by reference, so it must outlive this widget.
    explicit PendingSaleStep(ReportWizardContext &context) : m_context(context)
    {
        setObjectName(u"pendingSaleStep"_s);
        const locale::Translations &t = context.translations();
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        QWidget *head = stepPage(t.translate(u"product.titles.selectPendingSale"_s),
                                 t.translate(u"product.questions.whichSaleToRemit"_s));
        outer->addWidget(head);
        m_body = new QWidget(this);
        outer->addWidget(m_body, 1);
        // Must exist before load() is called: the coroutine starts running right away, and show()
        // clears and refills this layout.
        m_list = new QVBoxLayout(look::scrollContent(m_body));
        m_list->addWidget(look::textLabel(t.translate(u"common.loading"_s), look::textFont(look::TextStyle::Body),
                                          look::Muted));
        // Dropping the task does not cancel it; QCoro lets the coroutine run to its end. That is
        // why load() has to check whether the widget still exists.
        QCoro::Task<> loading = load();
        Q_UNUSED(loading);
    }

    // False until the query has been answered, then true even if no sale is owed, which tells an
    // empty list from one still loading.
    bool loaded() const { return m_loaded; }

private:
    QCoro::Task<> load()
    {
        // Taken before the wait because the user may leave the page while the query runs. After
        // the wait, members may be touched only once this pointer has been found non-null.
        QPointer<PendingSaleStep> self(this);
        const farm::FarmDataLoadedState *state = farm::loadedFarmData(m_context.services().farmData.state());
        // The farm id is copied out before the wait, so the state pointer is not used after it,
        // when the farm data may have changed. Without loaded farm data the query gets no farm id.
        const std::optional<qint64> farmId = state ? state->selectedFarmId : std::nullopt;
        std::vector<QVariantMap> sales = co_await loadPendingSales(m_context.services().database, farmId);
        if (!self)
            co_return;
        show(sales);
    }
    void show(const std::vector<QVariantMap> &sales)
    {
        const locale::Translations &t = m_context.translations();
        // takeAt() hands over the layout item but not the widget it shows, so both are deleted
        // here. A stretch has no widget, and deleting the null pointer it returns does nothing.
        while (QLayoutItem *item = m_list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_loaded = true;
        if (sales.empty()) {
            auto *icon = look::iconLabel(u"receipt_long"_s, 48, look::Grey);
            icon->setAlignment(Qt::AlignCenter);
            m_list->addWidget(icon);
            auto *title = look::textLabel(t.translate(u"product.messages.noPendingSales"_s), look::font(12, QFont::DemiBold),
                                          look::OnSurface);
            title->setObjectName(u"noPendingSales"_s);
            title->setAlignment(Qt::AlignCenter);
            m_list->addWidget(title);
            auto *line = look::textLabel(t.translate(u"product.messages.noPendingSalesDesc"_s),
                                         look::textFont(look::TextStyle::Body), look::Muted);
            line->setAlignment(Qt::AlignCenter);
            m_list->addWidget(line);
            m_list->addStretch(1);
            return;
        }
        for (const QVariantMap &sale : sales)
            m_list->addWidget(card(sale));
        m_list->addStretch(1);
    }
    QWidget *card(const QVariantMap &sale)
    {
        const locale::Translations &t = m_context.translations();
        const QString currency = sale.value(u"currency_code"_s).toString().isEmpty() ? u"USD"_s
                                                                                      : sale.value(u"currency_code"_s).toString();
        const double total = sale.value(u"total_amount"_s).toDouble();
        const double paid = sale.value(u"paid_amount"_s).toDouble();
        // isNull() covers a database NULL as well as a key absent from the map, since value() then
        // returns an invalid variant.
        const QString name = sale.value(u"produce_type_name"_s).isNull() ? t.translate(u"common.unknown"_s)
                                                                          : sale.value(u"produce_type_name"_s).toString();
        const QString buyerName = sale.value(u"buyer_name"_s).isNull() ? t.translate(u"common.unknown"_s)
                                                                        : sale.value(u"buyer_name"_s).toString();
        // Marks the sale picked on an earlier visit; with no id stored, no card matches.
        const bool chosen = m_context.state().selectedPendingSaleId == sale.value(u"sale_id"_s).toLongLong();
        // The balance is worked out in cents exactly as amountPage does it, so the card and the
        // amount page agree.
        const QString lines = t.translate(u"product.labels.buyer"_s) + u": "_s + buyerName + u"\n"_s
                              + t.translate(u"product.labels.totalAmount"_s) + u": "_s + currency + u' ' + money(total) + u"\n"_s
                              + t.translate(u"product.labels.paidAmount"_s) + u": "_s + currency + u' ' + money(paid) + u"\n"_s
                              + t.translate(u"product.labels.balance"_s) + u": "_s + currency + u' '
                              + money(double(cents(total) - cents(paid)) / 100.0);
        QPushButton *button = productChoiceCard(u"receipt_long"_s, name, lines, chosen ? look::Blue : look::Orange,
                                                chosen, u"sale_"_s + sale.value(u"sale_id"_s).toString());
        // Raises the card's usual 72 to make room for the name and four lines of details, which
        // the button's size hint does not count.
        button->setMinimumHeight(110);
        ReportWizardContext *wizard = &m_context;
        // The sale is captured by value, because the list it comes from lives only as long as
        // load().
        QObject::connect(button, &QPushButton::clicked, this, [wizard, sale] {
            DataReportWizardState &s = wizard->state();
            s.selectedPendingSaleId = sale.value(u"sale_id"_s).toLongLong();
            // The whole row is kept beside its id: the id marks the card here, while amountPage
            // reads the total and the paid amount from the row.
            s.selectedPendingSale = sale;
            s.totalAmount = sale.value(u"total_amount"_s).toDouble();
            s.paidAmount = sale.value(u"paid_amount"_s).toDouble();
            // A missing name or contact stays unset instead of becoming an empty text, the same
            // rule buyerField follows for typed input.
            s.buyerName = sale.value(u"buyer_name"_s).isNull() ? std::nullopt
                                                                : std::optional(sale.value(u"buyer_name"_s).toString());
            s.buyerContact = sale.value(u"buyer_contact"_s).isNull()
                                 ? std::nullopt
                                 : std::optional(sale.value(u"buyer_contact"_s).toString());
            wizard->stateChanged();
            wizard->nextStep();
        });
        return button;
    }

    ReportWizardContext &m_context;
    QWidget *m_body;
    QVBoxLayout *m_list;
    bool m_loaded = false;
};

} // namespace

// Ties step keys to the functions that build their widgets. A key must match the one the wizard
// asks for, and the builders return widgets without a parent, so the caller has to take them over.
void registerProductSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::ProduceReportType), reportType);
    registry.add(u"payment_status_choice"_s, paymentStatusChoice);
    registry.add(QString::fromUtf16(steps::PaymentAmounts), amountPage);
    // Shares its builder with the payment step, since amountPage tells the two apart by the report
    // type.
    registry.add(QString::fromUtf16(steps::RemittanceAmount), amountPage);
    registry.add(QString::fromUtf16(steps::Buyer), buyer);
    registry.add(QString::fromUtf16(steps::FinanceTransaction), financeTracking);
    // A new widget for each call, so the pending sales are queried again whenever the step is
    // built.
    registry.add(QString::fromUtf16(steps::PendingSale),
                 [](ReportWizardContext &c) -> QWidget * { return new PendingSaleStep(c); });
}

} // namespace tolvane::reports
