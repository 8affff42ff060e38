#pragma once

// A farm made up for the local farm server: the demo farm a newcomer sees, and larger farms of the same make
// for the benchmarks. Every row is one record message of the server's sync payloads, under the server's key for
// its table, so the farm reaches the client through the same messages as real data.

#include <QtCore/QtGlobal>

#include <google/protobuf/message.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    // What the dashboards read, per report day (0 or false: none of it). Reports are the report wizard's maps
    // of every kind (feed, produce, mortality, illness, visit, stock, sale), spread over each day.
    int dataReportsPerDay = 0;
    /// One feed, produce and weight report per coop and day.
    bool coopWeightReports = false;
    /// The share of animals (percent) weighed once a week.
    int weeklyWeighedPercent = 0;
    int salesPerDay = 0;
    int visitsPerDay = 0;
    int movementsPerDay = 0;
    /// Activity completions a day, of a few daily activities per coop.
    int completionsPerDay = 0;
    /// Schedules of the wider team beside the daily ones: weekly rounds on one weekday each and one-off tasks,
    /// each with one or two of the staff, done on about six of every ten of their days.
    int extraActivityMasters = 0;
    /// Whole-farm workers beyond the six named staff members.
    int extraStaff = 0;
    int inventoryItems = 0;
};

/// What a newcomer sees: two buildings, a handful of coops, four flocks of different kinds, three weeks of
/// reports and transactions, all with readable names.
FarmShape demoFarmShape();
/// `scale` 10 gives 20 000 animals, a year of daily reports and 20 000 transactions.
FarmShape benchmarkFarmShape(int scale);
/// The benchmark farm with a year of every table a dashboard reads. `scale` 10: about 180 000 data reports,
/// 290 000 coop weight reports, 100 000 animal weighings, 7 300 sales, 1 100 visits, 100 000 completions and
/// 2 x 25 000 transactions; `scale` 1 is a tenth of each.
FarmShape yearOfDataFarmShape(int scale);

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
/// Appends one encoded record to such a list.
void appendListItem(std::string &list, std::string_view item);

} // namespace tolvane::devserver
