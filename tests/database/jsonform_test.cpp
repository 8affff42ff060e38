// The JSON form of records: field names in column order, values unconverted, null fields kept.
#include "database/jsonform.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
using nlohmann::ordered_json;

namespace {

// ordered_json walks its members in the order they were added, so the names returned here show the
// order the fields were written in.
std::vector<std::string> keysOf(const ordered_json &json)
{
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    return keys;
}

} // namespace

TEST(JsonForm, SectionGivesItsSixKeysInOrder)
{
    const Section section{.sectionId = 3, .sectionName = u"North wing"_s, .farmId = 12};
    // Comparing the whole text checks names, order and nulls at once. The three optional fields
    // left unset, pathId, createdAt and updatedAt, must appear as null instead of being dropped.
    EXPECT_EQ(jsonForm(section).dump(),
              R"({"sectionId":3,"sectionName":"North wing","pathId":null,"farmId":12,"createdAt":null,"updatedAt":null})");
}

TEST(JsonForm, BooleansRealsAndBlobsKeepTheirKinds)
{
    const Staff staff{.staffId = 1, .name = u"Ann"_s, .isActive = false, .farmId = 2};
    const ordered_json staffJson = jsonForm(staff);
    EXPECT_EQ(staffJson.at("isActive"), ordered_json(false));
    EXPECT_TRUE(staffJson.at("isActive").is_boolean());
    // Four fields are set above; the count of 17 holds because the unset ones stay in as null
    // members.
    EXPECT_EQ(staffJson.size(), 17u);

    DailyHealthStatus health{.reportDate = 1400, .illAnimalCount = 2, .farmId = 2};
    EXPECT_TRUE(jsonForm(health).at("affectedAnimalsBitmask").is_null());
    health.affectedAnimalsBitmask = QByteArray::fromHex("05ff00");
    const ordered_json healthJson = jsonForm(health);
    // Each byte becomes an unsigned number: ff gives 255, not -1, and the closing zero byte is
    // kept.
    EXPECT_EQ(healthJson.at("affectedAnimalsBitmask"), ordered_json::parse("[5,255,0]"));
    EXPECT_EQ(keysOf(healthJson).front(), "reportDate");
    EXPECT_EQ(keysOf(healthJson).back(), "updatedAt");

    const Account account{.accountId = 4, .accountName = u"Cash"_s, .currency = u"USD"_s, .balance = 7.0,
                          .excludeFromStats = true, .farmId = 2};
    // A whole value such as 7.0 must stay a real, or a reader would take the balance for an
    // integer.
    EXPECT_TRUE(jsonForm(account).at("balance").is_number_float());
}

TEST(JsonForm, EntitySyncAndEqualRecords)
{
    const EntitySync sync{.entityTable = u"coops"_s, .lastModified = 9, .isHighVolume = true, .farmId = 3};
    EXPECT_EQ(keysOf(jsonForm(sync)), (std::vector<std::string>{"entityTable", "lastModified", "isHighVolume", "farmId"}));
    const EntitySync same = sync;
    EXPECT_EQ(jsonForm(sync).dump(), jsonForm(same).dump());

    // A record inside any structure is written as its JSON form.
    const ordered_json list = std::vector<EntitySync>{sync};
    EXPECT_EQ(list.at(0), jsonForm(sync));
}
