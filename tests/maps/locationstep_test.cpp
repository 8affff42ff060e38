/*
 * Runs the farm location step as a page in a real window, with its lookups answered by a local TLS
 * server instead of the outside services. The fixture starts the server first, since the addresses
 * and the certificate authority come from it, then builds the HTTP client and the lookup on top. A
 * test calls grant() before open(), because the step needs a loaded access controller. What the
 * step writes lands in a plain record that outlives each page, so tests can compare the page with
 * the stored design and reopen it on the same data.
 */
#include "maps/screens/farmlocationstep.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "maps/screens/tileloader.h"
#include "maps/screens/tilemapview.h"
#include "engine/widgets/fittedlines.h"
#include "ui/progressring.h"
#include "net/authcontroller.h"
#include "net/networkhttpclient.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::maps {
namespace {

/// The farm design fields the step writes.
struct Design {
    QString location;
    QString label;
    std::optional<QString> timezone;
    // The closures hold `this`, so the record must stay in place for as long as a step or wizard
    // uses them. Every call reaches the same fields, which is how a second step finds what the
    // first one wrote.
    LocationDesignAccess access()
    {
        return {[this] { return location; },
                [this](const QString &l, const QString &text) {
                    location = l;
                    label = text;
                },
                [this](const QString &zone) { timezone = zone; },
                [this] { return label; },
                [this] { return timezone; }};
    }
};

/// Counts the requests that reach the real client, which trusts the local server once it has started (its
/// certificate authority is made then).
class CountingHttp final : public net::HttpClient {
public:
    // Must run before the first send(), since there is no inner client until then.
    void trust(const QSslConfiguration &tls) { m_inner = std::make_unique<net::NetworkHttpClient>(tls); }
    QCoro::Task<net::Reply> send(net::HttpRequest request) override
    {
        // Noted before the await, so a request counts as soon as it is made, even if it is still
        // open or later fails.
        urls.append(request.url);
        co_return co_await m_inner->send(std::move(request));
    }
    QList<QUrl> urls;

private:
    std::unique_ptr<net::NetworkHttpClient> m_inner;
};

class LocationStepTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        test::ScreenFixture::SetUp();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        // The server's address and authority exist once it has started.
        http.trust(server.sslConfiguration());
        // The outside services are mapped to paths under /ext on the local server, so lookups stay
        // on this machine.
        outside = net::OutsideServices::under(server.apiUrl(u"/ext"_s));
        lookup = std::make_unique<LocationLookup>(http, stack.channels, outside,
                                                  LocationLookupTimings{1s, 1s, 10s, 10s, 80ms});
        // The default TLS configuration belongs to the whole process and applies to requests that
        // carry none of their own. The old one is kept so that later tests do not inherit this
        // server's authority.
        previousTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration::setDefaultConfiguration(server.sslConfiguration());
        stack.storeSession(u"user-1"_s);
    }
    void TearDown() override
    {
        // Base teardown goes first, so whatever it closes still runs under the server's TLS
        // configuration.
        test::ScreenFixture::TearDown();
        QSslConfiguration::setDefaultConfiguration(previousTls);
    }
    // Stores the access map and publishes the sign-in before creating the controller, then waits
    // until its maps are loaded. Code 102 opens the step; with only 100 the no-access panel takes
    // its place.
    void grant(std::vector<qint64> codes = {102})
    {
        test::storeAccessMap(stack.services, nlohmann::json{{"farmowner", codes}});
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
    }
    FarmLocationMapStep *open(FarmLocationStepArguments arguments)
    {
        // The fixture's record replaces whatever design the caller passed, so tests can leave that
        // argument empty.
        arguments.design = design.access();
        auto *step = new FarmLocationMapStep(
            FarmLocationStepServices{*access, t, *lookup, outside, {}, 2s}, std::move(arguments));
        navigator->pushPage(step, u"FarmLocationMapStep"_s);
        QCoreApplication::processEvents();
        return step;
    }

    // Members are destroyed in reverse order, so the lookup goes before the HTTP client and
    // services it was built on, and the access controller before `auth`. A new member that uses
    // another belongs below it.
    QSslConfiguration previousTls;
    test::LocalFarmServer server;
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    CountingHttp http;
    net::OutsideServices outside;
    std::unique_ptr<LocationLookup> lookup;
    Design design;
};

TEST_F(LocationStepTest, TheWizardsIpLookupOpensThePageAtItsPlace)
{
    grant();
    int page = 1;
    // The page number is read through a reference each time, so setting `page` later is seen by
    // the wizard without telling it.
    WizardLocationLookup wizard(*lookup, design.access(), [&page] { return page; });
    ASSERT_TRUE(test::runTask(wizard.initializeDeviceLocation(), 20s)) << "the device is refused: the IP answers";
    EXPECT_EQ(design.location, u"6.4474, 3.3903"_s);
    EXPECT_EQ(design.label, u"Lagos, Lagos, Nigeria"_s);
    EXPECT_EQ(design.timezone, u"Africa/Lagos"_s);
    EXPECT_FALSE(wizard.isLocating());

    page = 2;
    FarmLocationMapStep *step = open({{}, {}, {}, wizard.detectedPosition(), wizard.detectedAddress(), true});
    EXPECT_TRUE(showsText(u"✓ Location Ready"_s));
    EXPECT_EQ(step->addressText(), u"Lagos, Lagos, Nigeria"_s);
    // Opening the step rewrites the wizard's "6.4474, 3.3903" with six decimals, while the address
    // text stays the same.
    EXPECT_EQ(design.location, u"6.447400, 3.390300"_s);
    EXPECT_TRUE(showsText(u"6.447400, 3.390300"_s));
    EXPECT_TRUE(step->continueButton()->isEnabled());
}

TEST_F(LocationStepTest, APlaceChosenBeforeGoingBackStaysOverTheWizardsLookup)
{
    grant();
    int page = 1;
    WizardLocationLookup wizard(*lookup, design.access(), [&page] { return page; });
    ASSERT_TRUE(test::runTask(wizard.initializeDeviceLocation(), 20s));
    page = 2;
    // Kept const and copied into each open(), so both visits get the identical lookup result and
    // only the stored design can make them differ.
    const FarmLocationStepArguments arguments{{}, {}, {}, wizard.detectedPosition(), wizard.detectedAddress(), true};
    FarmLocationMapStep *step = open(arguments);
    step->placePointOnMap({12.345678, -1.5});
    navigator->pop();
    QCoreApplication::processEvents();

    // Back on the step with the same lookup result: the user's point, its text and its zone are still there.
    step = open(arguments);
    // The lookup still offers the Lagos position, so this point can only have come from the design
    // record.
    EXPECT_EQ(step->selectedPoint(), (GeoPoint{12.345678, -1.5}));
    EXPECT_EQ(design.location, u"12.345678, -1.500000"_s);
    EXPECT_EQ(step->addressText(), u"12.345678, -1.500000"_s);
    EXPECT_EQ(step->timezoneLabel(), u"UTC+00:00"_s);
    EXPECT_TRUE(step->continueButton()->isEnabled());
}

TEST_F(LocationStepTest, SearchPickAndTap)
{
    grant();
    FarmLocationMapStep *step = open({});
    // With nothing stored the map still needs a centre, but this starting point does not count as
    // a choice: Continue stays disabled until a place is picked.
    EXPECT_EQ(step->selectedPoint(), (GeoPoint{6.5244, 3.3792}));
    EXPECT_TRUE(showsText(u"ESRI World Map"_s));
    EXPECT_FALSE(step->continueButton()->isEnabled());

    // Typing quickly sends one request, after the pause.
    for (const QString &typed : {u"N"_s, u"Na"_s, u"Nairobi"_s}) {
        // setText() does not emit textEdited, the signal for a person's typing, so the query is
        // also passed to the search directly.
        step->searchField()->setText(typed);
        step->search()->onQueryChanged(typed);
    }
    // Shorter than the typing pause, so a request sent at the first letter would already show in
    // the count below.
    test::spin(20ms);
    EXPECT_EQ(step->search()->requestsSent(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !step->search()->results().empty(); }, 20s));
    EXPECT_EQ(step->search()->requestsSent(), 1);
    // Counted at the HTTP client as well as in the search's own counter. The path filter is needed
    // because the other lookups share this client.
    const auto geocoded = std::count_if(http.urls.cbegin(), http.urls.cend(),
                                        [](const QUrl &u) { return u.path().endsWith(u"/search"_s); });
    EXPECT_EQ(geocoded, 1);
    // The two Nairobi places under a kilometre apart are one result.
    const auto nairobis = std::count_if(step->search()->results().cbegin(), step->search()->results().cend(),
                                        [](const PlaceResult &r) { return r.name == u"Nairobi, Nairobi County, Kenya"_s; });
    EXPECT_EQ(nairobis, 1);
    step->selectSearchResult(step->search()->results().front());
    // The expected offset fits whole hours at 15 degrees of longitude each: 36.8219 / 15 is about
    // 2.45, giving +02:00. Below, -1.5 / 15 is -0.1, giving +00:00.
    EXPECT_EQ(step->timezoneLabel(), u"UTC+02:00"_s);
    EXPECT_EQ(design.timezone, u"UTC+02:00"_s);
    EXPECT_EQ(design.label, u"Nairobi, Nairobi County, Kenya"_s);
    EXPECT_EQ(design.location, u"-1.292100, 36.821900"_s);
    // Taking a result also ends the search: the list and the field are both emptied.
    EXPECT_TRUE(step->search()->results().empty());
    EXPECT_TRUE(step->searchField()->text().isEmpty());

    step->placePointOnMap({12.345678, -1.5});
    EXPECT_EQ(step->addressText(), u"12.345678, -1.500000"_s);
    EXPECT_EQ(design.location, u"12.345678, -1.500000"_s);
    EXPECT_EQ(step->timezoneLabel(), u"UTC+00:00"_s);
    EXPECT_TRUE(step->continueButton()->isEnabled());
}

TEST_F(LocationStepTest, TileFailuresSwitchOnceAndTheLayersButtonCycles)
{
    grant();
    FarmLocationMapStep *step = open({});
    for (int i = 0; i < 5; ++i)
        step->countTileError();
    // The fifth error makes the switch. Four more on the new provider are still too few for the
    // message that tiles are unavailable.
    EXPECT_EQ(step->providerIndex(), 2);
    EXPECT_EQ(navigator->snackBarText(), u"Switched to OpenStreetMap"_s);
    for (int i = 0; i < 4; ++i)
        step->countTileError();
    EXPECT_FALSE(step->saidTilesUnavailable());
    // The provider it took fails as well: said once, and no further switch.
    for (int i = 0; i < 10; ++i)
        step->countTileError();
    EXPECT_EQ(step->providerIndex(), 2);
    EXPECT_TRUE(step->saidTilesUnavailable());
    EXPECT_EQ(navigator->snackBarText(),
              u"Map tiles cannot be loaded. You can still search for a place or use your location."_s);
    // The button keeps working after the automatic switch is used up. Two presses lead from index
    // 2 by way of CartoDB Light to index 1, so the cycle wraps around.
    step->switchTileProvider();
    EXPECT_EQ(navigator->snackBarText(), u"Switched to CartoDB Light"_s);
    step->switchTileProvider();
    EXPECT_EQ(step->providerIndex(), 1);
}

TEST_F(LocationStepTest, ClosingTheStepWhileItsTilesAndTheIpLookupAreOnTheirWayLeavesNothingRunning)
{
    grant();
    // QPointer turns null when its object is destroyed, so the test can watch both deletions
    // without touching freed memory.
    QPointer<FarmLocationMapStep> step = open({});
    QPointer<TileLoader> loader = step->findChild<TileLoader *>();
    ASSERT_NE(loader, nullptr);
    // Without a request in flight at this moment, closing the step would prove nothing about late
    // answers.
    ASSERT_TRUE(test::waitUntil([&] { return loader->inFlight() > 0; })) << "tiles are on their way";
    // The user leaves (or signs out) while the tiles and the place lookup still answer.
    navigator->finish(step);
    ASSERT_TRUE(test::waitUntil([&] { return !step && !loader; }));
    // Gives late replies time to arrive after the deletion; a callback that still used the step or
    // loader would run here.
    test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(navigator->findChild<FarmLocationMapStep *>(), nullptr);
}

TEST_F(LocationStepTest, ATapOnTheMarkerMovesThePointAShortWayAndTheZoomButtonsShowWhereThereIsRoom)
{
    grant();
    window()->resize(1280, 900);
    FarmLocationMapStep *step = open({});
    QCoreApplication::processEvents();
    TileMapView *map = step->mapView();
    const QPointF marker = map->pixelOf(step->selectedPoint());
    // The offset is 15 px in a straight line, less than the marker's 22-px half width. toPoint()
    // rounds to a whole pixel, so the expected place is taken from the rounded position, not the
    // exact one.
    const QPoint nearby = (marker + QPointF(12, 9)).toPoint(); // inside the 44-px marker
    // Read before the click, so the expected value does not depend on anything the click does to
    // the map.
    const GeoPoint expected = map->pointAt(nearby);
    QTest::mouseClick(map, Qt::LeftButton, {}, nearby);
    EXPECT_NEAR(step->selectedPoint().latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(step->selectedPoint().longitude, expected.longitude, 1e-9);
    EXPECT_EQ(design.location, coordinateText(expected));

    ASSERT_GE(map->height(), 280);
    EXPECT_TRUE(map->findChild<QWidget *>(u"zoomIn"_s)->isVisible());
    EXPECT_TRUE(map->findChild<QWidget *>(u"zoomOut"_s)->isVisible());
    window()->resize(430, 520);
    QCoreApplication::processEvents();
    // The map's height follows from the layout, so the hidden state is checked only when the small
    // window really leaves it under 280 px.
    if (map->height() < 280)
        EXPECT_FALSE(map->findChild<QWidget *>(u"zoomIn"_s)->isVisible()) << "no room beside locate and layers";
}

TEST_F(LocationStepTest, LookupsShowProgressCirclesAndResultsShowTheirParts)
{
    grant();
    FarmLocationMapStep *step = open({});
    // The device is refused and the IP lookup runs: both locate buttons show a turning circle meanwhile.
    QCoro::Task<> locating = step->locateByDevice();
    auto *ring = step->findChild<ui::ProgressRing *>(u"useCurrentProgress"_s);
    ASSERT_NE(ring, nullptr);
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // circles are already up before anything waits for it.
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(ring->isTurning());
    EXPECT_TRUE(step->findChild<ui::ProgressRing *>(u"locateProgress"_s)->isVisible());
    // Runs the lookup to its end; the circle must then be both hidden and stopped, not merely out
    // of sight.
    test::runTask(std::move(locating), 20s);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_FALSE(ring->isTurning());
    EXPECT_EQ(step->addressText(), u"Lagos, Lagos, Nigeria"_s);

    step->searchField()->setText(u"Nairobi"_s);
    step->search()->onQueryChanged(u"Nairobi"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !step->search()->results().empty(); }, 20s));
    auto *list = step->findChild<QListWidget *>(u"locationResults"_s);
    ASSERT_EQ(list->count(), int(step->search()->results().size()));
    // Each row is a widget set on its list item, so the labels are found by object name inside it
    // rather than in the item's text.
    QWidget *row = list->itemWidget(list->item(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel *>(u"placeResultBadge"_s)->text(), u"Global"_s);
    EXPECT_GE(row->findChild<QLabel *>(u"placeResultName"_s)->font().weight(), QFont::Medium);
    auto *address = row->findChild<engine::look::FittedLinesLabel *>(u"placeResultAddress"_s);
    // fullText() is the whole address, whereas text() is what was fitted into the label, so only
    // the first can be compared with the result.
    EXPECT_EQ(address->fullText(), step->search()->results().front().address);
    EXPECT_FALSE(address->text().contains(u'\n')) << "one line";
}

TEST_F(LocationStepTest, AStoredPlaceOutOfRangeLocatesTheDeviceAndAPickWins)
{
    grant();
    // Longitude ends at 180, so 200 cannot be placed on the map, yet the stored text is still
    // shown as it was written.
    design.location = u"10.5, 200"_s;
    FarmLocationMapStep *step = open({});
    EXPECT_EQ(step->addressText(), u"10.5, 200"_s);
    // The device is refused, so the IP lookup runs; a pick made meanwhile stays.
    step->placePointOnMap({1, 2});
    test::spin(300ms);
    // A lookup must really have gone out, and the wait after it leaves time for its answer;
    // otherwise the pick would win without a contest.
    ASSERT_TRUE(test::waitUntil([&] { return !http.urls.isEmpty(); }, 20s));
    test::spin(500ms);
    EXPECT_EQ(step->selectedPoint(), (GeoPoint{1, 2}));
    EXPECT_EQ(design.location, u"1.000000, 2.000000"_s);
}

TEST_F(LocationStepTest, WithoutTheFeatureOnlyThePanelShows)
{
    grant({100});
    FarmLocationMapStep *step = open({});
    EXPECT_NE(step->findChild<access::NoAccessPanel *>(), nullptr);
    // The map is never built in this case, so mapView() may be null and callers have to allow for
    // that.
    EXPECT_EQ(step->mapView(), nullptr);
}

TEST_F(LocationStepTest, Screenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    // Skipped rather than failed, so an ordinary run needs no output folder.
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the location step";
    QDir().mkpath(shots);
    grant();
    for (const int width : {430, 1280}) {
        window()->resize(width, 900);
        FarmLocationMapStep *step = open({});
        step->searchField()->setText(u"Nairobi"_s);
        step->search()->onQueryChanged(u"Nairobi"_s);
        ASSERT_TRUE(test::waitUntil([&] { return !step->search()->results().empty(); }, 20s));
        step->placePointOnMap({-1.2921, 36.8219});
        QCoro::Task<> locating = step->locateByDevice();
        // Taken while the lookup is still pending, after a short wait for tiles and layout to
        // settle, so the picture can include the progress circles.
        test::spin(400ms);
        EXPECT_TRUE(grab(shots + u"/locationstep-%1.png"_s.arg(width)));
        // The lookup works on the step, so it is finished before the page is popped. The next
        // width then starts with a new step.
        test::runTask(std::move(locating), 20s);
        navigator->pop();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace tolvane::maps
