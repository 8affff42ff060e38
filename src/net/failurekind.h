#pragma once

#include <QtCore/QString>

#include <exception>

namespace tolvane::net {

/// What kind of failure `error` is, fit for a log line: a key-store error code, "malformed JSON", "unreadable
/// token", the status and code of a failed request, ... Never the exception's own text, which can quote key-store values or token contents.
QString failureKind(const std::exception &error);

} // namespace tolvane::net
