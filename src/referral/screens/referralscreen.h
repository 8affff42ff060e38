#pragma once

#include "engine/clock.h"
#include "locale/translations.h"
#include "net/apiclient.h"
#include "referral/referraldashboard.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QStackedLayout;
class QTabBar;
class QVBoxLayout;

namespace tolvane::engine { class Channels; }
namespace tolvane::net { class HttpTransport; }
namespace tolvane::settings { class SecureStorage; }

namespace tolvane::referral {

/// What the referral screen talks through: the server, the key store of its cache, the platform's channels
/// (the URL opener of the e-mail share), the clock, and who is signed in.
struct ReferralScreenServices {
    net::HttpTransport &transport;
    settings::SecureStorage &secure;
    engine::Channels &channels;
    const engine::Clock &clock;
    /// The signed-in user: the cache is theirs alone.
    QString userId;
    /// The product's web site, "https://host" without a trailing slash; referral links live under it.
    QString linkBase;
    ReferralTimings timings;
    /// The language the programme's screens speak; English where none is given.
    std::shared_ptr<const locale::Translations> translations = {};
};

/// The referral programme: the join offer for a user who is no partner, else the affiliate dashboard with its
/// header, three headline figures and the Dashboard, Referrals, Leaderboard and Payouts tabs. The refresh button
/// (or F5) stands in for pulling the page down.
class ReferralScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReferralScreen)
public:
    enum class Tab { Dashboard, Referrals, Leaderboard, Payouts };

    explicit ReferralScreen(ReferralScreenServices services, QWidget *parent = nullptr);

    ReferralDashboard &dashboard() { return *m_dashboard; }
    Tab currentTab() const { return m_tab; }
    void selectTab(Tab tab);

    /// Puts the text on the clipboard and says so.
    void copyToClipboard(const QString &text);
    /// Offers the share message: copy it, or send it by e-mail. Nothing for an empty code.
    QCoro::Task<> shareReferral();
    QCoro::Task<> openPayoutMethodSheet();
    QCoro::Task<> openWithdrawal();
    QCoro::Task<> refreshDashboard();
    /// A snack bar of 3 seconds on the tone's colour; nothing once the screen has gone.
    void showMessage(const QString &text, MessageTone tone);

    const QString &linkBase() const { return m_linkBase; }
    const locale::Translations &translations() const { return *m_translations; }
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const
    {
        return m_translations->translate(key, params);
    }
    QDate today() const;

private:
    void rebuild();
    QWidget *loadingView();
    QWidget *joinView();
    QWidget *partnerView();
    QWidget *header(const PartnerProfile &profile, QWidget *parent);
    QWidget *figures(const PartnerProfile &profile, QWidget *parent);
    QWidget *errorView(QWidget *parent);
    QWidget *tabPage(Tab tab, QWidget *parent);
    void pop();
    QCoro::Task<> sendByMail(QString text);

    net::ApiClient m_api;
    engine::Channels &m_channels;
    const engine::Clock &m_clock;
    QString m_linkBase;
    std::shared_ptr<const locale::Translations> m_translations;
    ReferralDashboard *m_dashboard;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_view;
    Tab m_tab = Tab::Dashboard;
};

/// The tab pages, functions of the screen's state (referraltabs.cpp).
QWidget *buildDashboardTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent);
QWidget *buildReferralsTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent);
QWidget *buildLeaderboardTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent);
QWidget *buildPayoutsTab(ReferralScreen &screen, const ReferralDashboardState &state, QWidget *parent);

} // namespace tolvane::referral
