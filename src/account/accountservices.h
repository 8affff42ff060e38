#pragma once

#include "locale/translations.h"
#include "engine/clock.h"
#include "account/accountrequests.h"
#include "account/accounttimings.h"
#include "net/httptransport.h"

#include <memory>
#include <optional>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::net { class SessionService; }
namespace tolvane::account {

/// A sign-in the server refused for the app's version, kept for the sign-in screen that comes next: the
/// update-required screen stands between the two and signs out, which builds a new sign-in screen.
struct SignInRefusal {
    QString message;
    QString identifier;
};

/// What the account screens share: the account transport and its requests, the translation table, the clock,
/// the waits and the random source of the greetings. Created with the transport at start-up and kept for the
/// life of the program, so that a sign-in finishing after its screen has gone still has everything it uses.
class AccountServices {
public:
    explicit AccountServices(net::HttpTransport &transport,
                             std::shared_ptr<const locale::Translations> translations = locale::Translations::identity(),
                             AccountTimings timings = {}, SessionChannelStarter startSessionChannel = {},
                             const engine::Clock &clock = engine::systemClock(),
                             net::RandomSource random = net::defaultRandomSource());

    net::HttpTransport &transport() { return m_transport; }
    net::SessionService &session();
    settings::SecureStorage &secureStorage();
    AccountRequests &requests() { return m_requests; }
    const AccountTimings &timings() const { return m_timings; }
    const engine::Clock &clock() const { return m_clock; }
    /// A random whole number in [0, bound).
    quint32 random(quint32 bound) const { return m_random(bound); }

    const locale::Translations &translations() const { return *m_translations; }
    void setTranslations(std::shared_ptr<const locale::Translations> translations);
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;

    /// Keeps the refusal until the next sign-in screen takes it.
    void keepSignInRefusal(SignInRefusal refusal) { m_refusal = std::move(refusal); }
    /// The kept refusal, once.
    std::optional<SignInRefusal> takeSignInRefusal() { return std::exchange(m_refusal, std::nullopt); }

private:
    net::HttpTransport &m_transport;
    std::shared_ptr<const locale::Translations> m_translations;
    AccountTimings m_timings;
    AccountRequests m_requests;
    const engine::Clock &m_clock;
    net::RandomSource m_random;
    std::optional<SignInRefusal> m_refusal;
};

} // namespace tolvane::account
