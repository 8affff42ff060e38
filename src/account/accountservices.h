#pragma once

#include "app/translations.h"
#include "engine/clock.h"
#include "net/accountrequests.h"
#include "net/accounttimings.h"
#include "net/httptransport.h"

#include <memory>

namespace tolvane::net {

class SecureStorage;
class SessionService;

/// What the account screens share: the account transport and its requests, the translation table, the clock,
/// the waits and the random source of the greetings. Created with the transport at start-up and kept for the
/// life of the program, so that a sign-in finishing after its screen has gone still has everything it uses.
class AccountServices {
public:
    explicit AccountServices(HttpTransport &transport,
                             std::shared_ptr<const app::Translations> translations = app::Translations::identity(),
                             AccountTimings timings = {}, SessionChannelStarter startSessionChannel = {},
                             const engine::Clock &clock = engine::systemClock(),
                             RandomSource random = defaultRandomSource());

    HttpTransport &transport() { return m_transport; }
    SessionService &session();
    SecureStorage &secureStorage();
    AccountRequests &requests() { return m_requests; }
    const AccountTimings &timings() const { return m_timings; }
    const engine::Clock &clock() const { return m_clock; }
    /// A random whole number in [0, bound).
    quint32 random(quint32 bound) const { return m_random(bound); }

    const app::Translations &translations() const { return *m_translations; }
    void setTranslations(std::shared_ptr<const app::Translations> translations);
    QString tr(const QString &key, const app::TranslationParams &params = {}) const;

private:
    HttpTransport &m_transport;
    std::shared_ptr<const app::Translations> m_translations;
    AccountTimings m_timings;
    AccountRequests m_requests;
    const engine::Clock &m_clock;
    RandomSource m_random;
};

} // namespace tolvane::net
