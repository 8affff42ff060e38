// The card base's rules without a display: the gate and field tables, the refresh protocol, the compact
// numbers and change texts, the request builders and their calendar windows.
#include "dashboard/data/cardformat.h"
#include "dashboard/data/cardrefreshprotocol.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/cardtables.h"
#include "support/core/localzone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard::test {

// The lookups are pinned first, then which changed collections reach which request. A change is
// judged by name, so a row needs no farm data, only the request's name and a set.
TEST(CardTables, GatesFieldsAndWhichChangesConcernACard)
{
    // A request with a gate yields its feature code, and one without a gate yields a result that
    // tests false, so callers have to handle both.
    EXPECT_EQ(requestFeatureCode(u"RequestFarmDashboardData"), 601);
    EXPECT_EQ(requestFeatureCode(u"RequestDataReportsData"), 907);
    EXPECT_EQ(requestFeatureCode(u"RequestProduceSalesData"), 908);
    EXPECT_FALSE(requestFeatureCode(u"RequestActiveActivityScheduleData")) << "spelled without the s: no gate";
    EXPECT_FALSE(requestFeatureCode(u"RequestOverviewData"));
    EXPECT_EQ(requestFields(u"RequestFarmDashboardData").size(), 17);
    // This request lists no fields that a named change could match. That fits its two rows below:
    // the name farmVisits leaves it alone, and only the empty set reaches it.
    EXPECT_TRUE(requestFields(u"RequestFarmVisitData").isEmpty());
    // Looks a field up the other way round, to the tables that carry it. QStringList equality also
    // compares order, so the tables must come back in the order written here.
    EXPECT_EQ(tablesCarrying(u"dailyIncomeData"), QStringList{u"transactions"_s});
    EXPECT_EQ(tablesCarrying(u"scheduledActivitiesData"),
              (QStringList{u"buildings"_s, u"sections"_s, u"coops"_s, u"flocks"_s, u"animals"_s, u"activityMasters"_s}));

    // One request, the collections that changed, and whether the card has to care. An empty set
    // and full_refresh both count as touching the card, while an unknown name does not.
    struct Case {
        const char16_t *request;
        QSet<QString> changed;
        bool affected;
    };
    // Shared by five rows that differ only in the request: the three money cards are reached by
    // transactions, the data reports and activity dashboard cards are not.
    const QSet<QString> transactions{u"transactions"_s};
    // One concerning name in a set is enough. The last row pairs mortalityReports with entitySyncs
    // and expects true, although entitySyncs alone expects false for the farm dashboard.
    for (const Case &c : {
             Case{u"RequestDataReportsData", {}, true},
             Case{u"RequestDataReportsData", {u"full_refresh"_s}, true},
             Case{u"RequestFarmDashboardData", {u"entitySyncs"_s}, false},
             Case{u"RequestFarmDashboardData", {u"noSuchCollection"_s}, false},
             Case{u"RequestFarmDashboardData", transactions, true},
             Case{u"RequestCashFlowChartData", transactions, true},
             Case{u"RequestRecentTransactionsData", transactions, true},
             Case{u"RequestDataReportsData", transactions, false},
             Case{u"RequestActivityDashboardData", transactions, false},
             Case{u"RequestFarmVisitData", {u"farmVisits"_s}, false},
             Case{u"RequestFarmVisitData", {}, true},
             Case{u"RequestScheduledActivitiesData", {u"coops"_s}, true},
             Case{u"RequestHealthTrendChartData", {u"mortalityReports"_s, u"entitySyncs"_s}, true},
         }) {
        // A failing comparison prints just two booleans, so the trace names the row. The order of
        // a QSet is not fixed, so two names may print either way round.
        SCOPED_TRACE(QString::fromUtf16(c.request).toStdString() + " " + QStringList(c.changed.values()).join(u',').toStdString());
        EXPECT_EQ(isAffectedBy(QStringView(c.request), c.changed), c.affected);
    }
}

namespace {

/// A card's protocol over a farm data state, a screen and a gate the test sets; it counts requests.
struct ProtocolRig {
    // Without a value no screen has been published yet, which the protocol is expected to treat as
    // visible.
    std::optional<int> screen;
    // Starts as the initial state, so a rig started without load() has nothing loaded. The hook
    // returns a reference to this member, so assigning a new state here is seen at the protocol's
    // next read.
    farm::FarmDataState farmData = farm::FarmDataInitialState{};
    // Read through a hook at each gate check, so a test can flip it between two calls.
    bool granted = true;
    int requests = 0;
    int becameVisible = 0;
    // Declared last so that the members its hooks read are built before it and destroyed after it.
    // The hooks capture this, so a copied rig's protocol would go on reading and counting in the
    // original.
    CardRefreshProtocol protocol;

    // The card belongs to FarmHomeScreen whatever is passed, so AnalyticsScreen makes it a hidden
    // card. Nothing is attached here, which lets a test load data or deny access before start().
    explicit ProtocolRig(std::optional<int> shown, const char16_t *request = u"RequestFarmDashboardData")
        : screen(shown),
          protocol(QString::fromUtf16(request), FarmHomeScreen,
                   CardProtocolHooks{[this] { return screen; },
                                     [this]() -> const farm::FarmDataState & { return farmData; },
                                     [this](qint64) { return granted; }, [this] { ++requests; },
                                     [this] { ++becameVisible; }})
    {
    }

    // Replaces the state without telling the protocol. Use it before start(), and change()
    // afterwards.
    void load(qint64 generation, QSet<QString> changed = {})
    {
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = 7;
        loaded.generation = generation;
        loaded.changedTables = std::move(changed);
        farmData = loaded;
    }
    // What farmData holds at this moment decides the first request: after load(1) a shown and
    // allowed card asks once, and from the initial state it does not ask.
    void start()
    {
        protocol.attach();
        protocol.loadInitial();
    }
    // The state is replaced before the handler runs, so the argument and what the protocol reads
    // back through its hook are the same state.
    void change(qint64 generation, QSet<QString> changed = {})
    {
        load(generation, std::move(changed));
        protocol.onFarmDataChanged(farmData);
    }
};

} // namespace

// Each block builds its own rig, so counters start at 0 and the generations of one block cannot
// affect the next.
TEST(CardRefreshProtocol, AsksOnlyWhenShownLoadedAndAllowed)
{
    {
        SCOPED_TRACE("no screen published yet: every card counts as visible and asks at once");
        ProtocolRig rig(std::nullopt);
        rig.load(1);
        rig.start();
        EXPECT_EQ(rig.requests, 1);
        EXPECT_TRUE(rig.protocol.isVisible());
    }
    {
        SCOPED_TRACE("not loaded at the start: nothing, no marks; the first loaded state asks");
        ProtocolRig rig(FarmHomeScreen);
        rig.start();
        EXPECT_EQ(rig.requests, 0);
        EXPECT_FALSE(rig.protocol.isStale());
        EXPECT_FALSE(rig.protocol.hasPendingRefresh());
        // entitySyncs alone does not concern this card, yet a request is expected: nothing has
        // been asked so far, so the first loaded state counts whatever it names.
        rig.change(3, {u"entitySyncs"_s});
        EXPECT_EQ(rig.requests, 1);
    }
    {
        SCOPED_TRACE("a state of the same or an older generation is ignored");
        ProtocolRig rig(FarmHomeScreen);
        rig.load(5);
        rig.start();
        // full_refresh would concern the card, so an unchanged count shows that the generation is
        // judged first. After 5, neither 5 nor 4 is newer, and the single request is the one from
        // start().
        rig.change(5, {u"full_refresh"_s});
        rig.change(4, {u"full_refresh"_s});
        EXPECT_EQ(rig.requests, 1);
    }
    {
        SCOPED_TRACE("a loading state is no occasion to ask");
        ProtocolRig rig(FarmHomeScreen);
        rig.load(1);
        rig.start();
        // The member is assigned as well as passed on, because refresh() takes no state and has to
        // read it through the hook. Even the forced refresh must then send nothing.
        rig.farmData = farm::FarmDataLoadingState{};
        rig.protocol.onFarmDataChanged(rig.farmData);
        rig.protocol.refresh(true);
        EXPECT_EQ(rig.requests, 1);
    }
    {
        SCOPED_TRACE("an unforced refresh right after a forced one sends nothing");
        ProtocolRig rig(FarmHomeScreen);
        rig.load(1);
        rig.start();
        // start() has already asked for generation 1, so an unforced refresh finds nothing new.
        // Forcing skips that check and brings the count to 2.
        rig.protocol.refresh(false);
        EXPECT_EQ(rig.requests, 1);
        rig.protocol.refresh(true);
        EXPECT_EQ(rig.requests, 2);
    }
    {
        SCOPED_TRACE("a visible card not concerned by a change still asks once at the new generation");
        ProtocolRig rig(FarmHomeScreen);
        rig.load(1);
        rig.start();
        rig.change(2, {u"entitySyncs"_s});
        EXPECT_EQ(rig.requests, 2);
        rig.protocol.refresh(false);
        EXPECT_EQ(rig.requests, 2);
    }
    {
        SCOPED_TRACE("denied at the first load: no pending mark; next asks only after newer farm data");
        ProtocolRig rig(FarmHomeScreen);
        // Set before start(), because the gate is consulted during the initial load.
        rig.granted = false;
        rig.load(1);
        rig.start();
        EXPECT_EQ(rig.requests, 0);
        EXPECT_FALSE(rig.protocol.hasPendingRefresh());
        // Access alone triggers nothing. Leaving the dashboard and coming back finds no mark and
        // keeps the count at 0, and only generation 2 brings the first request.
        rig.granted = true;
        rig.protocol.onPageChanged(ActivityScreen);
        rig.protocol.onPageChanged(FarmHomeScreen);
        EXPECT_EQ(rig.requests, 0);
        rig.change(2);
        EXPECT_EQ(rig.requests, 1);
    }
}

// One rig runs through the whole sequence and its counters are never reset, so each later
// expectation of 1 request means that nothing further was sent.
TEST(CardRefreshProtocol, AHiddenCardAsksOnceWhenItsDashboardIsShown)
{
    ProtocolRig rig(AnalyticsScreen);
    rig.load(1);
    rig.start();
    EXPECT_EQ(rig.requests, 0);
    // Being hidden leaves a pending mark, unlike a denied gate, and this mark is what makes the
    // card ask when its dashboard appears.
    EXPECT_TRUE(rig.protocol.hasPendingRefresh());
    rig.change(2, {u"transactions"_s});
    rig.change(3, {u"full_refresh"_s});
    EXPECT_EQ(rig.requests, 0);
    // rig.screen still says AnalyticsScreen here, so the protocol has to follow the page it is
    // told about and not look the screen up again.
    rig.protocol.onPageChanged(FarmHomeScreen);
    EXPECT_EQ(rig.requests, 1) << "two changes while hidden, one request";
    EXPECT_EQ(rig.becameVisible, 1);
    EXPECT_FALSE(rig.protocol.hasPendingRefresh());
    EXPECT_FALSE(rig.protocol.isStale());

    rig.protocol.onPageChanged(FarmHomeScreen);
    EXPECT_EQ(rig.becameVisible, 1) << "the dashboard already shown: nothing";
    // Becoming visible is reported separately from asking: this round trip raises becameVisible to
    // 2 while the requests stay at 1.
    rig.protocol.onPageChanged(ProfileScreen);
    rig.protocol.onPageChanged(FarmHomeScreen);
    EXPECT_EQ(rig.requests, 1) << "shown again without marks: nothing sent";
    EXPECT_EQ(rig.becameVisible, 2);

    rig.protocol.dispose();
    // Generation 9 is newer than any before it and its set is empty, so an attached protocol would
    // take it as a reason to ask.
    rig.change(9);
    rig.protocol.onPageChanged(ProfileScreen);
    rig.protocol.onPageChanged(FarmHomeScreen);
    EXPECT_EQ(rig.requests, 1) << "disposed: no handler runs";
}

TEST(CardFormat, CompactNumbersChangesAndTheirColours)
{
    // One value, whether it is a percentage, and the expected text.
    struct Case {
        double value;
        bool percent;
        const char *text;
    };
    // The form follows the raw value, before rounding. Below 100 there is one decimal, so 99.96
    // gives 100.0; from 100 there is none, so 999.99 gives 1,000 without a suffix. From 1,000 in
    // size a suffix comes with two decimals, or with one for a percentage: 1.50k against 1.5k%. A
    // plain -250 keeps its decimal, while -100 as a percentage loses it. NaN shows as two dashes.
    for (const Case &c : {Case{12.5, false, "12.5"}, Case{250, false, "250"}, Case{1250, false, "1.25k"},
                          Case{12500, false, "12.50k"}, Case{3.4e6, false, "3.40M"}, Case{1e9, false, "1.00B"},
                          Case{3, false, "3.0"}, Case{99.96, false, "100.0"}, Case{-1500, false, "-1.50k"},
                          Case{-250, false, "-250.0"}, Case{-999.94, false, "-999.9"}, Case{999.99, false, "1,000"},
                          Case{-0.5, false, "-0.5"}, Case{-100, true, "-100%"},
                          Case{0, false, "0.0"}, Case{12.34, true, "12.3%"}, Case{150, true, "150%"},
                          Case{1500, true, "1.5k%"}, Case{-40, true, "-40.0%"},
                          Case{std::numeric_limits<double>::quiet_NaN(), false, "--"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatCompactNumber(c.value, c.percent), QString::fromLatin1(c.text));
    }
    {
        // Money keeps its currency's two decimals and a count of things is whole, in every language.
        struct Shown {
            double value;
            const char *money, *count, *moneyDe, *countDe;
        };
        // A default-constructed QLocale copies the current default, which is global to the
        // process, so it is kept here and put back after the loop.
        const QLocale before;
        // Here rounding comes before the suffix: 999.996 becomes 1000 and shows as 1.00k. A value
        // that rounds to zero loses its minus sign, and counts round halves away from zero, 44.5
        // to 45 and -23.5 to -24.
        for (const Shown &c : {Shown{44.5, "44.50", "45", "44,50", "45"}, Shown{164, "164.00", "164", "164,00", "164"},
                               Shown{10, "10.00", "10", "10,00", "10"}, Shown{0, "0.00", "0", "0,00", "0"},
                               Shown{-0.001, "0.00", "0", "0,00", "0"}, Shown{-23.5, "-23.50", "-24", "-23,50", "-24"},
                               Shown{999.996, "1.00k", "1.00k", "1,00k", "1,00k"},
                               Shown{4130, "4.13k", "4.13k", "4,13k", "4,13k"},
                               Shown{std::numeric_limits<double>::quiet_NaN(), "--", "--", "--", "--"}}) {
            SCOPED_TRACE(c.money);
            // Set anew for each row, because the previous row left German as the default.
            QLocale::setDefault(QLocale::c());
            EXPECT_EQ(formatCompactMoney(c.value), QString::fromLatin1(c.money));
            EXPECT_EQ(formatCompactCount(c.value), QString::fromLatin1(c.count));
            QLocale::setDefault(QLocale(QLocale::German));
            EXPECT_EQ(formatCompactMoney(c.value), QString::fromLatin1(c.moneyDe));
            EXPECT_EQ(formatCompactCount(c.value), QString::fromLatin1(c.countDe));
        }
        QLocale::setDefault(before);
    }
    // Zero takes neither sign nor decimal, a rise gains a plus, and the rest follows the compact
    // percentage form, so 2500 reads +2.5k%.
    EXPECT_EQ(formatChangePercent(0), u"0%"_s);
    EXPECT_EQ(formatChangePercent(25), u"+25.0%"_s);
    EXPECT_EQ(formatChangePercent(2500), u"+2.5k%"_s);
    EXPECT_EQ(formatChangePercent(-40), u"-40.0%"_s);
    {
        // No change and a rise read the language's way too; right to left the sign stays before the number.
        const QLocale before;
        // German puts a no-break space (U+00A0) before the percent sign and uses a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German));
        EXPECT_EQ(formatChangePercent(0), u"0\u00a0%"_s);
        EXPECT_EQ(formatChangePercent(25), u"+25,0\u00a0%"_s);
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        // U+2066 and U+2069 are Unicode's left-to-right isolate and its closing mark. Wrapped in
        // them, the sign and number keep their order inside right-to-left text. The digits in
        // between are not checked.
        const QString lri = QString(QChar(0x2066)), pdi = QString(QChar(0x2069));
        const QString rise = formatChangePercent(25);
        EXPECT_TRUE(rise.startsWith(lri + u'+') && rise.endsWith(pdi)) << rise.toStdString();
        QLocale::setDefault(before);
    }
    // The second argument says whether a rise is good news. A rise of 25 is favourable with true
    // and unfavourable with false, a fall is the reverse, and zero is neutral.
    EXPECT_EQ(changeColour(0, true), ChangeNeutral);
    EXPECT_EQ(changeColour(25, true), ChangeFavourable);
    EXPECT_EQ(changeColour(25, false), ChangeUnfavourable);
    EXPECT_EQ(changeColour(-5, false), ChangeFavourable);
    EXPECT_EQ(changeColour(-5, true), ChangeUnfavourable);
}

TEST(CardRequests, BuildersSendTheirEventOnlyWhenAllowedAndLoaded)
{
    farm::FarmDataLoadedState loaded;
    loaded.selectedFarmId = 7;
    // A fixed time in UTC, so the builders do not depend on when or where the test runs.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    const auto granted = [](qint64) { return true; };

    const std::vector<DashboardRequest> summary = farmSummaryRequests({loaded, granted, now});
    // Asserted and not just expected, because indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].spec->prefix, u"farm_dashboard"_s);
    EXPECT_EQ(summary[0].inputs.farmId(), 7);

    const std::vector<DashboardRequest> reports = dataReportsCardRequests({loaded, granted, now});
    ASSERT_EQ(reports.size(), 1u);
    // The test passes no limit, so the 5 has to come from the builder.
    EXPECT_EQ(reports[0].inputs.integer(u"limit"), 5);
    EXPECT_EQ(reports[0].source, u"data_reports_widget"_s);

    // Each gate refuses exactly one code, 601 or 907, so an empty result shows that the builder
    // asks for that code.
    EXPECT_TRUE(farmSummaryRequests({loaded, [](qint64 code) { return code != 601; }, now}).empty());
    EXPECT_TRUE(dataReportsCardRequests({loaded, [](qint64 code) { return code != 907; }, now}).empty());
    farm::FarmDataLoadedState noFarm;
    EXPECT_TRUE(farmSummaryRequests({noFarm, granted, now}).empty()) << "no selected farm";
    farm::FarmDataLoadingState loading;
    // A farm is selected here, so only the kind of state differs from the request that succeeds
    // above.
    loading.selectedFarmId = 7;
    EXPECT_TRUE(farmSummaryRequests({loading, granted, now}).empty()) << "not loaded";
}

// The last day counts as part of the window, so the start lies days - 1 before it: 30 days ending
// on 31 March begin on 2 March. The end is the midnight that opens the last day, not the one that
// closes it.
TEST(CardRequests, WindowsCountCalendarDaysAcrossSummerTime)
{
    const QTimeZone london("Europe/London");
    struct Case {
        QDateTime now;
        int days;
        QDate start;
        QDate end;
    };
    // British summer time began at 01:00 on 31 March 2024 and ended at 02:00 on 27 October.
    for (const Case &c : {Case{QDateTime(QDate(2024, 3, 31), QTime(14, 30), london), 30, QDate(2024, 3, 2), QDate(2024, 3, 31)},
                          Case{QDateTime(QDate(2024, 6, 10), QTime(14, 30), london), 30, QDate(2024, 5, 12), QDate(2024, 6, 10)},
                          Case{QDateTime(QDate(2024, 6, 10), QTime(14, 30), london), 60, QDate(2024, 4, 12), QDate(2024, 6, 10)},
                          Case{QDateTime(QDate(2024, 11, 1), QTime(0, 30), london), 60, QDate(2024, 9, 3), QDate(2024, 11, 1)}}) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // Fixed 24-hour steps would miss here: 59 of them back from midnight on 1 November land at
        // 01:00 on 3 September, because the clocks went back in between.
        const DateWindow window = trailingDays(c.now, c.days, london);
        // Converted to London before the date is read, so the check holds in whatever zone the
        // window is expressed.
        EXPECT_EQ(window.start.toTimeZone(london).date(), c.start);
        EXPECT_EQ(window.start.toTimeZone(london).time(), QTime(0, 0)) << "midnight whatever the summer time";
        EXPECT_EQ(window.end.toTimeZone(london).date(), c.end);
        EXPECT_EQ(window.end.toTimeZone(london).time(), QTime(0, 0));
    }
}

} // namespace tolvane::dashboard::test
