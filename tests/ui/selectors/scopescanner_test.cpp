/*
 * Drives the scope selector's QR scanning from the button press to the choice reported to the
 * owner. Each test starts with a selector on the navigator and its dialog open; scan() presses the
 * button and read() feeds a code to the live fake camera. Outcomes are watched in the selector's
 * state, the snack bar, the recorded owner calls and the number of live controllers. Camera work
 * continues over later turns of the event loop, so the helpers spin before a test looks. The last
 * test takes the other path, where the application's scanner answers over a channel.
 */
#include "ui/selectors/scopeselector.h"

#include "locationtestfixture.h"
#include "engine/channels.h"
#include "qr/widgets/qrscannerservice.h"
#include "support/core/coro.h"
#include "ui/selectors/scopedialogcontent.h"
#include "ui/selectors/scopescannerview.h"

#include <QtCore/QCborValue>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// The default name matches no loaded place, so it would stand out if it ever reached a label or
// the owner.
QString scannedCode(qint64 farmId, const QString &type, qint64 id, const QString &name = u"Name from the code"_s)
{
    return test::SelectorFarm::codeText(farmId, type, id, name);
}

class ScopeScannerTest : public test::LocationScreen {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as the navigator is used below.
        test::LocationScreen::SetUp();
        selector = new ScopeSelector(services, u"Building"_s, 1, u"Barn A"_s,
                                     [this](const QString &t, qint64 i, const QString &n) {
                                         // Each report to the owner becomes one string such as
                                         // "Coop/102/Coop Two", so an empty list proves that the
                                         // owner was told nothing.
                                         calls << t + u"/"_s + QString::number(i) + u"/"_s + n;
                                     });
        navigator->setRoot(selector, u"/chart"_s);
        selector->openDialog();
    }
    ScopeDialogContent *content() const { return selector->dialogContent(); }
    // Null while the dialog is closed and while it shows the list, so tests assert it before use.
    ScopeScannerView *scanner() const { return content() ? content()->scanner() : nullptr; }
    /// The scan button, and the camera's start.
    void scan()
    {
        ASSERT_NE(content()->scanButton(), nullptr);
        content()->scanButton()->click();
        // The permission check, the camera list and the start are coroutines; this gives them time
        // to run. With a gate set, the start is still waiting afterwards.
        test::spin(10ms);
    }
    void read(const QString &text)
    {
        ASSERT_NE(cameras.last, nullptr);
        // The service keeps its last pointer after a controller is gone, so the count is what
        // shows that the pointer can be used.
        ASSERT_EQ(cameras.alive, 1);
        cameras.last->read(text);
        test::spin(10ms);
    }
    QString snack() const { return navigator->snackBarText(); }

    ScopeSelector *selector = nullptr;
    QStringList calls;
};

} // namespace

TEST_F(ScopeScannerTest, GrantedPermissionGoesStraightToTheLivePicture)
{
    scan();
    // The status is already Granted, so the user must not be asked again.
    EXPECT_EQ(cameras.requests, 0);
    EXPECT_TRUE(selector->scanning());
    EXPECT_FALSE(selector->cameraStarting());
    ASSERT_NE(scanner(), nullptr);
    EXPECT_TRUE(scanner()->showsPreview());
    EXPECT_EQ(scanner()->height(), 400);
    EXPECT_TRUE(shows(scanner(), u"Position the QR code within the frame"_s));
}

TEST_F(ScopeScannerTest, ProgressWhileTheCameraStarts)
{
    // Set before scan(), because a controller receives the gate when it is created.
    cameras.gate = std::make_shared<engine::Completion>();
    scan();
    EXPECT_TRUE(selector->cameraStarting());
    ASSERT_NE(scanner(), nullptr);
    EXPECT_NE(scanner()->findChild<QProgressBar *>(), nullptr);
    EXPECT_FALSE(scanner()->showsPreview());
    // Lets the waiting start run on; the spin below gives the view time to swap the progress bar
    // for the picture.
    cameras.gate->finish();
    test::spin(10ms);
    EXPECT_FALSE(selector->cameraStarting());
    EXPECT_TRUE(scanner()->showsPreview());
}

TEST_F(ScopeScannerTest, SelectorGoingAwayWhileTheCameraStarts)
{
    cameras.gate = std::make_shared<engine::Completion>();
    scan();
    ASSERT_EQ(cameras.alive, 1);
    // The selector pointer dangles from here on, so the rest looks only at the navigator and the
    // camera service.
    delete selector;
    EXPECT_EQ(navigator->sheetCount(), 0);
    // The suspended start still uses the controller's members, so releasing it now would leave the
    // coroutine with a destroyed object. The count falls to 0 only after the gate opens.
    EXPECT_EQ(cameras.alive, 1) << "held until its start returns";
    cameras.gate->finish();
    test::spin(10ms);
    EXPECT_EQ(cameras.alive, 0);
    // A start that ends after its selector has gone must not report anything to the user.
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(ScopeScannerTest, PermissionIsAskedForAndARefusalSaysSo)
{
    cameras.status = qr::CameraPermission::Denied;
    cameras.answer = qr::CameraPermission::Granted;
    scan();
    EXPECT_EQ(cameras.requests, 1);
    EXPECT_TRUE(selector->scanning());
    // Back to the list, since the next scan() needs the dialog's scan button again.
    selector->leaveScanner();

    cameras.answer = qr::CameraPermission::PermanentlyDenied;
    scan();
    // The counter runs over both scans: one request from the granted round and one from this one.
    // Status is still Denied, so the earlier grant does not spare the second question.
    EXPECT_EQ(cameras.requests, 2);
    EXPECT_FALSE(selector->scanning());
    // A refusal ends the scan before any controller is left holding a camera.
    EXPECT_EQ(cameras.alive, 0);
    EXPECT_EQ(snack(), u"Camera permission is required to scan QR codes"_s);
}

TEST_F(ScopeScannerTest, FailingPermissionServiceEndsQuietly)
{
    // Makes permissionStatus() throw, so the scan fails before a request or a camera. Unlike a
    // refusal, this shows no message and leaves the list in place.
    cameras.permissionFails = true;
    scan();
    EXPECT_FALSE(selector->scanning());
    EXPECT_TRUE(snack().isEmpty());
    EXPECT_NE(content()->list(), nullptr);
}

TEST_F(ScopeScannerTest, BackCameraIsPreferred)
{
    using qr::LensDirection;
    struct Case {
        QList<qr::CameraDescription> list;
        QByteArray used;
    };
    // The first back camera wins wherever it stands: "back" is taken over a front or USB camera
    // listed earlier, and over "back2" listed later. With no back camera, the front one is used.
    const std::vector<Case> cases{
        {{{"front", u"Front"_s, LensDirection::Front, 270}, {"back", u"Back"_s, LensDirection::Back, 90}}, "back"},
        {{{"front", u"Front"_s, LensDirection::Front, 270}}, "front"},
        {{{"usb", u"USB"_s, LensDirection::External, 0}, {"back", u"Back"_s, LensDirection::Back, 90},
          {"back2", u"Back 2"_s, LensDirection::Back, 90}},
         "back"},
    };
    for (const Case &c : cases) {
        cameras.list = c.list;
        scan();
        ASSERT_EQ(cameras.alive, 1);
        EXPECT_EQ(cameras.last->description().id, c.used);
        selector->leaveScanner();
        // Each round must release its camera, or the count of 1 asserted in the next round would
        // be off.
        EXPECT_EQ(cameras.alive, 0);
    }
}

TEST_F(ScopeScannerTest, CameraFailuresSayWhyAndLeaveTheNotice)
{
    struct Case {
        const char *what;
        QList<qr::CameraDescription> list;
        bool failToStart;
        QString snack;
    };
    // The first row has no camera to create; in the second one is created and its start throws,
    // and the exception's text ends up in the snack bar.
    const std::vector<Case> cases{
        {"no camera", {}, false, u"Failed to initialize camera: No cameras available"_s},
        {"busy", {{"back", u"Back"_s, qr::LensDirection::Back, 90}}, true, u"Failed to initialize camera: device busy"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cameras.list = c.list;
        cameras.failToStart = c.failToStart;
        scan();
        EXPECT_EQ(snack(), c.snack);
        // A camera failure keeps the scanner open with a notice, whereas a refused permission
        // returns to the list.
        EXPECT_TRUE(selector->scanning());
        EXPECT_FALSE(selector->cameraStarting());
        ASSERT_NE(scanner(), nullptr);
        EXPECT_TRUE(shows(scanner(), u"Camera not available"_s));
        // The progress bar must go on failure too, or the user would wait for a start that has
        // already ended.
        EXPECT_EQ(scanner()->findChild<QProgressBar *>(), nullptr);
        // Leaving by the back button also brings the list back for the next row's scan.
        tap(scanner()->backButton(), scanner()->backButton()->rect().center());
        test::spin(10ms);
        EXPECT_FALSE(selector->scanning());
        EXPECT_EQ(cameras.alive, 0);
    }
}

TEST_F(ScopeScannerTest, BackReturnsToTheListAsItWasAndReleasesTheCamera)
{
    // Typed before the scan, so the checks below can tell a restored list from a fresh one.
    type(content()->list(), u"barn"_s);
    scan();
    ASSERT_EQ(cameras.alive, 1);
    ASSERT_NE(scanner(), nullptr);
    tap(scanner()->backButton(), scanner()->backButton()->rect().center());
    test::spin(10ms);
    EXPECT_EQ(cameras.alive, 0);
    EXPECT_FALSE(selector->scanning());
    ASSERT_NE(content()->list(), nullptr);
    EXPECT_EQ(content()->list()->searchField()->text(), u"barn"_s);
    // The star shows that the original choice, building 1, outlived the trip to the scanner.
    EXPECT_EQ(tileKeys(content()->list()), (QStringList{u"Building:1*"_s, u"Building:2"_s}));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ScopeScannerTest, ClosingDuringAScanReleasesTheCameraButKeepsScanning)
{
    scan();
    ASSERT_EQ(cameras.alive, 1);
    frame()->header()->findChild<QToolButton *>(u"CloseButton"_s)->click();
    // Checked without a spin: closing must release the camera at once, not on a later turn.
    EXPECT_EQ(cameras.alive, 0);
    EXPECT_EQ(navigator->sheetCount(), 0);
    // The scanning state outlives the sheet, so the next opening shows the scanner again. The
    // camera is not restarted, which is why the notice appears in place of a picture.
    EXPECT_TRUE(selector->scanning());
    test::spin(20ms);

    selector->openDialog();
    ASSERT_NE(scanner(), nullptr);
    EXPECT_TRUE(shows(scanner(), u"Camera not available"_s));
    scanner()->backButton()->click();
    test::spin(10ms);
    EXPECT_NE(content()->list(), nullptr);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ScopeScannerTest, ACodeOfThisFarmBecomesTheChoiceUnderItsLoadedName)
{
    scan();
    // The code carries markup as its name; the owner and the button must get "Coop Two" from the
    // farm data instead.
    read(scannedCode(test::SelectorFarm::kFarm, u"Coop"_s, 102, u"<b>Not the real name</b>"_s));
    EXPECT_EQ(calls, QStringList{u"Coop/102/Coop Two"_s});
    EXPECT_EQ(selector->label(), u"Coop Two"_s);
    // The selector began on a building, so the choice has moved the level as well.
    EXPECT_EQ(selector->listState().level, u"Coops"_s);
    EXPECT_FALSE(selector->scanning());
    EXPECT_EQ(cameras.alive, 0);
    EXPECT_EQ(navigator->sheetCount(), 0);
    // Only the sheet closes; the page below it stays the current route.
    EXPECT_EQ(navigator->currentRouteName(), u"/chart"_s);
}

TEST_F(ScopeScannerTest, ARefusedCodeSaysWhyAndTheCameraKeepsLooking)
{
    scan();
    // Coop 102 exists on the loaded farm, so the farm id 99 is the only ground for refusal.
    read(scannedCode(99, u"Coop"_s, 102));
    EXPECT_EQ(snack(), u"This QR code belongs to another farm"_s);
    EXPECT_TRUE(selector->scanning());
    // The same controller goes on reading, so the next code needs no new scan().
    EXPECT_EQ(cameras.alive, 1);
    EXPECT_TRUE(calls.isEmpty());
    // The next, good code still selects.
    read(scannedCode(test::SelectorFarm::kFarm, u"Farm"_s, test::SelectorFarm::kFarm));
    EXPECT_EQ(calls, QStringList{u"Farm/7/Hillside"_s});
}

// A desktop without a camera: the scan button hands over to the application's scanner, which reads a picture
// of the label; its text is checked as a camera's would be.
TEST_F(ScopeScannerTest, WithoutACameraTheApplicationsScannerReadsAPicture)
{
    engine::Channels channels;
    QStringList replies;
    int asked = 0;
    channels.registerChannel(QString::fromUtf16(qr::kScannerChannel),
                             [&](const QString &, const QCborValue &) -> QCoro::Task<QCborValue> {
                                 ++asked;
                                 // An empty queue answers null, which plays a user who cancels the
                                 // picture; otherwise each press takes the next reply.
                                 const QString reply = replies.isEmpty() ? QString() : replies.takeFirst();
                                 co_return reply.isEmpty() ? QCborValue(nullptr) : QCborValue(reply);
                             });
    // With no camera and no scanner service the press ends in a failure notice; with a service
    // set, as below, it goes to the channel.
    cameras.list.clear();
    selector->closeDialog();
    test::spin(10ms);
    // Works on a copy, so the fixture's own services stay without this scanner.
    SelectorServices withScanner = services;
    withScanner.scanner = std::make_shared<qr::QrScannerService>(channels);
    // The selector from SetUp was built before the scanner was set, so a second one takes its
    // place. It reports into the same calls list.
    auto *own = new ScopeSelector(withScanner, u"Building"_s, 1, u"Barn A"_s,
                                  [this](const QString &t, qint64 i, const QString &n) {
                                      calls << t + u"/"_s + QString::number(i) + u"/"_s + n;
                                  });
    navigator->setRoot(own, u"/chart"_s);
    own->openDialog();
    ASSERT_TRUE(test::waitUntil([&] { return own->dialogContent() != nullptr; }));

    const auto press = [&] {
        own->dialogContent()->scanButton()->click();
        test::spin(20ms);
    };
    // Cancelled: nothing changes, no camera was asked for.
    press();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(cameras.requests, 0);
    EXPECT_TRUE(calls.isEmpty());
    // Another farm's label is refused as a camera's would be.
    replies = {scannedCode(99, u"Coop"_s, 102)};
    press();
    EXPECT_EQ(snack(), u"This QR code belongs to another farm"_s);
    EXPECT_TRUE(calls.isEmpty());
    // This farm's label becomes the choice under its loaded name and closes the dialog.
    replies = {scannedCode(test::SelectorFarm::kFarm, u"Coop"_s, 102)};
    press();
    // One for each press: cancelled, refused and accepted. A refusal here does not ask for another
    // picture by itself.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(calls, QStringList{u"Coop/102/Coop Two"_s});
    EXPECT_EQ(own->label(), u"Coop Two"_s);
    EXPECT_EQ(cameras.alive, 0);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
}

