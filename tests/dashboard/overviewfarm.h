#pragma once

// The overview's farm: farm 7 of the reports fixture with two buildings, animals in both, a week of health and
// mortality rows, and the overview job's arguments over it.

#include "reportsfixture.h"

#include "dashboard/data/overviewscope.h"

#include <QtCore/QDate>

#include <optional>
#include <vector>

namespace tolvane::dashboard::test {

/// Farm 7 of the fixture with two buildings: coop 101 (building 1) holds animals 1 and 2 of flock 1, coop 202
/// (building 2) animals 3, 4 and 5 (5 dead). The week's health rows name 1 and 3 today, 1 yesterday and 4 by
/// bitmask; the mortality rows name 5 (once by text, once by a bitmask that wins over its text).
struct OverviewFarm : ReportsFixture {
    qint64 today = 0;

    void exec(const QString &sql, std::vector<db::sql::Value> args = {}) { database->customStatement(sql, args); }

    OverviewFarm()
    {
        today = QDate(2020, 1, 1).daysTo(now.date());
        exec(u"UPDATE farms SET primary_produce_id = 40, timezone = 'UTC' WHERE farm_id = 7"_s);
        exec(u"UPDATE flocks SET current_animal_count = 8 WHERE farm_id = 7"_s);
        exec(u"UPDATE types SET secondary_detail = 20 WHERE type_id = 40"_s);
        exec(u"UPDATE types SET secondary_detail = 10 WHERE type_id = 31"_s);
        exec(u"INSERT INTO types (type_id, type_name, type_type, is_system, secondary_detail, farm_id) VALUES "
             "(69, 'Farm', 'scope_type', 1, NULL, 7), (70, 'Coop', 'scope_type', 1, NULL, 7), "
             "(71, 'Building', 'scope_type', 1, NULL, 7), (80, 'Utilities', 'transaction_category', 1, 0, 7), "
             "(81, 'Feed purchase', 'transaction_category', 1, 0, 7)"_s);
        exec(u"INSERT INTO buildings (building_id, building_name, primary_caretaker, farm_id) VALUES (2, 'East shed', "
             "3, 7)"_s);
        exec(u"INSERT INTO coops (coop_id, coop_name, farm_id, path_id) VALUES (202, 'Pen 2A1', 7, 12)"_s);
        exec(u"UPDATE coops SET path_id = 11 WHERE coop_id = 101"_s);
        exec(u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES (1, 1, NULL, NULL, 7), "
             "(11, 1, 11, 101, 7), (12, 2, NULL, 202, 7), (11, 5, 5, 5, 8)"_s);
        exec(u"INSERT INTO animals (animal_id, flock_id, path_id, is_alive, is_healthy, farm_id) VALUES "
             "(1, 1, 11, 1, 1, 7), (2, 1, 11, 1, 0, 7), (3, NULL, 12, 1, 1, 7), (4, NULL, 12, 1, 1, 7), "
             "(5, NULL, 12, 0, 0, 7), (6, NULL, 11, 1, 1, 8)"_s);
        exec(u"INSERT INTO daily_health_statuses (report_date, ill_animal_count, affected_animals_ids, "
             "affected_animals_bitmask, farm_id) VALUES (?, 2, '1, 3', NULL, 7), (?, 1, '1', NULL, 7), "
             "(?, 1, NULL, ?, 7), (?, 1, '2', NULL, 7)"_s,
             {today, today - 1, today - 2, QByteArray(1, char(0x08)), today - 30});
        exec(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, affected_animals_ids, "
             "affected_animals_bitmask, farm_id) VALUES (?, 1, '5', NULL, 7), (?, 1, '3', ?, 7)"_s,
             {today, today - 1, QByteArray(1, char(0x10))});
    }

    void weights(qint64 id, qint64 day, qint64 scopeType, qint64 scope, const char *feed, const char *produce)
    {
        exec(u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
             "feed_quantities, produce_quantities, farm_id) VALUES (?, ?, ?, ?, ?, ?, 7)"_s,
             {id, day, scopeType, scope, QString::fromLatin1(feed), QString::fromLatin1(produce)});
    }

    OverviewJobArgs args(const char *scope, qint64 id, QStringList keys, std::optional<farm::StaffScope> worker = {}) const
    {
        OverviewJobArgs a;
        a.farmId = 7;
        a.scope = QString::fromLatin1(scope);
        a.scopeId = id;
        a.keys = std::move(keys);
        a.startDay = today - 7;
        a.endDay = today;
        a.today = today;
        a.worker = std::move(worker);
        a.now = now;
        return a;
    }
};

} // namespace tolvane::dashboard::test
