/*
 * Checks how a server reply in JSON becomes a SyncResult. Entity lists may come in several
 * encodings and under alternate keys, and one that cannot be decoded is noted in undecodableKinds
 * while the rest is still read. Plain values of the wrong type instead make the parse throw.
 * Deletions from differently named keys are gathered under one name per kind. The last test covers
 * parseStructureUpdateReply(), which returns the parsed result or throws with a reason.
 */
#include "payloads.h"

#include "sync/syncresult.h"
#include "sync/syncresultreply.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::sync;
using json = nlohmann::json;

namespace {

SyncResult parse(const json &reply)
{
    return SyncResult::parse(SyncResponse{reply});
}

// An absent list and an empty one both give no ids, so tests that care about the difference check
// has_value() themselves. The id of a row is dereferenced and must be set.
std::vector<qint64> buildingIds(const SyncResult &result)
{
    std::vector<qint64> ids;
    for (const auto &row : result.buildings.value_or(std::vector<db::BuildingsCompanion>{}))
        ids.push_back(*row.buildingId.value());
    return ids;
}

} // namespace

TEST(SyncResultParse, ReadsEveryPayloadFormOfAnEntityList)
{
    const QByteArray bytes = test::buildingList({{4, "Barn"}, {5, "Shed"}});
    json byteList = json::array();
    // Goes through unsigned char so that bytes from 128 upwards do not turn negative where char is
    // signed: 0x80 has to become 128, not -128.
    for (const char c : bytes)
        byteList.push_back(int(static_cast<unsigned char>(c)));
    // The forms carry the same bytes, so one expectation fits them all.
    const std::vector<std::pair<const char *, json>> forms{
        {"base64 text", test::base64Payload(bytes)},
        {"list of byte values", byteList},
        {"buffer object", json{{"type", "Buffer"}, {"data", byteList}}},
        {"data object", json{{"data", test::base64Payload(bytes)}}},
    };
    for (const auto &[form, payload] : forms) {
        SCOPED_TRACE(form);
        const SyncResult result = parse({{"success", true}, {"buildings", payload}});
        EXPECT_EQ(buildingIds(result), (std::vector<qint64>{4, 5}));
        EXPECT_TRUE(result.undecodableKinds.isEmpty());
    }
}

TEST(SyncResultParse, AlternateKeysAndDroppedLists)
{
    const json goodTypes = test::base64Payload(test::typeList({21, 22}));
    struct Case {
        const char *name;
        json reply;
        // No value means that the result has no such list at all, which is not the same as a list
        // of zero rows.
        std::optional<std::size_t> types; // rows of "types", none for absent
        QStringList undecodable;
    };
    // The alternate key is used when the primary list is empty, null or undecodable. A kind is
    // reported as undecodable only if no readable alternate took its place: 17 with customTypes
    // beside it gives two rows and no report, while broken text alone gives no rows and a report.
    const std::vector<Case> cases{
        {"empty primary list falls back to the alternate key", {{"types", json::array()}, {"customTypes", goodTypes}}, 2, {}},
        {"primary key wins when it has rows", {{"types", test::base64Payload(test::typeList({1}))}, {"customTypes", goodTypes}}, 1, {}},
        {"null primary", {{"types", nullptr}, {"customTypes", goodTypes}}, 2, {}},
        {"undecodable primary, readable alternate", {{"types", 17}, {"customTypes", goodTypes}}, 2, {}},
        {"undecodable primary, no alternate", {{"types", "%%% not base64"}}, std::nullopt, {u"types"_s}},
        {"empty text is an empty list", {{"types", ""}}, std::nullopt, {}},
        {"an item without bytes drops the whole list",
         {{"types", test::base64Payload(test::withEmptyItem(test::typeList({1, 2})))}}, std::nullopt, {u"types"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SyncResult result = parse(c.reply);
        // Fatal, because the next step dereferences the list on the strength of it.
        ASSERT_EQ(result.types.has_value(), c.types.has_value());
        if (c.types) {
            EXPECT_EQ(result.types->size(), *c.types);
        }
        EXPECT_EQ(result.undecodableKinds, c.undecodable);
    }
}

TEST(SyncResultParse, OneBadFlockDropsTheFlocksButNotTheRest)
{
    const SyncResult result = parse({
        {"success", true},
        {"message", "Created"},
        {"count", 3},
        {"flocks", test::base64Payload(test::withEmptyItem(test::flockList({7})))},
        {"buildings", test::base64Payload(test::buildingList({{4, "Barn"}}))},
        {"aggregatedValues", {{"eggs", 12}}},
        {"affectedAnimalIds", {1, 2}},
    });
    // Flock 7 is valid, yet it goes with the rest of its list, since an incomplete list could pass
    // for a complete one.
    EXPECT_FALSE(result.flocks.has_value());
    EXPECT_EQ(result.undecodableKinds, QStringList{u"flocks"_s});
    EXPECT_EQ(buildingIds(result), std::vector<qint64>{4});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, u"Created"_s);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.aggregatedValues, (json{{"eggs", 12}}));
    EXPECT_FALSE(result.inventoryChanges.has_value());
    // The reply is kept as received, so keys without a field of their own can still be read from
    // it.
    EXPECT_EQ(result.reply.at("affectedAnimalIds"), (json{1, 2}));
}

TEST(SyncResultParse, PlainValuesOfTheWrongTypeFailTheParse)
{
    EXPECT_FALSE(parse(json::object()).success);
    // Null counts as absent for plain values and raises no error.
    EXPECT_FALSE(parse({{"message", nullptr}, {"success", nullptr}}).message.has_value());

    // Nothing is converted: the text "3" is not taken as a number, and 1.5 is not rounded to a
    // count.
    const std::vector<json> wrong{
        {{"message", 5}},           {{"success", "true"}},         {{"count", 1.5}},
        {{"count", "3"}},           {{"aggregatedValues", json::array()}}, {{"inventoryChanges", "none"}},
    };
    for (const json &reply : wrong) {
        SCOPED_TRACE(reply.dump());
        EXPECT_THROW(parse(reply), SyncResultTypeError);
    }
    // The reply as a whole has to be an object.
    EXPECT_THROW(parse(json::array()), SyncResultTypeError);
}

TEST(SyncResultParse, DeletedKeysKeepFirstPlaceAndTakeTheLastList)
{
    // The kind flocks takes its place from deletedFlockIds, ahead of illness_reports, but its
    // value from deleted_ids, which replaces [1, 2] with [3]. The empty animals list adds no key.
    const SyncResult nested = parse({
        {"deletedCoopIds", {5}},
        {"deletedFlockIds", {1, 2}},
        {"deleted_ids", {{"flocks", {3}}, {"illness_reports", {1}}, {"animals", json::array()}}},
    });
    EXPECT_EQ(nested.deletedKeys.keys(), (QStringList{u"coops"_s, u"flocks"_s, u"illness_reports"_s}));
    EXPECT_EQ(*nested.deletedKeys.find(u"flocks"_s), json{3});

    // Shows the order of precedence: flocks goes from [1, 2] through [3] to [9], because
    // deletedRows is applied last.
    const SyncResult rows = parse({{"deletedFlockIds", {1, 2}},
                                   {"deleted_ids", {{"flocks", {3}}}},
                                   {"deletedRows", {{"flocks", {9}}, {"mortalityReports", {1500}}}}});
    EXPECT_EQ(rows.deletedKeys.keys(), (QStringList{u"flocks"_s, u"mortalityReports"_s}));
    EXPECT_EQ(*rows.deletedKeys.find(u"flocks"_s), json{9});

    // Day-keyed lists arrive under names without "Ids".
    const SyncResult days = parse({{"deletedDailyHealthStatuses", {1500}},
                                   {"deletedAnimalFeedProduceWeightDirects", {{{"animalId", 3}, {"reportDate", 1500}}}}});
    // The expected order differs from the one written above because a JSON object of this library
    // keeps its keys sorted.
    EXPECT_EQ(days.deletedKeys.keys(), (QStringList{u"animalFeedProduceWeightDirects"_s, u"dailyHealthStatuses"_s}));

    // An empty list, a number, a list in place of an object and text in place of a list are passed
    // over without an exception, unlike wrong plain values.
    for (const json &ignored : {json{{"deletedAnimalIds", json::array()}}, json{{"deletedAnimalIds", 4}},
                                json{{"deleted_ids", {1, 2}}}, json{{"deletedRows", {{"animals", "3"}}}}}) {
        SCOPED_TRACE(ignored.dump());
        const SyncResult result = parse(ignored);
        EXPECT_FALSE(result.hasDeletions());
        EXPECT_FALSE(result.hasData());
    }
}

TEST(SyncResultParse, WhatCountsAsData)
{
    // Success and a message alone give the applier nothing to do.
    EXPECT_FALSE(parse({{"success", true}, {"message", "ok"}}).hasData());
    EXPECT_TRUE(parse({{"farmWidgetInsights", json::array({{{"insightId", "a"}}})}}).hasData());
    EXPECT_TRUE(parse({{"deletedPathIds", {2}}}).hasData());
    // A list the device could not read must still reach the applier, which reports the kind as failed.
    EXPECT_TRUE(parse({{"flocks", 12}}).hasData());
    // Unlike the flocks above, this key holds plain JSON, and a value that is not a list is simply
    // ignored.
    EXPECT_FALSE(parse({{"farmWidgetInsights", "not a list"}}).hasData());
}

TEST(OperationReply, FailsWithTheServersReasonOrTheOperationsOwn)
{
    const json ok{{"success", true}, {"count", 2}, {"buildings", test::base64Payload(test::buildingList({{4, "Barn"}}))}};
    const OperationReply reply = parseStructureUpdateReply(ok);
    EXPECT_TRUE(reply.success);
    EXPECT_EQ(reply.count, 2);
    EXPECT_EQ(buildingIds(reply.parsed), std::vector<qint64>{4});

    // Catches only the failure of the operation. Any other exception leaves the lambda and fails
    // the test.
    const auto failure = [](const json &body) -> QString {
        try {
            parseStructureUpdateReply(body);
        } catch (const OperationFailed &e) {
            return e.message();
        }
        return u"<no failure>"_s;
    };
    EXPECT_EQ(failure({{"success", false}, {"message", "Building limit reached"}}), u"Building limit reached"_s);
    // A reply without success counts as failed, and with a null message the operation's own text
    // is used.
    EXPECT_EQ(failure({{"message", nullptr}}), u"Failed to update farm structures"_s);
    // The index picks the bytes alternative explicitly. The length of 2 keeps the zero byte, at
    // which a plain C string would end.
    const std::variant<QByteArray, json> bytes{std::in_place_index<0>, QByteArray("\x0a\x00", 2)};
    // Raw bytes are no JSON object, so this is a type error and not a failed operation.
    EXPECT_THROW(parseStructureUpdateReply(bytes), SyncResultTypeError);
}
