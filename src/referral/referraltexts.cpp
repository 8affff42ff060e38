/*
 * Turns referral data into the wording, figures, icons and colours the screens show, and decides
 * whether a typed withdrawal amount or payout address is accepted. Typed money goes through
 * parseAmountText into whole cents, is compared in cents by withdrawalRefusal, and becomes dollars
 * again only in formatMoney. The checks hand their outcome back as a value and show nothing
 * themselves, so the dialogs decide how to present a refusal. The current day is an argument, so
 * the day counts do not read the clock.
 */
#include "referral/referraltexts.h"

#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::referral {

// Rounding makes nearby floats equal: 12.499 becomes 1249.9 and then 1250, the same cents as a
// typed 12.50. NaN and the infinities count as 0, since std::llround gives no specified result for
// them.
qint64 toCents(double amount)
{
    return std::isfinite(amount) ? std::llround(amount * 100.0) : 0;
}

QString formatMoney(qint64 cents)
{
    return locale::amountText(double(cents) / 100.0, u"$"_s);
}

QString formatWholeDollars(double amount)
{
    return locale::amountText(double(std::isfinite(amount) ? std::llround(amount) : 0), u"$"_s, 0);
}

QString formatPercent(double rate)
{
    return locale::percentText(double(std::isfinite(rate) ? std::llround(rate) : 0), 0);
}

std::optional<qint64> parseAmountText(const QString &text)
{
    // Either part may be missing, so "12." and ".5" are read; "" and "." match too and are turned
    // away by the check below. Nine digits keep the result under 10^11 cents, far inside qint64.
    static const QRegularExpression amount(u"^(\\d{0,9})(?:\\.(\\d{0,2}))?$"_s);
    const QRegularExpressionMatch match = amount.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    // Padding on the right gives a lone digit its place value: in "12.5" the "5" becomes "50", so
    // the sum is 1200 + 50 = 1250. A missing fraction becomes "00".
    const qint64 fraction = match.captured(2).leftJustified(2, u'0').toLongLong();
    return whole * 100 + fraction;
}

std::optional<QString> withdrawalRefusal(const QString &amountText, qint64 availableCents, const locale::Translations &t)
{
    // Unreadable text counts as 0 and so gets the minimum's message. The minimum is tested first:
    // with 800 cents available, "8.00" is refused for the minimum, not the balance. An amount
    // equal to either limit passes that test.
    const qint64 cents = parseAmountText(amountText).value_or(0);
    if (cents < MinimumWithdrawalCents)
        return t.translate(u"referral.minimumIs"_s, {{u"amount"_s, formatMoney(MinimumWithdrawalCents)}});
    if (cents > availableCents)
        return t.translate(u"referral.exceedsBalance"_s);
    return std::nullopt;
}

QString tierTitle(const QString &tier, const locale::Translations &t)
{
    static const QStringList known{u"bronze"_s, u"silver"_s, u"gold"_s, u"platinum"_s, u"diamond"_s};
    // The first entry doubles as the default for an empty tier, so bronze must stay at the front.
    const QString lower = tier.isEmpty() ? known.first() : tier.toLower();
    if (known.contains(lower))
        return t.translate(u"referral.tiers."_s + lower);
    return tier.left(1).toUpper() + tier.mid(1);
}

QString tierMedal(const QString &tier)
{
    static const std::pair<QString, QString> medals[] = {
        {u"bronze"_s, u"🥉"_s}, {u"silver"_s, u"🥈"_s},  {u"gold"_s, u"🥇"_s},
        {u"platinum"_s, u"💎"_s}, {u"diamond"_s, u"👑"_s},
    };
    const QString lower = tier.toLower();
    for (const auto &[name, medal] : medals)
        if (lower == name)
            return medal;
    return u"🏅"_s;
}

QString formatRelativeDate(const ReferralTime &time, const QDate &today, const locale::Translations &t)
{
    const QDateTime at = time.toDateTime();
    // Calendar days count, not elapsed hours: something from 23:30 yesterday is one day old at
    // 00:10, though only 40 minutes have passed.
    const qint64 days = at.toLocalTime().date().daysTo(today);
    if (days <= 0)
        return t.translate(u"timeRelative.today"_s);
    if (days == 1)
        return t.translate(u"timeRelative.yesterday"_s);
    if (days < 7)
        return t.translate(u"timeRelative.daysAgo"_s, {{u"0"_s, locale::integerText(days)}});
    const QDate date = at.date();
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

qint64 daysUntil(const std::optional<ReferralTime> &time, const QDate &today)
{
    if (!time)
        return 0;
    // A date three days ahead gives 3; one two days past gives -2, which is raised to 0.
    return std::max<qint64>(0, today.daysTo(time->toDateTime().toLocalTime().date()));
}

QString payoutMethodLabel(const QString &method, const locale::Translations &t)
{
    static const QMap<QString, QString> labels{{u"paypal"_s, u"PayPal"_s},
                                               {u"usdt_trc20"_s, u"USDT (TRC20)"_s},
                                               {u"usdt_erc20"_s, u"USDT (ERC20)"_s},
                                               {u"usdt_bep20"_s, u"USDT (BEP20)"_s},
                                               {u"bank_transfer"_s, t.translate(u"referral.bankTransfer"_s)}};
    return labels.value(method, method);
}

QString payoutMethodDisplayName(const std::optional<QString> &method, const locale::Translations &t)
{
    static const QMap<QString, QString> names{{u"paypal"_s, u"PayPal"_s},
                                              {u"usdt_trc20"_s, u"USDT (TRC20)"_s},
                                              {u"usdt_erc20"_s, u"USDT (ERC20)"_s},
                                              {u"usdt_bep20"_s, u"USDT (BEP20)"_s},
                                              {u"bank_transfer"_s, t.translate(u"referral.bankTransfer"_s)},
                                              {u"crypto_btc"_s, u"Bitcoin"_s},
                                              {u"crypto_eth"_s, u"Ethereum"_s}};
    const QString notSet = t.translate(u"referral.notSet"_s);
    return method ? names.value(*method, notSet) : notSet;
}

PayoutStatusLook payoutStatusLook(const QString &status, const locale::Translations &t)
{
    if (status == u"pending"_s)
        return {t.translate(u"referral.status.pending"_s), u"#FF9800"_s, u"schedule"_s, false};
    if (status == u"processing"_s)
        return {t.translate(u"referral.status.processing"_s), u"#2196F3"_s, u"sync"_s, false};
    if (status == u"completed"_s)
        return {t.translate(u"referral.status.completed"_s), u"#4CAF50"_s, u"check_circle"_s, false};
    if (status == u"failed"_s)
        return {t.translate(u"referral.status.failed"_s), u"#F44336"_s, u"error_outline"_s, true};
    if (status == u"cancelled"_s)
        return {t.translate(u"referral.status.cancelled"_s), u"#9E9E9E"_s, u"cancel"_s, true};
    // An unknown status keeps its raw text as the label and borrows the look of a cancelled
    // payout.
    return {status, u"#9E9E9E"_s, u"cancel"_s, true};
}

QString referralLink(const QString &base, const QString &code)
{
    return base + u"/ref/"_s + code;
}

QString referralShareText(const QString &base, const QString &code, const locale::Translations &t)
{
    return t.translate(u"referral.shareMessage"_s, {{u"code"_s, code}}) + u"\n\n"_s + referralLink(base, code);
}

std::variant<QMap<QString, QString>, QString> payoutDetailsFor(const QString &method, const QString &email,
                                                               const QString &wallet, const locale::Translations &t)
{
    if (method == u"paypal"_s) {
        const QString address = email.trimmed();
        if (address.isEmpty() || !address.contains(u'@'))
            return t.translate(u"referral.invalidEmail"_s);
        return QMap<QString, QString>{{u"paypal_email"_s, address}};
    }
    // PayoutMethodDialog::redraw shows the wallet row by the same prefix; the two tests must
    // agree, or a refusal could concern a field the user cannot see.
    if (method.startsWith(u"usdt"_s)) {
        const QString address = wallet.trimmed();
        if (address.size() < 20)
            return t.translate(u"referral.invalidWallet"_s);
        return QMap<QString, QString>{{u"wallet_address"_s, address}};
    }
    // Other methods need no field here. The empty map is still the accepting alternative: save()
    // takes only a QString as a refusal.
    return QMap<QString, QString>{};
}

} // namespace tolvane::referral
