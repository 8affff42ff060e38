/*
 * Shows the referral programme as one of three views, loading, join or partner, chosen from the
 * dashboard's state. The ReferralDashboard holds the data and does the work; its changed signal
 * leads to rebuild(), which throws the current view away and builds a new one, so the widgets keep
 * no state that must outlast a change. The chosen tab is kept in m_tab for that reason. User
 * actions run as coroutines that open sheets through the Navigator and then call the dashboard or
 * a platform channel. The screen can be destroyed while such a coroutine waits, so code that
 * resumes must check a QPointer before it touches members.
 */
#include "referral/screens/referralscreen.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/numberforms.h"
#include "referral/referraltexts.h"
#include "referral/screens/payoutdialogs.h"
#include "referral/screens/referrallook.h"
#include "settings/securestorage.h"
#include "ui/icontabbar.h"
#include "ui/pageswipe.h"
#include "ui/progressring.h"

#include <QtCore/QCborMap>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tolvane::referral {

namespace {

namespace ui = engine::look;

Q_LOGGING_CATEGORY(lcReferralScreen, "tolvane.referral")

QColor toneColour(MessageTone tone)
{
    // There is no default case, so a compiler can point out a tone that is added later. Warning
    // leaves the switch and takes the orange at the end.
    switch (tone) {
    case MessageTone::Success:
        return ui::Green;
    case MessageTone::Failure:
        return ui::Red;
    case MessageTone::Warning:
        break;
    }
    return ui::Orange;
}

/// The programme's purple views (loading, join) and the partner header.
void paintPurple(QWidget *widget, const QString &name, int radius = 0)
{
    // The name becomes both the object name and the style selector, which keeps the gradient off
    // the child widgets. It must therefore be usable as an ID in a style sheet. The first arg call
    // fills %1 to %3 together, and the second puts the radius in both places marked %4; 0 leaves
    // the corners square.
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(u"QWidget#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3);"
                          " border-bottom-left-radius: %4px; border-bottom-right-radius: %4px; }"_s
                              .arg(name, look::Purple.name(), look::DeepPurple.name())
                              .arg(radius));
}

// The button's text is a single glyph of the icon font, which says nothing to a screen reader, so
// the object name is also set as the accessible name.
QPushButton *iconButton(const QString &icon, const QString &name, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(ui::iconGlyph(icon), parent);
    button->setObjectName(name);
    button->setFont(ui::iconFont(24));
    button->setStyleSheet(ui::textButtonStyle(colour));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    return button;
}

/// A round translucent badge with an icon.
QLabel *badge(const QString &icon, int size, QWidget *parent)
{
    // Glyph size and corner radius are both half the badge: a size of 88 gives a 44 pixel glyph in
    // a circle of radius 44.
    QLabel *label = look::glyph(icon, size / 2, Qt::white, parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"background: rgba(255, 255, 255, 40); border-radius: %1px;"_s.arg(size / 2));
    return label;
}

// This is a free coroutine with its parameters taken by value, so the pointer and the details live
// in its own frame until the save ends. If the dashboard is already gone it answers false, which
// the payout sheet receives as a save that did not happen.
QCoro::Task<bool> saveThrough(QPointer<ReferralDashboard> dashboard, QString method, QMap<QString, QString> details)
{
    if (!dashboard)
        co_return false;
    co_return co_await dashboard->savePayoutMethod(std::move(method), std::move(details));
}

/// The share choices on a desktop, which has no share sheet for a text.
enum class ShareChoice { Copy, Mail };

// Shows the text that will be shared and closes with the button chosen. The screen is used only in
// the constructor, for its translations, and no reference to it is kept.
class ShareSheet final : public QWidget {
public:
    ShareSheet(const ReferralScreen &screen, const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"ShareSheet"_s);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"QWidget#ShareSheet { background: %1; border-radius: 20px; }"_s.arg(ui::Surface.name()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 18, 20, 20);
        layout->setSpacing(14);
        layout->addWidget(look::label(screen.tr(u"referral.shareTitle"_s), 17, ui::OnSurface, QFont::Bold, this));
        QLabel *preview = look::label(text, 13, ui::Muted, QFont::Normal, this);
        preview->setStyleSheet(u"background: %1; border-radius: 10px; padding: 12px;"_s.arg(ui::Card.name()));
        layout->addWidget(preview);
        auto *buttons = new QHBoxLayout;
        QPushButton *copy = look::filledButton(screen.tr(u"referral.copy"_s), look::Purple, this);
        copy->setObjectName(u"ShareCopy"_s);
        QPushButton *mail = look::filledButton(screen.tr(u"referral.sendByMail"_s), ui::Blue, this);
        mail->setObjectName(u"ShareMail"_s);
        buttons->addWidget(copy);
        buttons->addWidget(mail);
        layout->addLayout(buttons);
        // The value handed to finish is a ShareChoice, the type shareReferral() names in
        // showSheet, and the two must stay the same. Without a navigator a click does nothing. The
        // connections below copy this lambda, since it is local to the constructor.
        const auto finish = [this](ShareChoice choice) {
            if (auto *navigator = engine::Navigator::of(this))
                navigator->finish(this, choice);
        };
        connect(copy, &QPushButton::clicked, this, [finish] { finish(ShareChoice::Copy); });
        connect(mail, &QPushButton::clicked, this, [finish] { finish(ShareChoice::Mail); });
    }
};

} // namespace

// Without translations in the services the screen falls back to English, so m_translations can be
// dereferenced later. The dashboard's initialiser reads m_api, so m_api must be declared before
// m_dashboard in the class: members are initialised in the order of declaration, not in the order
// of this list.
ReferralScreen::ReferralScreen(ReferralScreenServices services, QWidget *parent)
    : QWidget(parent), m_api(services.transport), m_channels(services.channels), m_clock(services.clock),
      m_linkBase(services.linkBase),
      m_translations(services.translations ? services.translations : locale::Translations::load(u"en"_s)),
      m_dashboard(new ReferralDashboard(
          ReferralService(m_api, ReferralCacheScope{&services.secure, services.userId, &services.clock}),
          services.timings, this)),
      m_root(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(u"ReferralScreen"_s);
    setStyleSheet(u"QWidget#ReferralScreen { background: %1; }"_s.arg(ui::Background.name()));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_dashboard->setTranslations(m_translations);
    // Both signals are connected before the first load starts, so that nothing the load reports on
    // its way is missed.
    connect(m_dashboard, &ReferralDashboard::changed, this, &ReferralScreen::rebuild);
    connect(m_dashboard, &ReferralDashboard::message, this, &ReferralScreen::showMessage);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] {
        // The refresh key does nothing on the join view, where there is no profile to refresh, nor
        // during a load.
        if (m_dashboard->state().profile && !m_dashboard->state().isLoading) {
            QCoro::Task<> refreshing = refreshDashboard();
            Q_UNUSED(refreshing);
        }
    });
    // A first view is put in place before loading begins, so the screen is not empty while the
    // load waits. Dropping the returned task does not cancel it: a QCoro coroutine goes on after
    // its Task object is destroyed. The same holds for the click handlers below that start a task
    // and let it go.
    rebuild();
    QCoro::Task<> loading = m_dashboard->loadDashboard();
    Q_UNUSED(loading);
}

// The date comes from the clock passed in with the services, not straight from the system.
QDate ReferralScreen::today() const
{
    return m_clock.today();
}

// The early return avoids building the whole view again for the tab already shown, for instance
// when a swipe at the first or last tab is clamped to the same index.
void ReferralScreen::selectTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    rebuild();
}

// Replaces the whole view with one built from the current state. It runs on each change of the
// dashboard and on a change of tab, so anything that must survive it belongs in the dashboard's
// state or in a member such as m_tab.
void ReferralScreen::rebuild()
{
    const ReferralDashboardState &state = m_dashboard->state();
    // Loading is tested first, so the loading view also covers a profile that is already held.
    // partnerView() dereferences the profile and may be called only when there is one, which this
    // order ensures.
    QWidget *next = state.isLoading ? loadingView() : !state.profile ? joinView() : partnerView();
    if (m_view) {
        m_root->removeWidget(m_view);
        // The old view may be the source of the signal being handled, as when its tab bar calls
        // selectTab(), so it must not be deleted on the spot. It is hidden at once because
        // deleteLater() leaves it alive until control is back in the event loop.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = next;
    m_root->addWidget(next);
    // A child added to a shown screen would only show on the next turn of the event loop.
    next->show();
}

// Closes the screen through the navigator that holds it, without a result; outside a navigator it
// does nothing.
void ReferralScreen::pop()
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

void ReferralScreen::showMessage(const QString &text, MessageTone tone)
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, std::chrono::seconds(3), toneColour(tone));
}

void ReferralScreen::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showMessage(u"✓ "_s + tr(u"referral.copied"_s), MessageTone::Success);
}

QCoro::Task<> ReferralScreen::refreshDashboard()
{
    co_await m_dashboard->refreshDashboard();
}

// Builds the share text, lets the user choose in a ShareSheet, then copies the text or hands it to
// the mail program. Without a profile or a referral code there is nothing to share and no sheet
// opens.
QCoro::Task<> ReferralScreen::shareReferral()
{
    const ReferralDashboardState &state = m_dashboard->state();
    if (!state.profile || state.profile->referralCode.isEmpty())
        co_return;
    // The text is made before the sheet opens and kept in the coroutine, so what is shared is what
    // the preview showed, even if the profile changes in the meantime.
    const QString text = referralShareText(m_linkBase, state.profile->referralCode, *m_translations);
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<ReferralScreen> self(this);
    const std::optional<ShareChoice> choice = co_await navigator->showSheet<ShareChoice>(new ShareSheet(*this, text));
    // The sheet may have closed without a choice, or the screen may have been destroyed during the
    // wait. In both cases nothing more is done.
    if (!self || !choice)
        co_return;
    if (*choice == ShareChoice::Copy)
        copyToClipboard(text);
    else
        co_await sendByMail(text);
}

// Opens the system's mail program with subject and body filled in. The text is taken by value
// because the coroutine still needs its arguments after it has been suspended.
QCoro::Task<> ReferralScreen::sendByMail(QString text)
{
    // Every value percent-encoded, so the text cannot add fields or headers of its own.
    const QUrl url = QUrl::fromEncoded("mailto:?subject=" + QUrl::toPercentEncoding(tr(u"referral.shareSubject"_s))
                                       + "&body=" + QUrl::toPercentEncoding(text));
    QCborMap arguments;
    // FullyEncoded keeps the escapes made above, where "a&b" has become "a%26b". The default form
    // of toString() decodes many of them, spaces for instance.
    arguments.insert(u"url"_s, url.toString(QUrl::FullyEncoded));
    QPointer<ReferralScreen> self(this);
    // This stays false if the call throws and also if the reply is not a boolean, since toBool()
    // then gives false. Both end in the same warning as a plain refusal.
    bool launched = false;
    try {
        const QCborValue reply = co_await m_channels.invoke(engine::services::urlLauncher::Channel,
                                                            engine::services::urlLauncher::Launch, arguments);
        launched = reply.toBool();
    } catch (const std::exception &e) {
        qCInfo(lcReferralScreen) << "mail link failed:" << e.what();
    }
    // The screen can disappear while the launcher answers, so the warning goes through the checked
    // pointer.
    if (self && !launched)
        self->showMessage(self->tr(u"referral.noMailProgram"_s), MessageTone::Warning);
}

// Opens the sheet for choosing how payouts are made, starting from the method in the profile, if
// there is one. The sheet saves through the callback, so its result is not used here, and no
// member is touched after the wait.
QCoro::Task<> ReferralScreen::openPayoutMethodSheet()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    const ReferralDashboardState &state = m_dashboard->state();
    const std::optional<QString> method = state.profile ? state.profile->payout.method : std::nullopt;
    QPointer<ReferralDashboard> dashboard(m_dashboard);
    // The callback holds a QPointer to the dashboard and not the screen, so it can tell when the
    // dashboard has gone. It is an ordinary lambda that starts saveThrough(); were it a coroutine
    // itself, its captures would have to outlive each suspension.
    auto *sheet = new PayoutMethodDialog(m_translations, method, [dashboard](QString chosen, QMap<QString, QString> details) {
        return saveThrough(dashboard, std::move(chosen), std::move(details));
    });
    co_await navigator->showSheet<bool>(sheet);
}

// Takes the user from the withdraw button to a request: first the payout details, then the amount,
// then the call to the dashboard. While an earlier request is still running it returns at once, so
// no second dialog opens on top of it.
QCoro::Task<> ReferralScreen::openWithdrawal()
{
    const ReferralDashboardState &state = m_dashboard->state();
    if (state.isRequestingPayout)
        co_return;
    const PayoutSettings payout = state.profile ? state.profile->payout : PayoutSettings{};
    // With no payout details the user is sent to the method sheet instead. The withdrawal is not
    // taken up again after that sheet, even when a method was saved; it has to be started anew.
    if (!payout.hasPayoutDetails) {
        showMessage(tr(u"referral.setUpPayoutFirst"_s), MessageTone::Warning);
        co_await openPayoutMethodSheet();
        co_return;
    }
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<ReferralScreen> self(this);
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    // The dialog gets the balance as it stands now, in whole cents, and checks the amount against
    // that copy. A change in the dashboard while it is open does not reach it.
    const std::optional<WithdrawalChoice> choice = co_await navigator->showSheet<WithdrawalChoice>(
        new WithdrawalDialog(m_translations, m_dashboard->availableCents(), payout), options);
    if (!self || !choice)
        co_return;
    // The wish to change the method is looked at first, so an amount in the same choice would not
    // be requested. As above, the withdrawal does not continue after the sheet.
    if (choice->changeMethod) {
        co_await self->openPayoutMethodSheet();
        co_return;
    }
    if (choice->cents) {
        QPointer<ReferralDashboard> dashboard(m_dashboard);
        co_await dashboard->requestWithdrawal(*choice->cents);
    }
}

QWidget *ReferralScreen::loadingView()
{
    // The views are made without a parent; rebuild() adds them to the root layout, which gives
    // them to the screen.
    auto *view = new QWidget;
    paintPurple(view, u"ReferralLoading"_s);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(badge(u"card_giftcard"_s, 88, view), 0, Qt::AlignHCenter);
    auto *spinner = new QProgressBar(view);
    // A range from 0 to 0 makes the bar a busy indicator with no percentage, since the length of
    // the load is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 4);
    spinner->setStyleSheet(u"QProgressBar { background: rgba(255,255,255,50); border: none; border-radius: 2px; }"
                           "QProgressBar::chunk { background: white; }"_s);
    layout->addSpacing(24);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    QLabel *text = look::label(tr(u"referral.loading"_s), 15, Qt::white, QFont::Medium, view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return view;
}

// Builds the page for a user without a partner profile: a fixed bar with the back button, and
// below it a scrolling column with the features, the commission rates and the join button.
QWidget *ReferralScreen::joinView()
{
    auto *view = new QWidget;
    paintPurple(view, u"ReferralJoin"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 8, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 0, 16, 0);
    QPushButton *back = iconButton(u"arrow_back"_s, u"BackButton"_s, Qt::white, view);
    connect(back, &QPushButton::clicked, this, &ReferralScreen::pop);
    bar->addWidget(back);
    bar->addWidget(look::label(tr(u"referral.programme"_s), 18, Qt::white, QFont::Bold, view), 1);
    column->addLayout(bar);

    // Only the host scrolls. It takes the remaining height through its stretch of 1 at the end,
    // while the bar above keeps its place.
    auto *host = new QWidget(view);
    QWidget *content = ui::scrollContent(host);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(badge(u"card_giftcard"_s, 88, content), 0, Qt::AlignHCenter);
    const auto centred = [content](const QString &text, int size, QFont::Weight weight, const QColor &colour) {
        QLabel *label = look::label(text, size, colour, weight, content);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    layout->addWidget(centred(tr(u"referral.earnWith"_s), 24, QFont::Bold, Qt::white));
    layout->addWidget(centred(tr(u"referral.earnSubtitle"_s), 14, QFont::Normal,
                              QColor(255, 255, 255, 210)));
    const std::tuple<QString, QString, QString> features[] = {
        {u"percent"_s, tr(u"referral.featureRate"_s), tr(u"referral.featureRateText"_s)},
        {u"account_tree"_s, tr(u"referral.featureGenerations"_s), tr(u"referral.featureGenerationsText"_s)},
        {u"emoji_events"_s, tr(u"referral.featureTiers"_s), tr(u"referral.featureTiersText"_s)},
        {u"payments"_s, tr(u"referral.featurePayouts"_s), tr(u"referral.featurePayoutsText"_s)},
    };
    for (const auto &[icon, title, line] : features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        QLabel *mark = badge(icon, 44, content);
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(look::label(title, 15, Qt::white, QFont::Bold, content));
        texts->addWidget(look::label(line, 13, QColor(255, 255, 255, 200), QFont::Normal, content));
        row->addLayout(texts, 1);
        layout->addLayout(row);
    }
    auto *rates = new QFrame(content);
    rates->setObjectName(u"JoinRates"_s);
    rates->setStyleSheet(u"QFrame#JoinRates { background: white; border-radius: 14px; }"_s);
    auto *ratesLayout = new QVBoxLayout(rates);
    ratesLayout->setContentsMargins(16, 14, 16, 14);
    ratesLayout->addWidget(look::label(tr(u"referral.commissionRates"_s), 15, QColor(0x21, 0x21, 0x21), QFont::Bold, rates));
    auto *chips = new QHBoxLayout;
    const std::tuple<QString, QString, QColor> chipTexts[] = {
        {u"10-18%"_s, tr(u"referral.gen1"_s), ui::Green}, {u"5-13%"_s, tr(u"referral.gen2"_s), ui::Blue}, {u"2-10%"_s, tr(u"referral.gen3"_s), ui::Orange}};
    for (const auto &[value, name, colour] : chipTexts) {
        auto *chip = new QFrame(rates);
        chip->setObjectName(u"RateChip"_s);
        // The chip's background is the colour of its figure at alpha 40 of 255, about 16 percent,
        // so the figure in full colour stays readable on it.
        chip->setStyleSheet(u"QFrame#RateChip { background: %1; border-radius: 10px; }"_s.arg(look::rgba(colour, 40)));
        auto *chipLayout = new QVBoxLayout(chip);
        QLabel *v = look::label(value, 16, colour, QFont::Bold, chip);
        QLabel *n = look::label(name, 12, QColor(0x61, 0x61, 0x61), QFont::Normal, chip);
        v->setAlignment(Qt::AlignCenter);
        n->setAlignment(Qt::AlignCenter);
        chipLayout->addWidget(v);
        chipLayout->addWidget(n);
        chips->addWidget(chip);
    }
    ratesLayout->addLayout(chips);
    ratesLayout->addWidget(look::label(tr(u"referral.twelveMonths"_s), 12, QColor(0x61, 0x61, 0x61),
                                       QFont::Normal, rates));
    layout->addWidget(rates);

    // The busy state is read once, while the button is built. It changes on screen when rebuild()
    // makes a new button, not by an update of this one.
    const bool joining = m_dashboard->state().isJoining;
    auto *join = new QPushButton(tr(u"referral.join"_s), content);
    join->setObjectName(u"JoinButton"_s);
    tolvane::ui::showButtonBusy(join, joining, tr(u"referral.join"_s), look::Purple);
    join->setMinimumHeight(50);
    join->setCursor(Qt::PointingHandCursor);
    join->setStyleSheet(u"QPushButton { background: white; color: %1; border-radius: 12px; font-weight: bold; font-size: 16px; }"
                        "QPushButton:disabled { color: %2; }"_s.arg(look::Purple.name(), ui::Grey.name()));
    connect(join, &QPushButton::clicked, this, [this] {
        QCoro::Task<> joining = m_dashboard->joinProgramme();
        Q_UNUSED(joining);
    });
    layout->addWidget(join);
    layout->addStretch();
    column->addWidget(host, 1);
    return view;
}

QWidget *ReferralScreen::header(const PartnerProfile &profile, QWidget *parent)
{
    auto *head = new QWidget(parent);
    paintPurple(head, u"ReferralHeader"_s, 24);
    auto *layout = new QVBoxLayout(head);
    layout->setContentsMargins(12, 10, 12, 20);
    layout->setSpacing(16);
    auto *bar = new QHBoxLayout;
    QPushButton *back = iconButton(u"arrow_back"_s, u"BackButton"_s, Qt::white, head);
    connect(back, &QPushButton::clicked, this, &ReferralScreen::pop);
    bar->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(look::label(tr(u"referral.dashboardTitle"_s), 19, Qt::white, QFont::Bold, head));
    titles->addWidget(look::label(tierTitle(profile.tier, translations()), 13, QColor(255, 255, 255, 200), QFont::Normal, head));
    bar->addLayout(titles, 1);
    QPushButton *refresh = iconButton(u"refresh"_s, u"RefreshButton"_s, Qt::white, head);
    refresh->setToolTip(tr(u"referral.refreshTip"_s));
    // The button is off while a refresh runs, so a second one cannot be started from here. A later
    // rebuild() reads the flag again and sets the new button to match.
    refresh->setEnabled(!m_dashboard->state().isRefreshing);
    connect(refresh, &QPushButton::clicked, this, [this] {
        QCoro::Task<> refreshing = refreshDashboard();
        Q_UNUSED(refreshing);
    });
    bar->addWidget(refresh);
    QPushButton *share = iconButton(u"share"_s, u"HeaderShareButton"_s, Qt::white, head);
    connect(share, &QPushButton::clicked, this, [this] {
        QCoro::Task<> sharing = shareReferral();
        Q_UNUSED(sharing);
    });
    bar->addWidget(share);
    layout->addLayout(bar);
    layout->addWidget(figures(profile, head));
    return head;
}

QWidget *ReferralScreen::figures(const PartnerProfile &profile, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::tuple<QString, QString, QString> figures[] = {
        {u"people"_s, locale::integerText(profile.stats.totalReferrals), tr(u"referral.referrals"_s)},
        {u"star"_s, locale::integerText(profile.stats.premiumConversions), tr(u"referral.conversions"_s)},
        // In cents, as the earnings card below writes the same sum ("$100.90", not "$101").
        {u"attach_money"_s, formatMoney(toCents(profile.earnings.total)), tr(u"referral.earned"_s)},
    };
    for (const auto &[icon, value, name] : figures) {
        auto *box = new QFrame(row);
        box->setObjectName(u"Figure"_s);
        box->setStyleSheet(u"QFrame#Figure { background: rgba(255,255,255,38); border-radius: 12px; }"_s);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setSpacing(2);
        QLabel *mark = look::glyph(icon, 22, Qt::white, box);
        mark->setAlignment(Qt::AlignCenter);
        QLabel *number = look::label(value, 20, Qt::white, QFont::Bold, box);
        number->setObjectName(u"FigureValue"_s);
        number->setAlignment(Qt::AlignCenter);
        QLabel *caption = look::label(name, 12, QColor(255, 255, 255, 200), QFont::Normal, box);
        caption->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(mark);
        boxLayout->addWidget(number);
        boxLayout->addWidget(caption);
        // The same stretch for each box shares out the width of the row between them.
        layout->addWidget(box, 1);
    }
    return row;
}

// Stands in for a tab page when the state carries an error. Retry runs the full loadDashboard(),
// the same call the constructor makes, and not refreshDashboard().
QWidget *ReferralScreen::errorView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    QLabel *mark = look::glyph(u"error_outline"_s, 56, ui::Red, view);
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);
    QLabel *text = look::label(tr(u"referral.loadError"_s), 16, ui::OnSurface, QFont::DemiBold, view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    QPushButton *retry = look::filledButton(tr(u"common.retry"_s), look::Purple, view);
    retry->setObjectName(u"RetryButton"_s);
    connect(retry, &QPushButton::clicked, this, [this] {
        QCoro::Task<> loading = m_dashboard->loadDashboard();
        Q_UNUSED(loading);
    });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

// Wraps the content of one tab in a scrolling page. The builders receive the screen as well as the
// state, so their widgets can use its actions and translations. A new Tab value needs a case here,
// or its page stays empty.
QWidget *ReferralScreen::tabPage(Tab tab, QWidget *parent)
{
    auto *host = new QWidget(parent);
    QWidget *content = ui::scrollContent(host);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    const ReferralDashboardState &state = m_dashboard->state();
    switch (tab) {
    case Tab::Dashboard:
        layout->addWidget(buildDashboardTab(*this, state, content));
        break;
    case Tab::Referrals:
        layout->addWidget(buildReferralsTab(*this, state, content));
        break;
    case Tab::Leaderboard:
        layout->addWidget(buildLeaderboardTab(*this, state, content));
        break;
    case Tab::Payouts:
        layout->addWidget(buildPayoutsTab(*this, state, content));
        break;
    }
    // The stretch takes the spare height, so short content stays at the top of the page.
    layout->addStretch();
    return host;
}

// Puts together the header, the tab bar and the page of the current tab. It needs a profile in the
// state.
QWidget *ReferralScreen::partnerView()
{
    const ReferralDashboardState &state = m_dashboard->state();
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(*state.profile, view));

    auto *tabs = new tolvane::ui::IconTabBar(look::Gold, ui::Muted, view);
    tabs->setObjectName(u"ReferralTabs"_s);
    // The order must follow the values of Tab, because a tab's index is cast straight to Tab and
    // m_tab is cast back to an index.
    const std::pair<QString, QString> names[] = {{u"dashboard"_s, tr(u"referral.tabDashboard"_s)},
                                                 {u"people"_s, tr(u"referral.referrals"_s)},
                                                 {u"leaderboard"_s, tr(u"referral.tabLeaderboard"_s)},
                                                 {u"account_balance_wallet"_s, tr(u"referral.tabPayouts"_s)}};
    for (const auto &[icon, name] : names)
        tabs->addIconTab(icon, name);
    // The index is set before the signal is connected. Otherwise building the bar would itself
    // call selectTab() and could change m_tab or start another rebuild() inside this one.
    tabs->setCurrentIndex(int(m_tab));
    connect(tabs, &QTabBar::currentChanged, this, [this](int index) { selectTab(Tab(index)); });
    layout->addWidget(tabs);
    // An error replaces only the page; header and tabs stay usable. The swipe is attached to
    // whichever of the two is shown, and its result is clamped: at index 0 a step of -1 stays 0,
    // and selectTab() then does nothing.
    QWidget *page = state.error ? errorView(view) : tabPage(m_tab, view);
    layout->addWidget(page, 1);
    // The tabs also follow a sideways drag or swipe over the page and the keyboard, as the other tabbed screens.
    new tolvane::ui::PageSwipe(page, [this](int delta) { selectTab(Tab(std::clamp(int(m_tab) + delta, 0, int(Tab::Payouts)))); });
    return view;
}

} // namespace tolvane::referral
