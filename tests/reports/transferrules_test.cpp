// The transfer rules: the two forms of a destination, delivery codes as drawn and as typed, the open transfers
// of a farm and the keys a transfer report sends.
#include "reports/transferrules.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

// Exercises the transfer rules as free functions, from text handling up to a query on a real farm
// database in a temporary folder. A destination is one string, either kind and id or an "external"
// form with parts split by bars, and the tests write it and read it back. The code and report
// tests pin which values count as a code and which keys reach the JSON. The last test fills type
// and movement rows and checks which movements are listed, and in what order.
TEST(TransferDestination, ExternalPartsSurviveBarsAndBlanks)
{
    // A bar inside a part would shift the parts after it, so it becomes a blank before the ends
    // are trimmed. "Market | Nakuru" therefore keeps three blanks in the middle, and parsing does
    // not bring the bar back.
    const QString value = formatExternalDestination(u" Market | Nakuru "_s, u"Jane"_s, u""_s);
    EXPECT_EQ(value, u"external|Market   Nakuru|Jane|"_s);
    EXPECT_TRUE(isExternalDestination(value));
    EXPECT_EQ(parseExternalDestination(value), (ExternalDestination{u"Market   Nakuru"_s, u"Jane"_s, u""_s}));
    EXPECT_EQ(formatExternalDestination({}, {}, {}), u"external|||"_s);
    EXPECT_FALSE(isExternalDestination(internalDestination(u"Coop"_s, 4)));
    EXPECT_EQ(internalDestination(u"Coop"_s, 4), u"Coop:4"_s);
    // Parsing an internal place, or no value, gives empty parts rather than an error.
    EXPECT_EQ(parseExternalDestination(u"Coop:4"_s), ExternalDestination{});
    EXPECT_EQ(parseExternalDestination(std::nullopt), ExternalDestination{});
}

TEST(TransferDeliveryCode, FourDigitsDrawnAndTyped)
{
    for (int i = 0; i < 500; ++i) {
        const qint64 code = generateDeliveryCode();
        ASSERT_GE(code, 1000);
        ASSERT_LE(code, 9999);
    }
    // An entry needs exactly four digits, but its value is a plain number: "0042" reads as 42.
    EXPECT_EQ(deliveryCodeEntry(u"0042"_s), 42);
    EXPECT_EQ(deliveryCodeEntry(u"482"_s), std::nullopt);
    EXPECT_EQ(deliveryCodeEntry(u"48210"_s), std::nullopt);
    EXPECT_EQ(deliveryCodeEntry(u"abcd"_s), std::nullopt);
    // Code 0 asks for none, on the action page as on the confirmation page.
    EXPECT_FALSE(deliveryCodeRequired(0));
    EXPECT_FALSE(deliveryCodeRequired(std::nullopt));
    EXPECT_TRUE(deliveryCodeRequired(4821));
}

TEST(TransferReport, EveryAnswerTravelsAndAStaleCodeDoesNot)
{
    json map = json::object();
    // The code 4821 is set while confirmation is off, as when the switch was turned back. The key
    // is still written, as null.
    addTransferKeys(map, TransferChoices{u"external"_s, u"Jane"_s, u"+254 700"_s, false, 4821, u"in_transit"_s});
    EXPECT_EQ(map.at("handlerKind"), "external");
    EXPECT_EQ(map.at("handlerContact"), "+254 700");
    EXPECT_EQ(map.at("requireDeliveryConfirmation"), false);
    EXPECT_TRUE(map.at("generatedDeliveryCode").is_null());
    EXPECT_EQ(map.at("initialStatus"), "in_transit");
    EXPECT_TRUE(map.at("movementId").is_null());

    TransferChoices update;
    update.movementId = 12;
    update.transferAction = u"mark_delivered"_s;
    update.enteredDeliveryCode = 4821;
    // The same object is filled again, so movementId goes from null to 12.
    addTransferKeys(map, update);
    EXPECT_EQ(map.at("movementId"), 12);
    EXPECT_EQ(map.at("transferAction"), "mark_delivered");
    EXPECT_EQ(map.at("deliveryCode"), 4821);
}

TEST(PendingTransfers, OnlyPendingAndInTransitMovementsOfTheFarmNewestFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after the folder and so destroyed before it.
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
    const auto type = [&](qint64 id, const QString &name, const QString &category, qint64 farm = 7) {
        database.into(database.types()).insert({.typeId = id, .typeName = name, .typeType = category, .farmId = farm});
    };
    type(1, u"pending"_s, u"movement_status"_s);
    type(2, u"in_transit"_s, u"movement_status"_s);
    type(3, u"delivered"_s, u"movement_status"_s);
    type(4, u"Layer Mash"_s, u"feed_type"_s);
    type(5, u"Coop"_s, u"scope_type"_s);
    const auto movement = [&](qint64 id, qint64 day, qint64 status, qint64 farm = 7) {
        database.into(database.itemMovements())
            .insert({.movementId = id, .movementDate = day, .itemTypeId = 4, .fromScopeTypeId = 5, .statusId = status,
                     .farmId = farm});
    };
    // Dates rise with the ids, so the expected order, 2 and then 1, is the reverse of the order of
    // insertion.
    movement(1, 2500, 1);
    movement(2, 2502, 2);
    movement(3, 2503, 3);     // delivered
    movement(4, 2504, 2, 8);  // another farm's
    const std::vector<PendingTransfer> open = pendingTransfers(database, 7);
    // Must stop the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].movementId, 2);
    EXPECT_EQ(open[0].statusName, u"in_transit"_s);
    EXPECT_EQ(open[0].itemTypeName, u"Layer Mash"_s);
    EXPECT_EQ(open[0].fromScopeTypeName, u"Coop"_s);
    EXPECT_EQ(open[1].movementId, 1);
    // Without the status types nothing is open, whatever the movements say.
    EXPECT_TRUE(pendingTransfers(database, 8).empty());
    database.close();
}
