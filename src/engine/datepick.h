#pragma once

// The hook through which display-free code asks the screens for a date: the date picker of the UI kit
// implements it, and the code that needs a date receives it.

#include <QtCore/QDate>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tolvane::engine {

/// What a date picker is asked: the date it opens on and the first and last selectable dates.
struct DatePickRequest {
    QDate initial{};
    QDate first{};
    QDate last{};
};
/// Shows a date picker; completes with the confirmed date, or none when cancelled.
using DatePickFn = std::function<QCoro::Task<std::optional<QDate>>(DatePickRequest)>;

} // namespace tolvane::engine
