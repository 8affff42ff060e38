/*
 * Runs the scanner service against a fake scanner on its channel and checks what each reply or
 * error turns into. `replyWith` and `failWith` register the fake; a scan then parses the reply and
 * compares the code's farm with the current one. A refused camera permission opens a dialog, and
 * the scan stays pending until that is answered or dismissed. Tests without a dialog run the task
 * to its end, while the dialog tests connect a callback and operate the dialog in the meantime.
 */
#include "qr/widgets/camerapermissiondialog.h"
#include "qr/widgets/qrscannerservice.h"

#include "engine/channels.h"
#include "locale/translations.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <QtCore/QDir>
#include <QtWidgets/QPushButton>

#include "engine/widgets/look.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::qr {
namespace {

const QString kServiceChannel = QString::fromUtf16(kScannerChannel);

/// The English table's words for `key`: what the prompt shows without a table.
QString english(const QString &key)
{
    static const std::shared_ptr<const locale::Translations> table = locale::Translations::load(u"en"_s);
    return table->translate(key);
}

class QrScannerServiceTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        test::ScreenFixture::SetUp();
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        window()->setPalette(engine::look::darkPalette());
    }

    /// The scanner answers every call with `reply`.
    void replyWith(QCborValue reply)
    {
        // A test may register several times in a row; it counts on the newest handler answering.
        channels.registerChannel(kServiceChannel,
                                 [this, reply](const QString &method, const QCborValue &) -> QCoro::Task<QCborValue> {
                                     methods << method;
                                     // A coroutine lambda reads its captures from the lambda
                                     // object, so that object has to live until the call has
                                     // ended.
                                     co_return reply;
                                 });
    }
    void failWith(const QString &code, const QString &message)
    {
        channels.registerChannel(kServiceChannel,
                                 [code, message](const QString &, const QCborValue &) -> QCoro::Task<QCborValue> {
                                     throw engine::ChannelError(code, message);
                                     // Never reached, but it makes the lambda a coroutine: the
                                     // error is then stored in the task and thrown at the caller's
                                     // `co_await`, not out of the handler call itself.
                                     co_return QCborValue();
                                 });
    }
    std::optional<QrScanResult> scan(std::optional<qint64> farm, QWidget *context = nullptr)
    {
        const QPointer<QWidget> guarded(context ? context : home);
        // Two empty cases fall together here: a task without a value and a scan that gave no
        // result. A test that must tell them apart calls `runTask` itself.
        return test::runTask(service.scanAndValidateQr(guarded, farm), 3s).value_or(std::nullopt);
    }

    engine::Channels channels;
    QrScannerService service{channels};
    QStringList methods;
};

struct ReplyCase {
    const char *name;
    QCborValue reply;
    std::optional<qint64> currentFarm;
    QrScanStatus status;
    std::optional<QString> message{};
};

TEST_F(QrScannerServiceTest, TurnsRepliesIntoResults)
{
    const QString north = uR"({"farmId":7,"farmName":"North","entityType":"Coop","entityId":4,"entityName":"C"})"_s;
    // The farm rows use a code of farm 7: with farm 3 selected it is refused, with 7 it passes,
    // and without a selected farm nothing is compared. A code that names no farm passes even with
    // farm 3 selected.
    const ReplyCase cases[] = {
        {"null cancels", QCborValue(nullptr), 3, QrScanStatus::Cancelled},
        {"empty text cancels", QCborValue(u""_s), 3, QrScanStatus::Cancelled},
        {"another farm's code", QCborValue(north), 3, QrScanStatus::WrongFarm,
         u"QR code belongs to farm \"North\" (ID: 7)"_s},
        {"the selected farm's code", QCborValue(north), 7, QrScanStatus::Success},
        {"no farm loaded: no farm check", QCborValue(north), std::nullopt, QrScanStatus::Success},
        {"a code without farm passes", QCborValue(u"entityType=Coop&entityId=4"_s), 3, QrScanStatus::Success},
        {"the parse's failure", QCborValue(u"hello"_s), 3, QrScanStatus::InvalidFormat,
         u"QR code format not recognized. Expected Tolvane format."_s},
        {"a reply that is no text", QCborValue(42), 3, QrScanStatus::CameraError},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        replyWith(c.reply);
        const std::optional<QrScanResult> result = scan(c.currentFarm);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, c.status);
        // A refused code keeps what it names, so the screens can name its farm.
        const bool named = c.status == QrScanStatus::Success || c.status == QrScanStatus::WrongFarm;
        EXPECT_EQ(result->payload.has_value(), named);
        if (c.status == QrScanStatus::WrongFarm) {
            EXPECT_EQ(scannedFarmName(*result), u"North"_s);
        }
        if (c.message) {
            EXPECT_EQ(result->message, c.message);
        }
        if (c.status == QrScanStatus::Cancelled) {
            EXPECT_EQ(*result, QrScanResult::cancelled());
        }
    }
    // One scanner call for each of the eight rows; a new row changes this number.
    EXPECT_EQ(methods.size(), 8);
    EXPECT_EQ(methods.value(0), u"scanQR"_s);
}

TEST_F(QrScannerServiceTest, MissingScannerIsACameraError)
{
    // No handler is registered yet, so the call itself fails and the channel's own text appears
    // behind the prefix.
    const std::optional<QrScanResult> result = scan(3);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, QrScanStatus::CameraError);
    EXPECT_EQ(result->message, u"Scanner error: No handler for channel com.tolvane.qr_scanner"_s);

    failWith(u"camera_failed"_s, u"busy device"_s);
    const std::optional<QrScanResult> failed = scan(3);
    EXPECT_EQ(failed->message, u"Scanner error: busy device"_s);
    EXPECT_EQ(failed->code, u"camera_failed"_s);
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(QrScannerServiceTest, RefusedPermissionAsksToOpenSettings)
{
    failWith(u"PERMISSION_DENIED"_s, u"Camera access was refused"_s);
    for (const QString &answer : {english(u"cameraPermission.openSettings"_s),
                                  english(u"cameraPermission.cancel"_s)}) {
        SCOPED_TRACE(answer.toStdString());
        // The outer optional tells whether the scan has finished, the inner one whether it gave a
        // result.
        std::optional<std::optional<QrScanResult>> result;
        // Connected instead of run to its end: the scan cannot finish before a button is clicked
        // below, so waiting for it here would keep the test from ever reaching the click.
        QCoro::connect(service.scanAndValidateQr(QPointer<QWidget>(home), 3), home,
                       [&result](std::optional<QrScanResult> r) { result = std::move(r); });
        ASSERT_TRUE(test::waitUntil([&] { return topDialog<CameraPermissionDialog>() != nullptr; }));
        auto *dialog = topDialog<CameraPermissionDialog>();
        // A picture is taken only when the variable names a folder; an ordinary run skips this.
        if (const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            test::spin(80ms);
            EXPECT_TRUE(grab(folder + u"/camera_permission_dialog.png"_s));
        }
        EXPECT_TRUE(shows(dialog, english(u"cameraPermission.title"_s)));
        EXPECT_TRUE(shows(dialog, english(u"cameraPermission.message"_s)));
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == answer)
                button->click();
        }
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
        // Both answers end in the same denial, the one that opens the settings as well.
        EXPECT_EQ((*result)->status, QrScanStatus::PermissionDenied);
        EXPECT_EQ((*result)->message, u"Camera permission denied"_s);
        // The sheet has to be gone before the next round, or `topDialog` could find the old
        // dialog.
        EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    }
}

TEST_F(QrScannerServiceTest, RefusedPermissionWithoutScreenGivesNothing)
{
    failWith(u"PERMISSION_DENIED"_s, u"refused"_s);
    const QPointer<QWidget> gone;
    // Called directly, because `scan` would replace the missing widget with `home`. With nothing
    // to show the dialog on, the scan ends with no result rather than a denial.
    const auto result = test::runTask(service.scanAndValidateQr(gone, 3), 3s);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(QrScannerServiceTest, DismissedPermissionDialogStillDenies)
{
    failWith(u"PERMISSION_DENIED"_s, u"refused"_s);
    std::optional<std::optional<QrScanResult>> result;
    QCoro::connect(service.scanAndValidateQr(QPointer<QWidget>(home), 3), home,
                   [&result](std::optional<QrScanResult> r) { result = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return topDialog<CameraPermissionDialog>() != nullptr; }));
    // Closes the sheet without pressing either button, so the prompt ends without an answer.
    EXPECT_EQ(test::runTask(navigator->requestDismissTopSheet()), true);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->status, QrScanStatus::PermissionDenied);
}

TEST(OpenApplicationSettings, DesktopHasNoSettingsPage)
{
    // An empty optional is not equal to `false`, so the task has to end and report false for this
    // to pass.
    EXPECT_EQ(test::runTask(openApplicationSettings()), false);
}

TEST_F(QrScannerServiceTest, PermissionPromptSpeaksTheChosenLanguage)
{
    // A second service on the same channels, differing only in its table; the fixture's `service`
    // is given none and prompts in English.
    QrScannerService german{channels, locale::Translations::load(u"de"_s)};
    failWith(u"PERMISSION_DENIED"_s, u"refused"_s);
    std::optional<std::optional<QrScanResult>> result;
    QCoro::connect(german.scanAndValidateQr(QPointer<QWidget>(home), 3), home,
                   [&result](std::optional<QrScanResult> r) { result = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return topDialog<CameraPermissionDialog>() != nullptr; }));
    auto *dialog = topDialog<CameraPermissionDialog>();
    EXPECT_TRUE(shows(dialog, u"Kamerazugriff"_s));
    EXPECT_FALSE(shows(dialog, english(u"cameraPermission.title"_s)));
    // Cancelling ends the scan while `german` and `result` still exist; the callback writes into
    // `result`, so the test waits for it before leaving.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == u"Abbrechen"_s)
            button->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
}

} // namespace
} // namespace tolvane::qr
