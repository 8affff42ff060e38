#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::net { class ApiClient; }
namespace tolvane::account {


/// What the server said of a referral code.
struct ReferralCodeCheck {
    bool valid = false;
    std::optional<QString> referrerAlias;

    bool operator==(const ReferralCodeCheck &) const = default;
};

/// The referral programme's requests that the sign-up needs.
class ReferralService {
public:
    explicit ReferralService(net::ApiClient &api);

    /// Checks a code (upper-cased) with the server. Nullopt for an empty code; never fails: any failure or
    /// unexpected reply counts as not valid.
    QCoro::Task<std::optional<ReferralCodeCheck>> validateReferralCode(QString code);

private:
    net::ApiClient &m_api;
};

} // namespace tolvane::account
