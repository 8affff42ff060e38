/*
 * Runs the referral programme's calls to the server and keeps the replies to its reading calls in
 * a per-user cache. The public methods hand copies of the client and the cache scope, as a
 * Context, to free coroutines that do the work. A list or profile reply must pass the success
 * check and the record readers before its raw "data" is cached, and a cached value goes through
 * the same readers again. The profile and the invited users ask the server first and fall back on
 * the cache; the leaderboard and the payout history ask the cache first. Operations that change
 * the account drop the cached entries they make out of date.
 */
#include "referral/referralservice.h"

#include "engine/clock.h"
#include "locale/translations.h"
#include "net/apiclient.h"
#include "net/apierror.h"
#include "net/httptransport.h"
#include "net/localtimestamp.h"
#include "net/requestfailure.h"
#include "settings/securestorage.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;
using nlohmann::ordered_json;

namespace tolvane::referral {

namespace {

Q_LOGGING_CATEGORY(lcReferral, "tolvane.referral")

/// What every operation keeps in its own frame: copies, so the service may go while the operation runs.
struct Context {
    net::ApiClient api;
    // Must stay declared before `storeAlive`, whose initializer reads it: members are initialized
    // in declaration order.
    ReferralCacheScope cache;
    /// The store's (and with it the clock's) owner may go while a request waits, as at sign-out: once it
    /// has, the operation neither reads nor writes the cache nor reads that clock.
    std::weak_ptr<const void> storeAlive = cache.store ? cache.store->lifetime() : std::weak_ptr<const void>();

    bool scopeAlive() const { return cache.store && !storeAlive.expired(); }
    // Call this anew after each wait instead of keeping the reference: the scope's clock may be
    // gone by then, and the call falls back to the system clock.
    const engine::Clock &clock() const { return cache.clock && scopeAlive() ? *cache.clock : engine::systemClock(); }
    // Without a user id nothing is cached, since the entries of different users would otherwise
    // share one key.
    bool caches() const { return scopeAlive() && !cache.userId.isEmpty(); }
    QString key(const QString &kind) const
    {
        // The user id keeps accounts apart: for user "u7" and kind "k" the key is the prefix
        // followed by "u7_k". The common prefix is what clearCacheIn looks for.
        return QString::fromLatin1(ReferralService::CachePrefix) + cache.userId + u'_' + kind;
    }
};

/// The JSON object of a 2xx reply; nullptr for anything else (a binary or non-object reply).
const json *replyObject(const net::ResponseBody &body)
{
    // The pointer returned points into `body`, so callers keep the body in their own frame for as
    // long as they use the reply.
    const json *reply = std::get_if<json>(&body);
    return reply && reply->is_object() ? reply : nullptr;
}

bool succeeded(const json *reply)
{
    // Strict on purpose of type: only the JSON boolean true counts, so 1, "true" or a missing
    // member is no success. A null reply is accepted here, which lets callers pass replyObject's
    // result straight in.
    if (!reply)
        return false;
    const auto it = reply->find("success");
    return it != reply->end() && it->is_boolean() && it->get<bool>();
}

/// A member that is present and not null.
const json *member(const json &object, const char *key)
{
    const auto it = object.find(key);
    // A null member is treated like an absent one, so callers test one pointer for both. It points
    // into `object` and lives no longer than that.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

/// A result in our own words: the English table's for the logs, the key for the screen.
template<typename Result>
Result ownWords(bool success, const QString &key)
{
    return Result{success, locale::Translations::english()->translate(key), key};
}

/// The server's text under `field` where it gave one, else our own words of `key`.
template<typename Result>
Result replyOr(bool success, const json *reply, const char *field, const QString &key)
{
    const json *value = reply ? member(*reply, field) : nullptr;
    // With the server's own text the key stays empty, which tells the screen to show the message
    // as it is. A value of another type under `field` counts as no text.
    if (value && value->is_string())
        return Result{success, QString::fromStdString(value->get<std::string>()), {}};
    return ownWords<Result>(success, key);
}

QString errorMessage(const net::ApiError &error)
{
    return error.message().isEmpty() ? error.toString() : error.message();
}

/// The key of the error's own words where the program worded it without figures of its own to fill in.
QString errorKey(const net::ApiError &error)
{
    // A key whose words need figures is withheld, because the result carries only the key and the
    // screen would have nothing to fill in. The message then has to serve.
    return error.textParams().isEmpty() ? error.textKey() : QString();
}

// Gives the cached "data" of `kind`, or nullopt for every kind of miss: no cache scope, a store
// that fails, an entry that does not parse, a bad time stamp or an age out of bounds. Callers
// therefore need not tell a broken entry from an absent one.
QCoro::Task<std::optional<json>> readCacheIn(Context context, QString kind)
{
    if (!context.caches())
        co_return std::nullopt;
    const QString key = context.key(kind);
    std::optional<QString> stored;
    try {
        stored = co_await context.cache.store->read(key);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    // With exceptions switched off, a broken text gives a discarded value, which is no object and
    // so ends as a miss below.
    const json entry = json::parse(stored->toStdString(), nullptr, false);
    if (!entry.is_object())
        co_return std::nullopt;
    const json *stamp = member(entry, "timestamp");
    if (!stamp || !stamp->is_string())
        co_return std::nullopt;
    const std::optional<QDateTime> writtenAt = net::parseIsoTimestamp(QString::fromStdString(stamp->get<std::string>()));
    if (!writtenAt)
        co_return std::nullopt;
    // The age is negative when the entry's stamp lies ahead of the clock, for instance after the
    // clock was set back.
    const qint64 ageMs = context.clock().nowMsecs() - writtenAt->toMSecsSinceEpoch();
    const qint64 freshMs = qint64(context.cache.freshFor.count()) * 1000;
    const qint64 slackMs = qint64(context.cache.futureSlack.count()) * 1000;
    // The upper bound is exclusive, the lower one inclusive. With `freshFor` at 300 s and
    // `futureSlack` at 60 s, ages from -60000 to 299999 ms are fresh; 300000 and -60001 are not,
    // and the entry is removed.
    if (ageMs < freshMs && ageMs >= -slackMs) {
        const auto data = entry.find("data");
        if (data == entry.end())
            co_return std::nullopt;
        co_return *data;
    }
    // A failing removal changes nothing for the caller: the entry is out of bounds and counts as a
    // miss either way.
    try {
        co_await context.cache.store->remove(key);
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Stores `data` with the time of writing, in the shape readCacheIn expects. A failure of the store
// is logged and swallowed, so an operation that already has its records from the server still
// returns them.
QCoro::Task<> writeCacheIn(Context context, QString kind, json data)
{
    if (!context.caches())
        co_return;
    ordered_json entry;
    // The two JSON types keep their objects differently, so the value crosses over as text.
    entry["data"] = ordered_json::parse(data.dump());
    entry["timestamp"] = net::localIsoTimestamp(context.clock().now()).toStdString();
    try {
        co_await context.cache.store->write(context.key(kind), QString::fromStdString(entry.dump()));
    } catch (const std::exception &e) {
        qCInfo(lcReferral) << "cache write failed:" << e.what();
    }
}

// Drops the profile together with the invited users, since both describe the same partner account.
// The leaderboard and the payout history stay.
QCoro::Task<> clearProfileCacheIn(Context context)
{
    if (!context.caches())
        co_return;
    try {
        co_await context.cache.store->remove(context.key(QString::fromLatin1(ReferralService::ProfileKind)));
        co_await context.cache.store->remove(context.key(QString::fromLatin1(ReferralService::InvitedUsersKind)));
    } catch (const std::exception &) {
    }
}

QCoro::Task<> removeCacheIn(Context context, QString kind)
{
    if (!context.caches())
        co_return;
    try {
        co_await context.cache.store->remove(context.key(kind));
    } catch (const std::exception &) {
    }
}

QCoro::Task<> clearCacheIn(Context context)
{
    if (!context.cache.store)
        co_return;
    try {
        // The loop walks a copy of the store's entries, so removing from the store does not
        // disturb the iterators. It matches the prefix alone, not the user id, and so clears the
        // entries of all users while leaving the store's other keys in place.
        const QMap<QString, QString> entries = co_await context.cache.store->readAll();
        for (auto it = entries.keyBegin(); it != entries.keyEnd(); ++it)
            if (it->startsWith(QLatin1String(ReferralService::CachePrefix)))
                co_await context.cache.store->remove(*it);
    } catch (const std::exception &) {
    }
}

// Not a coroutine itself: the request is built at the call, and the task comes from the caller's
// `context.api`. Callers await it at once, while their context is alive in their own frame.
QCoro::Task<net::ResponseBody> send(Context &context, const char *method, const QString &path, const char *tag,
                                    std::optional<ordered_json> body = std::nullopt)
{
    return context.api.sendWithRetry(context.api.request(QString::fromLatin1(method), path, std::move(body)),
                                     QString::fromLatin1(tag));
}

/// The list of a list reply, read with `reader`; empty for a reply that is no success or has no "data". The
/// reply is cached only once every item has been read, so an unreadable list never stands in the cache.
template<typename Record>
QCoro::Task<std::vector<Record>> fetchList(Context context, const char *tag, QString path, QString kind,
                                           Record (*reader)(const json &, const engine::Clock &))
{
    // Kept in the frame because `reply` and `data` point into it, also across the wait for the
    // cache write.
    const net::ResponseBody body = co_await send(context, "GET", path, tag);
    const json *reply = replyObject(body);
    const json *data = succeeded(reply) ? member(*reply, "data") : nullptr;
    if (!data)
        co_return std::vector<Record>();
    // Throws ReferralReadError at the first item that cannot be read, which leaves an older cache
    // entry untouched.
    std::vector<Record> records = readRecordList(*data, reader, context.clock());
    co_await writeCacheIn(context, kind, *data);
    co_return records;
}

/// Network first: the server's list, or a fresh cached one when the server cannot be reached.
template<typename Record>
QCoro::Task<std::vector<Record>> networkFirstList(Context context, const char *tag, QString path, QString kind,
                                                  Record (*reader)(const json &, const engine::Clock &))
{
    // The failure is carried out of the handler because co_await is not allowed inside a catch
    // block, and the cache read below has to wait.
    std::exception_ptr failure;
    try {
        co_return co_await fetchList(context, tag, path, kind, reader);
    } catch (...) {
        failure = std::current_exception();
    }
    // A refusal or an unreadable reply goes on to the caller, so old data does not hide it. Only
    // when the cache may stand in does a miss turn into an empty list.
    if (!ReferralService::cacheMayStandIn(failure))
        std::rethrow_exception(failure);
    const std::optional<json> cached = co_await readCacheIn(context, kind);
    if (!cached)
        co_return std::vector<Record>();
    co_return readRecordList(*cached, reader, context.clock());
}

/// Cache first: a fresh cached list without asking the server; every failure gives an empty list.
template<typename Record>
QCoro::Task<std::vector<Record>> cacheFirstList(Context context, const char *tag, QString path, QString kind,
                                                Record (*reader)(const json &, const engine::Clock &))
{
    try {
        // A hit returns without any request, so a change on the server shows only once the entry
        // has aged out or been removed.
        if (const std::optional<json> cached = co_await readCacheIn(context, kind))
            co_return readRecordList(*cached, reader, context.clock());
        co_return co_await fetchList(context, tag, path, kind, reader);
    } catch (const std::exception &e) {
        qCInfo(lcReferral) << tag << "failed:" << e.what();
        co_return std::vector<Record>();
    }
}

// Gives the profile, or nullopt for a user who is no partner or a reply without success or data.
// "No partner" also clears the cached profile, while a failed request may be answered from it.
// Other failures are thrown to the caller.
QCoro::Task<std::optional<PartnerProfile>> fetchProfileIn(Context context)
{
    const QString kind = QString::fromLatin1(ReferralService::ProfileKind);
    std::exception_ptr failure;
    bool notPartner = false;
    try {
        const net::ResponseBody body = co_await send(context, "GET", u"/api/affiliate/my-profile"_s,
                                                     "get_affiliate_profile");
        const json *reply = replyObject(body);
        if (!succeeded(reply))
            co_return std::nullopt;
        // Only an explicit false means "no partner"; with the member absent, null or of another
        // type, "data" decides.
        if (const json *partner = member(*reply, "isPartner"); partner && partner->is_boolean() && !partner->get<bool>()) {
            notPartner = true;
        } else if (const json *data = member(*reply, "data")) {
            PartnerProfile profile = readPartnerProfile(*data, context.clock());
            co_await writeCacheIn(context, kind, *data);
            co_return profile;
        } else {
            co_return std::nullopt;
        }
    } catch (const net::ApiError &error) {
        // A 404 is an answer here, not a failure: it takes the same path as "isPartner": false. It
        // must be caught before the cache is considered, or a former partner's profile could not
        // be cleared.
        if (error.statusCode() == 404)
            notPartner = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (notPartner) {
        co_await clearProfileCacheIn(context);
        co_return std::nullopt;
    }
    // Every path that gets here has set `failure`, which rethrow_exception needs: it must not be
    // given a null pointer.
    if (!ReferralService::cacheMayStandIn(failure))
        std::rethrow_exception(failure);
    const std::optional<json> cached = co_await readCacheIn(context, kind);
    if (!cached)
        co_return std::nullopt;
    co_return readPartnerProfile(*cached, context.clock());
}

QCoro::Task<BecomePartnerResult> becomePartnerIn(Context context)
{
    std::optional<BecomePartnerResult> result;
    bool answered = false;
    try {
        const net::ResponseBody body = co_await send(context, "POST", u"/api/affiliate/become-partner"_s,
                                                     "become_affiliate_partner", ordered_json::object());
        // Set before the reply is examined, so the cache is cleared even when the check below
        // throws: the server may have made the account by then.
        answered = true;
        const json *reply = replyObject(body);
        if (succeeded(reply)) {
            // "referralCode" is only checked, not returned: a wrong type turns the reply into a
            // failure through the last handler. Absent or null passes.
            if (const json *data = member(*reply, "data"); data && data->is_object())
                if (const json *code = member(*data, "referralCode"); code && !code->is_string())
                    throw ReferralReadError("\"referralCode\" is not a text");
            result = replyOr<BecomePartnerResult>(true, reply, "message", u"referral.msg.becamePartner"_s);
        } else {
            result = replyOr<BecomePartnerResult>(false, reply, "error", u"referral.msg.partnerFailed"_s);
        }
    } catch (const net::ApiError &error) {
        // Status 0 stands for no answer from the server. A refusal such as 409 counts as an answer
        // and clears the cache too.
        answered = error.statusCode() != 0;
        const QString message = errorMessage(error);
        // Case-sensitive search in the error's text: a message with "already" in it is replaced by
        // our own wording and key, which the screen can translate.
        result = message.contains(u"already"_s) ? ownWords<BecomePartnerResult>(false, u"referral.msg.alreadyPartner"_s)
                                                : BecomePartnerResult{false, message, errorKey(error)};
    } catch (const std::exception &) {
        result = ownWords<BecomePartnerResult>(false, u"referral.msg.partnerFailed"_s);
    }
    // Done out here because the handlers cannot wait. Each branch above has set `result`, so it
    // can be dereferenced below.
    if (answered)
        co_await clearCacheIn(context);
    co_return *result;
}

QCoro::Task<bool> updatePayoutSettingsIn(Context context, QString method, QMap<QString, QString> details)
{
    ordered_json detailJson = ordered_json::object();
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        detailJson[it.key().toStdString()] = it.value().toStdString();
    bool saved = false;
    try {
        // Built before the wait: GCC mishandles braced JSON temporaries inside a co_await expression.
        ordered_json request = ordered_json::object();
        request["payoutMethod"] = method.toStdString();
        request["payoutDetails"] = detailJson;
        const net::ResponseBody body = co_await send(context, "PUT", u"/api/affiliate/payout-settings"_s,
                                                     "update_payout_settings", std::move(request));
        saved = succeeded(replyObject(body));
    } catch (const std::exception &) {
        co_return false;
    }
    // The cached profile carries the payout settings, so it would show the old ones until it aged
    // out.
    if (saved)
        co_await clearProfileCacheIn(context);
    co_return saved;
}

// Sends one payout request and turns every reply or standard exception into a result. Afterwards
// it drops cached data by what is known: after a 400 both the payout history and the profile
// entries go, after status 0 only the history.
QCoro::Task<PayoutRequestResult> requestPayoutIn(Context context, double amount, QString clientRequestId)
{
    // A non-finite amount would go out as null: never send it.
    if (!std::isfinite(amount))
        co_return ownWords<PayoutRequestResult>(false, u"referral.msg.payoutFailed"_s);
    std::optional<PayoutRequestResult> result;
    bool answered = false;
    try {
        ordered_json request = ordered_json::object();
        request["amount"] = amount;
        // An empty id is left out of the request altogether, not sent as an empty text.
        if (!clientRequestId.isEmpty())
            request["clientRequestId"] = clientRequestId.toStdString();
        const net::ResponseBody body = co_await send(context, "POST", u"/api/affiliate/payout/request"_s,
                                                     "request_payout", std::move(request));
        answered = true;
        const json *reply = replyObject(body);
        if (succeeded(reply)) {
            // As in becomePartnerIn, a status of the wrong type makes the result a failure
            // although `answered` stays true, so the profile cache is still cleared.
            if (const json *data = member(*reply, "data"); data && data->is_object())
                if (const json *status = member(*data, "status"); status && !status->is_string())
                    throw ReferralReadError("\"status\" is not a text");
            result = replyOr<PayoutRequestResult>(true, reply, "message", u"referral.msg.payoutSubmitted"_s);
        } else {
            result = replyOr<PayoutRequestResult>(false, reply, "error", u"referral.msg.payoutFailed"_s);
        }
    } catch (const net::ApiError &error) {
        answered = error.statusCode() != 0;
        result = PayoutRequestResult{false, errorMessage(error), errorKey(error)};
    } catch (const std::exception &) {
        result = ownWords<PayoutRequestResult>(false, u"referral.msg.payoutFailed"_s);
    }
    // Without a reply the payout may still have been booked: the history must come from the server next time.
    co_await removeCacheIn(context, QString::fromLatin1(ReferralService::PayoutHistoryKind));
    if (answered)
        co_await clearProfileCacheIn(context);
    co_return *result;
}

// Nullopt means there was no code to check; a default ReferralCodeCheck means the check was made
// but gave no usable answer. Failures are not thrown, and the request goes out through plain
// `send` instead of sendWithRetry.
QCoro::Task<std::optional<ReferralCodeCheck>> validateIn(Context context, QString code)
{
    // Upper case comes before the encoding: "ab/c1" becomes "AB/C1" and then "AB%2FC1", so the
    // slash cannot start a new path segment.
    const QString upper = code.toUpper();
    if (upper.isEmpty())
        co_return std::nullopt;
    // The code is the user's text: it goes into the path as one encoded segment.
    const QString path = u"/api/affiliate/validate-code/"_s + QString::fromLatin1(QUrl::toPercentEncoding(upper));
    const net::Headers headers{{u"Content-Type"_s, net::HttpTransport::jsonContentType()}};
    try {
        const net::Reply reply = co_await context.api.send(path, headers, u"GET"_s);
        const json body = json::parse(reply.text().toStdString(), nullptr, false);
        // `value` gives null for an absent member, and null is not equal to true, so a missing
        // "success" or one of another type fails the test.
        if (reply.statusCode != 200 || !body.is_object() || body.value("success", json()) != true)
            co_return ReferralCodeCheck();
        ReferralCodeCheck check;
        check.valid = body.value("valid", json()) == true;
        if (const auto alias = body.find("referrerAlias"); alias != body.end() && alias->is_string())
            check.referrerAlias = QString::fromStdString(alias->get<std::string>());
        co_return check;
    } catch (const std::exception &) {
        co_return ReferralCodeCheck();
    }
}

} // namespace

ReferralService::ReferralService(net::ApiClient &api) : m_api(api) {}

ReferralService::ReferralService(net::ApiClient &api, ReferralCacheScope cache) : m_api(api), m_cache(std::move(cache))
{
}

// Decides whether cached data may replace a failed request: yes for status 0, for 500 and above,
// and for a RequestFailure of kind Exhausted. So 503 allows it, while 404 or a ReferralReadError
// does not. No failure at all gives false.
bool ReferralService::cacheMayStandIn(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const net::ApiError &error) {
        return error.statusCode() == 0 || error.statusCode() >= 500;
    } catch (const net::RequestFailure &f) {
        return f.kind() == net::RequestFailure::Kind::Exhausted;
    } catch (...) {
        return false;
    }
}

// Like the other operations below, a plain function that returns the free coroutine's task. Turned
// into a coroutine member, it would use `this` after a wait, and the service could no longer go
// while the task runs.
QCoro::Task<std::optional<ReferralCodeCheck>> ReferralService::validateReferralCode(QString code)
{
    return validateIn(Context{m_api, m_cache}, std::move(code));
}

QCoro::Task<std::optional<PartnerProfile>> ReferralService::fetchProfile()
{
    return fetchProfileIn(Context{m_api, m_cache});
}

QCoro::Task<std::vector<LeaderboardEntry>> ReferralService::fetchLeaderboard()
{
    return cacheFirstList(Context{m_api, m_cache}, "get_affiliate_leaderboard",
                          u"/api/affiliate/leaderboard?period=all_time&limit=50"_s, QString::fromLatin1(LeaderboardKind),
                          &readLeaderboardEntry);
}

// Unlike the leaderboard and the payout history, this can throw, so callers must handle a refused
// request.
QCoro::Task<std::vector<ReferralEntry>> ReferralService::fetchInvitedUsers()
{
    return networkFirstList(Context{m_api, m_cache}, "get_invited_users",
                            u"/api/affiliate/invited-users?limit=50&offset=0"_s, QString::fromLatin1(InvitedUsersKind),
                            &readReferralEntry);
}

// Being cache first, this relies on requestPayoutIn removing the entry; otherwise a new payout
// would stay out of the list while the entry is fresh.
QCoro::Task<std::vector<PayoutRecord>> ReferralService::fetchPayoutHistory()
{
    return cacheFirstList(Context{m_api, m_cache}, "get_payout_history",
                          u"/api/affiliate/payout/history?limit=20&offset=0"_s, QString::fromLatin1(PayoutHistoryKind),
                          &readPayoutRecord);
}

QCoro::Task<BecomePartnerResult> ReferralService::becomePartner()
{
    return becomePartnerIn(Context{m_api, m_cache});
}

QCoro::Task<bool> ReferralService::updatePayoutSettings(QString method, QMap<QString, QString> details)
{
    return updatePayoutSettingsIn(Context{m_api, m_cache}, std::move(method), std::move(details));
}

QCoro::Task<PayoutRequestResult> ReferralService::requestPayout(double amount, QString clientRequestId)
{
    return requestPayoutIn(Context{m_api, m_cache}, amount, std::move(clientRequestId));
}

QString ReferralService::cacheKey(const QString &kind) const
{
    return Context{m_api, m_cache}.key(kind);
}

// Reading is not free of effects: an entry that is too old or too far in the future is removed
// from the store.
QCoro::Task<std::optional<json>> ReferralService::readCache(QString kind)
{
    return readCacheIn(Context{m_api, m_cache}, std::move(kind));
}

QCoro::Task<> ReferralService::writeCache(QString kind, json data)
{
    return writeCacheIn(Context{m_api, m_cache}, std::move(kind), std::move(data));
}

QCoro::Task<> ReferralService::clearProfileCache()
{
    return clearProfileCacheIn(Context{m_api, m_cache});
}

QCoro::Task<> ReferralService::clearCache()
{
    return clearCacheIn(Context{m_api, m_cache});
}

} // namespace tolvane::referral
