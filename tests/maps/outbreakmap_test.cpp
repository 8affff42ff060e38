/*
 * Drives the outbreak map page and its static fallback view as a user would, with tiles and
 * pictures answered by a local server. The fixture points TLS and the outside services at that
 * server, and each map test opens the page through the navigator, acts on it, then reads its
 * state, its texts and the snack bar. Tests of failure tell the server which provider should fail
 * before they open anything, so even the first requests are refused. Tiles and replies arrive
 * through the event loop, so checks that depend on them wait with a time limit, while checks on
 * clicks need only one round of event processing.
 */
#include "locale/translations.h"
#include "maps/screens/diseaseoutbreakmap.h"

#include "maps/screens/diseasefiltersheet.h"
#include "maps/screens/offlinemapview.h"
#include "maps/screens/outbreakwidgets.h"
#include "maps/screens/tileloader.h"
#include "maps/screens/tilemapview.h"

#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/gui/languagescope.h"
#include "support/gui/screenfixture.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <iostream>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslConfiguration>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::maps {
namespace {

class OutbreakMapTest : public test::ScreenFixture {
protected:
    // The order matters: the server must be running before its TLS configuration and address are
    // read, and both must be set before a test opens a page. A failed start ends the set-up with a
    // fatal failure, and then the test body does not run.
    void SetUp() override
    {
        test::ScreenFixture::SetUp();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        // As "--ca-file" does for the application: the local server's authority for every connection.
        QSslConfiguration::setDefaultConfiguration(server.sslConfiguration());
        outside = net::OutsideServices::under(server.apiUrl(u"/ext"_s));
    }
    void TearDown() override
    {
        test::ScreenFixture::TearDown();
        // The default TLS configuration belongs to the whole process, so without this line later
        // tests would keep trusting this server's authority. It comes after the base class has
        // torn down its part.
        QSslConfiguration::setDefaultConfiguration(previousTls);
    }
    // Without a table the page gets the fixture's own `t`. One round of events after the push lets
    // the page be laid out, so callers can ask at once for sizes, tiles and marker positions.
    DiseaseOutbreakMap *open(OutbreakMapTimings timings = {}, std::shared_ptr<const locale::Translations> table = {})
    {
        auto *map = new DiseaseOutbreakMap(OutbreakMapServices{outside, clock, table ? table : t, {}, timings});
        navigator->pushPage(map, u"DiseaseOutbreakMap"_s);
        QCoreApplication::processEvents();
        return map;
    }
    // Tells the server to fail one provider's requests and returns once it has confirmed. Call it
    // before opening the page or view, or some requests may still succeed. The fatal check leaves
    // only this helper, not the test that called it.
    void setFailing(const QString &provider)
    {
        QNetworkAccessManager network;
        QNetworkRequest request = server.request(u"/ext/test/failing-tiles"_s);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(QJsonObject{{u"provider"_s, provider}}).toJson());
        ASSERT_TRUE(test::waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }

    // Initialised when the fixture is constructed, which is before SetUp replaces the default, so
    // it holds the configuration that TearDown has to put back.
    QSslConfiguration previousTls = QSslConfiguration::defaultConfiguration();
    test::LocalFarmServer server;
    net::OutsideServices outside;
    test::FakeClock clock{QDateTime(QDate(2025, 3, 17), QTime(10, 0, 0, 3))}; // seed 3 mod 3: the local ones active
};

TEST_F(OutbreakMapTest, SpeaksTheChosenLanguage)
{
    // Pictures are written only when this variable is set; an unset one reads as an empty string.
    // The names carry language and width, for example outbreak-de-430.png.
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    for (const QString &language : {u"de"_s, u"ar"_s}) {
        // The scope lives for one pass of the outer loop, so both widths run under the same
        // language and the language ends before the next one starts.
        const test::LanguageScope scope(language);
        const auto &table = scope.table();
        for (const int width : {430, 1280}) {
            window()->resize(width, 900);
            DiseaseOutbreakMap *map = open({}, table);
            if (language == u"de"_s) {
                EXPECT_TRUE(showsText(u"Angezeigt: 14"_s));
                EXPECT_TRUE(showsText(u"Schweregrad"_s));
                EXPECT_FALSE(showsText(u"BETA VERSION - Demo data only. Not for real disease monitoring."_s));
            }
            // Moving the map to the outbreak first brings its marker inside the widget; otherwise
            // pixelOf could give a point outside it and the click would miss.
            map->mapView()->moveTo(map->displayedOutbreaks()[0].location, 8);
            QTest::mouseClick(map->mapView(), Qt::LeftButton, {},
                              map->mapView()->pixelOf(map->displayedOutbreaks()[0].location).toPoint());
            QCoreApplication::processEvents();
            auto *dialog = qobject_cast<OutbreakDetailDialog *>(navigator->topSheetContent());
            ASSERT_NE(dialog, nullptr);
            if (language == u"de"_s)
                EXPECT_TRUE(shows(dialog, u"AKTIVER AUSBRUCH"_s) && shows(dialog, u"25,0 km"_s));
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                test::spin(300ms);
                EXPECT_TRUE(grab(shots + u"/outbreak-%1-%2.png"_s.arg(language).arg(width)));
            }
            // The dialog is closed before its page is finished, with events processed after both,
            // so the next width starts without a sheet left over from this one.
            dialog->findChild<QPushButton *>(u"outbreakCloseButton"_s)->click();
            QCoreApplication::processEvents();
            navigator->finish(map);
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(OutbreakMapTest, OpensOnTheLocalServersTilesWithTheOutbreaks)
{
    DiseaseOutbreakMap *map = open();
    EXPECT_EQ(map->providerIndex(), 1);
    // Fourteen equals the seven worldwide samples plus the seven local ones that
    // outbreaks_test.cpp counts. With the default filter nothing is held back, so list, markers
    // and the displayed total agree.
    EXPECT_EQ(map->allOutbreaks().size(), 14u);
    EXPECT_EQ(map->mapView()->markers().size(), 14u);
    EXPECT_EQ(map->mapView()->zoom(), 8);
    EXPECT_TRUE(showsText(u"CartoDB Light"_s));
    EXPECT_TRUE(showsText(u"Total Displayed: 14"_s));
    EXPECT_TRUE(showsText(u"BETA VERSION - Demo data only. Not for real disease monitoring."_s));
    // Taken once, so the wait below tests a fixed set of tiles rather than whatever is visible at
    // each poll.
    const auto visible = map->mapView()->visibleTiles();
    ASSERT_FALSE(visible.isEmpty());
    // Read right after opening, while the first tiles are being fetched: the loader keeps to six
    // requests at a time, however many tiles the screen needs.
    EXPECT_LE(map->tileLoader()->inFlight(), 6);
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(visible.cbegin(), visible.cend(), [&](const TileKey &k) { return !map->tileLoader()->tile(k).isNull(); });
    }, 20s));
    EXPECT_EQ(map->tileErrorCount(), 0);

    // A marker opens its dialog.
    const std::size_t avian = 0;
    map->mapView()->moveTo(map->displayedOutbreaks()[avian].location, 8);
    const QPointF at = map->mapView()->pixelOf(map->displayedOutbreaks()[avian].location);
    QTest::mouseClick(map->mapView(), Qt::LeftButton, {}, at.toPoint());
    QCoreApplication::processEvents();
    auto *dialog = qobject_cast<OutbreakDetailDialog *>(navigator->topSheetContent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(shows(dialog, u"25.0 km"_s));
    EXPECT_TRUE(shows(dialog, u"ACTIVE OUTBREAK"_s));
    EXPECT_TRUE(shows(dialog, u"Chickens, Turkeys, Ducks"_s));
    EXPECT_FALSE(shows(dialog, u"Contained Date:"_s));
    dialog->findChild<QPushButton *>(u"outbreakCloseButton"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 0);

    // Filtering for critical outbreaks through the sheet.
    map->openFilterSheet();
    QCoreApplication::processEvents();
    auto *sheet = qobject_cast<DiseaseFilterSheet *>(navigator->topSheetContent());
    ASSERT_NE(sheet, nullptr);
    // The default filter lets all severities through, so switching these three off leaves critical
    // alone. The toggles change the sheet's state; the map is checked only after the apply button
    // has been clicked.
    for (const QString &severity : {u"low"_s, u"medium"_s, u"high"_s})
        sheet->state().toggleSeverity(severity);
    sheet->findChild<QPushButton *>(u"filterApply"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_LT(map->displayedOutbreaks().size(), 14u);
    EXPECT_EQ(map->mapView()->markers().size(), map->displayedOutbreaks().size());
    for (const DiseaseOutbreak &o : map->displayedOutbreaks())
        EXPECT_EQ(o.severity, OutbreakSeverity::Critical);
}

TEST_F(OutbreakMapTest, FailingTilesBringTheHintThenTheStaticView)
{
    setFailing(u"carto"_s);
    DiseaseOutbreakMap *map = open();
    // Several tiles can fail between two polls, so the count may already be past eight when the
    // wait ends. On a timeout the message shows how far it got.
    ASSERT_TRUE(test::waitUntil([&] { return map->tileErrorCount() >= 8; }, 20s)) << map->tileErrorCount();
    EXPECT_TRUE(map->slowHintShowing());
    if (!map->useSimpleMap()) // a screen of more than 14 tiles may have fallen back already
        EXPECT_EQ(navigator->snackBarText(), u"Map seems slow to load. Would you like to try a different map provider?"_s);
    // Further failures while the map stays: the fifteenth falls back.
    while (map->tileErrorCount() < 15)
        map->onTileError();
    // The loop tops the count up to fifteen: if eight tiles had failed, it reports seven more. The
    // fallback is the map's own doing, so it must not be recorded as a manual choice.
    EXPECT_TRUE(map->useSimpleMap());
    EXPECT_FALSE(map->manualMapChoice());
    EXPECT_EQ(navigator->snackBarText(), u"Map providers unavailable. Using offline map view."_s);
    ASSERT_NE(map->offlineView(), nullptr);
    // Only the tile provider was told to fail, so the world picture can still load from the same
    // server.
    ASSERT_TRUE(test::waitUntil([&] { return map->offlineView()->pictureLoaded(); }, 20s));
    EXPECT_TRUE(showsText(u"Static Map View"_s));
}

TEST_F(OutbreakMapTest, ProvidersCycleAndAManualChoiceStopsTheWatch)
{
    DiseaseOutbreakMap *map = open();
    // Three switches go from index 1 through ESRI and OpenStreetMap and back to 1, so the list
    // wraps round after its last entry.
    map->switchMapProvider();
    EXPECT_EQ(navigator->snackBarText(), u"Switched to ESRI World Map"_s);
    map->switchMapProvider();
    EXPECT_EQ(navigator->snackBarText(), u"Switched to OpenStreetMap"_s);
    map->switchMapProvider();
    EXPECT_EQ(map->providerIndex(), 1);
    // Twenty errors would be well past the fifteen that force the fallback. After a manual switch
    // they are not even counted, so the user's choice stays in place.
    for (int i = 0; i < 20; ++i)
        map->onTileError();
    EXPECT_EQ(map->tileErrorCount(), 0);
    EXPECT_FALSE(map->useSimpleMap());

    map->toggleLegend();
    map->toggleSimpleMap();
    EXPECT_FALSE(map->showLegend()) << "hidden in the other mode too";
    EXPECT_FALSE(map->findChild<QToolButton *>(u"providerAction"_s)->isVisible());
}

TEST_F(OutbreakMapTest, WithoutThePictureTheDrawnWorldStandsIn)
{
    setFailing(u"world"_s);
    OfflineMapView view(outside.worldPictureBase, new QNetworkAccessManager(window()), {}, u"Static Map View"_s,
                        u"Offline Map View"_s);
    // At 360 by 180 one pixel is one degree, so x is longitude + 180 and y is 90 - latitude.
    // Latitude 0, longitude 0 therefore lands on (180, 90).
    view.resize(360, 180);
    ASSERT_TRUE(test::waitUntil([&] { return view.offlineMode(); }, 20s));
    // The view's own rectangle: the top-left corner of the world at the top left, the marker centred on it.
    EXPECT_EQ(view.markerTopLeft({90, -180}), QPointF(0, 0));
    EXPECT_EQ(view.markerTopLeft({-90, 180}), QPointF(360, 180));
    EXPECT_EQ(view.markerTopLeft({0, 0}), QPointF(180, 90));
}

TEST_F(OutbreakMapTest, AfterTheFallbackTheSlowHintIsNotRepeated)
{
    setFailing(u"carto"_s);
    // Periods of a few tens of milliseconds let several checks fit into the 300 ms wait below; a
    // check still running after the fallback would have time to bring the hint back.
    DiseaseOutbreakMap *map = open(OutbreakMapTimings{20ms, 40ms, 40ms, 40ms});
    ASSERT_TRUE(test::waitUntil([&] { return map->tileErrorCount() >= 8; }, 20s));
    while (map->tileErrorCount() < 15)
        map->onTileError();
    ASSERT_TRUE(map->useSimpleMap());
    EXPECT_FALSE(map->slowCheckRunning());
    // Many check periods later, with the hint's time long gone: it does not come back over the static view.
    test::spin(300ms);
    EXPECT_NE(navigator->snackBarText(), u"Map seems slow to load. Would you like to try a different map provider?"_s);
    EXPECT_FALSE(map->slowHintShowing());
}

TEST_F(OutbreakMapTest, ClosingTheStaticViewWhileItsPictureLoadsLeavesNothingRunning)
{
    // A server that takes the request and never answers: the picture is still loading when the view closes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    // Accepted sockets are kept but never written to, so the client sees an open connection
    // without an answer and its request stays pending.
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { held.append(silent.nextPendingConnection()); });
    // The manager belongs to the window and outlives the view, so its own destruction cannot be
    // what ends the request; deleting the view has to do it.
    auto *network = new QNetworkAccessManager(window());
    auto *view = new OfflineMapView(QUrl(u"http://127.0.0.1:%1"_s.arg(silent.serverPort())), network, {}, u"Static Map View"_s, u"Offline Map View"_s, window());
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return !held.isEmpty(); }, 10s));
    // The manager is the reply's parent, which is how it is found here. QPointer turns null when
    // the reply is destroyed, so it can be read safely after the view is gone.
    QPointer<QNetworkReply> reply = network->findChild<QNetworkReply *>();
    ASSERT_TRUE(reply);
    delete view;
    // Right after the delete the reply may be gone already, or be aborted and waiting for the
    // event loop to free it. The wait that follows gives the loop that chance.
    EXPECT_TRUE(reply.isNull() || reply->error() == QNetworkReply::OperationCanceledError) << "the request is aborted";
    ASSERT_TRUE(test::waitUntil([&] { return reply.isNull(); }, 5s)) << "and the reply is freed";
}

TEST_F(OutbreakMapTest, TouchpadStepsAddUpToAZoomStep)
{
    DiseaseOutbreakMap *map = open();
    TileMapView *view = map->mapView();
    const int start = view->zoom();
    // Sends one wheel event to the middle of the view. sendEvent delivers it before returning, so
    // the zoom can be read straight away. A full notch is 120 units.
    const auto turn = [&](int delta) {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(0, delta), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    };
    for (int i = 0; i < 3; ++i)
        turn(30);
    EXPECT_EQ(view->zoom(), start) << "three quarters of a notch";
    turn(30);
    EXPECT_EQ(view->zoom(), start + 1);
    // The turn of 30 drops the -60 gathered before it, and -120 then drops that 30 and makes
    // exactly one step down. A plain running sum would reach -150, keep -30 after the step, and
    // have only 210 after the next turn, one notch instead of two.
    turn(-60);
    turn(30); // a turn back: the half step the other way does not count against the next one
    turn(-120);
    EXPECT_EQ(view->zoom(), start);
    turn(240);
    EXPECT_EQ(view->zoom(), start + 2) << "a fast wheel's two notches at once";
}

TEST_F(OutbreakMapTest, AFullScreenOfCachedTilesPaintsWithinAFrame)
{
    DiseaseOutbreakMap *map = open();
    TileMapView *view = map->mapView();
    const auto visible = view->visibleTiles();
    // Painting is measured only once the visible tiles are in the cache, so loading does not count
    // towards the frame times.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(visible.cbegin(), visible.cend(), [&](const TileKey &k) { return !map->tileLoader()->tile(k).isNull(); });
    }, 20s));
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    std::vector<qint64> frames;
    for (int i = 0; i < 31; ++i) {
        // Small pans stay on the cached tiles.
        const QPoint to(200 + (i % 2 ? 8 : -8), 205);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        // The timer starts after the drag, so only the render into the image is measured. Dividing
        // nanoseconds by 1000 gives microseconds.
        timer.start();
        view->render(&frame);
        frames.push_back(timer.nsecsElapsed() / 1000);
    }
    // With 31 sorted values, index 15 has fifteen on either side and is the median; the last one
    // is the worst. The limit of 16000 us is about one frame at 60 Hz.
    std::sort(frames.begin(), frames.end());
    // The median frame: a shared, busy machine may stretch a single one.
    std::cout << "tile map frame: median " << frames[15] << " us, worst " << frames.back() << " us\n";
    EXPECT_LT(frames[15], 16000);
}

} // namespace
} // namespace tolvane::maps
