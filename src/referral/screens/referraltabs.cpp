// The four tab pages of the partner view: functions of the screen's state, rebuilt with it.
#include "engine/widgets/look.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "referral/referraltexts.h"
#include "referral/screens/referrallook.h"
#include "referral/screens/referralscreen.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tolvane::referral {

namespace {

namespace ui = engine::look;


// Installs a fresh layout on the page, which must not have one yet, since Qt refuses a second. The
// outer margins are zero, so the page adds no frame of its own around its cards. The spacing sets
// the gap between them: 16 by default, while the referral list asks for 12 and the leaderboard for
// 10.
QVBoxLayout *column(QWidget *page, int spacing = 16)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Runs one of the screen's coroutines from a plain Qt signal. The action must return a
// QCoro::Task<>, so slots that finish at once, such as the copy buttons, connect directly instead.
template<typename Action>
void onClick(QPushButton *button, ReferralScreen &screen, Action action)
{
    // The screen is the context object, so Qt drops the connection when either the button or the
    // screen is destroyed. The action is copied into the slot, because onClick has long returned
    // when the click comes.
    QObject::connect(button, &QPushButton::clicked, &screen, [&screen, action] {
        // The task is not awaited: QCoro lets a coroutine run on after its Task object is
        // destroyed, so the slot returns at the first suspension and the event loop goes on. The
        // actions passed in are captureless lambdas that hand back a member's task and are not
        // coroutines themselves, so nothing in the running work refers to the lambda, which dies
        // with its button. Keep to that form when adding an action.
        QCoro::Task<> running = action(screen);
        Q_UNUSED(running);
    });
}

/// A round avatar with a person icon, green for a converted referral.
/// The invited person's alias, or the language's word for a user where the server names no one; isolated by its
/// own direction, so a Latin alias keeps its full stop at its end right to left ("Grace M.").
QString aliasText(const ReferralScreen &screen, const QString &alias)
{
    return alias.isEmpty() ? screen.tr(u"employment.sendRequest.userInfo"_s)
                           : locale::isolated(alias, locale::displayLocale(screen.translations()));
}

// One colour serves both the icon and, through rgba, the tint behind it, so the two cannot drift
// apart.
QLabel *avatar(bool converted, QWidget *parent)
{
    const QColor colour = converted ? ui::Green : ui::Grey;
    QLabel *mark = look::glyph(u"person"_s, 22, colour, parent);
    // The radius of 20 in the style sheet is half this fixed size of 40; change one without the
    // other and the background stops being a circle.
    mark->setFixedSize(40, 40);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(look::rgba(colour, 50)));
    return mark;
}

// Appends the note to a layout the caller already owns, rather than building a widget to add. An
// empty icon or an empty second line is left out altogether, so no blank label takes up space: the
// leaderboard passes both empty and gets the main text alone.
QLabel *emptyNote(const QString &icon, const QString &text, const QString &line, QWidget *parent, QVBoxLayout *layout)
{
    layout->addSpacing(40);
    if (!icon.isEmpty()) {
        QLabel *mark = look::glyph(icon, 56, ui::Grey, parent);
        mark->setAlignment(Qt::AlignCenter);
        layout->addWidget(mark);
    }
    QLabel *label = look::label(text, 15, ui::Grey, QFont::Medium, parent);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    if (!line.isEmpty()) {
        QLabel *more = look::label(line, 13, ui::Grey, QFont::Normal, parent);
        more->setAlignment(Qt::AlignCenter);
        layout->addWidget(more);
    }
    return label;
}

// Builds a row with the title first and an optional widget after it; pass nullptr for a title
// alone. The trailing widget may be created with another parent, as the callers do with their
// card, because adding it to this layout makes the row its parent.
QWidget *heading(const QString &title, QWidget *trailing, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the title the spare width, which pushes the trailing widget to the
    // far end of the row.
    layout->addWidget(look::label(title, 16, ui::OnSurface, QFont::Bold, row), 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// A small button tinted with one colour. It connects nothing itself: the payout chip gets its
// action from earningsCard, while the tier chip in ratesCard stays a mere label.
QPushButton *chip(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Both values go into a single arg call, which fills the repeated %2 for text and border in
    // one pass.
    button->setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 12px;"
                          " padding: 4px 10px; font-weight: bold; }"_s.arg(look::rgba(colour, 40), colour.name()));
    return button;
}

// Shared by the share and link buttons so the pair looks alike. The white is partly transparent,
// which lets the gradient of the code card show through.
QString onPurpleButtonStyle()
{
    // "text-align: center" said outright, so the icon and its word stay one centred pair right to left too.
    return u"QPushButton { background: rgba(255, 255, 255, 50); color: white; border: 1px solid rgba(255, 255, 255, 90);"
           " border-radius: 10px; padding: 8px 12px; font-weight: bold; text-align: center; }"
           "QPushButton:hover { background: rgba(255, 255, 255, 75); }"_s;
}

// Shows the referral code with three ways to pass it on: copy the bare code, open the share
// dialogue, or copy the full link. Sharing goes back to the screen without the code, while the two
// copy buttons carry their own copy of it.
QWidget *codeCard(ReferralScreen &screen, const PartnerProfile &profile, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"CodeCard"_s);
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // paint the gradient and the rounded corners on the labels inside as well.
    card->setStyleSheet(u"QFrame#CodeCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                        " border-radius: 16px; }"_s.arg(look::Purple.name(), look::DeepPurple.name()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(14);
    // A layout made without a parent belongs to no one until addLayout adopts it below. Its labels
    // are given the card as parent from the start.
    auto *head = new QHBoxLayout;
    head->addWidget(look::glyph(u"card_giftcard"_s, 22, Qt::white, card));
    head->addWidget(look::label(screen.tr(u"referral.yourCode"_s), 15, Qt::white, QFont::DemiBold, card), 1);
    layout->addLayout(head);

    auto *box = new QFrame(card);
    box->setObjectName(u"CodeBox"_s);
    box->setStyleSheet(u"QFrame#CodeBox { background: white; border-radius: 12px; }"_s);
    auto *boxLine = new QHBoxLayout(box);
    boxLine->setContentsMargins(16, 8, 8, 8);
    QLabel *code = look::label(profile.referralCode, 22, look::DeepPurple, QFont::Bold, box);
    code->setObjectName(u"ReferralCode"_s);
    // font() returns a const reference, so the spacing is set on a copy that has to be put back
    // with setFont. The 4 is in pixels and is added between letters, which makes the code easier
    // to read out.
    QFont spaced = code->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code->setFont(spaced);
    boxLine->addWidget(code, 1);
    auto *copy = new QPushButton(ui::iconGlyph(u"content_copy"_s), box);
    copy->setObjectName(u"CopyCodeButton"_s);
    copy->setFont(ui::iconFont(22));
    copy->setStyleSheet(ui::textButtonStyle(look::Purple));
    copy->setCursor(Qt::PointingHandCursor);
    // The code is captured by value: the click comes after this function has returned, when the
    // profile behind the reference may have been replaced.
    QObject::connect(copy, &QPushButton::clicked, &screen,
                     [&screen, text = profile.referralCode] { screen.copyToClipboard(text); });
    boxLine->addWidget(copy);
    layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    QPushButton *share = look::filledButton(screen.tr(u"referral.share"_s), QColor(255, 255, 255, 60), card);
    share->setObjectName(u"ShareButton"_s);
    share->setIcon(ui::icon(u"share"_s, 18, Qt::white));
    // setStyleSheet replaces a widget's whole sheet and does not add to it, so this has to come
    // after filledButton has made the button.
    share->setStyleSheet(onPurpleButtonStyle());
    onClick(share, screen, [](ReferralScreen &s) { return s.shareReferral(); });
    QPushButton *link = look::filledButton(screen.tr(u"referral.copyLink"_s), QColor(255, 255, 255, 60), card);
    link->setObjectName(u"CopyLinkButton"_s);
    link->setIcon(ui::icon(u"link"_s, 18, Qt::white));
    link->setStyleSheet(onPurpleButtonStyle());
    // The link is put together at the click from the screen's link base and the captured code. The
    // base must have no trailing slash, as ReferralScreenServices requires.
    QObject::connect(link, &QPushButton::clicked, &screen, [&screen, code = profile.referralCode] {
        screen.copyToClipboard(referralLink(screen.linkBase(), code));
    });
    buttons->addWidget(share);
    buttons->addWidget(link);
    layout->addLayout(buttons);
    return card;
}

// Takes the whole state and not just the profile, because the withdraw button also depends on
// isRequestingPayout. Money arrives as double and goes through toCents before it is shown or
// compared with the minimum.
QWidget *earningsCard(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent)
{
    const PartnerProfile &profile = *state.profile;
    // card hands back its layout through this pointer, so the pointer is usable only after the
    // call. The other cards on these pages follow the same pattern.
    QVBoxLayout *layout = nullptr;
    QFrame *card = look::card(parent, &layout);
    const bool hasDetails = profile.payout.hasPayoutDetails;
    // The chip tells the payout state at a glance: the method's name in green once details exist,
    // otherwise an orange prompt to set them up. Either way a click opens the same sheet as the
    // settings button below.
    QPushButton *payoutChip = chip(hasDetails ? payoutMethodDisplayName(profile.payout.method, screen.translations()) : screen.tr(u"referral.setPayout"_s),
                                   hasDetails ? ui::Green : ui::Orange, card);
    payoutChip->setObjectName(u"PayoutChip"_s);
    onClick(payoutChip, screen, [](ReferralScreen &s) { return s.openPayoutMethodSheet(); });
    layout->addWidget(heading(screen.tr(u"referral.earningsOverview"_s), payoutChip, card));

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // The order of this table is the order on screen, filled row by row. A new figure needs just
    // one more entry here.
    const std::tuple<QString, double, QString, QColor> tiles[] = {
        {screen.tr(u"referral.total"_s), profile.earnings.total, u"account_balance"_s, look::Purple},
        {screen.tr(u"referral.pendingHold"_s), profile.earnings.pending, u"hourglass_empty"_s, ui::Orange},
        {screen.tr(u"referral.available"_s), profile.earnings.cleared, u"check_circle"_s, ui::Green},
        {screen.tr(u"referral.paidOut"_s), profile.earnings.paid, u"payments"_s, ui::Blue},
    };
    int index = 0;
    for (const auto &[name, amount, icon, colour] : tiles) {
        QVBoxLayout *tileLayout = nullptr;
        QFrame *tile = look::card(card, &tileLayout, 4, colour);
        tileLayout->setContentsMargins(12, 10, 12, 10);
        tileLayout->addWidget(look::glyph(icon, 20, colour, tile));
        QLabel *value = look::label(formatMoney(toCents(amount)), 17, colour, QFont::Bold, tile);
        value->setObjectName(u"EarningsTile"_s);
        tileLayout->addWidget(value);
        tileLayout->addWidget(look::label(name, 11, ui::Muted, QFont::Normal, tile));
        // Two columns: the index divided by 2 is the row and the remainder is the column. Index 0
        // lands at (0, 0), 1 at (0, 1), 2 at (1, 0) and 3 at (1, 1).
        grid->addWidget(tile, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);

    // The checks run from the outside in, since commissions and its clearingSoon may each be
    // absent. An amount of zero or less leaves the line out too.
    if (profile.commissions && profile.commissions->clearingSoon && profile.commissions->clearingSoon->amount > 0) {
        const ClearingSoon &soon = *profile.commissions->clearingSoon;
        auto *line = new QHBoxLayout;
        line->addWidget(look::glyph(u"schedule"_s, 18, ui::Blue, card));
        const qint64 days = daysUntil(soon.earliestClearDate, screen.today());
        const locale::TranslationParams amount{{u"amount"_s, formatMoney(toCents(soon.amount))}};
        // The missing date has to be tested first, because days means nothing without one. With a
        // date, 0 or a negative number reads as clearing today, so an overdue date does not show a
        // negative count; 3 goes to translateCount, which picks the plural form for 3 days.
        const QString said = !soon.earliestClearDate ? screen.tr(u"referral.clearingSoon"_s, amount)
                             : days <= 0 ? screen.tr(u"referral.clearingToday"_s, amount)
                                         : locale::translateCount(screen.translations(), u"referral.clearingIn"_s, days,
                                                                  amount);
        QLabel *text = look::label(said, 13, ui::Blue, QFont::Medium, card);
        text->setObjectName(u"ClearingSoon"_s);
        line->addWidget(text, 1);
        layout->addLayout(line);
    }

    // Whole cents from here on, so the comparisons with the minimum and the subtraction below are
    // exact, which they would not be in double.
    const qint64 cleared = toCents(profile.earnings.cleared);
    auto *buttons = new QHBoxLayout;
    QPushButton *settings = look::filledButton(screen.tr(u"referral.payoutSettings"_s), ui::Card, card);
    settings->setObjectName(u"PayoutSettingsButton"_s);
    settings->setStyleSheet(ui::outlinedButtonStyle(look::Purple));
    onClick(settings, screen, [](ReferralScreen &s) { return s.openPayoutMethodSheet(); });
    // The colour follows the balance alone, while being enabled also needs that no payout is
    // running. The limit is inclusive: a balance equal to the minimum can be withdrawn.
    QPushButton *withdraw = look::filledButton(screen.tr(u"referral.withdraw"_s), cleared >= MinimumWithdrawalCents ? ui::Green : ui::Grey, card);
    withdraw->setObjectName(u"WithdrawButton"_s);
    // Disabled while a payout runs, so a second tap cannot send a second request.
    withdraw->setEnabled(cleared >= MinimumWithdrawalCents && !state.isRequestingPayout);
    onClick(withdraw, screen, [](ReferralScreen &s) { return s.openWithdrawal(); });
    buttons->addWidget(settings);
    buttons->addWidget(withdraw);
    layout->addLayout(buttons);

    // The hint appears strictly between zero and the minimum. If the minimum were 5000 cents, a
    // balance of 3250 would be told that 1750 more are needed; a balance of 0 gets no hint, and
    // neither does one that has reached the minimum.
    if (cleared > 0 && cleared < MinimumWithdrawalCents) {
        QLabel *minimum = look::label(screen.tr(u"referral.minimumNeedMore"_s,
                                                {{u"minimum"_s, formatMoney(MinimumWithdrawalCents)},
                                                 {u"more"_s, formatMoney(MinimumWithdrawalCents - cleared)}}),
                                      12, ui::Grey, QFont::Normal, card);
        minimum->setObjectName(u"MinimumLine"_s);
        minimum->setAlignment(Qt::AlignCenter);
        layout->addWidget(minimum);
    }
    return card;
}

// Shows what the partner earns per generation, with the tier beside the title. It takes the screen
// as const, since it starts nothing and needs just the translations.
QWidget *ratesCard(const ReferralScreen &screen, const PartnerProfile &profile, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = look::card(parent, &layout);
    QPushButton *tier = chip(tierMedal(profile.tier) + u' ' + tierTitle(profile.tier, screen.translations()), look::Purple, card);
    tier->setObjectName(u"TierChip"_s);
    // The chip is a button without an action here, so it is taken out of the keyboard's tab order.
    tier->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(heading(screen.tr(u"referral.commissionRates"_s), tier, card));
    auto *row = new QHBoxLayout;
    const std::tuple<double, QString, QColor> rates[] = {
        {profile.rates.gen1, screen.tr(u"referral.gen1"_s), ui::Green}, {profile.rates.gen2, screen.tr(u"referral.gen2"_s), ui::Blue},
        {profile.rates.gen3, screen.tr(u"referral.gen3"_s), ui::Orange}};
    for (const auto &[rate, name, colour] : rates) {
        auto *figure = new QVBoxLayout;
        QLabel *value = look::label(formatPercent(rate), 24, colour, QFont::Bold, card);
        value->setObjectName(u"RateValue"_s);
        value->setAlignment(Qt::AlignCenter);
        QLabel *caption = look::label(name, 12, ui::Grey, QFont::Normal, card);
        caption->setAlignment(Qt::AlignCenter);
        figure->addWidget(value);
        figure->addWidget(caption);
        // Equal stretch factors share the spare width evenly among the three figures, whatever the
        // length of their captions.
        row->addLayout(figure, 1);
    }
    layout->addLayout(row);
    return card;
}

// Shows a short extract of the profile's own recentReferrals, a list separate from the
// state.referrals that fills the Referrals tab.
QWidget *recentCard(ReferralScreen &screen, const PartnerProfile &profile, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = look::card(parent, &layout);
    // The empty card returns before the heading is added, so it holds just the icon and the text.
    if (profile.recentReferrals.empty()) {
        QLabel *mark = look::glyph(u"people_outline"_s, 40, ui::Grey, card);
        mark->setAlignment(Qt::AlignCenter);
        layout->addWidget(mark);
        QLabel *none = look::label(screen.tr(u"referral.noReferrals"_s), 14, ui::Grey, QFont::Normal, card);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
        return card;
    }
    layout->addWidget(heading(screen.tr(u"referral.recentActivity"_s), nullptr, card));
    // At most five rows: 8 referrals show 5, and 2 show 2. The explicit template argument is
    // needed because the literal 5 is an int and the size is not. The rows are the first ones in
    // the order of the list; nothing is sorted here.
    const std::size_t shown = std::min<std::size_t>(5, profile.recentReferrals.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const RecentReferral &referral = profile.recentReferrals[i];
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(avatar(referral.hasConverted, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *alias = look::label(aliasText(screen, referral.userAlias), 14, ui::OnSurface, QFont::DemiBold, card);
        alias->setObjectName(u"RecentAlias"_s);
        texts->addWidget(alias);
        texts->addWidget(look::label(formatRelativeDate(referral.referredAt, screen.today(), screen.translations()), 12, ui::Muted,
                                     QFont::Normal, card));
        row->addLayout(texts, 1);
        // The right-hand column shows the commission paid for a converted referral and the word
        // for pending otherwise, so an unconverted one does not appear as a zero amount.
        row->addWidget(referral.hasConverted
                           ? look::label(formatMoney(toCents(referral.commissionPaid)), 14, ui::Green, QFont::Bold, card)
                           : look::label(screen.tr(u"referral.pending"_s), 13, ui::Orange, QFont::Medium, card));
        layout->addLayout(row);
    }
    return card;
}

// One cell of the generation row in a referral card. The count is optional because the direct tile
// stands for a single person and has nothing to count.
QWidget *generationTile(const QString &name, std::optional<qint64> count, double amount, const QColor &colour,
                        QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(u"GenerationTile"_s);
    tile->setStyleSheet(u"QFrame#GenerationTile { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        look::rgba(colour, 30), look::rgba(colour, 150)));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    // No count and a count of zero both give the bare name. A tile named "Gen 2" with 3 people
    // reads "Gen 2 (3)".
    const QString caption = count && *count > 0 ? u"%1 (%2)"_s.arg(name).arg(*count) : name;
    QLabel *title = look::label(caption, 11, ui::Muted, QFont::Normal, tile);
    title->setObjectName(u"GenerationCaption"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // The colour is decided on the same cents that are printed, so a figure shown as zero is also
    // the grey one.
    QLabel *value = look::label(formatMoney(toCents(amount)), 13, toCents(amount) > 0 ? colour : ui::Grey, QFont::Bold, tile);
    value->setObjectName(u"GenerationAmount"_s);
    value->setAlignment(Qt::AlignCenter);
    layout->addWidget(value);
    return tile;
}

// One invited person: who they are and what they have brought in, then the split by generation,
// then the progress of the paid months. The last two parts appear only under their own conditions,
// so cards differ in height.
QWidget *referralCard(ReferralScreen &screen, const ReferralEntry &entry, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = look::card(parent, &layout, 10);
    card->setProperty("referralCard", true);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(avatar(entry.hasConverted, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(look::label(aliasText(screen, entry.userAlias), 14, ui::OnSurface, QFont::DemiBold, card));
    texts->addWidget(look::label(screen.tr(u"referral.joined"_s, {{u"when"_s, formatRelativeDate(entry.referredAt, screen.today(), screen.translations())}}), 12, ui::Muted,
                                 QFont::Normal, card));
    top->addLayout(texts, 1);
    auto *earned = new QVBoxLayout;
    earned->setSpacing(0);
    QLabel *total = look::label(formatMoney(toCents(entry.totalEarningsThrough)), 15, ui::Green, QFont::Bold, card);
    total->setAlignment(Qt::AlignRight);
    earned->addWidget(total);
    QLabel *caption = look::label(screen.tr(u"referral.totalEarned"_s), 11, ui::Muted, QFont::Normal, card);
    caption->setAlignment(Qt::AlignRight);
    earned->addWidget(caption);
    top->addLayout(earned);
    layout->addLayout(top);

    // The split is also shown for someone who has not converted, as long as the people below them
    // have earned something; otherwise those amounts would be part of the card with no
    // explanation.
    if (entry.hasConverted || toCents(entry.gen2EarningsThrough) > 0 || toCents(entry.gen3EarningsThrough) > 0) {
        auto *box = new QFrame(card);
        box->setObjectName(u"GenerationRow"_s);
        box->setStyleSheet(u"QFrame#GenerationRow { background: %1; border-radius: 10px; }"_s.arg(ui::Surface.name()));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(generationTile(screen.tr(u"referral.direct"_s), std::nullopt, entry.gen1Commission, ui::Green, box), 1);
        row->addWidget(generationTile(screen.tr(u"referral.gen2"_s), entry.gen2ReferralCount, entry.gen2EarningsThrough, ui::Blue, box), 1);
        row->addWidget(generationTile(screen.tr(u"referral.gen3"_s), entry.gen3ReferralCount, entry.gen3EarningsThrough, look::Purple, box), 1);
        layout->addWidget(box);
    }
    // Commission months are counted against 12. With 5 paid the bar stands at 5 of 12 and the
    // label gives the number; with 12 or more the bar is full and green and a tick replaces the
    // text.
    if (entry.hasConverted) {
        const bool complete = entry.commissionMonthsPaid >= 12;
        auto *row = new QHBoxLayout;
        auto *bar = new QProgressBar(card);
        bar->setObjectName(u"MonthsBar"_s);
        bar->setRange(0, 12);
        // Clamped while still 64 bits wide, and only then narrowed to int. A count of 14 fills the
        // bar at 12 and a negative one gives 0, because QProgressBar ignores a value outside its
        // range.
        bar->setValue(int(std::clamp<qint64>(entry.commissionMonthsPaid, 0, 12)));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(u"QProgressBar { background: %1; border: none; border-radius: 3px; }"
                           "QProgressBar::chunk { background: %2; border-radius: 3px; }"_s.arg(
                               ui::Outline.name(), (complete ? ui::Green : look::Purple).name()));
        row->addWidget(bar, 1);
        QLabel *months = complete ? look::label(u"✅"_s, 13, ui::Green, QFont::Normal, card)
                                  : look::label(screen.tr(u"referral.monthsPaid"_s, {{u"paid"_s, locale::integerText(entry.commissionMonthsPaid)}}), 12, ui::Grey,
                                                QFont::Normal, card);
        months->setObjectName(u"MonthsLabel"_s);
        row->addWidget(months);
        layout->addLayout(row);
    }
    return card;
}

// One line of the leaderboard. It relies on the rank in the entry and not on the position in the
// list, so ties or gaps in the ranks are shown as they come.
QWidget *leaderCard(const ReferralScreen &screen, const LeaderboardEntry &entry, QWidget *parent)
{
    // Ranks 1 to 3 get the gold look and 4 is the first plain one. The same flag steers the card's
    // accent, the rank circle and the text on it, so they change together.
    const bool podium = entry.rank < 4;
    QVBoxLayout *layout = nullptr;
    QFrame *card = look::card(parent, &layout, 0, podium ? look::Gold : QColor());
    card->setProperty("podium", podium);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel *rank = look::label(u"#%1"_s.arg(entry.rank), 13, podium ? QColor(Qt::white) : QColor(0x42, 0x42, 0x42), QFont::Bold, card);
    rank->setObjectName(u"LeaderRank"_s);
    rank->setFixedSize(40, 40);
    rank->setAlignment(Qt::AlignCenter);
    // The sheet keeps the text colour: without it the style's white showed on the light circle below the podium.
    rank->setStyleSheet(u"color: %1; background: %2; border-radius: 20px;"_s.arg(
        podium ? QColor(Qt::white).name() : QColor(0x42, 0x42, 0x42).name(),
        podium ? look::Gold.darker(115).name() : QColor(0xe0, 0xe0, 0xe0).name()));
    row->addWidget(rank);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // aliasText closes its direction isolate before the space, so the medal keeps its place after
    // the name whichever way the alias is written.
    texts->addWidget(look::label(aliasText(screen, entry.userAlias) + u' ' + tierMedal(entry.tier), 14, ui::OnSurface, QFont::DemiBold, card));
    // Each count in its own plural form ("1 conversion", "3 conversions").
    const locale::Translations &t = screen.translations();
    // The sentence is built in two steps: the counts become finished phrases first, then both go
    // into leaderLine. One sentence with two numbers could not pick a plural form for each. The
    // reference to t holds because the lambda is used only within this function.
    const auto counted = [&t](const QString &key, qint64 n) {
        return locale::translateCount(t, key, n, {{u"count"_s, locale::integerText(n)}});
    };
    texts->addWidget(look::label(screen.tr(u"referral.leaderLine"_s,
                                           {{u"referrals"_s, counted(u"referral.leaderReferrals"_s, entry.totalReferrals)},
                                            {u"conversions"_s, counted(u"referral.leaderConversions"_s,
                                                                       entry.premiumConversions)}}),
                                 12, ui::Muted, QFont::Normal, card));
    row->addLayout(texts, 1);
    row->addWidget(look::label(formatWholeDollars(entry.totalEarnings), 15, ui::Green, QFont::Bold, card));
    layout->addLayout(row);
    return card;
}

} // namespace

// Needs a loaded profile: state.profile is dereferenced without a check, here and again in
// earningsCard. The returned page is a child of parent and owns its cards; it is a snapshot of the
// state, so a change shows only when the page is built again.
QWidget *buildDashboardTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *layout = column(page);
    const PartnerProfile &profile = *state.profile;
    layout->addWidget(codeCard(screen, profile, page));
    layout->addWidget(earningsCard(screen, state, page));
    layout->addWidget(ratesCard(screen, profile, page));
    layout->addWidget(recentCard(screen, profile, page));
    return page;
}

// Lists the entries in the order the state holds them. Unlike the dashboard and payouts pages, it
// does not touch state.profile.
QWidget *buildReferralsTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *layout = column(page, 12);
    if (state.referrals.empty()) {
        // The note needs the page as parent for its labels and the layout to put them in; the
        // return leaves out the list below.
        emptyNote(u"people_outline"_s, screen.tr(u"referral.noReferrals"_s), screen.tr(u"referral.shareToStart"_s), page, layout);
        return page;
    }
    for (const ReferralEntry &entry : state.referrals)
        layout->addWidget(referralCard(screen, entry, page));
    return page;
}

// The same shape as the referrals page: a note when there is nothing to show, otherwise one card
// per entry in the given order.
QWidget *buildLeaderboardTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *layout = column(page, 10);
    if (state.leaderboard.empty()) {
        emptyNote(QString(), screen.tr(u"referral.noLeaderboard"_s), QString(), page, layout);
        return page;
    }
    for (const LeaderboardEntry &entry : state.leaderboard)
        layout->addWidget(leaderCard(screen, entry, page));
    return page;
}

// Two cards: how payouts are made, then what has been requested so far. The first reads
// state.profile without a check, so a profile must be loaded even when the history is all that
// matters.
QWidget *buildPayoutsTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    QVBoxLayout *layout = column(page, 16);
    const PayoutSettings &payout = state.profile->payout;

    QVBoxLayout *methodLayout = nullptr;
    QFrame *method = look::card(page, &methodLayout);
    QPushButton *change = look::textButton(screen.tr(u"referral.change"_s), look::Purple, method);
    change->setObjectName(u"ChangeMethodButton"_s);
    onClick(change, screen, [](ReferralScreen &s) { return s.openPayoutMethodSheet(); });
    methodLayout->addWidget(heading(screen.tr(u"referral.payoutMethod"_s), change, method));
    // Without details there is no method to name, so a warning takes the place of the method and
    // its minimum. The change button in the heading stays in both cases and is the way to set the
    // details up.
    if (!payout.hasPayoutDetails) {
        auto *warning = new QFrame(method);
        warning->setObjectName(u"PayoutWarning"_s);
        warning->setStyleSheet(u"QFrame#PayoutWarning { background: %1; border-radius: 10px; }"_s.arg(
            look::rgba(ui::Orange, 45)));
        auto *line = new QHBoxLayout(warning);
        line->addWidget(look::glyph(u"warning"_s, 20, ui::Orange, warning));
        line->addWidget(look::label(screen.tr(u"referral.setUpPayout"_s), 13, ui::Orange, QFont::Medium,
                                    warning), 1);
        methodLayout->addWidget(warning);
    } else {
        auto *row = new QHBoxLayout;
        row->addWidget(look::glyph(u"payment"_s, 26, ui::Green, method));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *name = look::label(payoutMethodDisplayName(payout.method, screen.translations()), 15, ui::OnSurface, QFont::DemiBold, method);
        name->setObjectName(u"PayoutMethodName"_s);
        texts->addWidget(name);
        texts->addWidget(look::label(screen.tr(u"referral.minimum"_s, {{u"amount"_s, formatMoney(toCents(payout.minThreshold))}}), 12, ui::Muted,
                                     QFont::Normal, method));
        row->addLayout(texts, 1);
        methodLayout->addLayout(row);
    }
    layout->addWidget(method);

    QVBoxLayout *historyLayout = nullptr;
    QFrame *history = look::card(page, &historyLayout);
    historyLayout->addWidget(heading(screen.tr(u"referral.payoutHistory"_s), nullptr, history));
    // There is no early return here, since the card still has to be added to the page; with no
    // payouts the loop below simply does nothing.
    if (state.payouts.empty()) {
        QLabel *none = look::label(screen.tr(u"referral.noPayouts"_s), 14, ui::Grey, QFont::Normal, history);
        none->setAlignment(Qt::AlignCenter);
        historyLayout->addWidget(none);
    }
    for (const PayoutRecord &record : state.payouts) {
        // Icon, colour, label and the choice of a mirrored icon come from this one lookup, so a
        // new status is handled there and not in this loop.
        const PayoutStatusLook status = payoutStatusLook(record.status, screen.translations());
        const QColor colour = look::colour(status.colour);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel *mark = status.mirrored ? look::mirroredGlyph(status.icon, 26, colour, history)
                                       : look::glyph(status.icon, 26, colour, history);
        mark->setObjectName(u"PayoutStatusIcon"_s);
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *amount = look::label(formatMoney(toCents(record.amount)), 15, ui::OnSurface, QFont::DemiBold, history);
        amount->setObjectName(u"PayoutAmount"_s);
        texts->addWidget(amount);
        // The method and the date are isolated separately. Without that, a Latin method name
        // beside a right-to-left date could pull the bullet and the other half out of order.
        texts->addWidget(look::label(locale::isolated(payoutMethodLabel(record.payoutMethod, screen.translations())) + u" • "_s
                                         + locale::isolated(formatRelativeDate(record.requestedAt, screen.today(), screen.translations())),
                                     12, ui::Muted, QFont::Normal, history));
        row->addLayout(texts, 1);
        QLabel *badge = look::label(status.label, 12, colour, QFont::Bold, history);
        badge->setObjectName(u"PayoutStatus"_s);
        // Setting a sheet replaces the old one, so the existing text is read back and extended to
        // keep what the label already had. The addition is bare declarations without a selector,
        // and it joins on properly only to a sheet written the same way.
        badge->setStyleSheet(badge->styleSheet()
                             + u"background: %1; border-radius: 12px; padding: 4px 10px;"_s.arg(look::rgba(colour, 26)));
        // The badge stays on one line; the text column with its stretch gives up the width
        // instead.
        badge->setWordWrap(false);
        row->addWidget(badge);
        historyLayout->addLayout(row);
    }
    layout->addWidget(history);
    return page;
}

} // namespace tolvane::referral
