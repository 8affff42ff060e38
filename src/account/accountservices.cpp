/*
 * Holds the objects the account screens share and hands them out. Session and secure storage are
 * reached through the transport, and texts go through the current translation table, which can be
 * swapped at run time.
 */
#include "account/accountservices.h"

#include "net/sessionservice.h"

namespace tolvane::account {

// The transport and the clock are kept as references and must outlive this object. A null table
// becomes the identity table, so tr can dereference the pointer unchecked.
AccountServices::AccountServices(net::HttpTransport &transport, std::shared_ptr<const locale::Translations> translations,
                                 AccountTimings timings, SessionChannelStarter startSessionChannel,
                                 const engine::Clock &clock, net::RandomSource random)
    : m_transport(transport), m_translations(translations ? std::move(translations) : locale::Translations::identity()),
      m_timings(timings), m_requests(transport, timings, std::move(startSessionChannel)), m_clock(clock),
      m_random(std::move(random))
{
}

net::SessionService &AccountServices::session()
{
    return m_transport.session();
}

settings::SecureStorage &AccountServices::secureStorage()
{
    return m_transport.session().secureStorage();
}

void AccountServices::setTranslations(std::shared_ptr<const locale::Translations> translations)
{
    if (translations)
        m_translations = std::move(translations);
}

QString AccountServices::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_translations->translate(key, params);
}

} // namespace tolvane::account
