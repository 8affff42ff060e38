#pragma once

#include "realtime/farmdatalink.h"

namespace tolvane::test {

/// A farm data store that counts its reloads.
class CountingFarmData final : public realtime::FarmDataLink {
public:
    void initializeFarmData() override { ++initializations; }
    void refreshFarmData() override { ++refreshes; }
    QMetaObject::Connection onFullRefresh(QObject *, std::function<void(const QString &)>) override { return {}; }
    int initializations = 0;
    int refreshes = 0;
};

} // namespace tolvane::test
