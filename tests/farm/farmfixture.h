#pragma once

#include "database/farmdatabase.h"
#include "engine/channels.h"
#include "engine/stateholder.h"
#include "farm/farmdatastore.h"
#include "net/authstates.h"
#include "settings/securestorage.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace tolvane::test {

/// An authentication holder whose state a test sets.
class FakeAuth final : public engine::StateHolder<net::AuthState> {
public:
    FakeAuth() : StateHolder(net::Unauthenticated{}) {}
    void set(net::AuthState state) { setState(std::move(state)); }
    /// Signed in as `userId` with farm `farmId` selected and this farm role.
    void signIn(const QString &userId, std::optional<QString> farmId, std::optional<QString> farmRole);
};

/// A small farm in a real database file: farm 7 ("Hillside", owner "owner-1", zone "UTC+03:00") with two
/// buildings, three sections, three coops and their paths; types; an active and an inactive account; flocks 1
/// and 2 with four animals, one of them dead; staff rows for the owner, a manager, a whole-farm worker and a
/// worker limited to building 1 and flock 1; today's health row; two insights of one widget. Farm 8 is a
/// second farm of the owner, farm 9 belongs to someone else.
struct FarmFixture {
    static constexpr qint64 kFarm = 7;

    FarmFixture();

    db::FarmDatabaseOptions options() const { return {.directory = folder.path()}; }
    /// Today's day number of the fake clock (UTC).
    qint64 today() const;
    /// Renames a table away (or back), so that reads of it fail.
    void hideTable(const QString &table, bool hidden);
    void renameBuilding(qint64 buildingId, const QString &name);
    /// Writes the livestock count of the owner's farm 7 or 8, as a change notification would.
    void setLivestockCount(qint64 farmId, qint64 count);

    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    FakeClock clock;
    engine::Channels channels;
    FakeServices services{channels};
    settings::SecureStorage secure{channels};
    FakeAuth auth;
};

/// A store over the fixture.
std::unique_ptr<farm::FarmDataStore> makeStore(FarmFixture &fixture);

/// Waits until the store shows a detailed state (the merges have landed).
bool waitForDetailed(const farm::FarmDataStore &store);

} // namespace tolvane::test
