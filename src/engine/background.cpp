#include "engine/background.h"

#include <algorithm>

namespace tolvane::engine {

QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process, like the jobs it may still be running at exit
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("tolvane-background"));
        return p;
    }();
    return *pool;
}

} // namespace tolvane::engine
