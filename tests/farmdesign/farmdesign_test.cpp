// The farm design record and the creation request made from it, the details and location rules, and the wait
// of one creation request.
#include "locale/translations.h"
#include "farmdesign/creationsubmission.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/farmdetails.h"
#include "farmdesign/locationentry.h"

#include "qtprint.h"

#include "support/core/coro.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farmdesign;
using nlohmann::json;

namespace {

// The brackets prove that a label went through the translator. A text that comes back without them
// was passed on untouched.
QString keyAsText(const QString &key)
{
    return u"<"_s + key + u">"_s;
}

// Makes coops named "Coop 1" upwards and sets nothing else. The count must not be negative, since
// it is cast to an unsigned size.
std::vector<CoopEntry> coops(int count)
{
    std::vector<CoopEntry> out(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        out[std::size_t(n)].name = u"Coop %1"_s.arg(n + 1);
    return out;
}

// The count agrees with the list here. A test that needs the two to disagree changes one of them
// afterwards.
SectionEntry section(const QString &name, int coopCount)
{
    SectionEntry s;
    s.name = name;
    s.coops = coops(coopCount);
    s.coopCount = coopCount;
    return s;
}

TEST(FarmCreationPayload, AnEmptyDesignSendsEveryKeyInOrderWithUtc)
{
    const FarmDesign design;
    // Compares the written text, not parsed JSON, because only the text shows the order of the
    // keys. A timezone without a value is sent as UTC, while the other details are sent as empty
    // texts.
    EXPECT_EQ(buildFarmCreationPayload(design).dump(),
              R"({"farmType":"","farmName":"","location":"","timezone":"UTC","structuralSystem":{},)"
              R"("buildingsArray":[],"sectionsArray":[],"coopsArray":[]})");
}

TEST(FarmCreationPayload, ListsPlacesInOneWalkAndSendsCoopsAsCountsOfCountedPlacesWithTheirShownNames)
{
    FarmDesign design;
    design.farmName = u"Sunrise Farm"_s;
    design.farmType = u"PoultryFarm"_s;
    design.location = u"-1.286389, 36.817223"_s;
    design.timezone = u"Africa/Nairobi"_s;
    // Set so that the test can show the address staying out of the payload.
    design.address = u"Nairobi"_s;
    design.structuralSystems.set(u"Free range"_s, true);
    design.structuralSystems.set(u"Battery cages"_s, false);
    BuildingEntry a;
    a.name = u"A"_s;
    // S2 has no coops. It must appear among the sections but get no row among the coops.
    a.sections = {section(u"S1"_s, 2), section(u"S2"_s, 0)};
    // A count its list does not match travels without names: the list is not what the farm will hold.
    a.directCoops = coops(1);
    a.directCoopCount = 2;
    design.buildings.set(u"A"_s, a);
    // A building that lost its name travels under its key; its coop list without a count sends nothing.
    BuildingEntry unnamed;
    // Three coops in the list but no count: the count decides whether a row is sent, so this
    // section's coops stay out.
    SectionEntry uncounted = section(u"Loft"_s, 3);
    uncounted.coopCount.reset();
    unnamed.sections = {uncounted};
    design.buildings.set(u"B"_s, unnamed);
    design.farmLevel.sections = {section(u"F"_s, 3), section(u"Empty"_s, 0)};
    design.farmLevel.directCoops = coops(4);
    design.farmLevel.directCoopCount = 4;

    // Parsing into this JSON type drops the key order, so the checks below compare contents only.
    // The order of the options is checked on the text at the end.
    const json payload = json::parse(buildFarmCreationPayload(design).dump());
    EXPECT_EQ(payload["timezone"], "Africa/Nairobi");
    EXPECT_EQ(payload["location"], "-1.286389, 36.817223");
    EXPECT_FALSE(payload.contains("address"));
    EXPECT_EQ(payload["structuralSystem"], json({{"Free range", true}, {"Battery cages", false}}));
    EXPECT_EQ(payload["buildingsArray"], json({"A", "B"}));
    // A row is the section and its building, with null for a section at the farm level. Sections
    // in buildings come first.
    EXPECT_EQ(payload["sectionsArray"],
              json::parse(R"([["S1","A"],["S2","A"],["Loft","B"],["F",null],["Empty",null]])"));
    // A row is count, section, building and names, with null where a level is not used. A's direct
    // coops have a count of 2 but a list of 1, so their row ends without names. S2, Loft and Empty
    // have no row.
    EXPECT_EQ(payload["coopsArray"],
              json::parse(R"([[2,"S1","A",["Coop 1","Coop 2"]],[2,null,"A"],[3,"F",null,["Coop 1","Coop 2","Coop 3"]],)"
                          R"([4,null,null,["Coop 1","Coop 2","Coop 3","Coop 4"]]])"));
    // The options keep the order the details step offered them in.
    EXPECT_NE(buildFarmCreationPayload(design).dump().find(R"({"Free range":true,"Battery cages":false})"),
              std::string::npos);
}

TEST(FarmDesignRecord, TotalsCountTheListsAndTheLocationPrefersTheAddress)
{
    FarmDesign design;
    BuildingEntry b;
    b.sections = {section(u"S1"_s, 2)};
    b.directCoops = coops(3);
    b.sectionCount = 9; // counts that lag behind their lists are not read
    b.coopCount = 0;
    design.buildings.set(u"Building 1"_s, b);
    design.buildings.set(u"Building 2"_s, BuildingEntry{});
    design.farmLevel.sections = {section(u"F"_s, 1)};
    design.farmLevel.directCoopCount = 7;
    // Two buildings, two sections and six coops: 2 in S1, 3 directly in the building and 1 in F.
    // The direct count of 7 has no list behind it and adds nothing.
    EXPECT_EQ(structureTotals(design), (StructureTotals{2, 2, 6}));
    EXPECT_EQ(countBuildingCoops(b), 5);

    design.location = u"1.000000, 2.000000"_s;
    EXPECT_EQ(design.displayLocation(), u"1.000000, 2.000000"_s);
    // An empty address counts as none, so the coordinates are still shown.
    design.address = u""_s;
    EXPECT_EQ(design.displayLocation(), u"1.000000, 2.000000"_s);
    design.address = u"Nakuru"_s;
    EXPECT_EQ(design.displayLocation(), u"Nakuru"_s);
    // Keyed by name: a building stored again under its name replaces the entry in its place.
    BuildingEntry again;
    again.name = u"Building 1"_s;
    design.buildings.set(u"Building 1"_s, again);
    // The size stays at 2 and the building is still at the front, so storing again neither appends
    // nor moves it.
    EXPECT_EQ(design.buildings.size(), 2u);
    EXPECT_EQ(design.buildings.items().front().second.name, u"Building 1"_s);
    // The earlier entry had section S1. An empty array shows that the new entry replaced it
    // completely, and that an empty list is still written.
    EXPECT_EQ(design.toJson()["buildings"]["Building 1"]["sections"], nlohmann::ordered_json::array());
}

TEST(FarmDetails, FarmNamesAreTrimmedAndTwoToOneHundredCharacters)
{
    // An empty problem means the name is accepted. The length is taken after trimming, so 100
    // letters with two spaces on either side pass although the text has 104 characters, and blanks
    // alone count as a missing name.
    const struct {
        QString name;
        QString problem;
    } cases[] = {
        {u""_s, u"farmCreation.details.farmNameRequired"_s},
        {u"    "_s, u"farmCreation.details.farmNameRequired"_s},
        {u"  a  "_s, u"farmCreation.details.farmNameMinLength"_s},
        {u"ab"_s, u""_s},
        {QString(100, u'x'), u""_s},
        {u"  "_s + QString(100, u'x') + u"  "_s, u""_s},
        {QString(101, u'x'), u"farmCreation.details.farmNameMaxLength"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(farmNameProblem(c.name), c.problem);
    }
}

TEST(FarmDetails, TicksSurviveATypeChangeWhereTheLabelIsOfferedAgain)
{
    ASSERT_EQ(farmTypeOptions().size(), 17u);
    EXPECT_EQ(farmTypeOptions().front().id, u"PoultryFarm"_s);
    EXPECT_EQ(farmTypeOptions().back().nameKey, u"farmCreation.farmTypes.aquaponicsFarming"_s);
    EXPECT_EQ(farmTypeOptions().back().descriptionKey, u"farmCreation.farmTypes.aquaponicsFarmingDesc"_s);

    // With no earlier choice nothing is ticked. The ticks below are written straight into the map
    // through the pointers that find returns.
    StructuralSystems poultry = optionsForType(u"PoultryFarm"_s, {}, keyAsText);
    ASSERT_EQ(poultry.size(), 4u);
    *poultry.find(u"<farmCreation.structureTypes.freeRange>"_s) = true;
    *poultry.find(u"<farmCreation.structureTypes.organic>"_s) = true;
    *poultry.find(u"<farmCreation.structureTypes.batteryCages>"_s) = true;
    // The poultry ticks are matched by label. Free range and organic exist for pigs too and stay
    // ticked; battery cages do not, so that tick is dropped.
    const StructuralSystems pig = optionsForType(u"PigFarming"_s, poultry, keyAsText);
    QStringList labels;
    QList<bool> ticks;
    for (const auto &[label, ticked] : pig.items()) {
        labels.append(label);
        ticks.append(ticked);
    }
    // The order is that of the pig options, not of the earlier map.
    EXPECT_EQ(labels, (QStringList{u"<farmCreation.structureTypes.freeRange>"_s, u"<farmCreation.structureTypes.indoorHousing>"_s,
                                   u"<farmCreation.structureTypes.outdoorPasture>"_s, u"<farmCreation.structureTypes.organic>"_s}));
    EXPECT_EQ(ticks, (QList<bool>{true, false, false, true}));

    EXPECT_EQ(structuralOptionKeys(u"RabbitFarming"_s).size(), 3);
    EXPECT_EQ(structuralOptionKeys(u"DairyFarming"_s), structuralOptionKeys(u"CowHerding"_s));
    // The wrong case makes this an unknown id. It gets three options instead of the four for
    // "PoultryFarm", not an empty list.
    EXPECT_EQ(structuralOptionKeys(u"poultryfarm"_s).size(), 3) << "ids are compared exactly";

    EXPECT_EQ(farmTypeDisplayName(u"PoultryFarm"_s, keyAsText), u"<farmCreation.farmTypes.poultryFarm>"_s);
    // An unknown type is shown by its id as it stands, without asking the translator.
    EXPECT_EQ(farmTypeDisplayName(u"Vineyard"_s, keyAsText), u"Vineyard"_s);
    EXPECT_EQ(farmTypeDisplayName(u""_s, keyAsText), u""_s);

    const auto english = locale::Translations::english();
    EXPECT_EQ(tickedSystemsText({}, *english), u"None selected"_s);
    const auto german = locale::Translations::load(u"de"_s);
    EXPECT_EQ(tickedSystemsText({}, *german), german->translate(u"farmCreation.review.noneSelected"_s));
    // Without this check the line above would also pass if the German table gave back the English
    // text.
    EXPECT_NE(tickedSystemsText({}, *german), u"None selected"_s);
    // Options that are offered but not ticked read the same as no options at all.
    EXPECT_EQ(tickedSystemsText(optionsForType(u"PigFarming"_s, {}, keyAsText), *english), u"None selected"_s);
    EXPECT_EQ(tickedSystemsText(pig, *english), u"<farmCreation.structureTypes.freeRange>, <farmCreation.structureTypes.organic>"_s);
}

TEST(FarmLocation, CoordinatesAreBothOrNeitherInRangeAndWrittenWithSixDecimals)
{
    // An empty problem means the input is accepted. The limits themselves are allowed, so 90 and
    // -180 pass while 90.5 and 180.01 do not. Only plain decimals with a point count: "1e1" is
    // refused although it would be 10 and in range. One coordinate without the other is a problem
    // of its own, reported before any range.
    const struct {
        LocationInput input;
        QString problem;
    } cases[] = {
        {{u"Nakuru"_s, u""_s, u""_s, u""_s}, u""_s},
        {{u""_s, u"-0.3031"_s, u"36.08"_s, u"Africa/Nairobi"_s}, u""_s},
        {{u""_s, u"90"_s, u"-180"_s, u""_s}, u""_s},
        {{u""_s, u"1.5"_s, u""_s, u""_s}, u"farmCreation.location.bothCoordinates"_s},
        {{u""_s, u""_s, u"1.5"_s, u""_s}, u"farmCreation.location.bothCoordinates"_s},
        {{u""_s, u"90.5"_s, u"0"_s, u""_s}, u"farmCreation.location.invalidLatitude"_s},
        {{u""_s, u"1,5"_s, u"0"_s, u""_s}, u"farmCreation.location.invalidLatitude"_s},
        {{u""_s, u"1e1"_s, u"0"_s, u""_s}, u"farmCreation.location.invalidLatitude"_s},
        {{u""_s, u"0"_s, u"180.01"_s, u""_s}, u"farmCreation.location.invalidLongitude"_s},
        {{u""_s, u"0"_s, u"east"_s, u""_s}, u"farmCreation.location.invalidLongitude"_s},
        {{u""_s, u""_s, u""_s, u"Mars/Olympus"_s}, u"farmCreation.location.invalidTimezone"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.input.latitude + u" / "_s + c.input.longitude + u" / "_s + c.input.timezone).toStdString());
        EXPECT_EQ(locationProblem(c.input), c.problem);
    }

    FarmDesign design;
    // Blanks around the place and the numbers are dropped, and " 36.08" is written as 36.080000.
    applyLocation(design, {u"  Nakuru, Kenya "_s, u"-0.3031"_s, u" 36.08"_s, u"Africa/Nairobi"_s});
    EXPECT_EQ(design.location, u"-0.303100, 36.080000"_s);
    EXPECT_EQ(design.address, u"Nakuru, Kenya"_s);
    EXPECT_EQ(design.timezone, u"Africa/Nairobi"_s);
    // Takes the stored location apart again for the form, so the latitude comes back with six
    // decimals and not as it was typed.
    const LocationInput back = locationInputOf(design);
    EXPECT_EQ(back.latitude, u"-0.303100"_s);
    EXPECT_EQ(back.place, u"Nakuru, Kenya"_s);
    applyLocation(design, {u"  "_s, u""_s, u""_s, u""_s});
    // Blank input clears what was stored before. Address and timezone lose their value altogether
    // instead of becoming empty texts, and the payload then falls back to UTC.
    EXPECT_EQ(design.location, u""_s);
    EXPECT_FALSE(design.address.has_value());
    EXPECT_FALSE(design.timezone.has_value());
    EXPECT_TRUE(knownTimeZones().contains(u"Africa/Nairobi"_s));
}

// --- one creation request and its wait ------------------------------------------------------------------------

/// A server the test answers by hand: each posted payload waits until `answer` is set.
struct ScriptedCreation {
    // One entry for each request that was really posted, so its size shows whether a tap led to a
    // second farm.
    std::vector<json> payloads;
    // No value means the server is still working. An answer serves one request only and is taken
    // away with it.
    std::optional<farm::OperationOutcome> answer;
};

// Both parameters are taken by value because the coroutine goes on after the call has returned.
// Its own shared pointer keeps the script alive for as long as it waits.
QCoro::Task<farm::OperationOutcome> answerWhenSet(std::shared_ptr<ScriptedCreation> script, json payload)
{
    script->payloads.push_back(std::move(payload));
    // Looks again after each millisecond and gives the event loop its turn in between.
    while (!script->answer)
        co_await QCoro::sleepFor(1ms);
    // Copied before the reset, which destroys the stored answer. Without the reset the next
    // request would be answered at once with this outcome.
    farm::OperationOutcome outcome = *script->answer;
    script->answer.reset();
    co_return outcome;
}

farm::OperationOutcome outcomeOf(farm::OutcomeKind kind, const QString &message)
{
    farm::OperationOutcome outcome;
    outcome.kind = kind;
    outcome.message = message;
    outcome.serverApplied = kind == farm::OutcomeKind::Succeeded;
    return outcome;
}

class CreationSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The request function captures this copy and not the fixture, so a waiting request
        // touches nothing but the script.
        std::shared_ptr<ScriptedCreation> shared = script;
        // After 40 ms without an answer the notice comes, short enough for a test to wait for it.
        submission = std::make_unique<CreationSubmission>(
            [shared](json payload) { return answerWhenSet(shared, std::move(payload)); }, CreationSubmissionTimings{40ms});
        // All four signals write into one list, so a test can check which came, how often and in
        // what order.
        QObject::connect(submission.get(), &CreationSubmission::succeeded, [this] { events.append(u"succeeded"_s); });
        QObject::connect(submission.get(), &CreationSubmission::failed,
                         [this](const QString &message) { events.append(u"failed: "_s + message); });
        QObject::connect(submission.get(), &CreationSubmission::timedOut, [this] { events.append(u"timed out"_s); });
        QObject::connect(submission.get(), &CreationSubmission::denied, [this] { events.append(u"denied"_s); });
    }
    // Sets the answer and runs the event loop until the request has ended. A failed ASSERT leaves
    // only this helper, and the test itself goes on.
    void answer(farm::OutcomeKind kind, const QString &message = {})
    {
        script->answer = outcomeOf(kind, message);
        ASSERT_TRUE(test::waitUntil([this] { return !submission->isRunning(); }));
    }

    std::shared_ptr<ScriptedCreation> script = std::make_shared<ScriptedCreation>();
    std::unique_ptr<CreationSubmission> submission;
    QStringList events;
};

TEST_F(CreationSubmissionTest, RetryAfterTheNoticeWaitsForTheRunningRequestAndALateSuccessStillCounts)
{
    submission->submit(json{{"farmName", "Sunrise Farm"}});
    submission->submit(json{{"farmName", "Sunrise Farm"}}); // a second tap while waiting
    EXPECT_TRUE(submission->isWaiting());
    // The notice ends the waiting but not the request: isWaiting turns false while isRunning stays
    // true.
    ASSERT_TRUE(test::waitUntil([this] { return !submission->isWaiting(); }));
    EXPECT_EQ(events, QStringList{u"timed out"_s});
    EXPECT_TRUE(submission->isRunning());

    submission->submit(json{{"farmName", "Sunrise Farm"}}); // Retry
    // Retry takes up the wait for the request already under way, so the late answer belongs to it
    // and no second one is posted.
    EXPECT_TRUE(submission->isWaiting());
    answer(farm::OutcomeKind::Succeeded, u"Farm created successfully with 9 entities"_s);
    EXPECT_EQ(events, (QStringList{u"timed out"_s, u"succeeded"_s}));
    EXPECT_EQ(script->payloads.size(), 1u) << "one farm, however often the user tapped";
    EXPECT_EQ(submission->requestsPosted(), 1);
    EXPECT_FALSE(submission->isWaiting());
}

TEST_F(CreationSubmissionTest, EachEndingOfTheRequestIsReportedOnceAndRetryThenPostsAgain)
{
    const struct {
        farm::OutcomeKind kind;
        QString event;
    } cases[] = {
        {farm::OutcomeKind::Failed, u"failed: Failed to create farm: name taken"_s},
        {farm::OutcomeKind::NetworkFailure, u"failed: Failed to create farm: no connection"_s},
        {farm::OutcomeKind::AccessDenied, u"denied"_s},
    };
    // Counts across all cases, since they share one submission and its number of requests keeps
    // growing.
    int posted = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        events.clear();
        submission->submit(json::object());
        ++posted;
        // Cuts the message out of the expected event, after the first ": ". "denied" has no such
        // mark, so indexOf gives -1 and the message becomes "enied", which does not matter because
        // the denied event carries no text.
        answer(c.kind, c.event.mid(c.event.indexOf(u": "_s) + 2));
        EXPECT_EQ(events, QStringList{c.event});
        EXPECT_FALSE(submission->isWaiting());
        EXPECT_EQ(submission->requestsPosted(), posted) << "a request that ended is posted again on Retry";
        // The notice of an ended request never comes.
        test::spin(60ms);
        // The 60 ms above are longer than the 40 ms limit, so a timer left running would have
        // added its notice by now.
        EXPECT_EQ(events.size(), 1);
    }
}

} // namespace
