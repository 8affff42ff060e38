// The wizard's rules without a screen: the pages each report comes to, the checks before moving on, the
// titles, the report map of every kind and the conversion of entered quantities into base units.
#include "reports/reportmap.h"
#include "reports/reportunits.h"
#include "reports/reportwizardstate.h"
#include "reports/reviewsummary.h"
#include "reports/screens/reportsteps.h"

#include "database/rows/structuretables.h"
#include "devserver/typecatalogue.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;
using E = sync::ReportCreateEvent;

namespace {

// A report at Coop 101 with a fixed time, so that dates and seconds in the expected maps can be
// written as constants.
DataReportWizardState opened(const QString &kind)
{
    return DataReportWizardState::opened(kind, u"Coop"_s, 101, u"Coop One"_s,
                                         QDateTime(QDate(2025, 3, 5), QTime(14, 5, 30)));
}

// Leaves the secondary detail empty. The detail is what names a unit, as in "lb" for a weight unit
// or "ML" for a medication.
db::TypeRow type(qint64 id, const QString &name, const QString &category, std::optional<QString> detail = std::nullopt)
{
    return {id, name, category, std::move(detail), std::nullopt, false};
}

// For states that must give a report. A refusal fails the test with its text, and an empty request
// comes back so that the remaining checks still run. The std::get in the message is evaluated just
// when the check fails, so it does not throw on success.
ReportRequest request(const DataReportWizardState &state, qint64 reporter = 4)
{
    auto built = buildReportMap(state, 7, reporter);
    EXPECT_TRUE(std::holds_alternative<ReportRequest>(built)) << std::get<ReportMapError>(built).text.toStdString();
    return std::holds_alternative<ReportRequest>(built) ? std::get<ReportRequest>(built) : ReportRequest{};
}

// The counterpart of request() for states that must be refused. The farm can be left out to try a
// report without one.
ReportMapError refusal(const DataReportWizardState &state, std::optional<qint64> farm = 7)
{
    auto built = buildReportMap(state, farm, 4);
    EXPECT_TRUE(std::holds_alternative<ReportMapError>(built));
    return std::holds_alternative<ReportMapError>(built) ? std::get<ReportMapError>(built) : ReportMapError{};
}

} // namespace

// Compares whole lists, so a page too many, a page missing and a wrong order each fail.
TEST(ReportWizardRules, PageListsFollowTheChoicesAndEndWithTheReview)
{
    // An empty `choose` leaves the state as opened, which shows the pages offered before the user
    // has picked anything.
    struct Case {
        const char *name;
        QString kind;
        std::function<void(DataReportWizardState &)> choose;
        bool hasAccounts;
        QStringList pages;
    };
    // Two rules are easy to miss. An illness or mortality count of zero, or one not given, leads
    // to zero_count_info in place of the animal pages. The finance page needs both an account and
    // money paid: an unpaid sale with accounts has none, nor has a fully paid sale without them.
    const Case cases[] = {
        {"feed", u"Feed"_s, {}, false, {u"feed_type"_s, u"feed_quantity"_s, u"water_intake"_s, u"review"_s}},
        {"weight", u"Weight"_s, {}, false, {u"average_weight"_s, u"review"_s}},
        {"cleaning", u"Cleaning"_s, {}, false, {u"cleaning_type"_s, u"review"_s}},
        {"medication kind is a general report", u"Medication"_s, {}, false, {u"notes"_s, u"review"_s}},
        {"health before a type", u"Health"_s, {}, false, {u"health_type_selection"_s, u"review"_s}},
        {"illness with three ill", u"Health"_s,
         [](auto &s) { s.healthReportType = u"illness"_s; s.illnessCount = 3; }, false,
         {u"health_type_selection"_s, u"illness_count"_s, u"animal_assignment"_s, u"illness_selection"_s, u"review"_s}},
        {"illness with none ill", u"Health"_s, [](auto &s) { s.healthReportType = u"illness"_s; }, false,
         {u"health_type_selection"_s, u"illness_count"_s, u"zero_count_info"_s, u"review"_s}},
        {"mortality never counted", u"Health"_s, [](auto &s) { s.healthReportType = u"mortality"_s; }, false,
         {u"health_type_selection"_s, u"mortality_count"_s, u"zero_count_info"_s, u"review"_s}},
        {"medication", u"Health"_s, [](auto &s) { s.healthReportType = u"medication"_s; }, false,
         {u"health_type_selection"_s, u"medication_selection"_s, u"dosage_input"_s, u"review"_s}},
        {"stock transfer", u"Inventory"_s, [](auto &s) { s.inventoryAction = u"transfer"_s; }, false,
         {u"inventory_action"_s, u"inventory_item"_s, u"inventory_quantity"_s, u"transfer_handler"_s,
          u"transfer_options"_s, u"transfer_destination"_s, u"review"_s}},
        {"transfer lost", u"Inventory"_s,
         [](auto &s) { s.inventoryAction = u"update_transfer_status"_s; s.transferAction = u"report_lost"_s; }, false,
         {u"inventory_action"_s, u"pending_transfer"_s, u"transfer_action"_s, u"review"_s}},
        {"visitor signed out", u"Visit"_s, [](auto &s) { s.visitorMode = u"signout_admitted"_s; }, false,
         {u"visitor_action"_s, u"active_visitor"_s, u"review"_s}},
        {"unpaid sale: amounts but no finance page", u"Product"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.paymentStatus = u"unpaid"_s; }, true,
         {u"produce_report_type"_s, u"product_type"_s, u"product_quantity"_s, u"payment_amounts"_s, u"buyer"_s,
          u"review"_s}},
        {"paid sale on a farm without accounts", u"Product"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.paymentStatus = u"fully_paid"_s; }, false,
         {u"produce_report_type"_s, u"product_type"_s, u"product_quantity"_s, u"payment_amounts"_s, u"buyer"_s,
          u"review"_s}},
        {"paid sale with an account", u"Product"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.paymentStatus = u"partially_paid"_s; }, true,
         {u"produce_report_type"_s, u"product_type"_s, u"product_quantity"_s, u"payment_amounts"_s, u"buyer"_s,
          u"finance_transaction"_s, u"review"_s}},
        {"remittance before a sale is chosen", u"Product"_s, [](auto &s) { s.produceReportType = u"remit_payment"_s; },
         true, {u"produce_report_type"_s, u"pending_sale"_s, u"review"_s}},
    };
    for (const Case &c : cases) {
        // A fresh state for each case, so that choices do not leak from one into the next.
        DataReportWizardState state = opened(c.kind);
        if (c.choose)
            c.choose(state);
        EXPECT_EQ(buildSteps(state, {c.hasAccounts}), c.pages) << c.name;
    }
}

TEST(ReportWizardRules, APageStaysUntilItsValueIsGiven)
{
    // An empty `warning` means the page lets the user on. `after` looks at values that the check
    // itself fills in or must leave alone.
    struct Case {
        const char *name;
        QString kind;
        QString page;
        std::function<void(DataReportWizardState &)> fill;
        std::optional<StepWarning> warning;
        std::function<void(const DataReportWizardState &)> after;
    };
    // The returned function copies its captures, because the parameters are gone by the time a
    // case runs it.
    const auto sale = [](QString status, std::optional<double> total, std::optional<double> paid) {
        return [=](DataReportWizardState &s) {
            s.produceReportType = u"sales"_s;
            s.paymentStatus = status;
            s.totalAmount = total;
            s.paidAmount = paid;
        };
    };
    // As doubles, 0.1 + 0.2 is slightly more than 0.3, yet both are 30 cents, so that payment
    // passes. A sale of 0 is refused while a collection without a quantity moves on with 0. A
    // fully paid sale copies its total of 80 into the paid amount, and an excess of 150 over 100
    // is reported but not corrected.
    const Case cases[] = {
        {"product without a report type", u"Product"_s, u"produce_report_type"_s, {},
         StepWarning{u"validation.selectReportType"_s, {}}, {}},
        {"sale of nothing", u"Product"_s, u"product_quantity"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.produceQuantity = 0.0; },
         StepWarning{u"validation.enterValidQuantity"_s, {}}, {}},
        {"sale without a status", u"Product"_s, u"product_quantity"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.produceQuantity = 5.0; },
         StepWarning{u"validation.selectPaymentStatus"_s, {}}, {}},
        {"collection of nothing moves on with 0", u"Product"_s, u"product_quantity"_s,
         [](auto &s) { s.produceReportType = u"collection"_s; }, std::nullopt,
         [](const auto &s) { EXPECT_EQ(s.produceQuantity, 0.0); }},
        {"paid more than the total", u"Product"_s, u"payment_amounts"_s, sale(u"partially_paid"_s, 100.0, 150.0),
         StepWarning{u"validation.paidAmountExceedsTotal"_s, {}}, [](const auto &s) { EXPECT_EQ(s.paidAmount, 150.0); }},
        {"cents decide, not binary fractions", u"Product"_s, u"payment_amounts"_s,
         sale(u"partially_paid"_s, 0.3, 0.1 + 0.2), std::nullopt, {}},
        {"fully paid takes the total", u"Product"_s, u"payment_amounts"_s, sale(u"fully_paid"_s, 80.0, std::nullopt),
         std::nullopt, [](const auto &s) { EXPECT_EQ(s.paidAmount, 80.0); }},
        {"paid sale without a total", u"Product"_s, u"payment_amounts"_s, sale(u"fully_paid"_s, std::nullopt, std::nullopt),
         StepWarning{u"validation.enterTotalAmount"_s, {}}, {}},
        {"fewer animals than the count", u"Health"_s, u"animal_assignment"_s,
         [](auto &s) { s.healthReportType = u"illness"_s; s.illnessCount = 3; s.illnessAnimalIds = {1, 2}; },
         StepWarning{u"validation.mustSelectAllAnimals"_s, {{u"selected"_s, 2}, {u"required"_s, 3}}}, {}},
        {"stock removal without an item", u"Inventory"_s, u"inventory_item"_s,
         [](auto &s) { s.inventoryAction = u"remove"_s; }, StepWarning{u"validation.selectInventoryItemFirst"_s, {}}, {}},
    };
    for (const Case &c : cases) {
        DataReportWizardState state = opened(c.kind);
        if (c.fill)
            c.fill(state);
        // Looked up after `fill`, because the chosen values decide which pages exist. A page that
        // is not in the list gives -1 and stops the test at the assertion below.
        state.currentStep = int(buildSteps(state, {true}).indexOf(c.page));
        // Set for the health cases, whose position is also held in this second index; the other
        // kinds get the same value.
        state.healthStepIndex = state.currentStep;
        ASSERT_GE(state.currentStep, 0) << c.name;
        const int before = state.currentStep;
        // nextStep changes the state in place: besides moving the index it may fill in a missing
        // amount. That is why the index was saved beforehand.
        EXPECT_EQ(nextStep(state, {true}), c.warning) << c.name;
        // A warning keeps the page, and a pass moves on by exactly one.
        EXPECT_EQ(state.currentStep, c.warning ? before : before + 1) << c.name;
        if (c.after)
            c.after(state);
    }
}

// Walks a weight report, which has just two pages, to its end and back, and checks the title key
// on the way.
TEST(ReportWizardRules, BackOnTheFirstPageClosesAndTitlesFollowThePage)
{
    DataReportWizardState weight = opened(u"Weight"_s);
    EXPECT_EQ(stepTitleKey(buildSteps(weight).value(0), weight), u"dataReporting.steps.enterWeight"_s);
    // An empty result means no warning. The weight was not entered, so this page can be left
    // without a value.
    EXPECT_FALSE(nextStep(weight));
    EXPECT_EQ(stepTitleKey(buildSteps(weight).value(weight.currentStep), weight), u"dataReporting.steps.reviewConfirm"_s);
    // The last page does not move further.
    EXPECT_FALSE(nextStep(weight));
    // Still index 1, the review. A further step would point past the end of the page list.
    EXPECT_EQ(weight.currentStep, 1);
    // Goes from 1 back to 0 and reports true. On page 0 there is nothing to go back to, and the
    // false tells the caller so.
    EXPECT_TRUE(goBack(weight));
    EXPECT_FALSE(goBack(weight));

    DataReportWizardState mortality = opened(u"Health"_s);
    mortality.healthReportType = u"mortality"_s;
    // The title depends on the health type as well as on the page: the same assignment page asks
    // for the deceased animals here.
    EXPECT_EQ(stepTitleKey(u"animal_assignment"_s, mortality), u"dataReporting.steps.selectDeceasedAnimals"_s);
}

// Offering a kind with a page missing would strand the user halfway, so the registry must know the
// pages of each branch and not just the shortest path.
TEST(ReportWizardRules, AKindIsOfferedOnlyWhenEveryPageItCanReachExists)
{
    ReportStepRegistry registry;
    // Creates no widget. The test needs the registration of a page, not its content.
    const auto blank = [](ReportWizardContext &) -> QWidget * { return nullptr; };
    registry.add(u"cleaning_type"_s, blank);
    // The cleaning page is there but the review is not, and one missing page is enough to withhold
    // the kind.
    EXPECT_FALSE(registry.offers(WizardKind::Cleaning));
    registry.add(u"review"_s, blank);
    EXPECT_TRUE(registry.offers(WizardKind::Cleaning));
    // Feed needs its quantity pages as well as its type page.
    registry.add(u"feed_type"_s, blank);
    EXPECT_FALSE(registry.offers(WizardKind::Feed));
    // A health report can come to the zero-count page and to the assignment page.
    for (const QString &page : possibleSteps(WizardKind::Health))
        registry.add(page, blank);
    // These two pages exclude each other in a single report, one for a zero count and one for a
    // higher count. possibleSteps must therefore join the branches, unlike buildSteps, which
    // follows one state.
    EXPECT_TRUE(possibleSteps(WizardKind::Health).contains(u"zero_count_info"_s));
    EXPECT_TRUE(possibleSteps(WizardKind::Health).contains(u"animal_assignment"_s));
    EXPECT_TRUE(registry.offers(WizardKind::Health));
}

// Checks the complete map of a cleaning report, keys that are common to the kinds included.
TEST(ReportMap, CommonKeysAndEachKindsOwn)
{
    DataReportWizardState cleaning = opened(u"Cleaning"_s);
    cleaning.selectedCleaningType = type(41, u"Structures Only"_s, u"cleaning_type"_s);
    cleaning.notes = u"After the rain"_s;
    const ReportRequest sent = request(cleaning);
    EXPECT_EQ(sent.event, E::CreateDailySanitationStatus);
    // The date is a count of days from 1 January 2020: 1827 to the start of 2025 and 63 more to 5
    // March make 1890. The time is seconds since midnight: 14 * 3600 + 5 * 60 + 30 = 50730.
    const json expected{{"farmId", 7},
                        {"reportDate", QDate(2020, 1, 1).daysTo(QDate(2025, 3, 5))},
                        {"reportTime", 50730},
                        {"scopeType", "Coop"},
                        {"scopeId", 101},
                        {"reportedBy", 4},
                        {"notes", "After the rain"},
                        {"reportType", "Cleaning"},
                        {"sanitationTypeId", 41}};
    // The whole object is compared, so an additional key fails as well as a wrong value.
    EXPECT_EQ(sent.reportData, expected);

    // A reporter without a staff entry is sent as staff 1.
    EXPECT_EQ(request(cleaning, 0).reportData["reportedBy"], 1);
}

// Users enter kilograms, litres or pounds, but the map carries whole grams and millilitres. The
// conversion happens once, while the map is built.
TEST(ReportMap, QuantitiesTravelInWholeBaseUnits)
{
    // `expected` holds just the keys a case is about; other keys in the map are not looked at.
    struct Case {
        const char *name;
        QString kind;
        std::function<void(DataReportWizardState &)> fill;
        E event;
        json expected; ///< the keys to compare
    };
    // 2.5 kg becomes 2500 g, and 2.5 lb at 453.592 g is 1133.98, sent as 1134. The item type
    // decides how stock is read: 12.6 of Tools rounds to 13 pieces, while 12.6 of Medicine is
    // litres and becomes 12600 mL. A dose of 2.5 in a medication's own mL rounds up to 3. Without
    // a choice, feedTypeId and waterVolume are sent as null, but a mortality count becomes 0.
    const Case cases[] = {
        {"feed on a farm without units", u"Feed"_s, [](auto &s) { s.feedQuantity = 2.5; s.waterVolume = 3.0; },
         E::CreateFeedProduceWeightReport, {{"feedTypeId", nullptr}, {"feedQuantity", 2500}, {"waterVolume", 3000}}},
        {"feed in pounds", u"Feed"_s,
         [](auto &s) { s.units.weight = u"lb"_s; s.feedQuantity = 2.5; }, E::CreateFeedProduceWeightReport,
         {{"feedQuantity", 1134}, {"waterVolume", nullptr}}},
        {"mortality without a count", u"Health"_s, [](auto &s) { s.healthReportType = u"mortality"_s; },
         E::CreateMortalityReport, {{"mortalityCount", 0}, {"realReportType", "Mortality"}, {"affectedAnimalIds", json::array()}}},
        {"illness sends its count", u"Health"_s,
         [](auto &s) { s.healthReportType = u"illness"_s; s.illnessCount = 2; s.illnessAnimalIds = {5, 6}; },
         E::CreateIllnessReport, {{"illnessCount", 2}, {"affectedAnimalIds", {5, 6}}}},
        {"sale without amounts", u"Product"_s,
         [](auto &s) { s.produceReportType = u"sales"_s; s.paymentStatus = u"unpaid"_s; }, E::CreateProduceSalesReport,
         {{"paidAmount", 0.0}, {"totalAmount", 0.0}, {"createFinanceTransaction", false}}},
        {"stock of another kind rounds", u"Inventory"_s,
         [](auto &s) { s.inventoryAction = u"add"_s; s.selectedItemType = type(9, u"Tools"_s, u"item_type"_s); s.inventoryQuantity = 12.6; },
         E::CreateInventoryUpdate, {{"quantity", 13}, {"itemTypeId", 9}, {"itemName", "Tools"}}},
        {"medicine stock in millilitres", u"Inventory"_s,
         [](auto &s) { s.inventoryAction = u"add"_s; s.selectedItemType = type(9, u"Medicine"_s, u"item_type"_s); s.inventoryQuantity = 12.6; },
         E::CreateInventoryUpdate, {{"quantity", 12600}}},
        {"dosage in the medication's own unit", u"Health"_s,
         [](auto &s) { s.healthReportType = u"medication"_s; s.selectedMedicationType = type(8, u"Ampicillin"_s, u"medication_type"_s, u"ML"_s); s.dosage = 2.5; },
         E::CreateMedicationApplication, {{"dosage", 3}, {"medicationId", 8}}},
    };
    for (const Case &c : cases) {
        DataReportWizardState state = opened(c.kind);
        c.fill(state);
        const ReportRequest sent = request(state);
        EXPECT_EQ(sent.event, c.event) << c.name;
        // A key that is missing yields "absent", which keeps it apart from a key sent as null.
        // Cases that expect null thus also prove that the key is there.
        for (const auto &[key, value] : c.expected.items())
            EXPECT_EQ(sent.reportData.value(key, json("absent")), value) << c.name << " " << key;
    }

    DataReportWizardState visit = opened(u"Visit"_s);
    visit.visitorMode = u"signout_admitted"_s;
    visit.selectedVisitId = 55;
    visit.visitorName = u"Not sent"_s;
    json keys = request(visit).reportData;
    // The count shows that the visitor's name, though set in the state, is left out: the visit id
    // identifies who leaves.
    EXPECT_EQ(keys.size(), 10u); // the eight common keys, visitorMode and visitId
    EXPECT_EQ(keys["visitId"], 55);
}

// Covers the creation of a transfer and the later updates to it. Both go out as the same inventory
// event and are told apart by `action`.
TEST(ReportMap, TransfersSendEveryAnswerAndLeaveFromTheReportsPlace)
{
    struct Case {
        const char *name;
        std::function<void(DataReportWizardState &)> fill;
        json expected; ///< the keys to compare
    };
    // The cases capture this map by reference, so it has to stay declared before them and in the
    // same scope.
    const QVariantMap stock{{u"itemName"_s, u"Layer mash"_s}, {u"itemTypeId"_s, 9}, {u"inventoryId"_s, 31}};
    // Questions that do not apply are still answered with null, so these cases check nulls next to
    // values. The code drawn for a new transfer and the code typed at delivery travel under
    // separate keys, generatedDeliveryCode and deliveryCode.
    const Case cases[] = {
        {"new transfer with a code", [&](auto &s) {
             // No origin is set here. The map derives "Coop:101" from the place type and id with
             // which the report was opened.
             s.inventoryAction = u"transfer"_s; s.selectedInventoryItem = stock; s.inventoryQuantity = 4.0;
             s.handlerKind = u"external"_s; s.handlerName = u"Kibet Haulage"_s; s.handlerContact = u"0722 100 200"_s;
             s.requireDeliveryConfirmation = true; s.generatedDeliveryCode = 4821; s.initialStatus = u"in_transit"_s;
             s.toLocation = u"external|Market Road 4|Wanjiru|0711"_s; },
         {{"action", "transfer"}, {"fromLocation", "Coop:101"}, {"toLocation", "external|Market Road 4|Wanjiru|0711"},
          {"inventoryId", 31}, {"itemTypeId", 9}, {"handlerKind", "external"}, {"handlerName", "Kibet Haulage"},
          {"handlerContact", "0722 100 200"}, {"requireDeliveryConfirmation", true}, {"generatedDeliveryCode", 4821},
          {"initialStatus", "in_transit"}, {"movementId", nullptr}, {"deliveryCode", nullptr}}},
        {"a code drawn before confirmation was switched off is not sent", [&](auto &s) {
             // Confirmation is not switched on, so the 4821 left in the state must reach the map
             // as null. Sending it would attach a code to a transfer that does not ask for one.
             s.inventoryAction = u"transfer"_s; s.selectedInventoryItem = stock; s.handlerKind = u"self"_s;
             s.generatedDeliveryCode = 4821; s.toLocation = u"Building:3"_s; },
         {{"requireDeliveryConfirmation", false}, {"generatedDeliveryCode", nullptr}, {"handlerName", nullptr},
          {"toLocation", "Building:3"}}},
        {"delivery with the typed code", [](auto &s) {
             // An update names its transfer by movement id, and no stock item is selected.
             s.inventoryAction = u"update_transfer_status"_s; s.selectedTransfer = PendingTransfer{.movementId = 77};
             s.transferAction = u"mark_delivered"_s; s.enteredDeliveryCode = 4821; },
         {{"action", "update_transfer_status"}, {"movementId", 77}, {"transferAction", "mark_delivered"},
          {"deliveryCode", 4821}, {"newLocation", nullptr}}},
        {"a new place on the way", [](auto &s) {
             s.inventoryAction = u"update_transfer_status"_s; s.selectedTransfer = PendingTransfer{.movementId = 78};
             s.transferAction = u"update_location"_s; s.newLocation = u"Nakuru depot"_s; },
         {{"movementId", 78}, {"newLocation", "Nakuru depot"}, {"deliveryCode", nullptr}}},
    };
    for (const Case &c : cases) {
        DataReportWizardState state = opened(u"Inventory"_s);
        c.fill(state);
        const ReportRequest sent = request(state);
        EXPECT_EQ(sent.event, E::CreateInventoryUpdate) << c.name;
        for (const auto &[key, value] : c.expected.items())
            EXPECT_EQ(sent.reportData.value(key, json("absent")), value) << c.name << " " << key;
    }

    // Plain stock changes carry no transfer keys, and a transfer opened without a place keeps the one chosen.
    DataReportWizardState removal = opened(u"Inventory"_s);
    removal.inventoryAction = u"remove"_s;
    removal.selectedInventoryItem = stock;
    // Tests for the key itself, since a null would still count as present.
    EXPECT_FALSE(request(removal).reportData.contains("handlerKind"));
    // With neither place type nor id there is nothing to derive an origin from, so the chosen
    // "Building:2" must survive.
    DataReportWizardState farmWide = DataReportWizardState::opened(u"Inventory"_s, std::nullopt, std::nullopt,
                                                                   std::nullopt, QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    farmWide.inventoryAction = u"transfer"_s;
    farmWide.fromLocation = u"Building:2"_s;
    EXPECT_EQ(request(farmWide).reportData["fromLocation"], "Building:2");
}

// A refusal comes from buildReportMap itself, so no request exists that could be sent by mistake.
TEST(ReportMap, ReportsThatCannotBeSentAreRefusedBeforeSending)
{
    EXPECT_EQ(refusal(opened(u"Cleaning"_s), std::nullopt), (ReportMapError{u"validation.noFarmSelected"_s, true}));
    // The refused kind travels in the parameters, so that the message can name it.
    EXPECT_EQ(refusal(opened(u"Miscellaneous"_s)), (ReportMapError{u"validation.unsupportedReportType"_s, true, {{u"type"_s, u"Miscellaneous"_s}}}));
    EXPECT_EQ(refusal(opened(u"Health"_s)), (ReportMapError{u"validation.selectHealthType"_s, true}));
    DataReportWizardState custom = opened(u"Cleaning"_s);
    // An id of 0 marks a type that has no stored row yet. The report would refer to a type the
    // server does not know, so the type must be saved first.
    custom.selectedCleaningType = type(0, u"Pressure wash"_s, u"cleaning_type"_s);
    EXPECT_EQ(refusal(custom), (ReportMapError{u"validation.customTypeNotSaved"_s, true}));
}

TEST(ReportUnits, ConversionHasOneTableAndRefusesAUnitOutsideIt)
{
    // An empty `base` means the unit is refused. Results are rounded to the nearest whole: 10 lb
    // is 4535.92 g and gives 4536, 2 gal is 7570.8 mL and gives 7571, 3 ft is 91.44 cm and gives
    // 91, and half a gram goes up to 1.
    struct Case {
        QString unit;
        double value;
        std::optional<qint64> base;
    };
    // "bushel" once counted as a thousand base units; 2 gal of water went as 2000 mL.
    const Case cases[] = {
        {u"lb"_s, 10, 4536}, {u"m²"_s, 12.5, 13}, {u"kg"_s, 2.5, 2500}, {u"bushel"_s, 2, std::nullopt},
        {u"ML"_s, 7, 7},     {u"l"_s, 1.5, 1500}, {u"g"_s, 0.5, 1},     {u"gal"_s, 2, 7571},
        {u"ac"_s, 1, 4047},  {u"ft"_s, 3, 91},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportQuantityToBase(c.unit, c.value), c.base) << c.unit.toStdString();

    // Weight and area are set to different units, so the checks below show which setting each
    // product type picks.
    WizardUnits pounds;
    pounds.weight = u"lb"_s;
    pounds.area = u"m²"_s;
    // The type's detail selects the measure: weight_unit reads 10 as pounds and area_unit reads
    // 12.5 as square metres. With count_unit the number is just rounded, 10.4 to 10, and without a
    // type 2.5 is rounded the same way to 3.
    EXPECT_EQ(produceQuantityToBase(type(3, u"Meat"_s, u"produce_type"_s, u"weight_unit"_s), 10, pounds), 4536);
    EXPECT_EQ(produceQuantityToBase(type(4, u"Hay"_s, u"produce_type"_s, u"area_unit"_s), 12.5, pounds), 13);
    EXPECT_EQ(produceQuantityToBase(type(1, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s), 10.4, pounds), 10);
    EXPECT_EQ(produceQuantityToBase(std::nullopt, 2.5, pounds), 3);

    // A report in a unit outside the table is refused with its name, never sent at a guessed amount.
    DataReportWizardState feed = opened(u"Feed"_s);
    feed.selectedFeedType = type(12, u"Layer Mash"_s, u"feed_type"_s);
    feed.feedQuantity = 2.5;
    feed.waterVolume = 2;
    feed.units.volume = u"gal"_s;
    const auto sent = buildReportMap(feed, 7, 1);
    // Guards the std::get below, which would throw if the report had been refused.
    ASSERT_TRUE(std::holds_alternative<ReportRequest>(sent));
    EXPECT_EQ(std::get<ReportRequest>(sent).reportData["waterVolume"], 7571);
    // The same report with just the water's unit changed, so the refusal can come from nothing
    // else.
    feed.units.volume = u"bushel"_s;
    const ReportMapError refused{u"errors.unitWithoutConversion"_s, true, {{u"unit"_s, u"bushel"_s}}};
    EXPECT_EQ(refusal(feed), refused);
    const auto t = locale::Translations::load(u"en"_s);
    // The unit reaches the user through the parameters, so the English text must quote it.
    EXPECT_TRUE(t->translate(refused.text, refused.params).contains(u"\"bushel\""_s));
}

// Ties the conversion table to the server's catalogue: a unit added there without a conversion
// fails here, before a farm can select it.
TEST(ReportUnits, EveryUnitTheServersCatalogueOffersConvertsBothWays)
{
    // A set, because several medications may share one unit and testing it once is enough.
    std::set<QString> symbols;
    for (const devserver::CatalogueType &entry : devserver::baseTypeCatalogue()) {
        const QString category = QString::fromLatin1(entry.category);
        // count_unit shares the suffix but is no measure to convert, so it is left out. For the
        // others, cutting the five characters of "_unit" gives the measure's name, as in "weight".
        const bool unit = category.endsWith(u"_unit"_s) && category != u"count_unit"_s;
        // A medication carries its dosage unit in the detail, so those symbols must convert too.
        // Rows without a detail are skipped.
        if ((unit || category == u"medication_type"_s) && entry.detail)
            symbols.insert(QString::fromUtf8(entry.detail));
        // A unit setting's symbol is of its own measure.
        if (unit && entry.detail)
            EXPECT_EQ(locale::UnitConversion::measure(QString::fromUtf8(entry.detail)), category.chopped(5))
                << entry.detail;
    }
    // Without this the loop below would pass on an empty set and prove nothing.
    ASSERT_GE(symbols.size(), 10u);
    for (const QString &symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        // The catalogue's spelling must be the table's own, so a lookup returns it unchanged.
        EXPECT_EQ(locale::UnitConversion::knownSymbol(symbol), symbol);
        // Zero and a negative value are included because a scale with an offset could be right at
        // 1.0 and still lose the offset or the sign on the way back.
        for (const double value : {0.0, 1.0, 2.5, -40.0}) {
            const std::optional<double> base = locale::UnitConversion::toBase(symbol, value);
            ASSERT_TRUE(base);
            const std::optional<double> back = locale::UnitConversion::fromBase(symbol, *base);
            ASSERT_TRUE(back);
            // Multiplying and dividing doubles may change the last digits, so a tiny difference is
            // allowed.
            EXPECT_NEAR(*back, value, 1e-9);
        }
    }
}

// Each setting in the farm is the id of a type row, and each falls back separately when its row is
// of no use.
TEST(ReportUnits, TheFarmsUnitsAndCurrencyComeFromItsTypeRows)
{
    db::Farm farm;
    farm.weightUnit = 31;
    farm.volumeUnit = 99; // names no row of its category
    farm.areaUnit = 45;   // a symbol the conversion table lacks
    farm.currencyId = 44;
    const std::vector<db::TypeRow> types{type(31, u"Pound"_s, u"weight_unit"_s, u"lb"_s),
                                         type(44, u"KES"_s, u"currency_type"_s),
                                         type(99, u"Litre"_s, u"feed_type"_s, u"L?"_s),
                                         type(45, u"Rood"_s, u"area_unit"_s, u"rood"_s)};
    // Weight finds its row and becomes lb. Row 99 exists but is a feed type, so volume falls back
    // to L, and "rood" has no conversion, so area falls back to ha. The currency is read from the
    // row's name, as that row has no detail.
    const WizardUnits units = loadUnits(farm, types);
    EXPECT_EQ(units.weight, u"lb"_s);
    EXPECT_EQ(units.volume, u"L"_s);
    EXPECT_EQ(units.area, u"ha"_s);
    EXPECT_EQ(units.currency, u"KES"_s);
    // Without a farm there is no currency id to look up, and USD is used.
    EXPECT_EQ(loadUnits(std::nullopt, types).currency, u"USD"_s);

    const auto t = locale::Translations::load(u"en"_s);
    // A medication's unit that is no volume cannot be entered: the farm's volume unit stands in.
    EXPECT_EQ(dosageUnit(type(8, u"Tablets"_s, u"medication_type"_s, u"tablet"_s), units), u"L"_s);
    // The stored "ML" is turned into the table's spelling, "mL".
    EXPECT_EQ(dosageUnit(type(8, u"Drops"_s, u"medication_type"_s, u"ML"_s), units), u"mL"_s);
    EXPECT_EQ(dosageUnitLabel(type(8, u"Drops"_s, u"medication_type"_s, u"ML"_s), units, *t),
              t->translate(u"unitAbbreviations.ml"_s));
}

// How a quantity is written depends on the item's category: pieces as whole numbers, feed as a
// weight with decimals.
TEST(ReviewSummary, AStockRemovalNamesItsItemAndCountsWhole)
{
    // The review of a removal showed no item and "3.0 units".
    const auto t = locale::Translations::load(u"en"_s);
    DataReportWizardState removal = opened(u"Inventory"_s);
    removal.inventoryAction = u"remove"_s;
    removal.selectedInventoryItem = QVariantMap{{u"itemName"_s, u"Wheelbarrow"_s}, {u"category"_s, u"equipment"_s},
                                                {u"inventoryId"_s, 3}, {u"quantity"_s, 5}};
    removal.inventoryQuantity = 3;
    // Holds `removal` by reference and builds the summary again on each call, so changes made
    // between the checks are seen.
    const auto valueOf = [&](const QString &key) {
        for (const auto &[label, value] : reviewSummary(removal, *t))
            if (label == t->translate(key))
                return value;
        // An empty string stands for a missing row, so the comparison fails with a readable
        // message.
        return QString();
    };
    EXPECT_EQ(valueOf(u"labels.itemName"_s), u"Wheelbarrow"_s);
    EXPECT_EQ(valueOf(u"labels.quantity"_s), u"3 units"_s);
    // The category changes from equipment to feed, and with it the unit from pieces to the weight
    // unit, kg, giving "2.5 kg".
    removal.selectedInventoryItem = QVariantMap{{u"itemName"_s, u"Layer mash"_s}, {u"category"_s, u"feed"_s}};
    removal.inventoryQuantity = 2.5;
    EXPECT_EQ(valueOf(u"labels.quantity"_s), u"2.5 kg"_s);
}

// Many cases put leftovers of another branch into the state, because the summary has to choose by
// the current mode and not by which fields are filled.
TEST(ReviewSummary, EveryChoiceIsShownByItsDisplayText)
{
    // The reviews left out the visitor signed out, a transfer's handler and code, the open transfer a status
    // update is for, and whether a sale is booked in the finance records.
    const auto t = locale::Translations::load(u"en"_s);
    const auto tr = [&](const char16_t *key) { return t->translate(QString::fromUtf16(key)); };
    const WizardFarmFacts withAccounts{true};
    // An empty `shown` means that no row with this title may appear. `facts` defaults to a farm
    // without accounts.
    struct Case {
        const char *name;
        QString kind;
        std::function<void(DataReportWizardState &)> fill;
        QString titleKey;
        QString shown;
        WizardFarmFacts facts{};
    };
    // Fills the admitted visit as well as the name from the other branch. The summary has to read
    // the visit, so "Mary Wanjiku" is expected.
    const auto signingOut = [](DataReportWizardState &s) {
        s.visitorMode = u"signout_admitted"_s;
        // Left behind by the other branch: not the visitor who leaves.
        s.visitorName = u"Scheduled Sam"_s;
        AdmittedVisit visit;
        visit.visitId = 12;
        visit.visitorName = u"Mary Wanjiku"_s;
        visit.visitorTypeName = u"Veterinarian"_s;
        visit.purpose = u"Vaccination"_s;
        s.selectedVisitId = 12;
        s.selectedAdmittedVisit = visit;
    };
    // The returned function keeps the pointers, not copies of the texts. That works because string
    // literals live as long as the program, so pass nothing shorter-lived.
    const auto newTransfer = [](const char16_t *handler, const char16_t *name, const char16_t *contact) {
        return [=](DataReportWizardState &s) {
            s.inventoryAction = u"transfer"_s;
            s.fromLocation = u"Coop:101"_s;
            s.toLocation = u"Building:3"_s;
            s.handlerKind = QString::fromUtf16(handler);
            // An empty text leaves the field unset, which is how a handler without a name or
            // contact looks in the state.
            if (*name)
                s.handlerName = QString::fromUtf16(name);
            if (*contact)
                s.handlerContact = QString::fromUtf16(contact);
            s.requireDeliveryConfirmation = true;
            s.generatedDeliveryCode = 4821;
        };
    };
    // Sets both a new place and a typed code whatever the action is. The summary must pick by
    // action: the code shows for mark_delivered and is left out for report_lost.
    const auto statusUpdate = [](const char16_t *action) {
        return [=](DataReportWizardState &s) {
            s.inventoryAction = u"update_transfer_status"_s;
            // An item chosen on the removal pages before going back.
            s.selectedInventoryItem = QVariantMap{{u"itemName"_s, u"Wheelbarrow"_s}};
            PendingTransfer transfer;
            transfer.movementId = 9;
            transfer.itemTypeName = u"Layer Mash"_s;
            transfer.itemTypeCategory = u"feed_type"_s;
            // Shown in kilograms as "25.0 kg", because the item's category is feed_type.
            transfer.quantity = 25000; // grams
            s.selectedTransfer = transfer;
            s.transferAction = QString::fromUtf16(action);
            s.newLocation = u"Market road"_s;
            s.enteredDeliveryCode = 4821;
        };
    };
    // Total and paid are both 120, so the cases differ just in the booking choice and in whether
    // the farm has accounts.
    const auto paidSale = [](bool book) {
        return [=](DataReportWizardState &s) {
            s.produceReportType = u"sales"_s;
            s.paymentStatus = u"fully_paid"_s;
            s.totalAmount = s.paidAmount = 120;
            s.createFinanceTransaction = book;
        };
    };
    // The handler's text depends on who carries the goods: the reporter appears as the "self" text
    // with the name in brackets, a staff member by name, and an outside carrier by name and
    // contact. The last case repeats the booked sale without accounts, where the choice was not
    // offered and so is not shown.
    const Case cases[] = {
        {"the visitor signed out", u"Visit"_s, signingOut, u"labels.visitorName"_s, u"Mary Wanjiku"_s},
        {"their type", u"Visit"_s, signingOut, u"labels.visitorType"_s, u"Veterinarian"_s},
        {"their purpose", u"Visit"_s, signingOut, u"labels.visitPurpose"_s, u"Vaccination"_s},
        {"the reporter carries it", u"Inventory"_s, newTransfer(u"self", u"John Kamau", u""),
         u"dataReporting.titles.selectTransferHandler"_s, tr(u"transfer.handler.self") + u" (John Kamau)"_s},
        {"a staff member carries it", u"Inventory"_s, newTransfer(u"staff", u"Peter Otieno", u""),
         u"dataReporting.titles.selectTransferHandler"_s, u"Peter Otieno"_s},
        {"an outside carrier", u"Inventory"_s, newTransfer(u"external", u"Ali Musa", u"0712 345678"),
         u"dataReporting.titles.selectTransferHandler"_s, u"Ali Musa - 0712 345678"_s},
        {"its delivery code", u"Inventory"_s, newTransfer(u"self", u"", u""), u"transfer.deliveryCode"_s, u"4821"_s},
        {"the open transfer's item", u"Inventory"_s, statusUpdate(u"update_location"), u"labels.itemName"_s,
         u"Layer Mash"_s},
        {"its quantity in its unit", u"Inventory"_s, statusUpdate(u"update_location"), u"labels.quantity"_s,
         u"25.0 kg"_s},
        {"the step taken by its text", u"Inventory"_s, statusUpdate(u"update_location"), u"labels.action"_s,
         tr(u"dataReporting.inventoryActions.update_transfer_status") + u": "_s + tr(u"transfer.action.updateLocation")},
        {"the new place", u"Inventory"_s, statusUpdate(u"update_location"), u"labels.newLocation"_s, u"Market road"_s},
        {"the code typed at delivery", u"Inventory"_s, statusUpdate(u"mark_delivered"), u"transfer.deliveryCode"_s,
         u"4821"_s},
        {"no code for a loss", u"Inventory"_s, statusUpdate(u"report_lost"), u"transfer.deliveryCode"_s, QString()},
        {"a sale booked as income", u"Product"_s, paidSale(true), u"product.titles.financeTracking"_s,
         tr(u"product.finance.createTransaction"), withAccounts},
        {"a sale kept out", u"Product"_s, paidSale(false), u"product.titles.financeTracking"_s,
         tr(u"product.finance.skipTransaction"), withAccounts},
        {"no choice without accounts", u"Product"_s, paidSale(true), u"product.titles.financeTracking"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataReportWizardState state = opened(c.kind);
        c.fill(state);
        // Collects each row with the title instead of the first one. A row shown twice would give
        // "4821|4821" and fail, and no row gives an empty string.
        QStringList shown;
        for (const auto &[label, value] : reviewSummary(state, *t, c.facts))
            if (label == t->translate(c.titleKey))
                shown << value;
        EXPECT_EQ(shown.join(u'|'), c.shown);
    }
}

// Reads the pairs by position, so it also fixes the order in which the review lists them.
TEST(ReviewSummary, PairsFollowTheKindAndLongNotesAreCut)
{
    const auto t = locale::Translations::load(u"en"_s);
    DataReportWizardState feed = opened(u"Feed"_s);
    feed.selectedFeedType = type(12, u"Layer Mash"_s, u"feed_type"_s);
    feed.feedQuantity = 2.5;
    const auto pairs = reviewSummary(feed, *t);
    // An assertion that stops the test, since the checks below index into the list.
    ASSERT_EQ(pairs.size(), 4); // type, location, feed type, feed quantity: no water entered
    EXPECT_EQ(pairs[1].second, u"Coop One"_s);
    EXPECT_EQ(pairs[3].second, u"2.5 kg"_s);

    // The report's scope is the farm itself, so the location row shows the farm-wide text and not
    // the place name "Hillside".
    DataReportWizardState general = DataReportWizardState::opened(u"Miscellaneous"_s, u"Farm"_s, 7, u"Hillside"_s, {});
    // One character over the limit: 51 are cut to the first 50 with "..." added. Exactly 50, tried
    // below, stay as they are.
    general.notes = QString(51, u'n');
    const auto notes = reviewSummary(general, *t);
    EXPECT_EQ(notes[1].second, t->translate(u"labels.farmWide"_s));
    EXPECT_EQ(notes[2].second, QString(50, u'n') + u"..."_s);
    general.notes = QString(50, u'n');
    EXPECT_EQ(reviewSummary(general, *t)[2].second, QString(50, u'n'));
}
