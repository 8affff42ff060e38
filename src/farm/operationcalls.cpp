/*
 * Carries one API operation from request to stored reply and words its failures. Sending raises
 * refusals, request failures and unreadable replies as exceptions; writing runs in a background
 * job and returns a result per kind. An exception can be turned into fixed text or into a wording
 * that is translated when a table is supplied. The client request ids handled here let a repeated
 * request be recognised as the same one.
 */
#include "farm/operationcalls.h"

#include "engine/background.h"
#include "farm/logging.h"
#include "farm/owndatabase.h"
#include "locale/translations.h"
#include "net/apierror.h"
#include "net/requestfailure.h"
#include "sync/offlinereport.h"
#include "sync/syncresultapplier.h"

#include <QtCore/QUuid>

using nlohmann::json;

namespace tolvane::farm {

QCoro::Task<sync::OperationReply> sendOperation(net::ApiClient &api, OperationCall call)
{
    // Built before the id is added to the path, since the same key must be found again on a later
    // try and in the succeeded call below. Method "delete" and path "/x" give "DELETE /x".
    const QString onceKey = call.method.toUpper() + u' ' + call.path;
    if (call.once)
        call.path = net::RepeatRequestIds::pathWithId(call.path, call.once->idFor(onceKey));
    const net::ResponseBody body = co_await api.sendWithRetry(api.request(call.method, call.path, call.body), call.tag);
    try {
        sync::OperationReply reply = sync::parseOperationReply(body, call.refusalKey);
        // Reached only once the reply has been parsed. A lost reply, a refusal or an unreadable
        // reply throws first, so the id is not reported as used up.
        if (call.once)
            call.once->succeeded(onceKey);
        co_return reply;
    } catch (const sync::OperationFailed &) {
        // Without this handler the general one below would turn a refusal into a parse failure and
        // hide the server's message.
        throw;
    } catch (const std::exception &e) {
        throw net::ApiClient::parseFailure(e);
    }
}

QCoro::Task<sync::KindResults> applyOperationResult(db::FarmDatabaseOptions options,
                                                   std::shared_ptr<const sync::SyncResult> result,
                                                   std::optional<qint64> deletionsFarmId,
                                                   std::function<void(db::FarmDatabase &)> afterwards)
{
    if (!result->hasData() && !afterwards)
        co_return sync::KindResults{};
    if (deletionsFarmId && *deletionsFarmId <= 0 && result->hasDeletions())
        qCWarning(lcFarm) << "a reply's deleted ids name no farm; they are left to the next sync";
    // Deleted ids need a farm to be applied within, so a missing, zero or negative id leaves only
    // the entities to write.
    const bool deletions = deletionsFarmId && *deletionsFarmId > 0 && result->hasDeletions();
    const qint64 farmId = deletionsFarmId.value_or(0);
    // Options and callback are moved into the job, so nothing below may use them; the shared
    // pointer keeps the result alive until the job is done.
    auto job = [options = std::move(options), result, deletions, farmId, afterwards = std::move(afterwards)]() {
        try {
            return withOwnDatabase(options, [&](db::FarmDatabase &db) {
                sync::KindResults kinds;
                if (result->hasData())
                    kinds = deletions ? sync::SyncResultApplier::apply(db, *result, farmId)
                                      : sync::SyncResultApplier::applyEntities(db, *result);
                // Comes after the entities are written, so it sees the new rows on the same
                // database object.
                if (afterwards)
                    afterwards(db);
                return kinds;
            });
        } catch (const std::exception &e) {
            // Every standard exception of the job, the callback's included, leaves as one type
            // with its text kept, which operationErrorText recognises.
            throw DatabaseJobError(QString::fromUtf8(e.what()));
        }
    };
    co_return co_await engine::runInBackground(std::move(job));
}

bool anyFailed(const sync::KindResults &kinds)
{
    // An empty result counts as no failure.
    for (const auto &[kind, written] : kinds.entries())
        if (!written)
            return true;
    return false;
}

QString operationErrorText(const std::exception &error)
{
    if (const auto *failed = dynamic_cast<const sync::OperationFailed *>(&error))
        return failed->message();
    if (const auto *api = dynamic_cast<const net::ApiError *>(&error))
        return api->toString();
    if (const auto *request = dynamic_cast<const net::RequestFailure *>(&error))
        return request->message();
    if (const auto *job = dynamic_cast<const DatabaseJobError *>(&error))
        return job->text();
    return QString::fromUtf8(error.what());
}

Wording errorWordsOf(const std::exception &error)
{
    QString key;
    locale::TranslationParams params;
    // An API error without a key fails this test, leaves the key empty and ends in the plain text
    // fallback below.
    if (const auto *api = dynamic_cast<const net::ApiError *>(&error); api && !api->textKey().isEmpty()) {
        key = api->textKey();
        for (const auto &[name, value] : api->textParams())
            params.append(std::pair<QString, QVariant>(name, value));
    } else if (const auto *request = dynamic_cast<const net::RequestFailure *>(&error)) {
        key = request->textKey();
        for (const auto &[name, value] : request->textParams())
            params.append(std::pair<QString, QVariant>(name, value));
    } else if (const auto *failed = dynamic_cast<const sync::OperationFailed *>(&error)) {
        key = failed->textKey();
    }
    // Without a key there is nothing to translate, so the text is the same in each language.
    if (key.isEmpty())
        return sameWords(operationErrorText(error));
    return wordsOf(std::move(key), std::move(params));
}

QString shownErrorText(const std::exception &error, const locale::Translations &t)
{
    return errorWordsOf(error)(t);
}

void withClientRequestId(json &body)
{
    sync::giveClientRequestId(body);
}

json ClientRequestIds::stamped(json body)
{
    // The comparison uses the body as it was before stamping; storing the stamped one would make
    // each retry look new. Only the last body is remembered: sending A, A, B, A gives ids 1, 1, 2,
    // 3. The empty id marks the first call, when a null body would otherwise equal the initial
    // m_last.
    if (m_id.empty() || body != m_last) {
        m_last = body;
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    }
    // Replaces an id the body already carries. A body that is no object is returned unchanged.
    if (body.is_object())
        body["clientRequestId"] = m_id;
    return body;
}

namespace {

// One reader for both json types, which differ in how they keep their members.
template<typename Json>
std::optional<qint64> integerMember(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->template get<qint64>();
    // Text "12" gives 12, while "12.5" and "" give none. The flag is needed because a failed
    // conversion also returns 0, which "0" gives rightly.
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->template get<std::string>()).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> integerIn(const json &map, const char *key)
{
    return integerMember(map, key);
}

std::optional<qint64> integerIn(const nlohmann::ordered_json &map, const char *key)
{
    return integerMember(map, key);
}

} // namespace tolvane::farm
