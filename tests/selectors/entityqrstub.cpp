// A stand-in for the QR scanner service while its own code is not in this tree: the scanner channel's reply
// text is read as the JSON form of a code. Delete this file when the real service lands.
#include "engine/channels.h"
#include "qr/qrpayload.h"
#include "qr/widgets/qrscannerservice.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

// The multi-argument arg() replaces the markers in one pass, so a farm name that itself contains
// "%3" is left as it is. That overload takes strings, hence the converted numbers.
QString QrPayload::toString() const
{
    return u"TolvaneQRResult(farmId: %1, farmName: %2, entityType: %3, entityId: %4, entityName: %5)"_s.arg(
        QString::number(farmId), farmName, entityType, QString::number(entityId), entityName);
}

QrScanResult QrScanResult::success(QrPayload payload)
{
    return {QrScanStatus::Success, std::move(payload), std::nullopt};
}
QrScanResult QrScanResult::failure(QrScanStatus status, QString message)
{
    return {status, std::nullopt, std::move(message)};
}
// Value-initialises the result, so it depends on the default status of QrScanResult meaning a
// cancelled scan.
QrScanResult QrScanResult::cancelled()
{
    return {};
}

QrScanResult parseQrText(const QString &text)
{
    // Malformed text gives a null document, which fails isObject() just as a JSON array does.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return QrScanResult::failure(QrScanStatus::ParseError, u"Failed to parse QR code"_s);
    const QJsonObject object = document.object();
    QrPayload payload;
    // Missing or mistyped fields don't fail the parse: toInteger() falls back to 0 and toString()
    // to an empty string. The text "{}" therefore succeeds with farmId 0.
    payload.farmId = object.value(u"farmId"_s).toInteger();
    payload.farmName = object.value(u"farmName"_s).toString();
    payload.entityType = object.value(u"entityType"_s).toString();
    payload.entityId = object.value(u"entityId"_s).toInteger();
    payload.entityName = object.value(u"entityName"_s).toString();
    if (object.value(u"metadata"_s).isObject())
        payload.metadata = object.value(u"metadata"_s).toObject().toVariantMap();
    payload.rawText = text;
    return QrScanResult::success(std::move(payload));
}

QrScannerService::QrScannerService(engine::Channels &channels) : m_channels(channels) {}

QCoro::Task<std::optional<QrScanResult>> QrScannerService::scanAndValidateQr(QPointer<QWidget>,
                                                                             std::optional<qint64> currentFarmId)
{
    const QCborValue reply = co_await m_channels.invoke(QStringView(kScannerChannel).toString(), QStringView(kScanMethod).toString());
    // A reply that isn't a string also reads as empty here and counts as a cancelled scan.
    const QString text = reply.toString();
    if (text.isEmpty())
        co_return QrScanResult::cancelled();
    // Checked ahead of the parser, so overlong text is never parsed as JSON.
    if (text.size() > kMaxQrTextLength)
        co_return QrScanResult::failure(QrScanStatus::ParseError, u"QR code is too long"_s);
    QrScanResult result = parseQrText(text);
    // isSuccess() comes first because a failed result has no payload to look into. With current
    // farm 5, a code for farm 7 is refused, while one with farmId 0 passes, as does any farm when
    // no current one is given.
    if (result.isSuccess() && currentFarmId && result.payload->farmId != 0 && result.payload->farmId != *currentFarmId)
        co_return QrScanResult::failure(QrScanStatus::WrongFarm,
                                        u"QR code belongs to farm \"%1\" (ID: %2)"_s.arg(
                                            result.payload->farmName, QString::number(result.payload->farmId)));
    co_return result;
}

} // namespace tolvane::qr
