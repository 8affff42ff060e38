#include "farm/owndatabase.h"

#include "engine/timings.h"
#include "farm/logging.h"

#include <QtCore/QThread>

namespace tolvane::farm {

namespace {

/// The pause before a background job tries to open the database a second time.
constexpr engine::Duration kReopenPause{200};

} // namespace

std::unique_ptr<db::FarmDatabase> openOwnDatabase(const db::FarmDatabaseOptions &options)
{
    auto database = std::make_unique<db::FarmDatabase>(options);
    try {
        db::selectOneQuery(*database).get();
        return database;
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "opening the database for a background job failed, trying once more:" << e.what();
    }
    try {
        database->close();
    } catch (const std::exception &) {
        // the opening error, already reported
    }
    QThread::msleep(std::uint64_t(kReopenPause.count()));
    database = std::make_unique<db::FarmDatabase>(options);
    db::selectOneQuery(*database).get();
    return database;
}

} // namespace tolvane::farm
