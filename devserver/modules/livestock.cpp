// A farm's livestock count (the switch-farm card's figure) follows its living animals: whenever a write changes
// the farm's animals (added, removed, died, moved), the count is taken again and a changed count is written to
// the farm's row, which tells the farm's other sessions like any other write.
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/farm.pb.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

/// The farm's animals whose status says alive (bit 0).
qint64 livingAnimals(FarmStore &store, qint64 farmId)
{
    qint64 living = 0;
    Animal animal;
    for (const QByteArray &payload : store.rowPayloads(farmId, "animals")) {
        animal.Clear();
        if (animal.ParseFromArray(payload.constData(), int(payload.size())) && (animal.status() & 1))
            ++living;
    }
    return living;
}

void recount(FarmStore &store, qint64 farmId)
{
    std::optional<Farm> farm = ops::readRow<Farm>(store, farmId, "farms", std::to_string(farmId));
    if (!farm)
        return;
    const qint64 living = livingAnimals(store, farmId);
    if (farm->has_livestock_count() && farm->livestock_count() == living)
        return;
    farm->set_livestock_count(living);
    farm->set_updated_at(ops::rowStamp());
    store.putRow(farmId, "farms", *farm);
}

} // namespace

namespace modules {

void livestock(DevServer &server)
{
    // The store exists once every module is installed; the database setups run after that.
    server.setUpDatabase([&server](StateDatabase &) {
        FarmStore *store = FarmStore::of(server);
        if (!store)
            return;
        // Counted again at every start: the setups that ran before this one (demo flocks and their animals) wrote
        // without being counted, and a data folder of an older server holds the count its farm was made with.
        store->createSchema();
        for (const qint64 farmId : store->farmIds())
            recount(*store, farmId);
        QObject::connect(store, &FarmStore::changed, store, [store](qint64 farmId, const QString &tableKey) {
            if (tableKey == u"animals"_s)
                recount(*store, farmId);
        });
    });
}

} // namespace modules

} // namespace tolvane::devserver
