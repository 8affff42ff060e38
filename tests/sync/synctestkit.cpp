/*
 * Gives the synchronisation tests a database of their own and builds the payloads they feed into
 * it. The fixture opens a file in a temporary folder, seeds it through the same upsert that the
 * sync uses, and reads or sets change marks through the entity-sync rows. The payload builders
 * fill protobuf lists and encode them as buffers; change marks can also be built as plain JSON, so
 * that both forms can be compared.
 */
#include "synctestkit.h"

#include "database/entitysyncrows.h"
#include "devserver/farmstore.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"
#include "devserver/proto/type.pb.h"
#include "support/server/protolists.h"
#include "sync/tablesync.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::test {

namespace {

json encoded(const google::protobuf::Message &list)
{
    return bufferList(list);
}

} // namespace

// options() already reads m_folder here, which works because m_folder is declared before m_db and
// so is constructed first.
SyncDatabaseTest::SyncDatabaseTest() : m_db(std::make_unique<db::FarmDatabase>(options())) {}

SyncDatabaseTest::~SyncDatabaseTest()
{
    // Closed while the folder still exists; the members are destroyed only after this body.
    m_db->close();
}

// Names the same folder on each call, so a sync job given these options works on the file the
// fixture has open, and the test can read the job's results through db().
db::FarmDatabaseOptions SyncDatabaseTest::options() const
{
    db::FarmDatabaseOptions options;
    options.directory = m_folder.path();
    return options;
}

void SyncDatabaseTest::seed(const QString &tableKey, const json &payload)
{
    // An empty payload writes no row and fails here, so callers must leave out the call for an
    // empty list. A failed ASSERT returns from this helper only; the calling test runs on, marked
    // as failed.
    ASSERT_GT(sync::upsertTableRows(tableKey, payload, db()), 0u) << tableKey.toStdString();
}

std::optional<qint64> SyncDatabaseTest::mark(const QString &tableKey, qint64 farmId)
{
    for (const db::EntitySync &row : db::entitySyncRowsForFarm(db(), farmId)) {
        if (row.entityTable == tableKey)
            return row.lastModified;
    }
    return std::nullopt;
}

// Marks are kept by table name and farm, and the name is stored as given: staff and staffs are two
// marks.
void SyncDatabaseTest::setMark(const QString &tableKey, qint64 lastModified, qint64 farmId)
{
    ASSERT_EQ(db::saveEntitySyncRows(db(), {db::EntitySyncsCompanion::withValues(tableKey, lastModified, farmId)}), 1u);
}

json encodedList(const google::protobuf::Message &list)
{
    return encoded(list);
}

json animals(qint64 farmId, const std::vector<qint64> &ids)
{
    return bufferList(animalList(farmId, ids));
}

// Names are not checked for length, so a test can build a type that the table refuses.
json types(qint64 farmId, const std::vector<std::pair<qint64, std::string>> &idsAndNames)
{
    devserver::TypeList list;
    for (const auto &[id, name] : idsAndNames) {
        devserver::Type *t = list.add_items();
        t->set_type_id(id);
        t->set_type_name(name);
        t->set_type_type("flock_type");
        t->set_farm_id(farmId);
    }
    return encoded(list);
}

json buildings(qint64 farmId, const std::vector<qint64> &ids)
{
    return bufferList(buildingList(farmId, ids));
}

// Takes no farm parameter, because each row's own id is its farm.
json farms(const std::vector<std::pair<qint64, QString>> &idsAndOwners)
{
    devserver::FarmList list;
    for (const auto &[id, owner] : idsAndOwners) {
        devserver::Farm *f = list.add_items();
        f->set_farm_id(id);
        f->set_farm_owner(owner.toStdString());
        f->set_farm_name("Farm " + std::to_string(id));
        f->set_farm_type("poultry");
    }
    return encoded(list);
}

json directReports(qint64 farmId, const std::vector<std::pair<qint64, qint64>> &animalsAndDays)
{
    devserver::AnimalFeedProduceWeightDirectList list;
    for (const auto &[animal, day] : animalsAndDays) {
        devserver::AnimalFeedProduceWeightDirect *r = list.add_items();
        r->set_animal_id(animal);
        r->set_report_date(day);
        r->set_farm_id(farmId);
    }
    return encoded(list);
}

json insights(qint64 farmId, const std::vector<QString> &ids)
{
    devserver::FarmWidgetInsightList list;
    for (const QString &id : ids) {
        devserver::FarmWidgetInsight *i = list.add_items();
        i->set_insight_id(id.toStdString());
        i->set_farm_id(farmId);
        i->set_widget_key("feed");
        i->set_short_insight("short");
        i->set_long_insight("long");
    }
    return encoded(list);
}

json dataReports(qint64 farmId, const std::vector<qint64> &ids)
{
    devserver::DataReportList list;
    for (const qint64 id : ids) {
        devserver::DataReport *r = list.add_items();
        r->set_report_id(id);
        r->set_report_type_id(1);
        r->set_farm_id(farmId);
    }
    return encoded(list);
}

json marks(qint64 farmId, const std::vector<std::pair<std::string, qint64>> &tableMarks)
{
    // Each entry carries the same farm; a test that needs entries of different farms has to build
    // the list itself.
    json list = json::array();
    for (const auto &[table, mark] : tableMarks)
        list.push_back({{"entity_table", table}, {"last_modified", mark}, {"is_high_volume", false}, {"farm_id", farmId}});
    return json{{"entity_syncs", list}};
}

json encodedMarks(qint64 farmId, const std::vector<std::pair<std::string, qint64>> &tableMarks)
{
    devserver::EntitySyncList list;
    for (const auto &[table, mark] : tableMarks) {
        devserver::EntitySync *e = list.add_items();
        e->set_entity_table(table);
        e->set_last_modified(mark);
        e->set_farm_id(farmId);
    }
    return encoded(list);
}

// The count is passed beside the keys and not taken from their number, so a test can build a
// record that contradicts itself, such as one key with a count of -5.
json activeKeys(const json &rows, qint64 count, bool composite)
{
    return json{{"rows", rows}, {"count", count}, {"isComposite", composite}};
}

std::vector<qint64> buildingIds(db::FarmDatabase &db, qint64 farmId)
{
    std::vector<qint64> ids;
    for (const db::Building &b : db.select(db.buildings()).where(db.buildings().farmId().eq(farmId)).get())
        ids.push_back(b.buildingId);
    // The query asks for no order, so the ids are sorted to let tests compare whole vectors.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace tolvane::test
