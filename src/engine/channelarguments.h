#pragma once

#include <QtCore/QCborMap>

// Argument maps of the key-value services (key store, preferences). Built outside coroutine frames on purpose:
// GCC 12 rejects brace-initialised string literals there.
namespace tolvane::engine::services {

inline QCborMap keyArgument(const QString &key)
{
    return QCborMap{{QStringLiteral("key"), key}};
}

inline QCborMap entryArgument(const QString &key, const QCborValue &value)
{
    return QCborMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

} // namespace tolvane::engine::services
