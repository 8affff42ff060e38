// The latest data reports: the 72-hour window, names and labels, quantities in the farm's units, and one
// value of the wrong type leaving only that value empty.
#include "reportsfixture.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/recentdatareports.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Reads the reports and turns them into JSON, so the tests see the same keys and nulls as a
// consumer of that JSON. The default limit is far above the number of reports any test here
// stores, so a missing report was filtered out rather than cut off.
json listOf(ReportsFixture &f, qint64 limit = 1000, qint64 farmId = ReportsFixture::kFarm)
{
    return toJson(readRecentDataReports(*f.database, {.farmId = farmId, .limit = limit, .offset = 0, .now = f.now}));
}

} // namespace

// Runs each raw report text through the whole read and checks the keys that matter for it. Reports
// of every kind share one entry shape, so a key that does not apply is null rather than absent.
TEST(RecentReports, EachReportKindFillsItsOwnKeys)
{
    // One stored report text and the part of its entry that the case is about.
    struct Case {
        const char *name;
        std::string raw;
        json expected; ///< keys and their values; every other key of the entry is checked by other cases
    };
    // Stored quantities are a thousandth of the unit shown: 12000 gives "12.0 kg" and 2500 gives
    // "2.5 L", with one decimal, so 250 of a medicine reads "0.3 L". Produce and items counted in
    // pieces are not divided. A value of the wrong type empties its own key only, whereas text
    // that does not parse as one JSON object empties every key read from it and leaves those from
    // the report's columns. Numbers may be written with a fraction if it is zero: 101.0 is scope
    // 101, but a weight of 2.5 is none.
    const std::vector<Case> cases{
        {"feed in a coop, in the farm's units",
         R"({"reportType":"Feed","scopeType":"Coop","scopeId":101,"feedTypeId":31,"feedQuantity":12000,"waterVolume":2500})",
         {{"report_type_name", "Feed"}, {"scope_name", "Pen 1A1"}, {"feed_type_name", "Layer Mash"},
          {"feed_quantity_formatted", "12.0 kg"}, {"water_volume_formatted", "2.5 L"}, {"staff_name", "John Kamau"},
          {"report_type", "Daily Feeding"}}},
        {"a mortality counts its affected animals",
         R"({"reportType":"Mortality","scopeType":"Flock","scopeId":1,"mortalityCauseId":60,"affectedAnimalIds":[4,5,6]})",
         {{"scope_name", "Layers"}, {"mortality_cause_name", "Disease"}, {"mortality_count", 3},
          {"affected_animal_count", 3}, {"illness_count", 3}}},
        {"produce counted in units", R"({"productTypeId":40,"produceQuantity":60})",
         {{"product_type_name", "Eggs"}, {"produce_quantity_formatted", "60"}}},
        {"produce by volume", R"({"productTypeId":41,"produceQuantity":1500})",
         {{"produce_quantity_formatted", "1.5 L"}}},
        {"produce by weight", R"({"productTypeId":42,"produceQuantity":2500})",
         {{"produce_quantity_formatted", "2.5 kg"}}},
        {"a product type the farm lacks gives no quantity text", R"({"productTypeId":99,"produceQuantity":5})",
         {{"product_type_id", 99}, {"product_type_name", nullptr}, {"produce_quantity_formatted", nullptr}}},
        {"zero quantities give no text", R"({"feedQuantity":0,"waterVolume":0})",
         {{"feed_quantity_formatted", nullptr}, {"water_volume_formatted", nullptr}}},
        {"a building the farm lacks", R"({"scopeType":"Building","scopeId":4})", {{"scope_name", "Building #4"}}},
        {"the whole farm", R"({"scopeType":"Farm","scopeId":7})", {{"scope_name", "Entire Farm"}}},
        {"an animal", R"({"scopeType":"Animal","scopeId":12})", {{"scope_name", "Animal #12"}}},
        {"an unknown scope kind", R"({"scopeType":"Pasture","scopeId":3})", {{"scope_name", "Pasture #3"}}},
        {"a sale", R"({"reportType":"ProduceSale","saleId":5,"buyerName":"Market","totalAmount":15.5,"newPaidAmount":7.25,"paymentStatus":"partially_paid"})",
         {{"sale_id", 5}, {"buyer_name", "Market"}, {"total_amount", 15.5}, {"paid_amount", 7.25},
          {"payment_status", "partially_paid"}}},
        {"a text where a number belongs leaves only that value empty",
         R"({"feedTypeId":31,"feedQuantity":"12 kg","waterVolume":2500,"reportType":"Feed"})",
         {{"feed_type_id", 31}, {"feed_quantity_formatted", nullptr}, {"water_volume_formatted", "2.5 L"},
          {"report_type_name", "Feed"}}},
        {"a fractional average weight is none, the rest stays", R"({"avgWeight":2.5,"reportType":"Weight"})",
         {{"avg_weight", nullptr}, {"report_type_name", "Weight"}}},
        {"a whole average weight", R"({"avgWeight":1800})", {{"avg_weight", 1800}}},
        {"broken JSON still lists the report", R"({"feedTypeId":31,)",
         {{"feed_type_id", nullptr}, {"report_type", "Daily Feeding"}, {"staff_name", "John Kamau"}}},
        {"text after the object is broken JSON", R"({"feedTypeId":31} {"feedTypeId":32})",
         {{"feed_type_id", nullptr}, {"report_type", "Daily Feeding"}}},
        {"a list rather than an object", R"([{"feedTypeId":31}])", {{"feed_type_id", nullptr}}},
        {"an empty text", "", {{"feed_type_id", nullptr}, {"report_type", "Daily Feeding"}}},
        {"a repeated key keeps its last value", R"({"feedTypeId":30,"feedTypeId":31})",
         {{"feed_type_id", 31}, {"feed_type_name", "Layer Mash"}}},
        {"keys of nested objects are not the report's",
         R"({"extra":{"feedTypeId":30,"buyerName":"Inner"},"scopeType":"Coop","scopeId":101.0,"buyerName":null})",
         {{"feed_type_id", nullptr}, {"buyer_name", nullptr}, {"scope_id", 101}, {"scope_name", "Pen 1A1"}}},
        {"a list counts its own entries, not theirs", R"({"affectedAnimalIds":[[1,2],{"a":[3,4]},5],"symptoms":"x"})",
         {{"affected_animal_count", 3}, {"mortality_count", 3}, {"illness_count", 3}, {"symptoms", "x"}}},
        {"the other list of animals counts when the first is no list",
         R"({"affectedAnimalIds":"4,5","affectedAnimals":[4,5],"mortalityCount":2.0})",
         {{"affected_animal_count", 2}, {"mortality_count", 2}, {"illness_count", nullptr}}},
        {"stock added, in the farm's unit where it is kept",
         R"({"reportType":"Inventory","action":"add","itemTypeId":31,"itemName":"Layer Mash","quantity":5000,"toLocation":"Pen 1A1"})",
         {{"inventory_action", "add"}, {"quantity", 5000}, {"quantity_formatted", "5.0 kg"},
          {"item_type_name", "Layer Mash"}, {"from_scope", nullptr}, {"to_scope", "Pen 1A1"}}},
        {"a transfer out of a coop to a buyer outside the farm",
         R"({"action":"transfer","itemTypeId":31,"quantity":2500,"fromLocation":"Coop:101","toLocation":"external|Market Road|Jane|0700"})",
         {{"quantity_formatted", "2.5 kg"}, {"from_scope", "Pen 1A1"}, {"to_scope", "Market Road (Jane)"}}},
        {"a transfer between places of the farm, one of them gone",
         R"({"action":"transfer","itemTypeId":31,"quantity":1000,"fromLocation":"Building:1","toLocation":"Section:99"})",
         {{"from_scope", "Main barn"}, {"to_scope", "Section #99"}}},
        {"a custom item counts in its typed type's unit",
         R"({"action":"transfer","itemTypeId":null,"itemName":"Drinkers","customItemType":"Equipment","quantity":12,"fromLocation":"Flock:1","toLocation":"Animal:4"})",
         {{"item_type_name", "Drinkers"}, {"quantity_formatted", "12"}, {"from_scope", "Layers"},
          {"to_scope", "Animal #4"}}},
        {"a custom medicine counts in the volume unit",
         R"({"action":"transfer","itemName":"Amprolium","customItemType":"Medicine","quantity":250})",
         {{"quantity_formatted", "0.3 L"}}},
        {"numbers beyond a signed integer", R"({"totalAmount":18446744073709551615,"dosage":1e300,"quantity":true})",
         {{"total_amount", 18446744073709551615.0}, {"dosage", nullptr}, {"quantity", nullptr}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that report id 1 is free again and the list holds this
        // case's report alone.
        ReportsFixture f;
        // Two hours old, well inside the 72-hour window, so the age never decides the outcome of a
        // case.
        f.addReport(1, 2, c.raw);
        const json list = listOf(f);
        // A failed ASSERT leaves the whole test, not just this case, so the cases after it do not
        // run. Without it the next line would index an empty list.
        ASSERT_EQ(list.size(), 1u);
        const json &entry = list[0];
        // The count is the same for broken and empty texts as for full ones. A key added to the
        // entry or removed from it has to be counted here too.
        EXPECT_EQ(entry.size(), 53u) << "every key is always there";
        // An expected nullptr means that the key is there and holds null; at() throws when the key
        // is missing, so an absent key cannot pass as null.
        for (const auto &[key, value] : c.expected.items())
            EXPECT_EQ(entry.at(key), value) << key;
    }
}

// Builds two places of the same name on two branches of the farm and checks that a report's scope
// text tells them apart.
TEST(RecentReports, ScopesAreNamedAsThePickersAndTilesNameThem)
{
    // Paths 1 and 3 lead through building 1 and section 11, paths 2 and 4 through building 2 and
    // section 12. The updates attach the fixture's own section 11 and coop 101 to that tree, so
    // both branches look alike apart from the building.
    ReportsFixture f;
    // A second building with its own "A wing" and a coop of the same name as the first building's; two flocks
    // without a name.
    for (const char16_t *sql :
         {u"INSERT INTO buildings (building_id, building_name, farm_id) VALUES (2, 'Hen house', 7)",
          u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES (1, 1, 11, NULL, 7), "
          "(2, 2, 12, NULL, 7), (3, 1, 11, 101, 7), (4, 2, 12, 102, 7)",
          u"UPDATE sections SET path_id = 1 WHERE section_id = 11",
          u"INSERT INTO sections (section_id, section_name, path_id, farm_id) VALUES (12, 'A wing', 2, 7)",
          u"UPDATE coops SET path_id = 3 WHERE coop_id = 101",
          u"INSERT INTO coops (coop_id, coop_name, path_id, farm_id) VALUES (102, 'Pen 1A1', 4, 7)",
          u"INSERT INTO flocks (flock_id, flock_name, initial_animal_count, farm_id) VALUES (901, NULL, 6, 7), "
          "(902, '', 4, 7)"})
        f.database->customStatement(QString::fromUtf16(sql));
    // A section's label adds its building and a coop's label adds section and building, from the
    // inside out. Coop 102 goes through path 4 to section 12 and building 2, hence "Pen 1A1 · A
    // wing · Hen house". Buildings and flocks have nothing above them to add. The three flocks at
    // the end share one fallback, "Flock" and the id, whether the name is NULL, empty or the row
    // is gone.
    const std::vector<std::pair<std::string, const char *>> scopes{
        {R"("scopeType":"Section","scopeId":11)", "A wing · Main barn"},
        {R"("scopeType":"Section","scopeId":12)", "A wing · Hen house"},
        {R"("scopeType":"Coop","scopeId":102)", "Pen 1A1 · A wing · Hen house"},
        {R"("scopeType":"Building","scopeId":1)", "Main barn"},
        {R"("scopeType":"Flock","scopeId":1)", "Layers"},
        // A flock without a name, with an empty one, and one no longer there read as in every other list.
        {R"("scopeType":"Flock","scopeId":901)", "Flock 901"},
        {R"("scopeType":"Flock","scopeId":902)", "Flock 902"},
        {R"("scopeType":"Flock","scopeId":903)", "Flock 903"}};
    // Report i gets id i + 1 and an age of i + 1 hours. As the list runs newest first, entry i is
    // then the report of scope i, which the loop below relies on. Eight scopes give ages up to 8
    // hours, all inside the window.
    for (std::size_t i = 0; i < scopes.size(); ++i)
        f.addReport(qint64(i) + 1, double(i) + 1, "{" + scopes[i].first + "}");
    const json list = listOf(f);
    // Checked first because the loop reads the list by index up to the number of scopes.
    ASSERT_EQ(list.size(), scopes.size());
    for (std::size_t i = 0; i < scopes.size(); ++i)
        EXPECT_EQ(list[i]["scope_name"], scopes[i].second) << scopes[i].first;
}

// The combined read must give the same labels as the three separate reads, so that a caller can
// switch between them without a place changing its name.
TEST(RecentReports, OneReadOfThePlacesNamesEveryKindAsItsOwnReadDoes)
{
    // Coop 103 is the telling one. Its path 5 names building 3, whose name is empty, together with
    // section 12, which itself lies in building 2. The label takes the building from the coop's
    // own path, so it ends at "A wing"; taking it from the section would wrongly add "Hen house".
    ReportsFixture f;
    // Namesakes in two buildings, a coop whose path names a section of another building, and a path-less coop.
    for (const char16_t *sql :
         {u"INSERT INTO buildings (building_id, building_name, farm_id) VALUES (2, 'Hen house', 7), (3, '', 7)",
          u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES (1, 1, 11, NULL, 7), "
          "(2, 2, 12, NULL, 7), (3, 1, 11, 101, 7), (4, 2, 12, 102, 7), (5, 3, 12, 103, 7)",
          u"UPDATE sections SET path_id = 1 WHERE section_id = 11",
          u"INSERT INTO sections (section_id, section_name, path_id, farm_id) VALUES (12, 'A wing', 2, 7)",
          u"UPDATE coops SET path_id = 3 WHERE coop_id = 101",
          u"INSERT INTO coops (coop_id, coop_name, path_id, farm_id) VALUES (102, 'Pen 1A1', 4, 7), "
          "(103, 'Pen 1A1', 5, 7), (104, 'Pen 1A1', NULL, 7)"})
        f.database->customStatement(QString::fromUtf16(sql));
    // The three flags choose which kinds are returned: buildings, sections and coops.
    const PlaceLabelSet all = readPlaceLabelSet(*f.database, 7, {true, true, true});
    // Whole sets are compared, so a place that one read lists and the other leaves out fails here
    // as well as a different label.
    EXPECT_EQ(all.buildings, readPlaceLabels(*f.database, PlaceKind::Building, 7));
    EXPECT_EQ(all.sections, readPlaceLabels(*f.database, PlaceKind::Section, 7));
    EXPECT_EQ(all.coops, readPlaceLabels(*f.database, PlaceKind::Coop, 7));
    EXPECT_EQ(all.coops.value(102), u"Pen 1A1 · A wing · Hen house"_s);
    EXPECT_EQ(all.coops.value(103), u"Pen 1A1 · A wing"_s) << "an empty building name holds nothing";
    // Coop 104 has no path, so its bare name is all there is to show, although three other coops
    // share it.
    EXPECT_EQ(all.coops.value(104), u"Pen 1A1"_s);
    EXPECT_EQ(all.sections.value(12), u"A wing · Hen house"_s);
    // Asks for coops alone. Their labels still need the names of sections and buildings, so the
    // read has to fetch those even though it does not return them; the last check would catch
    // labels that lost their parents.
    const PlaceLabelSet coopsOnly = readPlaceLabelSet(*f.database, 7, {false, false, true});
    EXPECT_TRUE(coopsOnly.buildings.isEmpty());
    EXPECT_EQ(coopsOnly.coops, all.coops);
}

// Each report here meets or misses one condition of the read: age, deletion, farm. Those that meet
// all of them must come back whatever their text holds.
TEST(RecentReports, TheWindowIsSeventyTwoHoursNewestFirstAndTheLimitIsClamped)
{
    ReportsFixture f;
    // One hour past the window, while report 2 is one hour inside it and goes missing only because
    // it is deleted further down.
    f.addReport(1, 73, R"({"reportType":"Feed"})");
    f.addReport(2, 71, R"({"reportType":"Feed"})");
    f.addReport(3, 1, R"({"reportType":"Feed"})");
    // A report with no text at all is still a report and must be listed.
    f.addReport(4, 30, std::nullopt);
    f.addReport(5, 2, R"({"reportType":"Feed"})", std::nullopt, 8); // another farm's
    f.database->customStatement(u"UPDATE data_reports SET deleted_at = 1 WHERE report_id = 2"_s);
    // At 40 hours this is the oldest report left, after 3 at one hour and 4 at 30, which gives the
    // expected order 3, 4, 6.
    f.addReport(6, 40, R"({})");

    std::vector<qint64> ids;
    for (const json &e : listOf(f))
        ids.push_back(e["report_id"].get<qint64>());
    EXPECT_EQ(ids, (std::vector<qint64>{3, 4, 6}));
    // SQLite reads a negative LIMIT as no limit, so without the clamp -5 would return all three
    // reports, and 0 would return none.
    EXPECT_EQ(listOf(f, 0).size(), 1u) << "a limit below 1 reads one";
    EXPECT_EQ(listOf(f, -5).size(), 1u);
    EXPECT_EQ(listOf(f, 2).size(), 2u);
    EXPECT_TRUE(listOf(f, 5, 99).empty()) << "a farm that is not stored";
    // Farm 8 sees its own report 5. The text names no scope, so the name is null rather than some
    // default label.
    EXPECT_EQ(listOf(f, 5, 8).at(0)["scope_name"], nullptr);
}

// Damages one stored value in each of two reports and checks that the rest of both entries
// survives.
TEST(RecentReports, StoredBytesThatAreNoUtf8AndADayOutOfRangeLeaveOnlyTheirValues)
{
    ReportsFixture f;
    // Two hours old against three for report 2, so report 1 is entry 0 below and report 2 is entry
    // 1.
    f.addReport(1, 2, "{}");
    f.addReport(2, 3, R"({"reportType":"Feed"})");
    // {"buyerName":"Caf\xE9","saleId":5}, as bytes: the fixture's own text would already be valid UTF-8.
    f.database->customStatement(u"UPDATE data_reports SET raw_data_json = "
                                "CAST(X'7B2262757965724E616D65223A22436166E9222C2273616C654964223A357D' AS TEXT) "
                                "WHERE report_id = 1"_s);
    // The number fits SQLite's 64-bit integer but not a 32-bit one. Cutting it down would turn it
    // into some ordinary looking day, so it has to be recognised as out of range before any
    // conversion.
    f.database->customStatement(u"UPDATE data_reports SET report_date = 9000000000000 WHERE report_id = 2"_s);
    const json list = listOf(f);
    ASSERT_EQ(list.size(), 2u);
    // EF BF BD is U+FFFD in UTF-8. Swapping the bad byte for it keeps the text valid, so the JSON
    // still parses and the sale id after it is read.
    EXPECT_EQ(list[0]["buyer_name"], "Caf\xEF\xBF\xBD") << "the byte reads U+FFFD, as in any text column";
    EXPECT_EQ(list[0]["sale_id"], 5);
    EXPECT_EQ(list[1]["report_date"], nullptr) << "a day no calendar has";
    EXPECT_EQ(list[1]["report_type_name"], "Feed");
    EXPECT_EQ(list[1]["report_type"], "Daily Feeding");
}

// Covers a report without a staff member, one by another farm's member, and one waiting for
// deletion.
TEST(RecentReports, StaffAndTimesAndTheDeletionDeadline)
{
    ReportsFixture f;
    // The age is 70.5 hours, so 1.5 of the 72 remain. It is added first but is the oldest of the
    // three, and therefore comes last in the list.
    f.addReport(1, 70.5, R"({})", u"pending_deletion"_s);
    f.addReport(2, 10, R"({})", std::nullopt, ReportsFixture::kFarm, std::nullopt);
    // Staff member 4 exists, but in farm 8. The report must read as if the member were unknown
    // instead of showing a name from that farm.
    f.addReport(3, 20, R"({})", std::nullopt, ReportsFixture::kFarm, 4); // farm 8's staff member
    const json list = listOf(f);
    ASSERT_EQ(list.size(), 3u);
    // Ages of 10, 20 and 70.5 hours put the reports in the order 2, 3, 1.
    const json &noStaff = list[0];
    const json &otherFarmsStaff = list[1];
    const json &pending = list[2];
    // value() with a null default accepts both a missing key and a null one; the only thing ruled
    // out is a text.
    EXPECT_FALSE(noStaff.value("staff_name", json()).is_string()) << "the screens name an unknown member themselves";
    // This report has no deletion status, so it gets neither hours nor deadline, although at ten
    // hours old 62 of the 72 would be left.
    EXPECT_EQ(noStaff["hours_remaining"], nullptr);
    EXPECT_EQ(noStaff["deletion_deadline"], nullptr);
    EXPECT_FALSE(otherFarmsStaff.value("staff_name", json()).is_string());
    EXPECT_EQ(pending["hours_remaining"], 1) << "1.5 hours left, the fraction dropped";
    // 70.5 hours are exactly 253800 seconds, so the cast to a whole number loses nothing and the
    // comparisons below can be exact.
    const QDateTime created = f.now.addSecs(-qint64(70.5 * 3600));
    // Both sides are compared as moments in time, not as text, so the way the zone is written does
    // not matter. The deadline counts from the report's creation, which puts it 1.5 hours after
    // now.
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(pending["deletion_deadline"].get<std::string>()), Qt::ISODate),
              created.addSecs(72 * 3600));
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(pending["created_at"].get<std::string>()), Qt::ISODate),
              created);
    EXPECT_EQ(pending["deletion_status"], "pending_deletion");
}

} // namespace tolvane::dashboard::test
