#pragma once

// The states every operation controller (farm, activity, data report, finance) moves through: idle, loading, a
// success, a failure and an access denial, each echoing the request id of the event that led to it. `Names` is
// one controller's: it makes its states types of their own (a controller's variant never holds another's) and
// names them in `describe` ("FinanceFailure(message: ...)"), which logs and tests read.
//
//   struct Names {
//       static constexpr const char16_t *idle = u"FinanceIdle", *loading = ..., *success = ..., *failure = ...,
//                                       *denied = ...;
//   };

#include "farm/operationoutcome.h"

#include <QtCore/QString>

#include <optional>
#include <variant>

namespace tolvane::farm::opstates {

/// An event that carries nothing but its request id; `Tag` makes each such event a type of its own, which the
/// controller gives its own handler.
template<typename Tag>
struct Bare {
    RequestId requestId = 0;
};

template<typename Names>
struct Idle {
    QString describe() const { return QString::fromUtf16(Names::idle) + u"()"; }
    bool operator==(const Idle &) const = default;
};

template<typename Names>
struct Loading {
    RequestId requestId = 0;
    QString describe() const { return QString::fromUtf16(Names::loading) + u"()"; }
    bool operator==(const Loading &) const = default;
};

/// A success that says nothing more than that.
template<typename Names>
struct Done {
    RequestId requestId = 0;
    QString describe() const { return QString::fromUtf16(Names::success) + u"()"; }
    bool operator==(const Done &) const = default;
};

enum class Ending { Succeeded, Failed };

/// A success with its text, or a failure with its reason.
template<typename Names, Ending ending>
struct Ended {
    QString message;
    RequestId requestId = 0;
    QString describe() const
    {
        return QString::fromUtf16(ending == Ending::Succeeded ? Names::success : Names::failure) + u"(message: "
            + message + u')';
    }
    bool operator==(const Ended &) const = default;
};

template<typename Names>
struct AccessDenied {
    qint64 featureCode = 0;
    QString title;
    std::optional<QString> requiredRole;
    RequestId requestId = 0;
    QString describe() const
    {
        return QString::fromUtf16(Names::denied) + QStringLiteral("(featureCode: %1, title: %2, requiredRole: %3)")
                                                       .arg(QString::number(featureCode), title,
                                                            requiredRole.value_or(QStringLiteral("null")));
    }
    bool operator==(const AccessDenied &) const = default;
};

/// The state's own `describe()`, whichever it holds.
template<typename StateVariant>
QString describeState(const StateVariant &state)
{
    return std::visit([](const auto &s) { return s.describe(); }, state);
}

} // namespace tolvane::farm::opstates
