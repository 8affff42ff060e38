/*
 * Builds the two panels with which a partner withdraws money and chooses how to be paid. Both
 * report through the Navigator found above them: the withdrawal panel only collects and checks a
 * choice and finishes with it, leaving the request itself to whoever opened it. The payout method
 * panel instead runs its save callback while still open and finishes only once that succeeds. Its
 * look follows from m_method and m_saving, so a change to either has to be followed by redraw().
 * The rules for amounts and addresses come from the referral texts, and refusals appear as snack
 * bars with the panel left open.
 */
#include "referral/screens/payoutdialogs.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "referral/referraltexts.h"
#include "referral/screens/referrallook.h"
#include "ui/progressring.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::referral {

namespace {

namespace ui = engine::look;

QString fieldStyle()
{
    return u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 10px; }"
           "QLineEdit:focus { border-color: %4; }"_s.arg(ui::Card.name(), ui::OnSurface.name(), ui::Outline.name(),
                                                        look::Purple.name());
}

void paintPanel(QWidget *panel, int radius)
{
    // The style sheet selects by this object name, so the background and radius reach the panel
    // but not the widgets inside it; renaming the panel later would lose them. WA_StyledBackground
    // is needed because a plain QWidget subclass does not paint a style sheet background by
    // itself.
    panel->setObjectName(u"ReferralPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"QWidget#ReferralPanel { background: %1; border-radius: %2px; }"_s.arg(ui::Surface.name())
                             .arg(radius));
}

/// A labelled line edit with an icon before it.
QWidget *fieldRow(const QString &caption, const QString &icon, QLineEdit *field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(look::label(caption, 12, ui::Muted, QFont::Medium, row));
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(look::glyph(icon, 22, ui::Muted, row));
    field->setStyleSheet(fieldStyle());
    line->addWidget(field, 1);
    // Adding the line to the row's layout also makes the row the parent of the icon and the field,
    // whatever parent the field was created with. Hiding the returned row therefore hides the
    // caption, icon and field together, which PayoutMethodDialog::redraw relies on.
    layout->addLayout(line);
    return row;
}

} // namespace

// Lays out the panel and fills the amount field with the whole balance, so 123450 cents start as
// "1234.50" and can be sent unchanged. A negative balance starts as "0.00". The panel ends in one
// of three ways: cancel finishes without a value, the change button with a choice that only asks
// for another method, and a request with the amount.
WithdrawalDialog::WithdrawalDialog(std::shared_ptr<const locale::Translations> translations, qint64 availableCents,
                                   const PayoutSettings &payout, QWidget *parent)
    : QWidget(parent), m_t(std::move(translations)), m_available(availableCents), m_amount(new QLineEdit(this))
{
    paintPanel(this, 16);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(14);

    auto *title = new QHBoxLayout;
    title->addWidget(look::glyph(u"account_balance_wallet"_s, 26, ui::Green, this));
    title->addWidget(look::label(m_t->translate(u"referral.requestWithdrawal"_s), 17, ui::OnSurface, QFont::Bold, this), 1);
    layout->addLayout(title);
    layout->addWidget(look::label(m_t->translate(u"referral.availableAmount"_s, {{u"amount"_s, formatMoney(availableCents)}}), 15, ui::Green, QFont::DemiBold, this));

    auto *methodBox = new QFrame(this);
    methodBox->setObjectName(u"MethodBox"_s);
    methodBox->setStyleSheet(u"QFrame#MethodBox { background: %1; border-radius: 10px; }"_s.arg(ui::Card.name()));
    auto *method = new QHBoxLayout(methodBox);
    method->setContentsMargins(12, 10, 8, 10);
    const bool paypal = payout.method == u"paypal"_s;
    method->addWidget(look::glyph(paypal ? u"payment"_s : u"account_balance_wallet"_s, 24, ui::Muted, methodBox));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(look::label(payoutMethodDisplayName(payout.method, *m_t), 14, ui::OnSurface, QFont::DemiBold, methodBox));
    // The address line is left out altogether when the profile has no masked address, so no empty
    // label takes up space.
    if (payout.maskedAddress)
        names->addWidget(look::label(*payout.maskedAddress, 12, ui::Muted, QFont::Normal, methodBox));
    method->addLayout(names, 1);
    QPushButton *change = look::textButton(m_t->translate(u"referral.change"_s), look::Purple, methodBox);
    change->setObjectName(u"ChangeMethod"_s);
    method->addWidget(change);
    layout->addWidget(methodBox);

    layout->addWidget(look::label(m_t->translate(u"referral.amountToWithdraw"_s), 13, ui::OnSurface, QFont::Medium, this));
    layout->addWidget(look::label(m_t->translate(u"referral.minMax"_s, {{u"min"_s, formatMoney(MinimumWithdrawalCents)}, {u"max"_s, formatMoney(availableCents)}}), 12, ui::Muted, QFont::Normal, this));
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(look::label(u"$ "_s, 16, ui::OnSurface, QFont::DemiBold, this));
    m_amount->setObjectName(u"AmountField"_s);
    m_amount->setStyleSheet(fieldStyle());
    // The hint only suggests a number layout to on-screen keyboards and restricts nothing; the
    // validator below does that.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits with at most two decimals: nothing else (no "NaN", no sign) can reach the request.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^\\d{0,9}(\\.\\d{0,2})?$"_s), m_amount));
    // What the field holds is typed figures, not the language's: the plain number the parser reads.
    m_amount->setText(QLocale::c().toString(double(std::max<qint64>(0, availableCents)) / 100.0, 'f', 2));
    amountRow->addWidget(m_amount, 1);
    layout->addLayout(amountRow);

    auto *notice = new QFrame(this);
    notice->setObjectName(u"Notice"_s);
    notice->setStyleSheet(u"QFrame#Notice { background: %1; border-radius: 10px; }"_s.arg(look::rgba(ui::Blue, 45)));
    auto *noticeLine = new QHBoxLayout(notice);
    noticeLine->addWidget(look::glyph(u"info_outline"_s, 20, ui::Blue, notice));
    noticeLine->addWidget(look::label(m_t->translate(u"referral.processingTime"_s), 12, ui::OnSurface,
                                      QFont::Normal, notice), 1);
    layout->addWidget(notice);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton *cancel = look::textButton(m_t->translate(u"common.cancel"_s), ui::Muted, this);
    QPushButton *request = look::filledButton(m_t->translate(u"referral.requestWithdrawal"_s), ui::Green, this);
    request->setObjectName(u"RequestWithdrawal"_s);
    actions->addWidget(cancel);
    actions->addWidget(request);
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    // No amount goes with this choice: the flag alone tells the opener to move on to the method
    // selection, and whatever was typed is dropped.
    connect(change, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, WithdrawalChoice{std::nullopt, true});
    });
    connect(request, &QPushButton::clicked, this, &WithdrawalDialog::submit);
    // QLineEdit emits returnPressed only while its validator accepts the text. An empty field and
    // a lone "." are acceptable to that pattern, so Enter can still bring them to submit(), which
    // refuses them as below the minimum.
    connect(m_amount, &QLineEdit::returnPressed, this, &WithdrawalDialog::submit);
}

// Shared by the button and the Enter key. A refusal leaves the panel open with the text as typed,
// so the user can correct it.
void WithdrawalDialog::submit()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (const std::optional<QString> refusal = withdrawalRefusal(m_amount->text(), m_available, *m_t)) {
        if (navigator)
            navigator->showSnackBar(*refusal, std::chrono::seconds(3), ui::Red);
        return;
    }
    // The same text has just passed withdrawalRefusal, so parsing it again gives a value, in
    // cents, from MinimumWithdrawalCents up to m_available.
    if (navigator)
        navigator->finish(this, WithdrawalChoice{parseAmountText(m_amount->text()), false});
}

// Starts on the profile's current method, or on PayPal when there is none. The current method may
// be one without a chip, such as "usdt_bep20": then no chip is highlighted, but the wallet row
// still shows because of the key's prefix. Both fields start empty, as the stored address is not
// passed in.
PayoutMethodDialog::PayoutMethodDialog(std::shared_ptr<const locale::Translations> translations,
                                       std::optional<QString> currentMethod, OnSaved onSaved, QWidget *parent)
    : QWidget(parent), m_t(std::move(translations)), m_method(currentMethod.value_or(u"paypal"_s)), m_onSaved(std::move(onSaved)),
      m_email(new QLineEdit(this)), m_wallet(new QLineEdit(this))
{
    paintPanel(this, 20);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->addWidget(look::label(m_t->translate(u"referral.payoutMethod"_s), 18, ui::OnSurface, QFont::Bold, this), 1);
    auto *close = new QPushButton(ui::iconGlyph(u"close"_s), this);
    close->setFont(ui::iconFont(22));
    close->setStyleSheet(ui::textButtonStyle(ui::Muted));
    close->setAccessibleName(m_t->translate(u"common.close"_s));
    header->addWidget(close);
    layout->addLayout(header);

    const std::tuple<QString, QString, QString> chips[] = {
        {u"paypal"_s, u"PayPal"_s, u"payment"_s},
        {u"usdt_trc20"_s, u"USDT (TRC20)"_s, u"monetization_on"_s},
        {u"usdt_erc20"_s, u"USDT (ERC20)"_s, u"monetization_on"_s},
    };
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    for (const auto &[key, text, icon] : chips) {
        auto *chip = new QPushButton(ui::icon(icon, 18, ui::OnSurface), text, this);
        // redraw() compares this property with m_method to find the selected chip, so it must hold
        // the method key and not the visible text.
        chip->setProperty("methodKey", key);
        chip->setCursor(Qt::PointingHandCursor);
        // The lambda keeps its own copy of the key, because the chips array is gone once the
        // constructor returns.
        connect(chip, &QPushButton::clicked, this, [this, key = key] { chooseMethod(key); });
        m_chips.append(chip);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    layout->addLayout(chipRow);

    m_email->setObjectName(u"PayPalEmail"_s);
    m_email->setPlaceholderText(u"you@example.com"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_emailRow = fieldRow(m_t->translate(u"referral.paypalEmail"_s), u"email"_s, m_email, this);
    layout->addWidget(m_emailRow);
    m_wallet->setObjectName(u"WalletAddress"_s);
    m_walletRow = fieldRow(m_t->translate(u"referral.walletAddress"_s), u"account_balance_wallet"_s, m_wallet, this);
    layout->addWidget(m_walletRow);

    m_save = look::filledButton(m_t->translate(u"referral.savePayoutMethod"_s), look::Purple, this);
    m_save->setObjectName(u"SavePayoutMethod"_s);
    layout->addWidget(m_save);

    connect(close, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        QCoro::Task<> saving = save();
        Q_UNUSED(saving);
    });
    // Has to come last: it uses the chips, both rows and the save button, and gives them their
    // first style and visibility.
    redraw();
}

void PayoutMethodDialog::chooseMethod(const QString &method)
{
    m_method = method;
    redraw();
}

// Brings the widgets in line with m_method and m_saving and can be repeated at will. At most one
// row is visible: "paypal" shows the email, a key starting with "usdt" the wallet, any other key
// neither. The button's busy state is passed again each time, so picking a chip during a save does
// not end it.
void PayoutMethodDialog::redraw()
{
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setStyleSheet(ui::chipStyle(look::Purple, chip->property("methodKey").toString() == m_method));
    m_emailRow->setVisible(m_method == u"paypal"_s);
    m_walletRow->setVisible(m_method.startsWith(u"usdt"_s));
    m_wallet->setPlaceholderText(m_t->translate(u"referral.walletPlaceholder"_s, {{u"network"_s, m_method.toUpper()}}));
    tolvane::ui::showButtonBusy(m_save, m_saving, m_t->translate(u"referral.savePayoutMethod"_s));
}

void PayoutMethodDialog::showError(const QString &text)
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, std::chrono::seconds(4), ui::Red);
}

// Checks the fields, then waits for the callback with the button shown as busy. The click handler
// drops the returned task; a QCoro task starts at once and runs on without it.
QCoro::Task<> PayoutMethodDialog::save()
{
    // A second click during the wait ends here, so one save is under way at a time. The flag is
    // set before the co_await for that reason.
    if (m_saving)
        co_return;
    const auto details = payoutDetailsFor(m_method, m_email->text(), m_wallet->text(), *m_t);
    if (const QString *refusal = std::get_if<QString>(&details)) {
        showError(*refusal);
        co_return;
    }
    m_saving = true;
    redraw();
    // The panel may be closed and destroyed during the wait. The pointer lives in the coroutine's
    // frame and turns null then, so it must be tested before any member is touched again.
    QPointer<PayoutMethodDialog> self(this);
    const bool saved = co_await m_onSaved(m_method, std::get<QMap<QString, QString>>(details));
    if (!self)
        co_return;
    m_saving = false;
    redraw();
    // When the callback yields false the panel stays open with its fields intact and the button
    // usable again, so the user can retry.
    if (saved)
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
}

} // namespace tolvane::referral
