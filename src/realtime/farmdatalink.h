#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace tolvane::realtime {

/// What the realtime session needs of the farm data store: two of its events and its full-refresh
/// notifications. The farm data store implements it.
class FarmDataLink {
public:
    virtual ~FarmDataLink() = default;
    /// Adds FarmDataInitializeEvent (the user has no farm yet or must pick one).
    virtual void initializeFarmData() = 0;
    /// Adds RefreshData without a source tag.
    virtual void refreshFarmData() = 0;
    /// Calls `callback` with the source tag of every successful full refresh while `receiver` lives.
    virtual QMetaObject::Connection onFullRefresh(QObject *receiver,
                                                  std::function<void(const QString &source)> callback) = 0;
};

} // namespace tolvane::realtime
