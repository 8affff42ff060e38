#pragma once

// A farm made up for the local farm server: the demo farm a newcomer sees, and larger farms of the same make
// for the benchmarks. Every row is one record message of the server's sync payloads, under the server's key for
// its table, so the farm reaches the client through the same messages as real data.

#include <QtCore/QtGlobal>

#include <google/protobuf/message.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::devserver {

struct FarmShape {
    int buildings = 0;
    int sectionsPerBuilding = 0;
    int coopsPerSection = 0;
    /// Flocks are spread over the coops in turn, each of one of the farm's animal kinds.
    int flocks = 0;
    int animalsPerFlock = 0;
    /// Days of reports, ending on `lastReportDay`.
    int reportDays = 0;
    int transactionsPerAccount = 0;
    /// The day number (days since 2020-01-01) of the newest reports; none for today in UTC.
    std::optional<qint64> lastReportDay{};
};

/// What a newcomer sees: two buildings, a handful of coops, four flocks of different kinds, three weeks of
/// reports and transactions, all with readable names.
FarmShape demoFarmShape();
/// `scale` 10 gives 20 000 animals, a year of daily reports and 20 000 transactions.
FarmShape benchmarkFarmShape(int scale);

struct GeneratedRow {
    /// The server's key of the table ("farms", "buildings", "staff", "daily_health_status", ...).
    std::string tableKey;
    /// One record message of devserver/proto (Farm, Building, ...).
    std::unique_ptr<google::protobuf::Message> record;
};

/// The rows of one farm, parents before children (farm, types, paths, buildings, ..., reports). Ids start at 1
/// within the farm; path 1 is the farm level. The owner is `ownerUserId`; the other staff get made-up user ids.
/// The same arguments give the same rows.
std::vector<GeneratedRow> generateFarm(qint64 farmId, const std::string &ownerUserId, const FarmShape &shape,
                                     quint32 seed);

/// The sync payload of a list of records of one table: the list message with these items.
std::string encodeRecordList(const std::vector<const google::protobuf::Message *> &records);

} // namespace tolvane::devserver
