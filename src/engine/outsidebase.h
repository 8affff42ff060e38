#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tolvane::engine {

/// The address of "--outside-base": an https URL with a host and a path, no query or fragment; none (with
/// `error` set) for anything else.
std::optional<QUrl> parseOutsideBase(const QString &value, QString *error);

} // namespace tolvane::engine
