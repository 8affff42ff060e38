#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::net { class ApiError; }
namespace tolvane::access {


/// How an error notice looks (its icon and colour), in this order.
enum class ErrorType { warning, error, retry, login, connection };

/// "ErrorType.warning", ...
QString toString(ErrorType type);

/// What the shared error dialog shows for one failure. The action button appears only when the notice has
/// both an action and its label.
struct ErrorNotice {
    QString title;
    QString message;
    std::optional<QString> actionLabel;
    std::function<void()> action;
    ErrorType kind = ErrorType::error;
};

/// The notice for a failed server request, chosen by the HTTP status and, within it, by the error code. All
/// texts are translated with `t`; the server's message (shown as plain text) stands in where a code has no
/// translated message. `openSignIn` is the action of the two notices that lead to the sign-in.
ErrorNotice buildErrorNotice(const net::ApiError &error, const locale::Translations &t, std::function<void()> openSignIn);
/// The notice for any other failure, classified by its text (sockets and connections, timeouts, the rest).
ErrorNotice buildErrorNotice(const QString &errorText, const locale::Translations &t);
/// The notice for whatever was caught: an ApiError by status, anything else by its text.
ErrorNotice buildErrorNotice(const std::exception_ptr &error, const locale::Translations &t,
                             std::function<void()> openSignIn);

} // namespace tolvane::access
