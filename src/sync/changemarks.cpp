/*
 * Takes the change marks out of a sync reply and stores those that belong to tables whose rows
 * were saved. changeMarkEntries brings both message forms to one list of JSON entries, markValue
 * reads the numbers in them, and saveChangeMarks filters the list and writes the remaining rows in
 * one call.
 */
#include "sync/changemarks.h"

#include "database/entitysyncrows.h"
#include "sync/logging.h"
#include "sync/tablesync.h"
#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

std::optional<std::vector<json>> changeMarkEntries(const json &member)
{
    if (!member.is_object())
        return std::nullopt;
    // A present "entity_syncs" settles the form: if it is not an array the result is nullopt, even
    // when "data" is there too.
    if (const auto list = member.find("entity_syncs"); list != member.end()) {
        if (!list->is_array())
            return std::nullopt;
        return std::vector<json>(list->begin(), list->end());
    }
    if (!member.contains("data"))
        return std::nullopt;
    std::vector<json> entries;
    for (const db::EntitySyncsCompanion &row : wire::decodeEntitySyncList(payloadOf(member))) {
        json entry = json::object();
        // Unset columns become null but the key is still written, so decoded entries have the same
        // shape as plain ones.
        entry["entity_table"] = row.entityTable.value() ? json(row.entityTable.value()->toStdString()) : json();
        entry["last_modified"] = row.lastModified.value() ? json(*row.lastModified.value()) : json();
        entry["is_high_volume"] = row.isHighVolume.value().value_or(false);
        entry["farm_id"] = row.farmId.value() ? json(*row.farmId.value()) : json();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<qint64> markValue(const json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        const qint64 mark = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        if (ok)
            return mark;
    }
    return std::nullopt;
}

std::size_t saveChangeMarks(db::FarmDatabase &db, const json &member, qint64 farmId,
                            const std::set<QString> &successfulTables)
{
    try {
        const std::optional<std::vector<json>> entries = changeMarkEntries(member);
        if (!entries || entries->empty())
            return 0;
        std::vector<db::EntitySyncsCompanion> rows;
        for (const json &entry : *entries) {
            const json &table = entry.contains("entity_table") ? entry["entity_table"] : json();
            // An entry that is not an object also stops here, so the value() calls below only meet
            // objects. Rows gathered before it are still saved: with a good entry, then 7, then
            // another good one, only the first is recorded.
            if (!table.is_string())
                break;
            const QString key = QString::fromStdString(table.get<std::string>());
            // A table that was not saved keeps its old mark; a newer one would let the next
            // request start past rows that never arrived.
            if (!successfulTables.contains(key))
                continue;
            // A mark the reply labels with another farm says nothing of this one's rows.
            if (const json owner = entry.value("farm_id", json()); !owner.is_null() && markValue(owner) != farmId)
                continue;
            const std::optional<qint64> mark = markValue(entry.value("last_modified", json()));
            const json volume = entry.value("is_high_volume", json(false));
            // A missing or null flag is stored as false, but a number or text skips the entry.
            if (!mark || !(volume.is_boolean() || volume.is_null()))
                continue;
            rows.push_back(db::EntitySyncsCompanion::withValues(key, *mark, farmId,
                                                               volume.is_boolean() && volume.get<bool>()));
        }
        return db::saveEntitySyncRows(db, rows);
    } catch (const std::exception &e) {
        // Decoding and database errors both end here, so a failure costs only the marks and the
        // caller gets 0.
        qCInfo(lcSync) << "the change marks of a reply were not recorded:" << e.what();
        return 0;
    }
}

} // namespace tolvane::sync
