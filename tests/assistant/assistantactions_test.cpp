// What the assistant panel's buttons and card decide, apart from the screen: the route each button opens (and the
// types the server's words fall back to), what a topic or help button asks, and which analysis card the farm
// record shows.
#include "assistant/assistantactions.h"
#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::assistant;
using nlohmann::ordered_json;

namespace {

// Gives every action the same label, so no difference between the cases can come from it. A route
// or parameters left out stay empty optionals, which is not the same input as an empty text or an
// empty object.
AssistantAction action(const char *kind, std::optional<QString> route = std::nullopt,
                       std::optional<ordered_json> parameters = std::nullopt)
{
    return AssistantAction{u"Label"_s, QString::fromUtf8(kind), std::move(route), std::move(parameters)};
}

} // namespace

TEST(AssistantActions, EachRouteOpensItsScreenAndUnknownTypesFallBack)
{
    using R = AssistantRoute;
    struct Case {
        const char *name;
        QString route;
        std::optional<ordered_json> parameters;
        std::optional<AssistantRouteTarget> expected;
    };
    // A route is matched in full, with its slash, and an unknown one gives no target. For the two
    // routes that take a type, the type has to be one of the known words. Anything else, be it a
    // path, a number, an array in place of the object or nothing at all, still opens the screen,
    // with Feeding for the schedule and Feed for the report. Free text from the server is
    // therefore not passed on as a type.
    const Case cases[] = {
        {"create farm", u"/create-farm"_s, std::nullopt, AssistantRouteTarget{R::CreateFarm, {}}},
        {"add flock", u"/add-flock"_s, std::nullopt, AssistantRouteTarget{R::AddFlock, {}}},
        {"farm tab", u"/farm"_s, std::nullopt, AssistantRouteTarget{R::Farm, {}}},
        {"record transaction", u"/record-transaction"_s, std::nullopt, AssistantRouteTarget{R::RecordTransaction, {}}},
        {"create account", u"/create-account"_s, std::nullopt, AssistantRouteTarget{R::CreateAccount, {}}},
        {"schedule a known type", u"/schedule-activity"_s, ordered_json{{"activityType", "Medication"}},
         AssistantRouteTarget{R::ScheduleActivity, u"Medication"_s}},
        {"schedule without a type", u"/schedule-activity"_s, std::nullopt,
         AssistantRouteTarget{R::ScheduleActivity, u"Feeding"_s}},
        {"schedule an unknown type", u"/schedule-activity"_s, ordered_json{{"activityType", "../../etc"}},
         AssistantRouteTarget{R::ScheduleActivity, u"Feeding"_s}},
        {"schedule a type that is not text", u"/schedule-activity"_s, ordered_json{{"activityType", 4}},
         AssistantRouteTarget{R::ScheduleActivity, u"Feeding"_s}},
        {"report a known type", u"/report-data"_s, ordered_json{{"reportType", "Weight"}},
         AssistantRouteTarget{R::ReportData, u"Weight"_s}},
        {"report without parameters", u"/report-data"_s, std::nullopt, AssistantRouteTarget{R::ReportData, u"Feed"_s}},
        {"report an unknown type", u"/report-data"_s, ordered_json{{"reportType", "Harvest"}},
         AssistantRouteTarget{R::ReportData, u"Feed"_s}},
        {"parameters that are not an object", u"/report-data"_s, ordered_json::array({"Weight"}),
         AssistantRouteTarget{R::ReportData, u"Feed"_s}},
        {"an unknown route", u"/settings"_s, std::nullopt, std::nullopt},
        {"a route without its slash", u"farm"_s, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(assistantRouteTarget(c.route, c.parameters), c.expected) << c.name;
}

TEST(AssistantActions, WhatEachButtonDoes)
{
    struct Case {
        const char *name;
        AssistantAction action;
        AssistantActionPlan expected;
    };
    // The expected fields are, in order, whether the panel closes, the screen to open, the topic
    // to record and the question to ask; {} stands for doing nothing. A navigate action closes the
    // panel even when its route is missing or unknown. A topicKey is both recorded and asked
    // about, a screenKey only asked about. A route counts for navigate alone: explode carries a
    // valid one and still does nothing.
    const Case cases[] = {
        {"navigate closes and opens", action("navigate", u"/report-data"_s),
         {true, AssistantRouteTarget{AssistantRoute::ReportData, u"Feed"_s}, std::nullopt, std::nullopt}},
        {"navigate without a route only closes", action("navigate"), {true, std::nullopt, std::nullopt, std::nullopt}},
        {"navigate to an unknown route only closes", action("navigate", u"/nowhere"_s),
         {true, std::nullopt, std::nullopt, std::nullopt}},
        {"a topic is recorded and asked about", action("topic", std::nullopt, ordered_json{{"topicKey", "financial_setup"}}),
         {false, std::nullopt, u"financial_setup"_s, u"Tell me more about financial_setup"_s}},
        {"a topic key wins over a screen key",
         action("topic", std::nullopt, ordered_json{{"screenKey", "add_flock"}, {"topicKey", "screen_navigation"}}),
         {false, std::nullopt, u"screen_navigation"_s, u"Tell me more about screen_navigation"_s}},
        {"a screen key asks how to use it", action("topic", std::nullopt, ordered_json{{"screenKey", "quick_data_reporting"}}),
         {false, std::nullopt, std::nullopt, u"How do I use reporting data?"_s}},
        {"an unlisted screen key is named as it stands", action("topic", std::nullopt, ordered_json{{"screenKey", "map"}}),
         {false, std::nullopt, std::nullopt, u"How do I use map?"_s}},
        {"a topic without keys does nothing", action("topic"), {}},
        {"help asks for help", action("help"), {false, std::nullopt, std::nullopt, u"help"_s}},
        {"dismiss does nothing", action("dismiss"), {}},
        {"an unknown action does nothing", action("explode", u"/farm"_s), {}},
    };
    const auto en = locale::Translations::load(u"en"_s);
    for (const Case &c : cases)
        EXPECT_EQ(planAssistantAction(c.action, *en), c.expected) << c.name;
}

TEST(AssistantActions, TheQuestionsAreAskedInTheChosenLanguage)
{
    // They go to the chat as the user's own words, so they read as the user would have typed them.
    const auto de = locale::Translations::load(u"de"_s);
    struct Case {
        AssistantAction action;
        QString asked;
    };
    // A listed screen key is replaced by German words, create_farm becoming \"das Anlegen von
    // Betrieben\". A topic key and an unlisted screen key go into the sentence as they stand. The
    // help question is the word help in German too, so it must not be translated.
    const Case cases[] = {
        {action("topic", std::nullopt, ordered_json{{"topicKey", "financial_setup"}}), u"Erzähl mir mehr über financial_setup"_s},
        {action("topic", std::nullopt, ordered_json{{"screenKey", "create_farm"}}), u"Wie funktioniert das Anlegen von Betrieben?"_s},
        {action("topic", std::nullopt, ordered_json{{"screenKey", "map"}}), u"Wie funktioniert map?"_s},
        {action("help"), u"help"_s},
    };
    // Compares the question only, since the language has no part in closing, routes or topics,
    // which the table above covers.
    for (const Case &c : cases)
        EXPECT_EQ(planAssistantAction(c.action, *de).ask, c.asked);
}

TEST(AssistantActions, TheAnalysisCardFollowsTheFarmRecord)
{
    // Dates count in whole days here, so Today - 1 is yesterday. The day is passed in as an
    // argument, which keeps the results the same whenever the test runs.
    constexpr qint64 Today = 2000;
    // Builds a loaded state from two parts that can be missing independently: the selected farm's
    // id and the farm's row. Both use 7, so they belong together when present. The defaults supply
    // both, and the table switches one off at a time.
    const auto farmState = [](std::optional<QString> status, std::optional<qint64> date, bool selected = true,
                              bool row = true) {
        farm::FarmDataLoadedState state;
        if (selected)
            state.selectedFarmId = 7;
        if (row) {
            db::Farm farm;
            farm.farmId = 7;
            farm.lastAiAnalysisStatus = status;
            farm.lastAiAnalysisDate = date;
            state.farm = farm;
        }
        return farm::FarmDataState(state);
    };
    using K = AnalysisCardKind;
    struct Case {
        const char *name;
        farm::FarmDataState state;
        K expected;
    };
    // Without a selected farm or its row there is nothing to analyse and the card is hidden. A
    // completed analysis hides it only on the same day; with yesterday's date, or none, a new one
    // is offered. A failure dated today still shows Retry, so the day matters for completed and
    // not for failed. An unknown status such as queued offers an analysis, so a new word from the
    // server does not make the card vanish.
    const Case cases[] = {
        {"nothing loaded", farm::FarmDataInitialState{}, K::Hidden},
        {"no selected farm", farmState(std::nullopt, std::nullopt, false), K::Hidden},
        {"no farm row", farmState(std::nullopt, std::nullopt, true, false), K::Hidden},
        {"never analysed", farmState(std::nullopt, std::nullopt), K::Analyze},
        {"under way", farmState(u"in_progress"_s, Today - 3), K::InProgress},
        {"completed today", farmState(u"completed"_s, Today), K::Hidden},
        {"completed yesterday", farmState(u"completed"_s, Today - 1), K::Analyze},
        {"completed without a date", farmState(u"completed"_s, std::nullopt), K::Analyze},
        {"failed", farmState(u"failed"_s, Today), K::Retry},
        {"an unknown status", farmState(u"queued"_s, Today), K::Analyze},
    };
    for (const Case &c : cases)
        EXPECT_EQ(analysisCardKind(c.state, Today), c.expected) << c.name;
}

TEST(AssistantActions, TheBuiltInUpdatesStartWithTwoUnread)
{
    std::vector<AssistantUpdate> updates = builtInAssistantUpdates(*locale::Translations::load(u"en"_s));
    // An assertion and not an expectation, because the lines below index up to 2 and must not run
    // on a shorter list.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].title, u"Welcome to Tolvane! 🎉"_s);
    EXPECT_EQ(updates[0].timestamp, u"2 hours ago"_s);
    EXPECT_EQ(updates[2].timestamp, u"2 days ago"_s);
    EXPECT_EQ(unreadUpdates(updates), 2);
    // The first update is one of the two unread ones, so marking it takes the count from 2 to 1.
    // The count is worked out from the flags on each call, and nothing else has to be updated
    // along with them.
    updates[0].isRead = true;
    EXPECT_EQ(unreadUpdates(updates), 1);
}

TEST(AssistantActions, TheBuiltInUpdatesReadInTheLanguage)
{
    // The same updates in the same order as in English, with only the words changed.
    const std::vector<AssistantUpdate> german = builtInAssistantUpdates(*locale::Translations::load(u"de"_s));
    ASSERT_EQ(german.size(), 3u);
    EXPECT_EQ(german[0].title, u"Willkommen bei Tolvane! 🎉"_s);
    // The timestamps are fixed words from the translations and not reckoned from a clock, which is
    // why the test can expect them at any hour.
    EXPECT_EQ(german[0].timestamp, u"vor 2 Stunden"_s);
    EXPECT_EQ(german[1].timestamp, u"Gestern"_s);
}
