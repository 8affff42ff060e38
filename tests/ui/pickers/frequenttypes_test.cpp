/*
 * Checks the short list of recently picked type ids that is kept as JSON text in secure storage,
 * one list per category and farm. Tests write through pick() and then compare either the raw text
 * from stored() or the ids that readFrequentTypes() parses from it. The storage behind both is a
 * fake whose contents and failures the tests set directly.
 */
#include "ui/pickers/frequenttypes.h"

#include "settings/securestorage.h"

#include "support/core/pickerfarm.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

class FrequentTypes : public ::testing::Test {
protected:
    // Also expects the write to report success, so it is not usable once the store has been made
    // to fail.
    void pick(qint64 typeId, qint64 farmId = 7, const QString &category = u"feed_type"_s)
    {
        EXPECT_EQ(test::runTask(ui::rememberFrequentType(secure, category, typeId, farmId)), true);
    }
    // Reads the fake's map directly, past the code under test. The key is made of a prefix, the
    // category and the farm id.
    QString stored(const QString &key = u"frequent_types_feed_type_7"_s) const
    {
        return services.secureStore.value(key);
    }

    // Declared first because the fake services and the storage are both constructed with it, and
    // members are initialised in order of declaration.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage secure{channels};
};

} // namespace

TEST_F(FrequentTypes, PicksGoToTheFrontOnceAndTheListKeepsTheLastTen)
{
    pick(42);
    EXPECT_EQ(stored(), u"[42]"_s);
    pick(42);
    EXPECT_EQ(stored(), u"[42]"_s);
    for (qint64 id = 1; id <= 11; ++id)
        pick(id);
    // Twelve different ids have been picked by now, so the two oldest, 42 and 1, have dropped out.
    EXPECT_EQ(stored(), u"[11,10,9,8,7,6,5,4,3,2]"_s);
    // An id already in the list moves to the front, so nothing is dropped.
    pick(5);
    EXPECT_EQ(stored(), u"[5,11,10,9,8,7,6,4,3,2]"_s);
    EXPECT_EQ(test::runTask(ui::readFrequentTypes(secure, u"feed_type"_s, 7)),
              (std::vector<qint64>{5, 11, 10, 9, 8, 7, 6, 4, 3, 2}));
    // Another category or farm has a list of its own.
    pick(9, 8);
    pick(3, 7, u"produce_type"_s);
    EXPECT_EQ(stored(u"frequent_types_feed_type_8"_s), u"[9]"_s);
    EXPECT_EQ(stored(u"frequent_types_produce_type_7"_s), u"[3]"_s);
}

TEST_F(FrequentTypes, FarmIdIsTheLoadedFarmRowsOrZero)
{
    test::PickerFarm withFarm{.farmType = u"PigFarming"_s, .farmId = 7};
    // Without a farm type the loaded data has no farm row, and the id falls back to 0 although 7
    // is set.
    test::PickerFarm withoutFarmRow{.farmId = 7};
    EXPECT_EQ(ui::frequentTypesFarmId(withFarm.loaded()), 7);
    EXPECT_EQ(ui::frequentTypesFarmId(withoutFarmRow.loaded()), 0);
    EXPECT_EQ(ui::frequentTypesFarmId(farm::FarmDataLoadingState{}), 0);
    pick(42, ui::frequentTypesFarmId(withoutFarmRow.loaded()));
    EXPECT_EQ(stored(u"frequent_types_feed_type_0"_s), u"[42]"_s);
}

TEST_F(FrequentTypes, UnreadableListsReadAsEmpty)
{
    struct Case {
        QString stored;
        std::vector<qint64> ids;
    };
    // One unsuitable element, such as a string or a fraction, empties the whole list; the valid
    // ids beside it are not kept.
    const Case cases[] = {
        {u"[3, 1]"_s, {3, 1}}, {u"[]"_s, {}},       {u"not json"_s, {}}, {u"{\"a\":1}"_s, {}},
        {u"[1, \"2\"]"_s, {}}, {u"[1.5]"_s, {}},    {u""_s, {}},         {u"7"_s, {}},
    };
    for (const Case &c : cases) {
        services.secureStore.insert(u"frequent_types_feed_type_7"_s, c.stored);
        EXPECT_EQ(test::runTask(ui::readFrequentTypes(secure, u"feed_type"_s, 7)), c.ids) << c.stored.toStdString();
    }
    // A pick over an unreadable entry starts a fresh list.
    services.secureStore.insert(u"frequent_types_feed_type_7"_s, u"[oops"_s);
    pick(42);
    EXPECT_EQ(stored(), u"[42]"_s);
}

TEST_F(FrequentTypes, AFailingStoreReadsEmptyAndReportsTheLostWrite)
{
    services.secureStore.insert(u"frequent_types_feed_type_7"_s, u"[1]"_s);
    services.secureStoreFailure = u"locked"_s;
    // The stored [1] is still there, but a failed read looks the same as an empty list. Only the
    // write tells its caller about the failure.
    EXPECT_EQ(test::runTask(ui::readFrequentTypes(secure, u"feed_type"_s, 7)), std::vector<qint64>{});
    EXPECT_EQ(test::runTask(ui::rememberFrequentType(secure, u"feed_type"_s, 42, 7)), false);
}
