#include "net/accountservices.h"

#include "net/sessionservice.h"

namespace tolvane::net {

AccountServices::AccountServices(HttpTransport &transport, std::shared_ptr<const app::Translations> translations,
                                 AccountTimings timings, SessionChannelStarter startSessionChannel,
                                 const engine::Clock &clock, RandomSource random)
    : m_transport(transport), m_translations(translations ? std::move(translations) : app::Translations::identity()),
      m_timings(timings), m_requests(transport, timings, std::move(startSessionChannel)), m_clock(clock),
      m_random(std::move(random))
{
}

SessionService &AccountServices::session()
{
    return m_transport.session();
}

SecureStorage &AccountServices::secureStorage()
{
    return m_transport.session().secureStorage();
}

void AccountServices::setTranslations(std::shared_ptr<const app::Translations> translations)
{
    if (translations)
        m_translations = std::move(translations);
}

QString AccountServices::tr(const QString &key, const app::TranslationParams &params) const
{
    return m_translations->translate(key, params);
}

} // namespace tolvane::net
