/*
 * Runs one scan from the channel call to a checked result. The reply goes through the QR parser
 * and then the farm check, and failures on the way are turned into results instead of being thrown
 * on. A denied camera permission takes a longer path: a dialog offers the settings, and the scan
 * ends as denied whatever the answer. The context widget may vanish at each wait for the user, so
 * it is tested again afterwards.
 */
#include "qr/widgets/qrscannerservice.h"

#include "engine/channels.h"
#include "engine/widgets/navigator.h"
#include "qr/widgets/camerapermissiondialog.h"
#include "engine/widgets/dialoghost.h"

#include <QtCore/QCborValue>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

/// The scanner's reply: the text read, or none when the user cancelled. Any failure is thrown.
QCoro::Task<std::optional<QString>> callScannerChannel(engine::Channels &channels)
{
    const QCborValue reply = co_await channels.invoke(QString::fromUtf16(kScannerChannel),
                                                      QString::fromUtf16(kScanMethod));
    // Only an absent reply counts as cancelled here; an empty text passes through, and
    // scanAndValidateQr treats it as cancelled too.
    if (reply.isNull() || reply.isUndefined())
        co_return std::nullopt;
    if (!reply.isString())
        throw std::runtime_error("the scanner replied with something other than a text");
    co_return reply.toString();
}

// Only a successful result with a known current farm is checked; everything else passes unchanged.
// With farm 3 selected, a code of farm 7 is refused, while codes of farm 3 or farm 0 pass.
QrScanResult checkFarm(QrScanResult result, std::optional<qint64> currentFarmId)
{
    if (!result.isSuccess() || !currentFarmId)
        return result;
    const QrPayload &payload = *result.payload;
    // A code made without a farm (farm id 0) names an entity of whichever farm is selected.
    if (payload.farmId == 0 || payload.farmId == *currentFarmId)
        return result;
    QrScanResult refused = QrScanResult::failure(QrScanStatus::WrongFarm, u"QR code belongs to farm \""_s
                                                     + payload.farmName + u"\" (ID: "_s
                                                     + QString::number(payload.farmId) + u")"_s);
    // The screens name the other farm from the code itself, not from the message.
    refused.payload = payload;
    return refused;
}

} // namespace

QrScannerService::QrScannerService(engine::Channels &channels, std::shared_ptr<const locale::Translations> translations)
    : m_channels(channels), m_translations(std::move(translations))
{
}

QCoro::Task<std::optional<QrScanResult>> QrScannerService::scanAndValidateQr(QPointer<QWidget> context,
                                                                            std::optional<qint64> currentFarmId)
{
    // These outlive the try block because C++ forbids co_await inside a catch handler: the
    // handlers only record what happened, and the dialog is awaited below.
    QString failure;
    QString code;
    bool permissionDenied = false;
    try {
        const std::optional<QString> text = co_await callScannerChannel(m_channels);
        if (!text || text->isEmpty())
            co_return QrScanResult::cancelled();
        co_return checkFarm(parseQrText(*text), currentFarmId);
    } catch (const engine::ChannelError &error) {
        failure = error.message().isEmpty() ? error.code() : error.message();
        code = error.code();
        permissionDenied = QString::fromUtf8(error.what()).contains(u"PERMISSION_DENIED"_s);
    } catch (const std::exception &error) {
        // This also takes the error for a reply that is not a text; `code` stays empty and the
        // result is a camera error.
        failure = QString::fromUtf8(error.what());
    }
    if (!permissionDenied) {
        // The message and code are for the program; the screens show the plain text of scanFailureKey.
        QrScanResult result = QrScanResult::failure(QrScanStatus::CameraError, u"Scanner error: "_s + failure);
        result.code = code;
        co_return result;
    }
    if (!context)
        co_return std::nullopt;
    const std::optional<bool> openSettings = co_await showCameraPermissionDialog(context, m_translations);
    // A dialog dismissed without an answer counts like "Cancel".
    if (openSettings.value_or(false))
        co_await openApplicationSettings();
    // The widget may have been destroyed while the dialog was open; the QPointer is null then.
    if (!context)
        co_return std::nullopt;
    co_return QrScanResult::failure(QrScanStatus::PermissionDenied, u"Camera permission denied"_s);
}

QCoro::Task<std::optional<bool>> showCameraPermissionDialog(QPointer<QWidget> context,
                                                            std::shared_ptr<const locale::Translations> translations)
{
    if (!context)
        co_return std::nullopt;
    // The dialog gets a plain pointer to the table; the shared pointer in this coroutine's frame
    // keeps the table alive while the answer is awaited.
    std::shared_ptr<engine::Completion> completion =
        engine::showCentredDialog(context, new CameraPermissionDialog(translations.get()), true, 0.85);
    if (!completion)
        co_return std::nullopt;
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<bool>(value);
}

QCoro::Task<bool> openApplicationSettings()
{
    co_return false;
}

} // namespace tolvane::qr
