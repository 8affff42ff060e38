#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <type_traits>

namespace tolvane::engine {

/// The bounded pool every background job runs on (at least two threads, at most the core count).
QThreadPool &backgroundPool();

/// Runs `job` on the background pool and completes with its result on the caller's thread. A job takes and
/// returns plain values: no pointers into UI objects, and it opens its own database connection. A job that
/// throws completes the awaiting coroutine with that exception (QUnhandledException for non-Qt exceptions).
template<typename Fn>
auto runInBackground(Fn job) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using Result = std::invoke_result_t<Fn>;
    QFuture<Result> future = QtConcurrent::run(&backgroundPool(), std::move(job));
    if constexpr (std::is_void_v<Result>) {
        co_await future; // rethrows the job's exception, if any
    } else {
        co_return co_await future;
    }
}

} // namespace tolvane::engine
