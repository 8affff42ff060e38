// The scheduling wizard's answers turned into the create-activity request, and the checks that stand before it.
#include "activities/formloaders.h"
#include "activities/scheduleform.h"

#include "locale/translations.h"
#include "support/core/pickerfarm.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// A plain starting point that each test alters: coop 3, 07:30 to 09:00 on one day, metric units,
// no staff, no repetition and no notes. The end lies after the start, so the schedule check passes
// it unchanged. Tests on transfers rely on the scope being coop 3, since that is the place the
// items come from.
ScheduleAnswers answersOf(const QString &type)
{
    ScheduleAnswers answers;
    answers.activityType = type;
    answers.scopeType = u"Coop"_s;
    answers.scopeId = 3;
    answers.scopeName = u"Pen 1A1"_s;
    answers.startDateTime = QDateTime(QDate(2026, 3, 2), QTime(7, 30));
    answers.endDateTime = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    answers.units = FarmUnits{u"kg"_s, u"L"_s, u"°C"_s, u"ha"_s, u"m"_s};
    return answers;
}

RequestContext contextOf()
{
    // In order these reach the request as farmId 7, createdBy 4, createdAt 2262 and
    // clientRequestId "req-1", which the test of the common keys reads back.
    return RequestContext{7, 4, 2262, u"req-1"_s};
}

// A shown amount is converted by the unit it was shown in: weights become grams and volumes
// millilitres, while pieces and units pass through as counts. The result is a whole number and
// appears twice, under the key of the activity type and under reportedValue.
TEST(ScheduleRequest, QuantitiesAreSentInBaseUnitsOfTheUnitShown)
{
    struct Case {
        const char *name;
        QString type;
        std::optional<QString> typeName;
        std::optional<QString> itemCategory;
        ShownQuantity primary;
        std::optional<ShownQuantity> secondary;
        const char *key;
        qint64 expected;
    };
    // One pound is about 453.6 g and is sent as 454, and 2.5 mL becomes 3, so amounts are rounded
    // and not cut off. The answers from answersOf() have kg as the farm's weight unit, so the
    // pound case also shows that the unit beside the value decides, not the farm's own.
    const Case cases[] = {
        {"feed in kilograms", u"Feeding"_s, u"Layer Mash"_s, {}, {2.5, u"kg"_s}, ShownQuantity{10, u"L"_s}, "feedQuantity", 2500},
        {"feed in pounds", u"Feeding"_s, u"Layer Mash"_s, {}, {1, u"lb"_s}, {}, "feedQuantity", 454},
        {"eggs are counted", u"ProductionCollection"_s, u"Eggs"_s, {}, {40, u"pieces"_s}, {}, "expectedQuantity", 40},
        {"milk in litres", u"ProductionCollection"_s, u"Cow Milk"_s, {}, {12.4, u"L"_s}, {}, "expectedQuantity", 12400},
        {"equipment is counted", u"Transfer"_s, {}, u"Equipment"_s, {3, u"units"_s}, {}, "transferQuantity", 3},
        {"medicine in millilitres", u"Medication"_s, u"Amoxicillin"_s, {}, {2.5, u"mL"_s}, {}, "dosage", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleAnswers answers = answersOf(c.type);
        answers.typeName = c.typeName;
        answers.itemTypeName = c.itemCategory;
        answers.reportedValue = c.primary;
        answers.secondaryValue = c.secondary;
        const json request = createActivityRequest(answers, contextOf());
        EXPECT_EQ(request.at(c.key), c.expected);
        EXPECT_EQ(request.at("reportedValue"), c.expected);
        // The one case with a second amount has 10 L, hence the fixed 10000. A case with another
        // amount would need an expected value of its own.
        if (c.secondary) {
            EXPECT_EQ(request.at("secondaryValue"), 10000);
        }
    }
    // The feeding of 2.5 kg and 10 L carries the water under its own key too.
    ScheduleAnswers feeding = answersOf(u"Feeding"_s);
    feeding.reportedValue = ShownQuantity{2.5, u"kg"_s};
    feeding.secondaryValue = ShownQuantity{10, u"L"_s};
    EXPECT_EQ(createActivityRequest(feeding, contextOf()).at("waterQuantity"), 10000);
    // An amount beyond what every peer reads exactly is kept at the largest one.
    EXPECT_EQ(wholeBaseUnits(1e300), qint64(9007199254740992));
    // Halves go away from zero on the negative side too, in line with 2.5 mL becoming 3 above.
    EXPECT_EQ(wholeBaseUnits(-2.5), -3);
}

// The id tells whether a price still has to be converted. With id 0 the type was just defined in
// the picker and its price is multiplied by 100; with a real id such as 61 the number is already
// in hundredths, and converting it again would send 125000 for 1250.
TEST(ScheduleRequest, ACustomTypesPriceIsSentAsEveryCreatedTypesIs)
{
    struct Case {
        const char *name;
        db::TypeRow type;
        json sent;
    };
    // For wool, 5.67 per pound is 567 hundredths per pound, and dividing by about 0.4536 kg gives
    // 1250.02 per kilogram. A medication carries a dosage in the same field, which is no money and
    // goes out as 2.5.
    const Case cases[] = {
        // Defined in the picker: typed in currency units (per kilogram for feed), sent in hundredths.
        {"new feed", {0, u"Sorghum Mix"_s, u"feed_type"_s, u"Poultry"_s, 12.5, false}, 1250},
        {"new produce in the farm's pounds", {0, u"Wool"_s, u"produce_type"_s, u"weight_unit"_s, 5.67, false}, 1250.0220},
        // Stored already: kept as the server holds it.
        {"stored feed", {61, u"Sorghum Mix"_s, u"feed_type"_s, u"Poultry"_s, 1250, false}, 1250},
        {"new medication's dosage", {0, u"Dewormer"_s, u"medication_type"_s, std::nullopt, 2.5, false}, 2.5},
        {"no price", {0, u"Sorghum Mix"_s, u"feed_type"_s, u"Poultry"_s, std::nullopt, false}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleAnswers answers = answersOf(u"Feeding"_s);
        // Pounds are set for all the cases, so the new feed at 12.5 also proves that a feed price
        // is not divided by the farm's unit: it is per kilogram already and stays 1250.
        answers.units.weight = u"lb"_s;
        answers.customType = c.type;
        const json sent = createActivityRequest(answers, contextOf()).at("customTypeSecondaryDetail");
        // A missing price is sent as null under a key that is present, and at() would throw if the
        // key were absent. Null is handled first because reading it as a double throws; the others
        // are compared with a tolerance since the division by pounds is not exact.
        if (c.sent.is_null())
            EXPECT_TRUE(sent.is_null());
        else
            EXPECT_NEAR(sent.get<double>(), c.sent.get<double>(), 1e-3);
    }
}

TEST(ScheduleRequest, DatesTimesAndRepeatDaysAreEncoded)
{
    ScheduleAnswers answers = answersOf(u"Miscellaneous"_s);
    // 31 January 2020 is day 30 and 14:45 is 14 * 3600 + 45 * 60 = 53100 seconds. The end's time
    // of day, 27000, is smaller than the start's, which is right here because the end date is a
    // day later and is sent under its own key.
    answers.startDateTime = QDateTime(QDate(2020, 1, 31), QTime(14, 45));
    answers.endDateTime = QDateTime(QDate(2020, 2, 1), QTime(7, 30));
    json request = createActivityRequest(answers, contextOf());
    EXPECT_EQ(request.at("expectedExecutionDate"), 30);
    EXPECT_EQ(request.at("expectedExecutionTime"), 53100);
    EXPECT_EQ(request.at("expectedEndDate"), 31);
    EXPECT_EQ(request.at("expectedEndTime"), 27000);
    EXPECT_TRUE(request.at("repeatFrequency").is_null());
    EXPECT_EQ(dayNumberSince2020(QDate(2020, 1, 1)), 0);

    struct Case {
        const char *name;
        bool repeats;
        std::array<bool, 7> days;
        json expected;
    };
    // Index 0 is Sunday and each day sets the bit of its index: Monday and Wednesday give 2 + 8 =
    // 10, Sunday alone 1, the whole week 127. The byte is sent inside an array. Without a chosen
    // day there is null in its place, not an array holding 0.
    const Case cases[] = {
        {"monday and wednesday", true, {false, true, false, true, false, false, false}, json::array({10})},
        {"sunday only", true, {true, false, false, false, false, false, false}, json::array({1})},
        {"every day", true, {true, true, true, true, true, true, true}, json::array({127})},
        {"switched off, days left over", false, {true, true, false, false, false, false, false}, nullptr},
        {"on without a day", true, {}, nullptr},
    };
    for (const Case &c : cases) {
        answers.repeats = c.repeats;
        answers.repeatDays = c.days;
        // Set in all the cases, also where repeating is off, to show that a leftover end date is
        // held back. 2020 is a leap year, so 1 March is day 31 + 29 = 60.
        answers.repeatEndDate = QDate(2020, 3, 1);
        request = createActivityRequest(answers, contextOf());
        EXPECT_EQ(request.at("repeatFrequency"), c.expected) << c.name;
        // The end date follows the switch and not the days: with repeating on and no day chosen,
        // the frequency is null but 60 is still sent.
        EXPECT_EQ(request.at("repeatEndDate"), c.repeats ? json(60) : json(nullptr)) << c.name;
    }
}

TEST(ScheduleRequest, CommonKeysAndTheKeysOfEachType)
{
    ScheduleAnswers visit = answersOf(u"Visitation"_s);
    // Staff may remain chosen from another activity type. The request for a visit drops them and
    // sends an empty array.
    visit.staffIds = {2, 3};
    visit.typeId = 51;
    visit.typeName = u"Veterinarian"_s;
    visit.visitorName = u"Dr. Kariuki"_s;
    // Empty notes must arrive as null, so that the request has one form for "no notes".
    visit.notes = u""_s;
    visit.priority = u"High"_s;
    const json request = createActivityRequest(visit, contextOf());
    EXPECT_EQ(request.at("farmId"), 7);
    EXPECT_EQ(request.at("staffIds"), json::array()); // a visit has no staff
    EXPECT_EQ(request.at("priority"), "High");
    EXPECT_EQ(request.at("createdBy"), 4);
    EXPECT_EQ(request.at("createdAt"), 2262);
    EXPECT_EQ(request.at("clientRequestId"), "req-1");
    EXPECT_TRUE(request.at("notes").is_null());
    EXPECT_TRUE(request.at("farmTimezone").is_null());
    EXPECT_EQ(request.at("valueType"), 51);
    EXPECT_EQ(request.at("visitorName"), "Dr. Kariuki");
    EXPECT_EQ(request.at("visitorType"), "Veterinarian");
    EXPECT_EQ(request.at("isCustomVisitorType"), false);
    EXPECT_EQ(request.at("conflictsIgnored"), false);
    // Keys that belong to another activity type are left out altogether, unlike common keys such
    // as notes, which stay in the request with null.
    EXPECT_FALSE(request.contains("feedTypeId"));

    // Both kinds of destination are filled in on purpose. Which one is sent depends on
    // isExternalTransfer alone, and the other goes out as null, so switching back and forth in the
    // form does not leave two destinations in one request.
    ScheduleAnswers transfer = answersOf(u"Transfer"_s);
    transfer.itemName = u"Layer Mash"_s;
    transfer.transferReason = u"restock"_s;
    transfer.itemTypeName = u"Feed"_s;
    transfer.toScopeType = u"Coop"_s;
    transfer.toScopeId = 9;
    transfer.externalDestinationName = u"Market, Nakuru"_s; // typed, then an internal place was chosen
    const json moved = createActivityRequest(transfer, contextOf());
    EXPECT_EQ(moved.at("itemName"), "Layer Mash");
    EXPECT_EQ(moved.at("transferReason"), "restock");
    EXPECT_EQ(moved.at("fromScopeId"), 3);
    EXPECT_EQ(moved.at("toScopeId"), 9);
    EXPECT_TRUE(moved.at("externalDestinationName").is_null());
    transfer.isExternalTransfer = true;
    // The place the items already are is no destination.
    EXPECT_TRUE(isSourcePlace(transfer, u"coop"_s, 3));
    // Type and id must both match for a place to be the source, and the type is compared without
    // regard to case: "coop" with 3 matched, while the same type with 9 or a section with 3 does
    // not.
    EXPECT_FALSE(isSourcePlace(transfer, u"Coop"_s, 9));
    EXPECT_FALSE(isSourcePlace(transfer, u"Section"_s, 3));
    // The same answers with just the flag changed: the typed market is now sent and the internal
    // coop 9 is dropped.
    const json external = createActivityRequest(transfer, contextOf());
    EXPECT_EQ(external.at("externalDestinationName"), "Market, Nakuru");
    EXPECT_TRUE(external.at("toScopeId").is_null());
}

// scheduleRefusal() looks at the days and times, and submitRefusal() gives the same refusals and
// also asks a miscellaneous activity for notes. A case with std::nullopt in both fields is one
// that passes both checks.
TEST(ScheduleChecks, WhatTheScheduleAndTheSubmissionRefuse)
{
    struct Case {
        const char *name;
        std::function<void(ScheduleAnswers &)> change;
        std::optional<Refusal> schedule;
        std::optional<Refusal> submit;
    };
    const Refusal noDay{u"errors.selectAtLeastOneDay"_s, true};
    const Refusal endFirst{u"errors.endTimeAfterStartTime"_s, false};
    const Refusal repeatEndFirst{u"errors.repeatEndBeforeStart"_s, false};
    const Refusal notes{u"validation.miscellaneousRequiresNotes"_s, false};
    // Most cases about days and times need valid notes, because a miscellaneous activity without
    // them would be refused on submission whatever its schedule.
    const auto withNotes = [](ScheduleAnswers &a) { a.notes = u"Fix the gate"_s; };
    // An end equal to the start is accepted and one 60 seconds earlier is refused. When a
    // repetition has no day and the end is early as well, the missing day is reported, so the
    // order of the checks matters. Notes of blanks count as none.
    const Case cases[] = {
        {"fine", withNotes, std::nullopt, std::nullopt},
        {"end equal to the start", [&](ScheduleAnswers &a) { withNotes(a); a.endDateTime = a.startDateTime; },
         std::nullopt, std::nullopt},
        {"end a minute early", [&](ScheduleAnswers &a) { withNotes(a); a.endDateTime = a.startDateTime.addSecs(-60); },
         endFirst, endFirst},
        {"repeat without a day, end early too",
         [&](ScheduleAnswers &a) { withNotes(a); a.repeats = true; a.endDateTime = a.startDateTime.addSecs(-60); },
         noDay, noDay},
        {"repeat end before the start",
         [&](ScheduleAnswers &a) {
             withNotes(a);
             a.repeats = true;
             // With repeating on, a day has to be chosen, or the missing day would be reported
             // before the repeat end is looked at.
             a.repeatDays[1] = true;
             a.repeatEndDate = a.startDateTime.date().addDays(-1);
         },
         repeatEndFirst, repeatEndFirst},
        {"notes of blanks", [](ScheduleAnswers &a) { a.notes = u"   "_s; }, std::nullopt, notes},
        {"no notes", [](ScheduleAnswers &) {}, std::nullopt, notes},
    };
    for (const Case &c : cases) {
        // Fresh answers for each case, since the change is applied in place and would otherwise
        // carry over into the next one.
        ScheduleAnswers answers = answersOf(u"Miscellaneous"_s);
        c.change(answers);
        EXPECT_EQ(scheduleRefusal(answers), c.schedule) << c.name;
        EXPECT_EQ(submitRefusal(answers), c.submit) << c.name;
    }
    // Only a miscellaneous activity needs notes.
    EXPECT_EQ(submitRefusal(answersOf(u"Cleaning"_s)), std::nullopt);
}

// staffIds and staffNames are parallel lists: the name at a position belongs to the id at the same
// position. Ticking adds to both and unticking has to remove the same position from both, with the
// id as the key.
TEST(ScheduleStaff, TickingAndMembersThatLeft)
{
    ScheduleAnswers answers = answersOf(u"Cleaning"_s);
    toggleStaff(answers, 2, u"Mary"_s);
    toggleStaff(answers, 5, u"Mary"_s); // another Mary
    toggleStaff(answers, 3, u"John"_s);
    // Unticks the second Mary. Searching by name would take out the first one, and the names would
    // then no longer line up with the ids.
    toggleStaff(answers, 5, u"Mary"_s);
    EXPECT_EQ(answers.staffIds, (std::vector<qint64>{2, 3}));
    EXPECT_EQ(answers.staffNames, (QStringList{u"Mary"_s, u"John"_s}));

    const std::vector<farm::StaffSummary> staff{{2, u"user-2"_s, u"Mary Achieng"_s, u"Worker"_s},
                                                {4, u"user-1"_s, u"Grace"_s, u"FarmOwner"_s}};
    // John, id 3, is not on the list any more and is removed from both lists. Mary stays and her
    // name is taken afresh from the staff list, so "Mary" becomes "Mary Achieng".
    dropRemovedStaff(answers, staff);
    EXPECT_EQ(answers.staffIds, std::vector<qint64>{2});
    EXPECT_EQ(answers.staffNames, QStringList{u"Mary Achieng"_s});
    EXPECT_EQ(ownStaffRecord(staff, u"user-1"_s)->staffId, 4);
    // An unknown user id and an empty one both give no record, so a caller has to test the result
    // before using it. The line above may skip that because user-1 is in the list.
    EXPECT_FALSE(ownStaffRecord(staff, u"user-9"_s));
    EXPECT_FALSE(ownStaffRecord(staff, QString()));

    // Renamed on another device while ticked: the cards carry the new name, and unticking by it left the old name
    // behind, so the review listed a member who was no longer chosen.
    ScheduleAnswers renamed = answersOf(u"Cleaning"_s);
    toggleStaff(renamed, 2, u"Mary"_s);
    toggleStaff(renamed, 2, u"Mary Achieng"_s);
    // Another member is ticked after the removal so that a name left behind would show up as a
    // second entry beside John.
    toggleStaff(renamed, 3, u"John"_s);
    EXPECT_EQ(renamed.staffIds, std::vector<qint64>{3});
    EXPECT_EQ(renamed.staffNames, QStringList{u"John"_s});
}

TEST(ScheduleSteps, PagesPerTypeAndDefaults)
{
    EXPECT_EQ(stepsFor(u"Visitation"_s).size(), 4u);
    EXPECT_EQ(stepsFor(u"Visitation"_s).front(), ScheduleStep::VisitorType);
    EXPECT_EQ(stepsFor(u"Miscellaneous"_s),
              (std::vector<ScheduleStep>{ScheduleStep::Staff, ScheduleStep::Schedule, ScheduleStep::Review}));
    EXPECT_EQ(stepsFor(u"Transfer"_s).size(), 7u);
    EXPECT_EQ(stepsFor(u"Feeding"_s).size(), 6u);
    // An unknown activity type is not an error; it gets three pages, as many as a miscellaneous
    // activity.
    EXPECT_EQ(stepsFor(u"something else"_s).size(), 3u);

    // Before 18:00 the defaults are the working day of 08:00 to 18:00, even though 08:00 has
    // already passed at 09:15. From 18:00 on the start is the current moment.
    const QDateTime morning(QDate(2026, 3, 2), QTime(9, 15));
    EXPECT_EQ(defaultStartTime(morning), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    EXPECT_EQ(defaultEndTime(morning), QDateTime(QDate(2026, 3, 2), QTime(18, 0)));
    const QDateTime evening(QDate(2026, 3, 2), QTime(19, 30));
    EXPECT_EQ(defaultStartTime(evening), evening);
    EXPECT_EQ(defaultEndTime(evening), QDateTime(QDate(2026, 3, 2), QTime(23, 59)));
}

// The defaults have three ranges: before 18:00 the fixed working day, from 18:00 until just before
// 23:59 from now to 23:59, and within the last minute from now to midnight. That midnight belongs
// to the next date, which the case of 31 December carries into the next year.
TEST(ScheduleDefaults, TheDayOrTheRestOfTheEveningAndAnEndAfterTheStartInTheLastMinute)
{
    // Opened in the day's last minute, the end of 23:59 was no later than the start of now, and the schedule page
    // refused its own defaults as ending before they start.
    struct Case {
        QDateTime now;
        QDateTime start;
        QDateTime end;
    };
    const QDate day(2026, 3, 2);
    const QDate newYearsEve(2026, 12, 31);
    // The cases sit on both sides of each limit: 17:59:59 and 18:00 for the switch to the evening,
    // 23:58:59 and 23:59 for the switch to midnight. Seconds and milliseconds of the current
    // moment are kept in the start.
    const Case cases[] = {
        {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(18, 0))},
        {QDateTime(day, QTime(17, 59, 59)), QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(18, 0))},
        {QDateTime(day, QTime(18, 0)), QDateTime(day, QTime(18, 0)), QDateTime(day, QTime(23, 59))},
        {QDateTime(day, QTime(23, 58, 59)), QDateTime(day, QTime(23, 58, 59)), QDateTime(day, QTime(23, 59))},
        {QDateTime(day, QTime(23, 59)), QDateTime(day, QTime(23, 59)), QDateTime(day.addDays(1), QTime(0, 0))},
        {QDateTime(day, QTime(23, 59, 30)), QDateTime(day, QTime(23, 59, 30)), QDateTime(day.addDays(1), QTime(0, 0))},
        {QDateTime(newYearsEve, QTime(23, 59, 59, 999)), QDateTime(newYearsEve, QTime(23, 59, 59, 999)),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
    };
    // Moments are compared as text with milliseconds, so a failure prints readable times and a
    // start that lost its .999 would be noticed.
    const auto iso = [](const QDateTime &moment) { return moment.toString(Qt::ISODateWithMs).toStdString(); };
    for (const Case &c : cases) {
        EXPECT_EQ(iso(defaultStartTime(c.now)), iso(c.start)) << iso(c.now);
        EXPECT_EQ(iso(defaultEndTime(c.now)), iso(c.end)) << iso(c.now);
        // Strictly later, which asks more than scheduleRefusal() does, since that also accepts an
        // end equal to the start.
        EXPECT_GT(defaultEndTime(c.now), defaultStartTime(c.now)) << iso(c.now);
    }
}

TEST(ScheduleReview, SummaryCardsInOrderWithTheirConditions)
{
    // The test writes its own wording to a temporary folder, so the expected cards do not depend
    // on the texts the program ships. The folder is deleted when `root` goes out of scope, at the
    // end of the test.
    QTemporaryDir root;
    QFile file(root.filePath(u"en.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"labels": {"activity": "Activity", "location": "Location", "startTime": "Start", "endTime": "End",
                  "assignedTo": "Assigned to", "repeats": "Repeats", "until": "until {date}", "indefinitely": "forever",
                  "feedType": "Feed type", "feedQuantity": "Feed", "waterQuantity": "Water"},
                  "activities": {"feeding": {"title": "Feeding Schedule"}},
                  "messages": {"notAssigned": "Nobody"},
                  "days": {"monShort": "Mon", "wedShort": "Wed"}})");
    // Closing flushes what was written. Without it the loader could read an empty or incomplete
    // file.
    file.close();
    const auto t = locale::Translations::load(u"en"_s, root.path());
    ScheduleAnswers answers = answersOf(u"Feeding"_s);
    answers.repeats = true;
    answers.repeatDays[1] = answers.repeatDays[3] = true;
    answers.typeName = u"Layer Mash"_s;
    answers.reportedValue = ShownQuantity{2.5, u"kg"_s};
    answers.secondaryValue = ShownQuantity{10, u"L"_s};
    const std::vector<SummaryCard> cards = reviewSummary(answers, *t);
    // The cards common to scheduled work come first and those of the feeding type follow. Amounts
    // keep the unit they were entered in and show one decimal, so 10 becomes "10.0 L" and not the
    // 10000 of the request. With nobody ticked the staff card remains, with the text for nobody.
    const std::vector<SummaryCard> expected{
        {u"Activity"_s, u"Feeding Schedule"_s},   {u"Location"_s, u"Pen 1A1"_s},
        {u"Start"_s, u"Mar 2, 2026 07:30"_s},     {u"End"_s, u"Mar 2, 2026 09:00"_s},
        {u"Assigned to"_s, u"Nobody"_s},           {u"Repeats"_s, u"Mon, Wed, forever"_s},
        {u"Feed type"_s, u"Layer Mash"_s},         {u"Feed"_s, u"2.5 kg"_s},
        {u"Water"_s, u"10.0 L"_s},
    };
    EXPECT_EQ(cards, expected);
    // An end date replaces "forever" with the "until" text, in which {date} is filled in.
    answers.repeatEndDate = QDate(2026, 4, 30);
    EXPECT_EQ(repeatSummary(answers, *t), u"Mon, Wed, until Apr 30, 2026"_s);
    // A visit has no staff card.
    EXPECT_EQ(reviewSummary(answersOf(u"Visitation"_s), *t).size(), 4u);
}

TEST(ScheduleReview, FarmMadeNamesShowAsNamedNeverAsKeys)
{
    // "cleaningTypes.Full clean" and "transferItems.layer feed" were shown where the farm had made the name.
    const auto t = locale::Translations::load(u"en"_s);
    // Finds a card by its translated title. When there is no such card the result is an empty
    // string, which fails against the non-empty texts the cases expect.
    const auto valueOf = [&](const ScheduleAnswers &answers, const QString &titleKey) {
        for (const SummaryCard &card : reviewSummary(answers, *t))
            if (card.title == t->translate(titleKey))
                return card.value;
        return QString();
    };
    struct Case {
        const char *name;
        QString type;
        std::function<void(ScheduleAnswers &)> fill;
        QString titleKey;
        QString shown;
    };
    // A name is translated where a text exists for it and shown as typed where none does. "Feed"
    // finds the lower-case key transferItems.feed, while "layer feed" has no text and stays as it
    // is. Expected translations are asked from `t`, so rewording them does not break the test.
    const Case cases[] = {
        {"a farm's cleaning type", u"Cleaning"_s, [](ScheduleAnswers &a) { a.typeName = u"Full clean"_s; },
         u"labels.cleaningType"_s, u"Full clean"_s},
        {"a built-in cleaning scope", u"Cleaning"_s, [](ScheduleAnswers &a) { a.typeName = u"both"_s; },
         u"labels.cleaningType"_s, t->translate(u"cleaningTypes.both"_s)},
        {"a farm-made item type", u"Transfer"_s, [](ScheduleAnswers &a) { a.itemTypeName = u"layer feed"_s; },
         u"labels.transferItems"_s, u"layer feed"_s},
        {"a known item kind", u"Transfer"_s, [](ScheduleAnswers &a) { a.itemTypeName = u"Feed"_s; },
         u"labels.transferItems"_s, t->translate(u"transferItems.feed"_s)},
        {"a farm's own reason", u"Transfer"_s, [](ScheduleAnswers &a) { a.transferReason = u"Loan to neighbour"_s; },
         u"labels.transferReason"_s, u"Loan to neighbour"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleAnswers answers = answersOf(c.type);
        // Fills in just the one answer the case is about; the rest remains as answersOf() gives
        // it.
        c.fill(answers);
        EXPECT_EQ(valueOf(answers, c.titleKey), c.shown);
    }
}

TEST(ScheduleReview, HealthChecksAreNamedInTheOrderTicked)
{
    // The review of a health check schedule did not say which checks were ticked.
    const auto t = locale::Translations::load(u"en"_s);
    const std::vector<db::TypeRow> checks{test::typeRow(51, u"Temperature"_s, u"health_check"_s, false, u""_s),
                                          test::typeRow(52, u"Feather condition"_s, u"health_check"_s, false, u""_s)};
    ScheduleAnswers answers = answersOf(u"HealthCheck"_s);
    // The farm's check rows are passed along because the answers hold ids alone, and the names
    // come from these rows. An empty string is returned when the card is absent.
    const auto shown = [&](const ScheduleAnswers &a) {
        for (const SummaryCard &card : reviewSummary(a, *t, checks))
            if (card.title == t->translate(u"steps.chooseHealthChecks"_s))
                return card.value;
        return QString();
    };
    EXPECT_EQ(shown(answers), QString());
    // The order is the opposite of the rows above, so the expected text shows that the order of
    // ticking counts. An id without a row is skipped and leaves no gap or stray comma.
    answers.selectedHealthCheckIds = {52, 99, 51}; // 99: a check the farm has since deleted
    EXPECT_EQ(shown(answers), u"Feather condition, Temperature"_s);
    ScheduleAnswers feeding = answersOf(u"Feeding"_s);
    // Ticks left over from a health check must not appear once the activity is a feeding.
    feeding.selectedHealthCheckIds = {51};
    EXPECT_EQ(shown(feeding), QString());
}

TEST(ScheduleUnits, TheFarmsUnitsFromItsTypes)
{
    // Row 35 is filed under weight_unit although it is used for the temperature below. A unit must
    // be of the right category as well as exist, otherwise the farm would show "K" for its
    // temperatures.
    test::PickerFarm farm{{test::typeRow(31, u"Pound"_s, u"weight_unit"_s, true, u"lb"_s),
                           test::typeRow(33, u"Litre"_s, u"volume_unit"_s, true, u""_s),
                           test::typeRow(35, u"Kelvin"_s, u"weight_unit"_s, true, u"K"_s)},
                          {},
                          u"Poultry"_s};
    farm::FarmDataLoadedState state = farm.loaded();
    state.farm->weightUnit = 31;
    state.farm->volumeUnit = 33;      // found, with an empty symbol: the default stands in
    state.farm->temperatureUnit = 35; // a type of another category
    // Each unit is settled separately: the pound is found and used, while the volume and the
    // temperature fall back to "L" and "°C" without affecting it. The area is not set in this test
    // and comes out as "ha".
    const std::optional<FarmUnits> units = farmUnitsOf(state);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->weight, u"lb"_s);
    EXPECT_EQ(units->volume, u"L"_s);
    EXPECT_EQ(units->temperature, u"°C"_s);
    EXPECT_EQ(units->area, u"ha"_s);
    // As long as the farm data is still loading there are no units at all, not a set of defaults,
    // so a caller can tell the two apart.
    EXPECT_FALSE(farmUnitsOf(farm::FarmDataLoadingState{}));
}

} // namespace
