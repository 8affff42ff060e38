#pragma once

#include "database/farmdatabase.h"

#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// Small farms for the synchronisation tests: a database file of its own per test and payloads encoded with
// libprotobuf from the farm server's records, in the form the server sends them.
namespace google::protobuf {
class Message;
}

namespace tolvane::test {

/// A test with a fresh database file in a temporary folder.
class SyncDatabaseTest : public ::testing::Test {
protected:
    SyncDatabaseTest();
    ~SyncDatabaseTest() override;

    db::FarmDatabaseOptions options() const;
    db::FarmDatabase &db() { return *m_db; }

    /// Writes the rows through the sync's own writer and fails the test when they are not written.
    void seed(const QString &tableKey, const nlohmann::json &payload);
    /// The farm's change mark of `tableKey`, none when there is none.
    std::optional<qint64> mark(const QString &tableKey, qint64 farmId = 7);
    void setMark(const QString &tableKey, qint64 lastModified, qint64 farmId = 7);

    QTemporaryDir m_folder;
    std::unique_ptr<db::FarmDatabase> m_db;
};

/// Encoded lists as {"type": "Buffer", "data": [...]}.
nlohmann::json encodedList(const google::protobuf::Message &list);
nlohmann::json buildings(qint64 farmId, const std::vector<qint64> &ids);
nlohmann::json animals(qint64 farmId, const std::vector<qint64> &ids);
nlohmann::json types(qint64 farmId, const std::vector<std::pair<qint64, std::string>> &idsAndNames);
nlohmann::json farms(const std::vector<std::pair<qint64, QString>> &idsAndOwners);
nlohmann::json directReports(qint64 farmId, const std::vector<std::pair<qint64, qint64>> &animalsAndDays);
nlohmann::json insights(qint64 farmId, const std::vector<QString> &ids);
nlohmann::json dataReports(qint64 farmId, const std::vector<qint64> &ids);
/// {"entity_syncs": [...]} of (table, mark) for a farm.
nlohmann::json marks(qint64 farmId, const std::vector<std::pair<std::string, qint64>> &tableMarks);
/// The same as an encoded entity-sync list in a buffer.
nlohmann::json encodedMarks(qint64 farmId, const std::vector<std::pair<std::string, qint64>> &tableMarks);
/// {"rows", "count", "isComposite"}.
nlohmann::json activeKeys(const nlohmann::json &rows, qint64 count, bool composite = false);

/// The ids of the farm's buildings, ascending.
std::vector<qint64> buildingIds(db::FarmDatabase &db, qint64 farmId = 7);

} // namespace tolvane::test

#include "realtime/farmdatalink.h"
#include "support/server/synceddevice.h"
#include "sync/farmselection.h"
#include "sync/synclink.h"

#include <QtCore/QStringList>

namespace tolvane::test {

/// A farm data store that counts its reloads.
using CountingFarmData = CountingFarmDataLink;

/// A session that records the sync requests it is asked to send.
class RecordingLink final : public sync::SyncLink {
public:
    struct Request {
        nlohmann::json tables;
        int retryCount = 0;
        qint64 requestId = 0;
    };
    std::optional<qint64> selectedFarmId() const override { return farm; }
    void setSelectedFarmId(qint64 farmId) override { farm = farmId; }
    QCoro::Task<> sendSyncRequest(nlohmann::json tables, int retryCount, qint64 requestId) override
    {
        requests.push_back({std::move(tables), retryCount, requestId});
        co_return;
    }
    realtime::FarmDataLink *farmData() const override { return data; }

    std::optional<qint64> farm = 7;
    std::vector<Request> requests;
    realtime::FarmDataLink *data = nullptr;
};

/// The loaded farm and accessible farms of a farm data store, and a switch-farm dialog that counts.
class FakeFarmSelection final : public sync::FarmSelectionView {
public:
    std::optional<qint64> loadedFarmId() const override { return loaded; }
    std::vector<qint64> accessibleFarmIds() const override { return accessible; }
    bool isMounted() const override { return true; }
    QCoro::Task<> showSwitchFarmDialog() override
    {
        ++dialogs;
        co_return;
    }
    std::optional<qint64> loaded;
    std::vector<qint64> accessible{7, 8};
    int dialogs = 0;
};

} // namespace tolvane::test
