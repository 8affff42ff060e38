// The readers of an employment request map: fallbacks, the shared formats and which actions a request offers.
#include "staff/employmentclient.h"
#include "staff/employmentrequest.h"
#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::staff;
using nlohmann::json;

// An empty map and a map of nulls run through the same checks, because the readers must treat a
// missing key and a null one alike. A reader that asked only whether the key exists would pass on
// the first map and fail on the second.
TEST(EmploymentRequest, ShownValuesFallBackForMissingAndNullKeys)
{
    const json empty = json::object();
    const json nulls{{"status", nullptr}, {"employee_user_alias", nullptr}, {"salary_amount", nullptr}};
    for (const json &request : {empty, nulls}) {
        // With no status the request counts as pending and with no initiator as an application, so
        // a bare map is shown as something the farm can still answer.
        EXPECT_EQ(requestStatus(request), u"pending"_s);
        EXPECT_TRUE(isApplication(request));
        EXPECT_EQ(employeeName(request), QString());
        EXPECT_EQ(employeeName(request, u"Unbekannt"_s), u"Unbekannt"_s);
        EXPECT_EQ(salaryText(request, u"n/s"_s), u"n/s"_s);
        EXPECT_EQ(shiftRangeText(request, u"none"_s), u"none"_s);
        EXPECT_FALSE(requestIdOf(request));
    }
    // The alias comes first and the user name stands in when there is no alias, so the second map
    // shows "Amina H" rather than "amina".
    EXPECT_EQ(employeeName(json{{"employee_username", "amina"}}), u"amina"_s);
    EXPECT_EQ(employeeName(json{{"employee_user_alias", "Amina H"}, {"employee_username", "amina"}}), u"Amina H"_s);
    EXPECT_FALSE(isApplication(json{{"initiated_by", "employer"}}));
}

// A request carries its choices as codes (the English of the server's lists); the screens word them.
TEST(EmploymentRequest, TheRequestsChoicesReadInTheLanguage)
{
    const auto de = tolvane::locale::Translations::load(u"de"_s);
    // The word readers share one signature, so a function pointer lets a single loop check them.
    // Known codes are translated, with "friday" found in spite of its small letter, while unknown
    // ones such as "Funday" and the empty code come back unchanged.
    const struct {
        QString (*word)(const QString &, const tolvane::locale::Translations &);
        QString code;
        QString german;
    } cases[] = {
        {&employmentTaskText, u"Health Check"_s, u"Gesundheitskontrolle"_s},
        {&employmentTaskText, u"Record Keeping"_s, u"Dokumentation"_s},
        {&employmentTaskText, u"Barn duty"_s, u"Barn duty"_s}, // a task of the farm's own: as it came
        {&workDayText, u"Monday"_s, u"Montag"_s},
        {&workDayText, u"friday"_s, u"Freitag"_s},
        {&workDayText, u"Funday"_s, u"Funday"_s},
        {&shiftTypeText, u"full-day"_s, u"Ganztags"_s},
        {&shiftTypeText, u"morning"_s, u"Frühschicht"_s},
        {&salaryFrequencyText, u"monthly"_s, u"Monatlich"_s},
        {&salaryFrequencyText, u""_s, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.word(c.code, *de), c.german) << c.code.toStdString();
    // Passing the translations words the frequency: the same map gives "weekly" without them and
    // "Wöchentlich" here. The amount keeps its decimal point in German too.
    EXPECT_EQ(salaryText(json{{"salary_amount", 1500.5}, {"salary_currency", "EUR"}, {"salary_frequency", "weekly"}},
                         u"-"_s, true, de.get()),
              u"EUR 1500.5 / Wöchentlich"_s);
}

TEST(EmploymentRequest, SalaryLocationAndRequestIdAsTheScreensShowThem)
{
    // A missing currency reads as USD, and the frequency is left out unless the third argument
    // asks for it.
    EXPECT_EQ(salaryText(json{{"salary_amount", 1500}}, u"-"_s), u"USD 1500"_s);
    // Zero is an amount, so it must not be taken for a missing salary and replaced by the
    // fallback.
    EXPECT_EQ(salaryText(json{{"salary_amount", 0}}, u"-"_s), u"USD 0"_s);
    EXPECT_EQ(salaryText(json{{"salary_amount", 1500.5}, {"salary_currency", "EUR"}, {"salary_frequency", "weekly"}},
                         u"-"_s, true),
              u"EUR 1500.5 / weekly"_s);
    // The address wins over the city, the city serves when there is no address, and a location
    // that is plain text is shown as it came.
    const struct {
        json location;
        QString shown;
    } places[] = {
        {json{{"address", "12 Mill Road"}, {"city", "Nakuru"}}, u"12 Mill Road"_s},
        {json{{"city", "Nakuru"}}, u"Nakuru"_s},
        {json::object(), u"Not specified"_s},
        {json("Limuru, Kenya"), u"Limuru, Kenya"_s},
    };
    for (const auto &place : places)
        EXPECT_EQ(locationText(&place.location, u"Not specified"_s), place.shown) << place.location.dump();
    // The location is passed by pointer, so a request without one hands over null and gets the
    // fallback.
    EXPECT_EQ(locationText(nullptr, u"Unknown"_s), u"Unknown"_s);
    EXPECT_EQ(requestIdOf(json{{"request_id", 42}}), 42);
    // The id may come as a number or as text holding one; both give the same number.
    EXPECT_EQ(requestIdOf(json{{"request_id", "57"}}), 57);
    // Nothing is sent for an id that is no whole number.
    EXPECT_FALSE(requestIdOf(json{{"request_id", "abc"}}));
    // A fraction is refused, not cut to 4, which would address another request.
    EXPECT_FALSE(requestIdOf(json{{"request_id", 4.5}}));
}

TEST(EmploymentRequest, TimestampsListsAndShiftTimes)
{
    const auto en = tolvane::locale::Translations::load(u"en"_s);
    const auto de = tolvane::locale::Translations::load(u"de"_s);
    EXPECT_EQ(formatDateTimeOrNA(json("2025-03-05T14:30:00"), *en), u"Mar 5, 2025 - 2:30 PM"_s);
    // The hour after midnight reads as 12 AM, and the clock time of the stamp is kept although it
    // ends in Z.
    EXPECT_EQ(formatDateTimeOrNA(json("2025-03-05T00:05:00Z"), *en), u"Mar 5, 2025 - 12:05 AM"_s);
    EXPECT_EQ(formatDateTimeOrNA(json("2025-03-05T14:30:00"), *de), u"05.03.2025 - 14:30"_s) << "the day and time as German writes them";
    // Text that is no timestamp gives the words for a missing time, while a number is printed as
    // it is.
    EXPECT_EQ(formatDateTimeOrNA(json("yesterday"), *en), u"Not available"_s);
    EXPECT_EQ(formatDateTimeOrNA(json(5), *en), u"5"_s);

    EXPECT_EQ(listField(json{{"tasks", json::array({"Feeding", "Cleaning"})}}, "tasks"),
              QStringList({u"Feeding"_s, u"Cleaning"_s}));
    // A list may also arrive as text holding a JSON array, which must give the same entries as a
    // real array.
    EXPECT_EQ(listField(json{{"tasks", "[\"Feeding\",\"Cleaning\"]"}}, "tasks"),
              QStringList({u"Feeding"_s, u"Cleaning"_s}));
    // Text that is no JSON array gives an empty list, not a list with that text as its one entry.
    EXPECT_TRUE(listField(json{{"tasks", "Feeding"}}, "tasks").isEmpty());
    EXPECT_TRUE(listField(json{{"tasks", 3}}, "tasks").isEmpty());

    // Shift times are seconds after midnight, as the offer form sends them.
    const struct {
        // For example 8 * 3600 + 5 * 60 is 29100 and reads 8:05 AM, and 61200 / 3600 is 17, so
        // 5:00 PM. The day ends at 86399: 86400 and -1 lie outside it and give "N/A", as does a
        // fraction.
        json value;
        QString shown;
    } times[] = {
        {json(0), u"12:00 AM"_s},      {json(8 * 3600 + 5 * 60), u"8:05 AM"_s}, {json(12 * 3600 + 1800), u"12:30 PM"_s},
        {json(61200), u"5:00 PM"_s},   {json("28800"), u"8:00 AM"_s},           {json("08:00"), u"12:00 AM"_s},
        {json(8.5), u"N/A"_s},         {json(86400), u"N/A"_s},                 {json(-1), u"N/A"_s},
    };
    for (const auto &time : times)
        EXPECT_EQ(timeOfDayText(time.value), time.shown) << time.value.dump();
    EXPECT_EQ(shiftRangeText(json{{"shift_start_time", 28800}, {"shift_end_time", 61200}}, u"none"_s), u"8:00 AM - 5:00 PM"_s);
}

TEST(EmploymentRequest, StatusesColoursAndTheFarmsActions)
{
    // An application waits for the farm, so it can be accepted or rejected; the farm's own pending
    // offer can only be taken back. Once accepted, a request can be admitted or still rejected,
    // and the statuses after that offer nothing.
    const struct {
        json request;
        quint32 colour;
        bool accept, reject, admit;
    } cases[] = {
        {json::object(), 0xff9800, true, true, false},
        {json{{"status", "pending"}, {"initiated_by", "employer"}}, 0xff9800, false, true, false},
        {json{{"status", "accepted"}}, 0x2196f3, false, true, true},
        {json{{"status", "admitted"}}, 0x4caf50, false, false, false},
        {json{{"status", "rejected"}}, 0xf44336, false, false, false},
        {json{{"status", "withdrawn"}}, 0x9e9e9e, false, false, false},
        {json{{"status", "revoked"}}, 0x9e9e9e, false, false, false},
        // Another letter case is another status: grey, and nothing to do.
        {json{{"status", "Pending"}}, 0x9e9e9e, false, false, false},
    };
    for (const auto &c : cases) {
        const FarmActions actions = farmActionsFor(c.request);
        // The colour is looked up through requestStatus(), so the empty map gets the colour of a
        // pending request.
        EXPECT_EQ(statusColour(requestStatus(c.request)), c.colour) << c.request.dump();
        EXPECT_EQ(actions.accept, c.accept) << c.request.dump();
        EXPECT_EQ(actions.reject, c.reject) << c.request.dump();
        EXPECT_EQ(actions.admit, c.admit) << c.request.dump();
    }
    EXPECT_EQ(statusLabelKey(u"withdrawn"_s), u"myEmployment.status.withdrawn"_s);
    // A status without a label has no key at all, so a caller has to check before translating.
    EXPECT_FALSE(statusLabelKey(u"revoked"_s));
}

TEST(EmploymentRequest, ManagerRequestsInEveryWrittenForm)
{
    // Letter case, a space and an underscore make no difference, and "Manager" counts the same as
    // "FarmManager".
    for (const char *role : {"FarmManager", "Manager", "MANAGER", "manager", "Farm Manager", "farm_manager"})
        EXPECT_TRUE(isManagerRequest(json{{"offered_role", role}})) << role;
    // The role is compared whole: "Management" begins like a manager's role and still is none.
    for (const char *role : {"Worker", "Supervisor", "", "Management"})
        EXPECT_FALSE(isManagerRequest(json{{"offered_role", role}})) << role;
    EXPECT_FALSE(isManagerRequest(json::object()));
}

// The expected texts follow JavaScript's encodeURIComponent: a space becomes %20 and not a plus
// sign, and the marks in the last line stay as they are.
TEST(EmploymentRequest, QueryTextsAreEncodedAsUrlComponents)
{
    EXPECT_EQ(EmploymentClient::encodeUriComponent(u"farm hand"_s), u"farm%20hand"_s);
    EXPECT_EQ(EmploymentClient::encodeUriComponent(u"a&b"_s), u"a%26b"_s);
    // Other letters are encoded byte by byte from UTF-8, where é is the two bytes C3 A9.
    EXPECT_EQ(EmploymentClient::encodeUriComponent(u"café"_s), u"caf%C3%A9"_s);
    EXPECT_EQ(EmploymentClient::encodeUriComponent(u"-_.!~*'()"_s), u"-_.!~*'()"_s);
}
