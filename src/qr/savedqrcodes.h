#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>
#include <vector>

namespace tolvane::qr {

/// The farm entity a generated code names, as the entity selector gave it.
struct QrEntity {
    QString kind{};
    qint64 id = 0;
    QString name{};
    QVariantMap metadata{};
};

/// "2025-01-05T14:03:09.123": local time, milliseconds, no zone.
QString qrTimestamp(const QDateTime &time);

/// The compact JSON text a generated code carries: "type", "farmId", "farmName", "entityType", "entityId",
/// "entityName", "timestamp", "metadata" in this order, non-ASCII characters as they are.
QString buildQrPayload(qint64 farmId, const QString &farmName, const QrEntity &entity, const QDateTime &generatedAt);

/// One generated code and its PNG file.
struct SavedQrCode {
    QString qrData{};
    QString entityType{};
    qint64 entityId = 0;
    QString entityName{};
    QString farmName{};
    QString filePath{};
    QDateTime createdAt{};

    /// The compact JSON text stored for it.
    QString toJsonText() const;
    /// Reads a stored text; none when it is not the JSON of an object or a member has the wrong type. A missing
    /// or unreadable "createdAt" becomes `now`.
    static std::optional<SavedQrCode> fromJsonText(const QString &text, const QDateTime &now);
    bool operator==(const SavedQrCode &) const = default;
};

/// The stored strings read as codes, newest first; the strings that could not be read are kept apart so that a
/// later save writes them back instead of dropping them.
struct SavedQrCodeList {
    std::vector<SavedQrCode> codes{};
    QStringList unreadable{};
};
SavedQrCodeList readSavedQrCodes(const QStringList &stored, const QDateTime &now);

/// The folder the codes' PNG files live in: "qr_codes" under the documents folder.
QString qrCodesFolder(const QString &documentsFolder);
/// "qr_Flock_17_1736072430123.png".
QString qrFileName(const QString &kind, qint64 id, qint64 msecsSinceEpoch);
/// Whether `path` is an existing PNG of ours: a "qr_*.png" file directly inside `folder`, symbolic links resolved.
/// Stored paths are only trusted this far, so a changed store cannot make us show, share or delete other files.
bool isOwnQrFile(const QString &path, const QString &folder);

/// "QR_Codes_<farm>_<ms>.pdf", the farm name reduced to letters, digits, blanks, "-" and "_" (others become "_"),
/// at most 80 characters, "Farm" when nothing is left.
QString qrPdfFileName(const QString &farmName, qint64 msecsSinceEpoch);

} // namespace tolvane::qr
