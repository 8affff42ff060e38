/*
 * Asks the server whether a referral code is valid and folds the outcome into a small result:
 * nothing for an empty code, a default not-valid check for a failed request or odd reply, else the
 * server's answer.
 */
#include "account/referralservice.h"

#include "net/apiclient.h"
#include "net/httptransport.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace tolvane::account {

ReferralService::ReferralService(net::ApiClient &api) : m_api(api) {}

QCoro::Task<std::optional<ReferralCodeCheck>> ReferralService::validateReferralCode(QString code)
{
    const QString upper = code.toUpper();
    if (upper.isEmpty())
        co_return std::nullopt;
    // The code is the user's text: it goes into the path as one encoded segment.
    const QString path = u"/api/affiliate/validate-code/"_s + QString::fromLatin1(QUrl::toPercentEncoding(upper));
    const net::Headers headers{{u"Content-Type"_s, net::HttpTransport::jsonContentType()}};
    try {
        const net::Reply reply = co_await m_api.send(path, headers, u"GET"_s);
        // With exceptions turned off, broken JSON yields a discarded value, which is_object
        // refuses on the next line. That test must precede value(), which throws on anything but
        // an object.
        const nlohmann::json body = nlohmann::json::parse(reply.text().toStdString(), nullptr, false);
        if (reply.statusCode != 200 || !body.is_object() || body.value("success", nlohmann::json()) != true)
            co_return ReferralCodeCheck();
        ReferralCodeCheck check;
        // Only the JSON boolean true counts: a missing field reads as null, and the string "true"
        // is not equal either.
        check.valid = body.value("valid", nlohmann::json()) == true;
        if (const auto alias = body.find("referrerAlias"); alias != body.end() && alias->is_string())
            check.referrerAlias = QString::fromStdString(alias->get<std::string>());
        co_return check;
    } catch (const std::exception &) {
        co_return ReferralCodeCheck();
    }
}

} // namespace tolvane::account
