/*
 * Drives the desktop QR scanner through its channel, as the app would, with cameras, window and
 * file dialog replaced by fakes. A test calls startScan, waits until the sheet or a live
 * controller appears, then feeds a code, presses a button or picks a picture. The outcome lands in
 * reply or error, and done tells that the call has ended. Many tests then also wait for the camera
 * list and the sheet stack to empty, since closing may take further event loop turns. The final
 * test uses the machine's own camera service instead.
 */
#include "qr/widgets/desktopqrscanner.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrimage.h"
#include "qr/widgets/qrscannerservice.h"

#include "engine/channels.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::qr {
namespace {

const QString kChannel = QString::fromUtf16(kScannerChannel);
const QString kMethod = QString::fromUtf16(kScanMethod);

// Stands in for an opened camera. It enters itself in the list it is given and leaves it on
// destruction, so an empty list proves that the scanner let go of its controllers. The list must
// outlive the controller.
class FakeController final : public CameraController {
public:
    explicit FakeController(std::optional<QString> failure, QList<FakeController *> *live)
        : m_failure(std::move(failure)), m_live(live)
    {
        m_live->append(this);
    }
    ~FakeController() override { m_live->removeAll(this); }

    // Being a coroutine, it hands the exception to whoever awaits the task instead of throwing at
    // the call, and a failed start leaves isInitialised false.
    QCoro::Task<> initialise() override
    {
        if (m_failure)
            throw std::runtime_error(m_failure->toStdString());
        m_ready = true;
        co_return;
    }
    bool isInitialised() const override { return m_ready; }
    QWidget *createPreview(QWidget *parent) override
    {
        auto *preview = new QWidget(parent);
        // The tests find the preview by this name; the gradient merely gives screenshots something
        // to show behind the aiming square.
        preview->setObjectName(u"FakePreview"_s);
        preview->setAttribute(Qt::WA_StyledBackground);
        preview->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #35524a, stop:1 #7a6a53);"_s);
        return preview;
    }
    void read(const QString &text) { Q_EMIT codeRead(text); }

private:
    std::optional<QString> m_failure;
    QList<FakeController *> *m_live;
    bool m_ready = false;
};

class FakeCameras final : public CameraService {
public:
    QCoro::Task<CameraPermission> permissionStatus() override { co_return permission; }
    QCoro::Task<CameraPermission> requestPermission() override
    {
        ++requests;
        co_return permission;
    }
    QCoro::Task<QList<CameraDescription>> cameras() override { co_return list; }
    std::unique_ptr<CameraController> createController(const CameraDescription &camera) override
    {
        // Noted before the controller starts, so an attempt that fails in initialise is recorded
        // too.
        opened << camera.id;
        return std::make_unique<FakeController>(failure, &live);
    }

    // The front camera comes first on purpose: opening "back" then shows a choice by direction,
    // not by position.
    QList<CameraDescription> list{{"front", u"Front"_s, LensDirection::Front, 0},
                                  {"back", u"Back"_s, LensDirection::Back, 0}};
    CameraPermission permission = CameraPermission::Granted;
    std::optional<QString> failure;
    int requests = 0;
    QList<QByteArray> opened;
    QList<FakeController *> live;
};

class DesktopQrScannerTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base fixture's SetUp, so the base has to be called by hand,
        // and first, before its window is used.
        test::ScreenFixture::SetUp();
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        window()->setPalette(engine::look::darkPalette());
        // The callbacks look at the fixture when they are called, not now, so a test can still
        // clear the cameras, take the window away or queue pictures after SetUp.
        registerDesktopQrScanner(
            channels, [this]() -> QWidget * { return contextAvailable ? home : nullptr; }, cameras,
            [this] { return t; },
            [this](QWidget *, const QString &title, const QString &) {
                pictureTitles << title;
                return pictures.isEmpty() ? QString() : pictures.takeFirst();
            });
    }

    /// Starts a scan; its reply or error lands in `reply` / `error`.
    void startScan()
    {
        // The fixture travels as an argument: a capture would go with the lambda before the scan ends.
        auto call = [](DesktopQrScannerTest *self) -> QCoro::Task<> {
            try {
                self->reply = co_await self->channels.invoke(kChannel, kMethod);
            } catch (const engine::ChannelError &e) {
                self->error = e.code() + u": "_s + e.message();
            }
            // Set last, after either outcome is stored, so a test that has waited for done can
            // read reply and error at once.
            self->done = true;
        };
        QCoro::connect(call(this), home, [] {});
    }
    // Gives null when no sheet is open or when the top sheet holds something else, which is why
    // tests poll it before using it.
    QrScannerSheet *sheet() const
    {
        auto *frame = qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent());
        return frame ? qobject_cast<QrScannerSheet *>(frame->content()) : nullptr;
    }

public:
    // Public because the table of failing cases changes these through a reference to this class: a
    // test body is in a derived class, which may not reach protected members through a base
    // reference.
    engine::Channels channels;
    FakeCameras cameras;
    bool contextAvailable = true;
    // Empty means no reply yet or an error; a cancelled scan fills it with a CBOR null, so the two
    // stay apart.
    std::optional<QCborValue> reply;
    QString error;
    bool done = false;
    /// The files the user "chooses", one a press; none left reads as a cancelled file dialog.
    QStringList pictures;
    QStringList pictureTitles;
};

TEST_F(DesktopQrScannerTest, RepliesWithTheFirstCodeRead)
{
    startScan();
    // The sheet and the controller need not appear in the same event loop turn, so both are
    // awaited before the code is fed in.
    ASSERT_TRUE(test::waitUntil([&] { return sheet() && !cameras.live.isEmpty(); }));
    EXPECT_EQ(cameras.opened, QList<QByteArray>{"back"});
    EXPECT_EQ(cameras.requests, 0); // already granted
    EXPECT_TRUE(sheet()->statusText().isEmpty());
    EXPECT_NE(sheet()->findChild<QWidget *>(u"FakePreview"_s), nullptr);
    FakeController *controller = cameras.live.first();
    controller->read(u"entityType=Coop&entityId=4"_s);
    // A second code read before the event loop runs again must not replace the first or cause a
    // second reply.
    controller->read(u"entityType=Coop&entityId=5"_s);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->toString(), u"entityType=Coop&entityId=4"_s);
    EXPECT_TRUE(test::waitUntil([&] { return cameras.live.isEmpty(); })); // the camera is released
    EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
}

TEST_F(DesktopQrScannerTest, CancelRepliesNull)
{
    startScan();
    ASSERT_TRUE(test::waitUntil([&] { return sheet() && !cameras.live.isEmpty(); }));
    auto *cancel = sheet()->findChild<QPushButton *>(u"ScannerCancel"_s);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), u"Cancel"_s);
    cancel->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(reply.has_value());
    // A value did arrive, and it is null: cancelling is an answer, not an error.
    EXPECT_TRUE(reply->isNull());
    EXPECT_TRUE(test::waitUntil([&] { return cameras.live.isEmpty(); }));
}

TEST_F(DesktopQrScannerTest, FailsWithoutCameraWindowOrWorkingCamera)
{
    struct Case {
        const char *name;
        std::function<void(DesktopQrScannerTest &)> arrange;
        QString error;
    };
    // The first case lacks both camera and window and expects no_camera, which fixes the order:
    // the camera is looked for before the window. The last case shows the exception's text carried
    // over as the error message.
    const Case cases[] = {
        {"no camera and no window",
         [](DesktopQrScannerTest &f) {
             f.cameras.list.clear();
             f.contextAvailable = false;
         },
         u"no_camera: No camera available"_s},
        {"permission refused",
         [](DesktopQrScannerTest &f) { f.cameras.permission = CameraPermission::PermanentlyDenied; },
         u"PERMISSION_DENIED: Camera permission denied"_s},
        {"no window", [](DesktopQrScannerTest &f) { f.contextAvailable = false; },
         u"no_window: No window to show the scanner in"_s},
        {"camera fails", [](DesktopQrScannerTest &f) { f.cameras.failure = u"device busy"_s; },
         u"camera_failed: device busy"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets in place, so the address of the live list that controllers point to stays the
        // same. It also empties that list, which is sound only because each round ends by waiting
        // for the controllers to go.
        cameras = FakeCameras{};
        contextAvailable = true;
        done = false;
        reply.reset();
        error.clear();
        c.arrange(*this);
        startScan();
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        EXPECT_FALSE(reply.has_value());
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
        EXPECT_TRUE(test::waitUntil([&] { return cameras.live.isEmpty(); }));
    }
}

// A desktop without a camera still reads printed labels: from a photo or a screenshot, through the same reply.
TEST_F(DesktopQrScannerTest, WithoutACameraTheCodeIsReadFromAPicture)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const QString folder = QDir::temp().filePath(u"scanner-pictures-%1"_s.arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    const QString label = QDir(folder).filePath(u"label.png"_s);
    const QString blank = QDir(folder).filePath(u"blank.png"_s);
    const QString notAPicture = QDir(folder).filePath(u"notes.png"_s);
    const QString code = uR"({"farmId":7,"entityType":"Coop","entityId":4})"_s;
    // A photo is rarely the bare code: the label sits somewhere in a larger, lighter picture.
    QImage photo(900, 700, QImage::Format_RGB32);
    photo.fill(QColor(0xd8d2c4));
    {
        // The painter must finish before the picture is saved, hence the block around it.
        QPainter painter(&photo);
        painter.drawImage(QPoint(300, 180), encodeQrImage(code, 8));
    }
    ASSERT_TRUE(photo.save(label));
    QImage empty(300, 300, QImage::Format_RGB32);
    empty.fill(Qt::white);
    ASSERT_TRUE(empty.save(blank));
    {
        // The block closes the file, so its bytes are written out before the scanner opens it.
        QFile file(notAPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    cameras.list.clear();
    startScan();
    // With a window available, a missing camera no longer ends the scan: the sheet opens and
    // offers the picture button instead.
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(sheet()->statusText().startsWith(u"No camera was found"_s));
    auto *fromPicture = sheet()->findChild<QPushButton *>(u"ScannerFromPicture"_s);
    ASSERT_NE(fromPicture, nullptr);
    EXPECT_TRUE(fromPicture->isVisible());

    // A cancelled file dialog, a picture without a code and a file that is no picture keep the sheet open.
    fromPicture->click();
    // No picture is queued yet, so this first press gets an empty path, as from a cancelled
    // dialog. The title is checked right after the click, so the chooser has to be asked within
    // it.
    EXPECT_EQ(pictureTitles, QStringList{u"Choose a picture of a QR code"_s});
    for (const QString &file : {blank, notAPicture}) {
        SCOPED_TRACE(file.toStdString());
        pictures = {file};
        fromPicture->click();
        ASSERT_TRUE(test::waitUntil([&] { return sheet() && sheet()->statusText().startsWith(u"No QR code"_s); }));
        EXPECT_FALSE(done);
        // Puts the earlier status text back; otherwise the next round's wait would be met at once
        // by the "No QR code" left from this one.
        sheet()->showNoCamera();
    }

    pictures = {label};
    fromPicture->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->toString(), code);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    QDir(folder).removeRecursively();
}

TEST_F(DesktopQrScannerTest, OneScanAtATime)
{
    startScan();
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
    QString second;
    // Capturing by reference works here, unlike in startScan, because runTask finishes the
    // coroutine while the lambda and its locals are still in scope.
    auto call = [&]() -> QCoro::Task<> {
        try {
            co_await channels.invoke(kChannel, kMethod);
        } catch (const engine::ChannelError &e) {
            second = e.code();
        }
    };
    EXPECT_TRUE(test::runTask(call()));
    // The second call is refused at once rather than queued, and the first sheet stays open, as
    // the cancel below needs it.
    EXPECT_EQ(second, u"busy"_s);
    sheet()->findChild<QPushButton *>(u"ScannerCancel"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
}

TEST_F(DesktopQrScannerTest, ScannerServiceReadsTheSheetsCode)
{
    QrScannerService service(channels);
    // The outer optional tells that the callback has run, the inner one is what the service
    // returned.
    std::optional<std::optional<QrScanResult>> result;
    QCoro::connect(service.scanAndValidateQr(QPointer<QWidget>(home), 7), home,
                   [&result](std::optional<QrScanResult> r) { result = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return !cameras.live.isEmpty(); }));
    // The farmId matches the 7 passed to the service, so validation accepts the code.
    cameras.live.first()->read(uR"({"farmId":7,"entityType":"Flock","entityId":5,"entityName":"Layers"})"_s);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    ASSERT_TRUE((*result)->isSuccess());
    EXPECT_EQ((*result)->payload->entityName, u"Layers"_s);
}

TEST_F(DesktopQrScannerTest, SheetLooksRight)
{
    // Without this variable only the fixed checks run; with it, a picture of each sheet state is
    // saved as well.
    const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    startScan();
    ASSERT_TRUE(test::waitUntil([&] { return sheet() && !cameras.live.isEmpty(); }));
    test::spin(80ms);
    // The aiming square sits in the middle of the 400-high black area.
    auto *viewport = sheet()->findChild<QWidget *>(u"ScannerViewport"_s);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->height(), 400);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        test::spin(400ms); // the sheet's slide
        EXPECT_TRUE(grab(folder + u"/qr_scanner_sheet.png"_s));
        sheet()->showUnavailable();
        test::spin(40ms);
        EXPECT_TRUE(grab(folder + u"/qr_scanner_sheet_unavailable.png"_s));
        sheet()->showNoCamera();
        test::spin(40ms);
        EXPECT_TRUE(grab(folder + u"/qr_scanner_sheet_no_camera.png"_s));
    }
    // Called again outside the block, because the screenshots end on the no-camera state and a run
    // without them has not left the scanning state.
    sheet()->showUnavailable();
    EXPECT_EQ(sheet()->statusText(), u"Camera not available"_s);
    sheet()->findChild<QPushButton *>(u"ScannerCancel"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
}

} // namespace
} // namespace tolvane::qr

namespace tolvane::qr {
namespace {

// The machine's own cameras, through Qt Multimedia. Test machines have none; where one is connected there is
// nothing fixed to check.
TEST(SystemCameraService, WithoutCameraNothingIsGrantedAndTheScanFails)
{
    CameraService &system = systemCameraService();
    const std::optional<QList<CameraDescription>> cameras = test::runTask(system.cameras());
    ASSERT_TRUE(cameras.has_value());
    // With a camera attached, permission and scan results depend on the machine, so nothing can be
    // expected of them.
    if (!cameras->isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    EXPECT_EQ(test::runTask(system.permissionStatus()), CameraPermission::Denied);
    EXPECT_EQ(test::runTask(system.requestPermission()), CameraPermission::Denied);

    engine::Channels channels;
    // No window is given either, yet the message below names the camera, in line with the order
    // checked in the failing cases above.
    registerDesktopQrScanner(channels, [] { return nullptr; }, system);
    QrScannerService service(channels);
    const auto result = test::runTask(service.scanAndValidateQr(QPointer<QWidget>(), 3));
    // The outer optional comes from runTask, the inner one from the service; both must be filled
    // before the result is read.
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ((*result)->status, QrScanStatus::CameraError);
    EXPECT_EQ((*result)->message, u"Scanner error: No camera available"_s);
    // What the person reads: the plain text, not the scanner's code.
    EXPECT_EQ(scanFailureKey(**result), u"scopeSelector.qrScanner.noCamerasAvailable"_s);
}

} // namespace
} // namespace tolvane::qr
