#pragma once

#include "account/accounttimings.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tolvane::net { class HttpTransport; }
namespace tolvane::locale { class Translations; }

namespace tolvane::account {


/// The text member `key` of a JSON object; nullopt when `object` is no object or the member is no text.
std::optional<QString> jsonText(const nlohmann::json &object, const char *key);

/// How the account screens name a failure: our own wording of an ApiError in the language of `t`, else its text
/// form (the server's words), any other error's own text.
QString describeFailure(const std::exception &error, const locale::Translations &t);

/// The status and decoded body of an account request's reply.
struct AccountReply {
    int statusCode = 0;
    nlohmann::json body;
    /// Only a sign-in refused for an expired client version sets it.
    bool versionExpired = false;

    /// A text member of the body ("message", "email").
    std::optional<QString> text(const char *key) const { return jsonText(body, key); }
};

/// Proof that the server accepted a reset code for an address in this run of the recovery flow: only
/// `AccountRequests::verifyPasswordReset` makes one, and only a holder may ask for a new password.
class VerifiedReset {
public:
    const QString &email() const { return m_email; }

private:
    friend class AccountRequests;
    explicit VerifiedReset(QString email) : m_email(std::move(email)) {}
    QString m_email;
};

/// Starts the websocket session of the signed-in user (the session watch's `connectIfSignedIn`).
using SessionChannelStarter = std::function<QCoro::Task<>()>;

/// The requests of the account screens: sign-in, registration, e-mail confirmation and password recovery.
/// JSON POSTs through the account transport, without a token. Every failure is an ApiError: one passed on from
/// the transport, or the request's own fixed error for anything else (an unreadable reply, missing fields).
///
/// The transport and its session service must outlive every request started here.
class AccountRequests {
public:
    explicit AccountRequests(net::HttpTransport &transport, AccountTimings timings = {},
                             SessionChannelStarter startSessionChannel = {});

    QCoro::Task<QString> deviceId();

    /// Signs in with a body holding "deviceId", "login" and "password": adds the client's version and platform,
    /// stores the session of the reply and yields its status and body. A 403 "VERSION_EXPIRED" reply yields
    /// versionExpired (its tokens, when it has both, are stored so the session reports the expired version).
    QCoro::Task<AccountReply> login(nlohmann::ordered_json body);
    /// Registers with the screen's body (client version and platform are added) and stores the session.
    QCoro::Task<AccountReply> registerAccount(nlohmann::ordered_json body);
    /// What follows a sign-in: stores the tokens, waits, starts the websocket session and reads back the
    /// signed-in user's id; nullopt when the stored token names nobody.
    QCoro::Task<std::optional<QString>> completeSignIn(QString token, QString refreshToken);
    /// The user id of the stored access token ("_id", else "user_id"), or nullopt.
    QCoro::Task<std::optional<QString>> readSignedInUserId();

    /// Asks for a reset code for an e-mail address (any text with "@") or a user name. True when the server
    /// acknowledged it with its usual text.
    QCoro::Task<bool> requestPasswordReset(QString identifier);
    QCoro::Task<VerifiedReset> verifyPasswordReset(QString identifier, qint64 code);
    /// Sets the new password of a verified address; yields the decoded reply.
    QCoro::Task<nlohmann::json> resetPassword(VerifiedReset reset, QString newPassword);

    /// Creates the unverified user of an address; the server mails it a confirmation code.
    QCoro::Task<AccountReply> createUnverifiedUser(QString email);
    QCoro::Task<AccountReply> verifyUnverifiedEmail(QString email, qint64 code);

    const AccountTimings &timings() const { return m_timings; }

private:
    QCoro::Task<AccountReply> signIn(nlohmann::ordered_json body);
    QCoro::Task<AccountReply> registerOnce(nlohmann::ordered_json body);
    QCoro::Task<bool> askForResetCode(QString identifier);
    QCoro::Task<VerifiedReset> checkResetCode(QString identifier, qint64 code);
    QCoro::Task<nlohmann::json> setNewPassword(VerifiedReset reset, QString newPassword);
    QCoro::Task<AccountReply> post(QByteArray body, QString path, QString operation);
    QCoro::Task<nlohmann::ordered_json> withClientInfo(nlohmann::ordered_json body);

    net::HttpTransport &m_transport;
    AccountTimings m_timings;
    SessionChannelStarter m_startSessionChannel;
};

} // namespace tolvane::account
