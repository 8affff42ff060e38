// What the new-transfer pages write into the wizard, and what of it the report carries: the item's two
// sources, the handler's three kinds, the delivery code and the destination's two forms.
#include "reports/reportmap.h"
#include "reports/transferanswers.h"
#include "reports/transferrules.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

// Checks the functions that change a wizard state when a transfer choice is made, by calling them
// directly on a plain state value with no pages shown. Each test starts from the same state, an
// inventory report opened at coop 101 with the transfer action set, applies choices in the order a
// user could make them and reads the fields after each one. Where the outcome in the report
// matters, the state is also turned into the report's JSON. The recurring rule is that a new
// choice leaves nothing behind from the choice it replaces.
DataReportWizardState transferAtCoop()
{
    DataReportWizardState s = DataReportWizardState::opened(u"Inventory"_s, u"Coop"_s, 101, u"Coop One"_s,
                                                            QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    s.inventoryAction = u"transfer"_s;
    return s;
}

json mapOf(const DataReportWizardState &s)
{
    // The result is a variant, so get_if gives null when no request was built. The expectation
    // does not stop the test; a null JSON goes back instead, and the caller's at() then throws,
    // which also fails the test.
    const auto built = buildReportMap(s, 7, 4);
    const ReportRequest *request = std::get_if<ReportRequest>(&built);
    EXPECT_NE(request, nullptr);
    return request ? request->reportData : json();
}

} // namespace

TEST(TransferAnswers, EitherItemSourceClearsTheItemAndACustomOneNeedsNameAndType)
{
    DataReportWizardState s = transferAtCoop();
    s.selectedInventoryItem = QVariantMap{{u"itemName"_s, u"Layer Mash"_s}};
    EXPECT_TRUE(canContinueTransferItem(s));
    // Switching the source drops the stock item, so a step that could continue a moment ago is
    // closed until the custom fields are filled.
    chooseTransferItemSource(s, true);
    EXPECT_FALSE(s.selectedInventoryItem);
    EXPECT_FALSE(canContinueTransferItem(s));
    s.customItemName = trimmedOrNone(u"  Maize bran "_s);
    s.customItemType = trimmedOrNone(u"   "_s); // blanks count as nothing
    EXPECT_EQ(s.customItemName, u"Maize bran"_s);
    EXPECT_FALSE(canContinueTransferItem(s));
    s.customItemType = trimmedOrNone(u"Feed"_s);
    EXPECT_TRUE(canContinueTransferItem(s));
    // The row already chosen clears too.
    chooseTransferItemSource(s, true);
    EXPECT_FALSE(s.customItemName);
    chooseTransferItemSource(s, false);
    EXPECT_FALSE(s.useCustomItem);
    EXPECT_FALSE(canContinueTransferItem(s));
}

TEST(TransferAnswers, ACustomItemTravelsByItsNameAndTypeInTheTypesUnit)
{
    DataReportWizardState s = transferAtCoop();
    // A stock item with an id is picked first, so that the test can show its inventoryId does not
    // leak into the report of a custom item.
    s.selectedInventoryItem = QVariantMap{{u"itemName"_s, u"Layer Mash"_s}, {u"inventoryId"_s, 5}};
    chooseTransferItemSource(s, true);
    s.customItemName = u"Maize bran"_s;
    s.customItemType = u"Feed"_s;
    s.inventoryQuantity = 2.5; // kg, the unit a feed is shown in
    const json map = mapOf(s);
    EXPECT_EQ(map.at("itemName"), "Maize bran");
    EXPECT_EQ(map.at("customItemType"), "Feed");
    EXPECT_TRUE(map.at("itemTypeId").is_null());
    EXPECT_FALSE(map.contains("inventoryId"));
    // The state holds the shown unit and the report the stored one: 2.5 kg becomes 2.5 × 1000 =
    // 2500 g.
    EXPECT_EQ(map.at("quantity"), 2500);
}

TEST(TransferAnswers, TheHandlerIsReplacedWholeByEachChoice)
{
    DataReportWizardState s = transferAtCoop();
    chooseExternalHandler(s, u"Jane Wanjiru"_s, u"+254 700 111 222"_s);
    EXPECT_EQ(s.handlerKind, u"external"_s);
    EXPECT_EQ(s.handlerContact, u"+254 700 111 222"_s);
    // Follows an outside handler who had a phone. The staff choice must empty the contact as well,
    // or the report would pair the staff member with a stranger's number.
    chooseStaffHandler(s, farm::StaffSummary{.staffId = 9, .name = u"Peter Otieno"_s});
    EXPECT_EQ(s.handlerName, u"Peter Otieno"_s);
    EXPECT_FALSE(s.handlerContact);
    // A user without a staff record of the farm can still carry it; the name is then none.
    const std::vector<farm::StaffSummary> staff{{.staffId = 4, .userId = u"user-1"_s, .name = u"Grace"_s}};
    chooseSelfHandler(s, ownStaffRecord(staff, u"user-2"_s));
    EXPECT_EQ(s.handlerKind, u"self"_s);
    EXPECT_FALSE(s.handlerName);
    chooseSelfHandler(s, ownStaffRecord(staff, u"user-1"_s));
    EXPECT_EQ(s.handlerName, u"Grace"_s);

    // Both parts are trimmed, and if either is empty after that there is no person at all.
    EXPECT_EQ(externalPersonEntry(u" Jane "_s, u" 0700 "_s), (ExternalPerson{u"Jane"_s, u"0700"_s}));
    EXPECT_FALSE(externalPersonEntry(u"Jane"_s, u"  "_s));
    EXPECT_FALSE(externalPersonEntry(u""_s, u"0700"_s));
}

TEST(TransferAnswers, EachSwitchOnDrawsAFourDigitCodeAndOffSendsNone)
{
    DataReportWizardState s = transferAtCoop();
    std::set<qint64> codes;
    // The confirmation is switched on again without going off in between, and each call must leave
    // a code from 1000 to 9999. Repeats among the 50 draws are allowed; two different values are
    // enough to show that the code is not fixed.
    for (int i = 0; i < 50; ++i) {
        setDeliveryConfirmation(s, true);
        ASSERT_TRUE(s.generatedDeliveryCode);
        EXPECT_GE(*s.generatedDeliveryCode, 1000);
        EXPECT_LE(*s.generatedDeliveryCode, 9999);
        codes.insert(*s.generatedDeliveryCode);
    }
    EXPECT_GT(codes.size(), 1u);
    setDeliveryConfirmation(s, false);
    EXPECT_FALSE(s.requireDeliveryConfirmation);
    EXPECT_FALSE(s.generatedDeliveryCode);
}

TEST(TransferAnswers, TheOwnPlaceIsRefusedAndTheSameIdOfAnotherKindIsNot)
{
    DataReportWizardState s = transferAtCoop();
    // The returned value is a message key on refusal and nullopt on success. A refusal leaves the
    // destination fields unset.
    EXPECT_EQ(chooseInternalDestination(s, u"Coop"_s, 101, u"Coop One"_s), u"validation.cannotTransferToSameLocation"_s);
    EXPECT_FALSE(s.toLocation);
    EXPECT_FALSE(s.destinationScopeType);
    EXPECT_EQ(chooseInternalDestination(s, u"Building"_s, 101, QString()), std::nullopt);
    EXPECT_EQ(s.toLocation, u"Building:101"_s);
    EXPECT_EQ(s.fromLocation, u"Coop:101"_s);
    // The place was chosen with an empty name, so the label falls back to kind and number.
    EXPECT_EQ(chosenDestinationLabel(s), u"Building #101"_s);
}

TEST(TransferAnswers, BackFromTheExternalFormThePickedPlaceIsTheDestinationAgain)
{
    DataReportWizardState s = transferAtCoop();
    ASSERT_EQ(chooseInternalDestination(s, u"Coop"_s, 102, u"Coop Two"_s), std::nullopt);
    chooseExternalMode(s);
    // The empty external form already counts as a destination value, but not as a complete one.
    EXPECT_EQ(s.toLocation, u"external|||"_s);
    editExternalDestination(s, u"Market Road 4, Nakuru"_s, u"Jane"_s, QString());
    EXPECT_FALSE(externalDestinationComplete(transferAtCoop()));
    EXPECT_TRUE(externalDestinationComplete(s));
    // An external value is kept when the external option is chosen again.
    chooseExternalMode(s);
    EXPECT_EQ(s.toLocation, u"external|Market Road 4, Nakuru|Jane|"_s);
    chooseInternalMode(s);
    // The place picked first outlives the external edits, because the state keeps it apart from
    // toLocation.
    EXPECT_EQ(s.toLocation, u"Coop:102"_s);
    EXPECT_EQ(chosenDestinationLabel(s), u"Coop Two"_s);
    EXPECT_EQ(mapOf(s).at("toLocation"), "Coop:102");

    // Without a place picked before, internal means no destination yet.
    DataReportWizardState fresh = transferAtCoop();
    chooseExternalMode(fresh);
    editExternalDestination(fresh, u" "_s, u"Jane"_s, QString());
    EXPECT_FALSE(externalDestinationComplete(fresh)); // an address of blanks is none
    chooseInternalMode(fresh);
    EXPECT_FALSE(fresh.toLocation);
}
