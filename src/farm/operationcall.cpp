/*
 * Sends an operation's request, reads the reply, and writes a sync result into the local database
 * in a background job. A caller awaits the sending half first, then passes a result to the writing
 * half, which reports per kind what was written. Failures travel as exceptions of distinct types,
 * and the error text function picks the wording by type.
 */
#include "farm/operationcall.h"

#include "engine/background.h"
#include "farm/logging.h"
#include "farm/owndatabase.h"
#include "net/apierror.h"
#include "net/requestfailure.h"
#include "sync/syncresultapplier.h"

namespace tolvane::farm {

QString operationErrorText(const std::exception &error)
{
    // The first type that matches decides the text; what() is used only for an exception that is
    // none of these.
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

QCoro::Task<sync::OperationReply> sendOperation(net::ApiClient &api, QString method, QString path,
                                                std::optional<nlohmann::json> body, QString tag, QString defaultText)
{
    // Stands outside the try block, so a failed request reaches the caller unchanged and is not
    // taken for an unreadable reply.
    const net::ResponseBody reply = co_await api.sendWithRetry(api.request(method, path, std::move(body)), tag);
    try {
        co_return sync::parseOperationReply(reply, defaultText);
    } catch (const sync::OperationFailed &) {
        throw;
    } catch (const std::exception &e) {
        throw net::ApiClient::parseFailure(e);
    }
}

bool anyKindFailed(const sync::KindResults &kinds)
{
    for (const auto &[kind, written] : kinds.entries())
        if (!written)
            return true;
    return false;
}

QCoro::Task<AppliedReply> applyReplyInBackground(db::FarmDatabaseOptions options,
                                                 std::shared_ptr<const sync::SyncResult> result,
                                                 std::optional<qint64> deletionsFarmId,
                                                 std::function<void(db::FarmDatabase &)> afterwards)
{
    // The result must not be null. One without data still starts a job when there is an afterwards
    // step to run.
    if (!result->hasData() && !afterwards)
        co_return AppliedReply{};
    if (deletionsFarmId && *deletionsFarmId <= 0 && result->hasDeletions())
        qCWarning(lcFarm) << "a reply's deleted ids name no farm; they are left to the next sync";
    // With farm id 7 the deleted ids are applied too; with 0 or no id only the entities are
    // written, and just the 0 case logs the warning above.
    const bool deletions = deletionsFarmId && *deletionsFarmId > 0 && result->hasDeletions();
    const qint64 farmId = deletionsFarmId.value_or(0);
    auto job = [options, result, deletions, farmId, afterwards]() {
        try {
            return withOwnDatabase(options, [&](db::FarmDatabase &db) {
                sync::KindResults kinds;
                if (result->hasData())
                    kinds = deletions ? sync::SyncResultApplier::apply(db, *result, farmId)
                                      : sync::SyncResultApplier::applyEntities(db, *result);
                // Runs even when some kind was not written. If it throws, the whole job fails and
                // the kinds gathered so far are not returned.
                if (afterwards)
                    afterwards(db);
                return kinds;
            });
        } catch (const std::exception &e) {
            throw DatabaseJobError(QString::fromUtf8(e.what()));
        }
    };
    AppliedReply applied;
    applied.kinds = co_await engine::runInBackground(std::move(job));
    applied.failed = anyKindFailed(applied.kinds);
    co_return applied;
}

} // namespace tolvane::farm
