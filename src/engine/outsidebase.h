#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace tolvane::engine {

/// The address of "--outside-base": an https URL with a host and a path, no query or fragment; none (with
/// `error` set) for anything else.
std::optional<QUrl> parseOutsideBase(const QString &value, QString *error);
/// The outside-services base among the runner's arguments (after the program name), none when not given or
/// not valid (the runner refuses to start then).
std::optional<QUrl> outsideBaseOption(const QStringList &arguments);

} // namespace tolvane::engine
