// The list dashboards: card lists from the key store with their defaults, the body each farm data state gives,
// cards kept across reloads, pull to refresh, the analytics topics, and the farm home's title.
#include "dashboard/cards/analyticstopics.h"
#include "dashboard/cards/cardsettings.h"
#include "dashboard/cards/cardlists.h"
#include "dashboard/data/cardrefreshprotocol.h"
#include "dashboard/cards/dashboardsettingsnotifier.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/screens/analyticsheader.h"
#include "dashboard/screens/carddashboard.h"
#include "dashboard/screens/cardregistry.h"
#include "ui/cards/dashboardheader.h"
#include "dashboard/screens/farmhomedashboard.h"
#include "ui/pulltorefresharea.h"
#include "dashboard/screens/settings/dashboardsettingsscreen.h"
#include "engine/widgets/navigator.h"
#include "engine/channels.h"
#include "locale/translations.h"
#include "settings/preferencesstore.h"
#include "settings/securestorage.h"
#include "settings/settingsstore.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <qcoro/qcorotimer.h>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::test::waitUntil;

namespace tolvane::dashboard::test {

// A missing or odd "visible" only hides a card, while a missing or non-integer "order" or an entry
// that is no object rejects the whole list. So {"id":"b","order":1} parses but is not shown, and
// {"id":"a","visible":true} gives no list at all.
TEST(CardLists, StoredListsAndTheirDefaults)
{
    struct Case {
        const char *name;
        const char *stored;
        // An empty QStringList is not the same as none: "[]" is a valid list that shows nothing,
        // so the user's choice of no cards must not bring the defaults back.
        std::optional<QStringList> visible; ///< none: the stored text is no list (the defaults apply)
    };
    // The sort has to be stable and to keep duplicates out by stored position: x(2), y(2), z(1)
    // gives z, x, y, and when x is stored twice the first, hidden entry wins, so the later visible
    // one never shows.
    for (const Case &c : {
             Case{"two entries out of order", R"([{"id":"data_reports","visible":true,"order":1},{"id":"produce_sales","visible":true,"order":0}])",
                  QStringList{u"produce_sales"_s, u"data_reports"_s}},
             Case{"hidden and unmarked entries", R"([{"id":"a","visible":false,"order":0},{"id":"b","order":1},{"id":"c","visible":"yes","order":2},{"id":"d","visible":true,"order":3}])",
                  QStringList{u"d"_s}},
             Case{"equal orders keep their stored sequence", R"([{"id":"x","visible":true,"order":2},{"id":"y","visible":true,"order":2},{"id":"z","visible":true,"order":1}])",
                  QStringList{u"z"_s, u"x"_s, u"y"_s}},
             Case{"a repeated id keeps its first entry", R"([{"id":"x","visible":false,"order":0},{"id":"x","visible":true,"order":1}])",
                  QStringList{}},
             Case{"an unknown id keeps its place", R"([{"id":"nothing_here","visible":true,"order":0}])",
                  QStringList{u"nothing_here"_s}},
             Case{"an empty list shows no cards", "[]", QStringList{}},
             Case{"an entry without order", R"([{"id":"a","visible":true}])", std::nullopt},
             Case{"an order that is not an integer", R"([{"id":"a","visible":true,"order":"1"}])", std::nullopt},
             Case{"an entry that is not an object", R"([{"id":"a","visible":true,"order":0}, 5])", std::nullopt},
             Case{"an object instead of a list", R"({"id":"a","visible":true,"order":0})", std::nullopt},
             Case{"no JSON at all", "not json", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        const std::optional<std::vector<CardEntry>> list = parseCardList(QString::fromUtf8(c.stored));
        // Stops the test on a mismatch, because the next check dereferences both optionals.
        ASSERT_EQ(list.has_value(), c.visible.has_value());
        if (list) {
            EXPECT_EQ(visibleCardIds(*list), *c.visible);
        }
    }
    // Default orders count from 0, so the seven analytics cards end at order 6.
    const std::vector<CardEntry> analytics = defaultCardList(CardListKind::analytics);
    ASSERT_EQ(analytics.size(), 7u);
    EXPECT_EQ(analytics.front().id, u"produce_sales"_s);
    EXPECT_EQ(analytics.back().order, 6);
    EXPECT_EQ(visibleCardIds(defaultCardList(CardListKind::finance)).size(), 5);
    // titleKey plays no part in choosing or sorting cards, yet parsing has to keep it so that
    // writing the list back loses nothing.
    const auto stored = parseCardList(QString::fromUtf8(R"([{"id":"x","titleKey":"t.x","visible":true,"order":0}])"));
    EXPECT_EQ(stored->front().members["titleKey"], "t.x") << "other members are carried along";
}

TEST(AnalyticsTopics, EachChipHasItsOwnTexts)
{
    ASSERT_EQ(analyticsTopics().size(), 4u);
    EXPECT_EQ(analyticsTopics()[1].key, u"produce"_s);
    EXPECT_EQ(analyticsTopics()[1].colour, 0xFFFF9800);
    struct Case {
        const char *topic;
        const char *segment;
        const char *title;
    };
    // The topic is matched without regard to the capital in "Produce". The segment is not always
    // the topic itself: "efficacy" reads its texts under "efficiency", and the unknown "weather"
    // falls back to "default".
    for (const Case &c : {Case{"feed", "feed", "Feed Analytics"}, Case{"Produce", "produce", "Production Intelligence"},
                          Case{"health", "health", "Health Monitoring"}, Case{"efficacy", "efficiency", "Farm Efficiency"},
                          Case{"weather", "default", "Advanced Analytics"}}) {
        SCOPED_TRACE(c.topic);
        const AnalyticsTopicTexts texts = analyticsTopicTexts(QString::fromLatin1(c.topic));
        EXPECT_EQ(texts.segment, QString::fromLatin1(c.segment));
        // The translation key is built from the segment, not from the topic, so "efficacy" gives
        // analytics.comingSoon.efficiency.title. A changed segment therefore needs matching
        // translation entries.
        EXPECT_EQ(texts.title.key, u"analytics.comingSoon."_s + texts.segment + u".title"_s);
        EXPECT_EQ(texts.title.english, QString::fromLatin1(c.title));
        // Features are indexed from 0 but their keys count from 1, so index 2 carries "feature3".
        EXPECT_EQ(texts.features[2].key, u"analytics.comingSoon."_s + texts.segment + u".feature3"_s);
        EXPECT_FALSE(texts.features[2].english.isEmpty());
    }
}

namespace {

/// The dashboards over a farm data holder the test sets, an in-memory key store and a registry whose cards
/// count how often they are made.
struct DashboardRig {
    // Members are built in the order they are declared below, not in the order written here:
    // channels must stay above the services and stores that take it, and settingsStore below the
    // two stores it wraps.
    DashboardRig()
        : services(channels), secure(channels), preferences(channels), settingsStore(preferences, secure)
    {
        // The holder already has a loaded farm before the data store and any dashboard are made,
        // so each test starts from the loaded state and sets another one only when it wants to.
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = 7;
        loaded.generation = 1;
        farmData.set(loaded);
        store = std::make_unique<DashboardDataStore>(
            DashboardDataServices{farmData, [](qint64) { return true; }, {.directory = folder.path()}, clock});
        auto cards = std::make_shared<CardRegistry>();
        // Only these three ids can be built. The default lists name more cards, and ids without a
        // builder are skipped, which is why a default analytics dashboard shows two cards and a
        // default finance dashboard one.
        for (const QString &id : {u"produce_sales"_s, u"data_reports"_s, u"cash_flow"_s}) {
            for (CardListKind kind : {CardListKind::analytics, CardListKind::finance}) {
                cards->add(kind, id, [this, id](const ui::DashboardContextPtr &, QWidget *parent) {
                    // Counting builds tells a widget that was kept and moved from one that was
                    // destroyed and made again, since both carry the same object name.
                    ++made[id];
                    auto *card = new QLabel(id, parent);
                    card->setObjectName(u"card_"_s + id);
                    return card;
                });
            }
        }
        // Only the analytics kind gets a first item. It is held apart from the cards, so it stays
        // when the card list is empty.
        cards->setFirstItem(CardListKind::analytics, [](const ui::DashboardContextPtr &context, QWidget *parent) {
            return new AnalyticsDashboardHeader(context, parent);
        });
        // The identity translations return the key itself, so tests compare texts with keys such
        // as "financeScreen.error". The user id must match the one in storeList, or the dashboards
        // would read another user's setting.
        context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
            .farmData = farmData,
            .dashboard = *store,
            .hasFeature = [](qint64) { return true; },
            .translations = locale::Translations::identity(),
            .clock = clock,
            .currentScreen = [] { return std::optional<int>(AnalyticsScreen); },
            .settingsStore = &settingsStore,
            .userId = [] { return std::optional<QString>(u"user-1"_s); },
            .settingsNotifier = &notifier,
            .cards = cards,
            .refreshFarmData = [this](QString source) -> QCoro::Task<> {
                // The source is recorded before the first wait, so a test sees a refresh as soon
                // as it starts. While holdRefresh is set the task looks again every 5 ms. It reads
                // this through the stored lambda, so the context must outlive a running refresh.
                sources << source;
                while (holdRefresh)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            },
            .connectionAnswered = [this] { return answered; },
            .openTopic = [this](QWidget *, const AnalyticsTopic &topic) { openedTopics << topic.key; },
        });
    }
    ~DashboardRig()
    {
        // The store goes first, then the wait lets jobs still in the pool finish. Members are
        // destroyed only after this body, so the temporary folder is still there for those jobs.
        store.reset();
        dashboardPool().waitForDone();
    }

    // Writes the text as it is, without checking that it is a list, so tests can store broken
    // values too. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void storeList(CardListKind kind, const char *text)
    {
        ASSERT_TRUE(tolvane::test::runTask(
            settingsStore.setUserSetting(u"user-1"_s, cardListSettingKey(kind), std::string(text))));
    }

    // QTemporaryDir deletes its folder when destroyed. As the first member it is destroyed last,
    // after everything that may write into it.
    QTemporaryDir folder;
    tolvane::test::FakeClock clock;
    engine::Channels channels;
    tolvane::test::FakeServices services;
    settings::SecureStorage secure;
    settings::PreferencesStore preferences;
    settings::SettingsStore settingsStore;
    tolvane::test::FixedFarmData farmData;
    std::unique_ptr<DashboardDataStore> store;
    DashboardSettingsNotifier notifier;
    ui::DashboardContextPtr context;
    QHash<QString, int> made;
    QStringList sources;
    QStringList openedTopics;
    bool holdRefresh = false;
    bool answered = false;
};

// Turns widgets into names of the form "card_" plus id, in shown order, so one comparison checks
// both which cards are there and their sequence.
QStringList namesOf(const QList<QWidget *> &cards)
{
    QStringList names;
    for (const QWidget *card : cards)
        names << card->objectName();
    return names;
}

} // namespace

TEST(CardDashboard, TheBodyFollowsTheFarmDataAndTheCardList)
{
    // Declared before the dashboards in each test, because locals are destroyed in reverse order
    // and the dashboards use the rig's context until they are gone.
    DashboardRig rig;
    std::unique_ptr<CardDashboard> finance(makeFinanceDashboard(rig.context));
    std::unique_ptr<CardDashboard> analytics(makeAnalyticsDashboard(rig.context));
    std::unique_ptr<CardDashboard> activity(makeActivityDashboard(rig.context));
    // Card lists load asynchronously from the key store. The activity dashboard is left out of the
    // wait, as this test looks at its body, message and header but not at its cards.
    ASSERT_TRUE(waitUntil([&] { return !finance->isLoadingList() && !analytics->isLoadingList(); }));
    EXPECT_EQ(finance->body(), CardDashboard::Body::list);
    EXPECT_EQ(namesOf(finance->shownCards()), QStringList{u"card_cash_flow"_s}) << "the ids with a card, in order";
    EXPECT_EQ(namesOf(analytics->shownCards()), (QStringList{u"card_produce_sales"_s, u"card_data_reports"_s}));
    EXPECT_EQ(finance->header(), nullptr);

    // One row per farm data state. The finance dashboard replaces its cards while there is no data
    // or it is loading; the other two keep their list there and give way only to an error.
    struct Case {
        const char *name;
        farm::FarmDataState state;
        CardDashboard::Body finance, analytics, activity;
        const char *financeText;
        const char *otherText;
        bool analyticsHeader;
    };
    farm::FarmDataErrorState error;
    // The analytics and activity dashboards show this message as it stands, while the finance
    // dashboard shows its own translated error text.
    error.message = u"Failed to load data: disk"_s;
    for (const Case &c : {
             Case{"nothing loaded yet", farm::FarmDataInitialState{}, CardDashboard::Body::message,
                  CardDashboard::Body::list, CardDashboard::Body::list, "financeScreen.noDataAvailable", "", true},
             Case{"loading", farm::FarmDataLoadingState{}, CardDashboard::Body::progress, CardDashboard::Body::list,
                  CardDashboard::Body::list, "", "", true},
             Case{"an error", error, CardDashboard::Body::message, CardDashboard::Body::message,
                  CardDashboard::Body::message, "financeScreen.error", "Failed to load data: disk", false},
         }) {
        SCOPED_TRACE(c.name);
        // The checks follow without a wait, so the dashboards must apply a new state within the
        // set call.
        rig.farmData.set(c.state);
        EXPECT_EQ(finance->body(), c.finance);
        EXPECT_EQ(analytics->body(), c.analytics);
        EXPECT_EQ(activity->body(), c.activity);
        EXPECT_EQ(finance->message(), QString::fromUtf8(c.financeText));
        EXPECT_EQ(analytics->message(), QString::fromUtf8(c.otherText));
        EXPECT_EQ(activity->message(), QString::fromUtf8(c.otherText));
        // The dashboards are never shown in this test, so isVisible would be false for every
        // child. isHidden reports only whether the widget itself was hidden.
        EXPECT_EQ(!analytics->header()->isHidden(), c.analyticsHeader) << "an error hides the analytics header";
        EXPECT_FALSE(activity->header()->isHidden()) << "the activity header stays";
    }
    // Counted after the message and progress bodies have come and gone: changing the body must not
    // rebuild cards.
    EXPECT_EQ(rig.made.value(u"cash_flow"_s), 1) << "the cards stay alive under the message";
}

TEST(CardDashboard, AReloadReordersTheSameCardWidgetsAndOnlyTheLatestLoadApplies)
{
    DashboardRig rig;
    // Stored before the dashboard is made, so its first load already finds this list. The entries
    // are written in reverse to show that "order" decides, not position.
    rig.storeList(CardListKind::analytics,
                  R"([{"id":"data_reports","visible":true,"order":1},{"id":"produce_sales","visible":true,"order":0}])");
    std::unique_ptr<CardDashboard> analytics(makeAnalyticsDashboard(rig.context));
    ASSERT_TRUE(waitUntil([&] { return !analytics->isLoadingList(); }));
    ASSERT_EQ(namesOf(analytics->shownCards()), (QStringList{u"card_produce_sales"_s, u"card_data_reports"_s}));
    // A QPointer turns null when its widget is destroyed, which lets the test check first that the
    // widget survives a reorder and later that it is gone.
    QPointer<QWidget> sales = analytics->shownCards().at(0);

    rig.storeList(CardListKind::analytics,
                  R"([{"id":"produce_sales","visible":true,"order":3},{"id":"data_reports","visible":true,"order":0}])");
    // Attached after the first load, so it counts only loads caused by the notifications below.
    QSignalSpy loaded(analytics.get(), &CardDashboard::cardListLoaded);
    rig.notifier.notify();
    rig.notifier.notify(); // two loads started back to back: one list
    // Both conditions are needed: the signal shows that a reload has finished, and isLoadingList
    // that no newer one is still under way.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() >= 1 && !analytics->isLoadingList(); }));
    // Orders need not be consecutive: 0 and 3 sort data_reports before produce_sales.
    EXPECT_EQ(namesOf(analytics->shownCards()), (QStringList{u"card_data_reports"_s, u"card_produce_sales"_s}));
    EXPECT_EQ(analytics->shownCards().at(1), sales) << "the same widget, moved";
    EXPECT_EQ(rig.made.value(u"produce_sales"_s), 1);

    // data_reports is missing from this list altogether, and a card that is not listed is dropped
    // just like one marked as not visible.
    rig.storeList(CardListKind::analytics, R"([{"id":"produce_sales","visible":false,"order":0}])");
    rig.notifier.notify();
    ASSERT_TRUE(waitUntil([&] { return analytics->shownCards().isEmpty() && !analytics->isLoadingList(); }));
    EXPECT_TRUE(waitUntil([&] { return sales.isNull(); })) << "a card switched off is not kept: it would still ask";
    EXPECT_NE(analytics->firstItem(), nullptr) << "only the analytics header is left";

    rig.storeList(CardListKind::analytics, "no list here");
    rig.notifier.notify();
    ASSERT_TRUE(waitUntil([&] { return analytics->shownCards().size() == 2; })) << "the defaults";
    EXPECT_EQ(rig.made.value(u"produce_sales"_s), 2) << "switched on again, it is built afresh";
}

TEST(CardDashboard, APullRefreshesOnceAtATimeWithTheTabsSource)
{
    DashboardRig rig;
    // Keeps the first refresh open, so the attempts below meet one that is still running.
    rig.holdRefresh = true;
    std::unique_ptr<CardDashboard> analytics(makeAnalyticsDashboard(rig.context));
    analytics->resize(430, 800);
    analytics->show();
    analytics->activateWindow();
    // The window has to be shown and active for the key presses to reach the dashboard's shortcuts
    // and for the spinner to count as visible.
    ASSERT_TRUE(QTest::qWaitForWindowActive(analytics.get()));
    ASSERT_TRUE(waitUntil([&] { return !analytics->isLoadingList(); }));
    ui::PullToRefreshArea *list = analytics->list();
    QTest::keyClick(analytics.get(), Qt::Key_F5);
    EXPECT_TRUE(list->isRefreshing());
    EXPECT_TRUE(list->spinner()->isVisible());
    list->pull();
    QTest::keyClick(analytics.get(), Qt::Key_R, Qt::ControlModifier);
    // Gives a second refresh, had one been started by mistake, time to record its source before
    // the list is checked.
    tolvane::test::spin(std::chrono::milliseconds(30));
    EXPECT_EQ(rig.sources, QStringList{u"analytics_screen"_s}) << "one pull at a time";
    rig.holdRefresh = false;
    ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
    EXPECT_FALSE(list->spinner()->isVisible());
    // Nothing holds the refresh now, so it ends by itself. The sources are then two: the first F5
    // and this pull.
    list->pull();
    ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
    EXPECT_EQ(rig.sources.size(), 2);

    analytics->hide();
    QTest::keyClick(analytics.get(), Qt::Key_F5);
    EXPECT_FALSE(list->isRefreshing()) << "a hidden dashboard does not answer F5";
}

TEST(AnalyticsDashboardHeader, EachChipOpensItsTopic)
{
    DashboardRig rig;
    // The header needs only the context, no dashboard around it; the rig's openTopic records the
    // key that each chip passes.
    AnalyticsDashboardHeader header(rig.context);
    for (const char *key : {"feed", "produce", "health", "efficacy"})
        QTest::mouseClick(header.chip(QString::fromLatin1(key)), Qt::LeftButton);
    EXPECT_EQ(rig.openedTopics, (QStringList{u"feed"_s, u"produce"_s, u"health"_s, u"efficacy"_s}));
    EXPECT_EQ(header.chip(u"produce"_s)->text(), u"analytics.produce"_s);
}

TEST(FarmHomeDashboard, TheTitleIsDimUntilTheConnectionAnswersThenBrightens)
{
    DashboardRig rig;
    engine::StateHolder<int> connection(0);
    // The rig's context is shared as const, so the test changes a copy. The connection holder is
    // declared earlier and so outlives both the copy and the dashboard.
    auto context = std::make_shared<ui::DashboardContext>(*rig.context);
    context->connectionChanges = &connection;
    FarmHomeDashboard home(context, new QWidget, nullptr, FarmHomeTimings{.titleFade = engine::Duration{20}});
    EXPECT_DOUBLE_EQ(home.titleOpacity(), FarmHomeDashboard::DimOpacity);
    EXPECT_EQ(home.header()->title()->text(), u"TolVane"_s);
    rig.answered = true;
    // The holder's value stays 0, so the signal is sent by hand. Whether the connection has
    // answered comes from connectionAnswered, which reads rig.answered, and that must be set
    // first.
    Q_EMIT connection.stateChanged();
    // The target jumps to 1.0 at once while the shown opacity gets there over the 20 ms fade. The
    // wait below compares exactly, so the fade has to end on 1.0 itself.
    EXPECT_DOUBLE_EQ(home.titleTarget(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return home.titleOpacity() == 1.0; }));
}

} // namespace tolvane::dashboard::test

namespace tolvane::dashboard::test {

using namespace std::chrono_literals;

TEST(CardSettings, MovesRenumberEveryEntryAndTheListIsStoredAsItStands)
{
    // Writes each entry as id:order with a mark for hidden ones, so a single comparison covers
    // sequence, numbering and visibility.
    const auto ids = [](const std::vector<CardEntry> &list) {
        QStringList out;
        for (const CardEntry &e : list)
            out << e.id + u':' + QString::number(e.order) + (e.visible ? u"" : u"(hidden)");
        return out;
    };
    std::vector<CardEntry> activity = defaultSettingsList(CardListKind::activity);
    // The target is a gap between cards, counted before the card is taken out: with five cards,
    // gap 5 lies after the last one.
    ASSERT_TRUE(moveCard(activity, 0, 5)) << "the first to the end";
    EXPECT_EQ(ids(activity), (QStringList{u"activity_details:0"_s, u"completion_chart:1"_s, u"staff_comparison:2"_s,
                                          u"active_schedules:3"_s, u"scheduled_activities:4"_s}));
    // Gap 3 is the lower edge of card 2, so nothing would change. The false result covers this as
    // well as an index outside the list, such as 7 below.
    EXPECT_FALSE(moveCard(activity, 2, 3)) << "dropped where it was";
    EXPECT_FALSE(moveCard(activity, 7, 0));

    std::vector<CardEntry> hidden = defaultSettingsList(CardListKind::activity);
    setCardVisible(hidden, 1, false);
    // Positions count visible cards only. With activity_details hidden, visible card 1 is
    // completion_chart, and gap 0 puts it before scheduled_activities. The hidden card stays in
    // the list and is renumbered from 1 to 2.
    ASSERT_TRUE(moveCard(hidden, 1, 0)) << "the lower visible card above the upper one, a hidden card between";
    EXPECT_EQ(ids(hidden), (QStringList{u"completion_chart:0"_s, u"scheduled_activities:1"_s,
                                        u"activity_details:2(hidden)"_s, u"staff_comparison:3"_s, u"active_schedules:4"_s}));
    EXPECT_EQ(visibleCardIds(hidden).mid(0, 2), (QStringList{u"completion_chart"_s, u"scheduled_activities"_s}));

    std::vector<CardEntry> analytics = defaultSettingsList(CardListKind::analytics);
    setCardVisible(analytics, 1, false);
    // Both sides are cut to 170 characters, enough for the whole first entry with its members in
    // the sequence id, titleKey, visible, order.
    EXPECT_EQ(QString::fromStdString(cardListText(analytics)).left(170),
              uR"([{"id":"produce_sales","titleKey":"analytics_settings.widgets.produceSales","visible":true,"order":0},{"id":"data_reports","titleKey":"analytics_settings.widgets.dataReports","visible":false,"order":1},)"_s
                  .left(170));

    using Read = StoredCardSettings::Read;
    // Nothing stored and text that is no list both count as nothing, whereas a list with a bad
    // entry counts as failed. The json values here are strings that hold the text, not parsed
    // JSON.
    EXPECT_EQ(readStoredCardSettings(std::nullopt).read, Read::nothing);
    EXPECT_EQ(readStoredCardSettings(nlohmann::json("{\"id\":1}")).read, Read::nothing) << "not a list";
    EXPECT_EQ(readStoredCardSettings(nlohmann::json("[1]")).read, Read::failed);
    // The members are deliberately out of alphabetical order: a plain nlohmann::json object sorts
    // its keys and would write "extra" first.
    const StoredCardSettings kept =
        readStoredCardSettings(nlohmann::json(R"([{"order":3,"id":"x","extra":[1],"visible":true}])"));
    ASSERT_EQ(kept.read, Read::list);
    EXPECT_EQ(cardListText(kept.entries), R"([{"order":3,"id":"x","extra":[1],"visible":true}])")
        << "an entry keeps its members and their sequence";
}

namespace {

/// A settings screen over the rig's key store, inside a navigator (for the reset confirmation and snacks).
struct SettingsRig : DashboardRig {
    DashboardSettingsScreen *open(CardListKind kind)
    {
        auto *screen = new DashboardSettingsScreen(context, kind, nullptr, {2s, 4s});
        navigator->setRoot(screen, u"/settings"_s);
        navigator->show();
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void. Callers get a screen whose list has been read.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    std::optional<std::string> stored(CardListKind kind)
    {
        // Three things must hold: the task gave a result, the setting exists and it is a string. A
        // setting that was never written therefore gives nullopt.
        const auto value = tolvane::test::runTask(settingsStore.getUserSetting(u"user-1"_s, cardListSettingKey(kind),
                                                                              settings::SettingType::Text));
        return value && *value && (*value)->is_string() ? std::optional((*value)->get<std::string>()) : std::nullopt;
    }
    // Reads the ids from the list widget itself, not from the screen's entries, so it shows what
    // the user sees; cards switched off are not in it.
    QStringList order(const DashboardSettingsScreen &screen) const
    {
        QStringList ids;
        for (int i = 0; i < screen.orderList()->count(); ++i)
            ids << screen.orderList()->item(i)->data(Qt::UserRole).toString();
        return ids;
    }
    // Call it after resetToDefaults has started and before waiting for that task: the task stays
    // suspended until a button of the dialog is clicked.
    void answerReset(bool confirm)
    {
        QWidget *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = navigator->findChild<QWidget *>(u"DeleteConfirmDialog"_s)) != nullptr; }));
        QTest::mouseClick(dialog->findChild<QPushButton *>(confirm ? u"confirmAccept"_s : u"confirmCancel"_s),
                          Qt::LeftButton);
    }

    engine::Navigator *navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
    // Runs before the DashboardRig destructor, so the navigator and the screen inside it go while
    // the stores and the context still exist.
    ~SettingsRig() { delete navigator; }
};

} // namespace

TEST(DashboardSettingsScreen, ASwitchRemovesTheCardFromTheDashboardUnderneathAtOnce)
{
    SettingsRig rig;
    std::unique_ptr<CardDashboard> analytics(makeAnalyticsDashboard(rig.context));
    ASSERT_TRUE(waitUntil([&] { return namesOf(analytics->shownCards()).contains(u"card_data_reports"_s); }));
    DashboardSettingsScreen *screen = rig.open(CardListKind::analytics);
    EXPECT_EQ(screen->switches().size(), 7);
    EXPECT_TRUE(screen->orderList()->indexAt(QPoint(20, 20)).isValid()) << "the order list draws its rows";
    EXPECT_EQ(rig.stored(CardListKind::analytics), std::nullopt) << "nothing is written before the first change";

    // Switches follow the default sequence, so index 1 is data_reports. The change is stored and
    // announced through the notifier, which makes the open dashboard load its list again.
    screen->switches().at(1)->setChecked(false);
    ASSERT_TRUE(waitUntil([&] { return !namesOf(analytics->shownCards()).contains(u"card_data_reports"_s); }));
    EXPECT_TRUE(waitUntil([&] { return !rig.order(*screen).contains(u"data_reports"_s); })) << "it leaves the order list";
    // The order list holds only cards that are switched on: seven less one.
    EXPECT_EQ(rig.order(*screen).size(), 6);
    const std::optional<std::string> text = rig.stored(CardListKind::analytics);
    ASSERT_TRUE(text);
    // A card switched off keeps its entry and its order 1 in the stored text, so its place is not
    // lost.
    EXPECT_NE(text->find(R"("id":"data_reports","titleKey":"analytics_settings.widgets.dataReports","visible":false,"order":1)"),
              std::string::npos)
        << *text;
}

TEST(DashboardSettingsScreen, AMoveSurvivesARestartAndAResetSaysSaved)
{
    SettingsRig rig;
    DashboardSettingsScreen *screen = rig.open(CardListKind::analytics);
    // A drag of "inventory_info" to the top, as the list's own drop moves the row.
    ASSERT_TRUE(screen->orderList()->model()->moveRow(QModelIndex(), 4, QModelIndex(), 0));
    // The move is stored asynchronously. Nothing was stored before it, so the first value to
    // appear is the moved list.
    ASSERT_TRUE(waitUntil([&] { return rig.stored(CardListKind::analytics).has_value(); }));
    EXPECT_EQ(screen->entries().front().id, u"inventory_info"_s);
    EXPECT_EQ(screen->entries().front().order, 0);
    EXPECT_EQ(rig.order(*screen).first(), u"inventory_info"_s);

    DashboardSettingsScreen *again = rig.open(CardListKind::analytics); // a new opening reads the stored list
    EXPECT_EQ(rig.order(*again).first(), u"inventory_info"_s);
    // Uses the loader with the same store and user as the rig's context, to check that screen and
    // dashboards agree on the stored format.
    auto reloaded = tolvane::test::runTask(loadCardList(rig.settingsStore, u"user-1"_s, CardListKind::analytics));
    EXPECT_EQ(visibleCardIds(*reloaded).first(), u"inventory_info"_s) << "and the dashboards read it the same";

    const std::optional<std::string> before = rig.stored(CardListKind::analytics);
    // A QCoro task starts running when it is called, so the dialog can already be answered before
    // runTask waits for the end.
    QCoro::Task<> cancelled = again->resetToDefaults();
    rig.answerReset(false);
    ASSERT_TRUE(tolvane::test::runTask(std::move(cancelled)));
    EXPECT_EQ(rig.stored(CardListKind::analytics), before) << "a cancelled reset writes nothing";

    QCoro::Task<> confirmed = again->resetToDefaults();
    rig.answerReset(true);
    ASSERT_TRUE(tolvane::test::runTask(std::move(confirmed)));
    EXPECT_EQ(rig.order(*again).first(), u"produce_sales"_s);
    EXPECT_EQ(rig.navigator->snackBarText(), u"analytics_settings.messages.saveSuccess"_s);
    // A reset writes the full default list rather than removing the setting.
    EXPECT_EQ(rig.stored(CardListKind::analytics), cardListText(defaultSettingsList(CardListKind::analytics)));
}

TEST(DashboardSettingsScreen, AFailedWriteKeepsTheOldOrderAndSaysSo)
{
    SettingsRig rig;
    DashboardSettingsScreen *screen = rig.open(CardListKind::activity);
    // Attached before the move, so a notification sent at any point of the failing write would be
    // counted.
    QSignalSpy notified(&rig.notifier, &DashboardSettingsNotifier::changed);
    // Set only after the screen has opened, so reading the list works and just the write that
    // follows fails.
    rig.services.secureStoreFailure = u"keyring_locked"_s;
    screen->moveCard(0, 5);
    ASSERT_TRUE(waitUntil([&] { return !rig.navigator->snackBarText().isEmpty(); }));
    EXPECT_EQ(rig.navigator->snackBarText(), u"activity_settings.errors.saveFailed"_s);
    EXPECT_TRUE(waitUntil([&] { return rig.order(*screen).first() == u"scheduled_activities"_s; }))
        << "the order last stored is put back";
    EXPECT_EQ(notified.count(), 0) << "the dashboards are not told of a write that failed";
}

} // namespace tolvane::dashboard::test

namespace tolvane::dashboard::test {

TEST(DashboardSettingsScreen, AnUnreadableListShowsTheDefaultsAndSaysSo)
{
    SettingsRig rig;
    // The first entry is valid, but the 7 after it makes the whole list unreadable: good entries
    // are not picked out of a bad list.
    rig.storeList(CardListKind::finance, R"([{"id":"cash_flow","visible":true,"order":0}, 7])");
    DashboardSettingsScreen *screen = rig.open(CardListKind::finance);
    // Checked without a wait, since open returns only when loading is over and the message must be
    // up by then.
    EXPECT_EQ(rig.navigator->snackBarText(), u"finance_settings.errors.loadFailed"_s);
    EXPECT_EQ(rig.order(*screen).size(), 5) << "the defaults, usable";

    rig.storeList(CardListKind::finance, R"([{"id":"cash_flow","titleKey":"t","visible":true,"order":0}])");
    DashboardSettingsScreen *stored = rig.open(CardListKind::finance);
    // Missing cards are not filled in from the five defaults, so one stored entry gives one row.
    EXPECT_EQ(rig.order(*stored), QStringList{u"cash_flow"_s}) << "a stored list that lacks cards offers only its own";
}

} // namespace tolvane::dashboard::test
