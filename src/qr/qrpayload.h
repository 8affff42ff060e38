#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// The entity a scanned text names. Everything in it comes from outside: it is only a claim, which the
/// screens check against the loaded farm data before they act on it.
struct QrPayload {
    qint64 farmId = 0;
    QString farmName{};
    QString entityType{};
    qint64 entityId = 0;
    QString entityName{};
    /// Only the JSON form fills it.
    std::optional<QVariantMap> metadata{};
    /// The scanned text exactly as received.
    QString rawText{};

    /// "TolvaneQRResult(farmId: 7, farmName: ..., entityType: ..., entityId: ..., entityName: ...)".
    QString toString() const;
    bool operator==(const QrPayload &) const = default;
};

enum class QrScanStatus { Success, InvalidFormat, ParseError, WrongFarm, CameraError, PermissionDenied, Cancelled };

/// The outcome of one scan: a payload with `Success`, a message with every failure, neither when cancelled.
struct QrScanResult {
    QrScanStatus status = QrScanStatus::Cancelled;
    std::optional<QrPayload> payload{};
    /// For the program and the log: what went wrong, in its own words. Never shown as it stands.
    std::optional<QString> message{};
    /// The scanner's failure code ("no_camera"), where it gave one.
    QString code{};

    static QrScanResult success(QrPayload payload);
    static QrScanResult failure(QrScanStatus status, QString message);
    static QrScanResult cancelled();
    bool isSuccess() const { return status == QrScanStatus::Success && payload.has_value(); }
    bool operator==(const QrScanResult &) const = default;
};

/// The translation key of what a person reads for the failed scan `result`: a plain text for each kind of
/// failure, never the scanner's code or message.
QString scanFailureKey(const QrScanResult &result);

/// The farm a refused code names, by the name it carries ("Another farm" in the language of `t` when it carries
/// none; the English table's without a table).
QString scannedFarmName(const QrScanResult &result, const locale::Translations *t = nullptr);

/// Longest scanned text we read: every code we print is far below it, and a longer text is refused before it
/// is parsed.
inline constexpr qsizetype kMaxQrTextLength = 4096;

/// Decides which form the text has (JSON object, "tolvane://" URL, query string) and reads it. Never throws:
/// errors become `ParseError` results.
QrScanResult parseQrText(const QString &text);

} // namespace tolvane::qr
