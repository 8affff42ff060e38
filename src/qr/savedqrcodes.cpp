/*
 * Turns a farm entity into the JSON text a QR code carries, and turns the records of generated
 * codes into stored JSON texts and back. Writing uses ordered JSON, so members come out in the
 * order they are set; reading looks members up by name and accepts them in another order.
 * `readSavedQrCodes` passes each stored text through `fromJsonText` and sorts what could be read.
 * The file helpers build the PNG and PDF names, and `isOwnQrFile` later tests a path against the
 * name form `qrFileName` produces. No state is kept here: the time comes in as an argument.
 */
#include "qr/savedqrcodes.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

using Json = nlohmann::ordered_json;

Json jsonValue(const QVariant &value)
{
    // The stored type is tested before null, so a null QString is written as "" while an invalid
    // variant becomes JSON null.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        break;
    }
    if (!value.isValid() || value.isNull())
        return nullptr;
    // Other types go out as text; one without a text conversion, such as a map, gives "".
    return value.toString().toStdString();
}

/// The order the entity selector names an animal's facts in; other members follow in their own order.
const QStringList kMetadataOrder{u"currentAnimalCount"_s, u"animalTypeId"_s, u"typeName"_s, u"flockId"_s, u"pathId"_s};

Json metadataJson(const QVariantMap &metadata)
{
    // An explicit object, because a default JSON value is null: empty metadata is written as {}
    // and not as null.
    Json out = Json::object();
    for (const QString &key : kMetadataOrder)
        if (metadata.contains(key))
            out[key.toStdString()] = jsonValue(metadata.value(key));
    // A QVariantMap iterates in ascending key order, so the keys "zeta", "flockId" and "alpha" are
    // written as flockId, alpha, zeta.
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        if (!kMetadataOrder.contains(it.key()))
            out[it.key().toStdString()] = jsonValue(it.value());
    return out;
}

/// The text member, "" when absent or null; throws on another type.
QString textMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    // A number or another non-text value throws here; `fromJsonText` catches that and refuses the
    // record.
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString qrTimestamp(const QDateTime &time)
{
    // `fromJsonText` reads this form back as local time because it names no zone. Milliseconds are
    // padded to three digits: 5 ms is written as ".005".
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString buildQrPayload(qint64 farmId, const QString &farmName, const QrEntity &entity, const QDateTime &generatedAt)
{
    Json payload = Json::object();
    payload["type"] = "tolvane_entity";
    payload["farmId"] = farmId;
    payload["farmName"] = farmName.toStdString();
    payload["entityType"] = entity.kind.toStdString();
    payload["entityId"] = entity.id;
    payload["entityName"] = entity.name.toStdString();
    payload["timestamp"] = qrTimestamp(generatedAt).toStdString();
    payload["metadata"] = metadataJson(entity.metadata);
    return QString::fromStdString(payload.dump());
}

QString SavedQrCode::toJsonText() const
{
    Json out = Json::object();
    out["qrData"] = qrData.toStdString();
    out["entityType"] = entityType.toStdString();
    out["entityId"] = entityId;
    out["entityName"] = entityName.toStdString();
    out["farmName"] = farmName.toStdString();
    out["filePath"] = filePath.toStdString();
    out["createdAt"] = qrTimestamp(createdAt).toStdString();
    return QString::fromStdString(out.dump());
}

std::optional<SavedQrCode> SavedQrCode::fromJsonText(const QString &text, const QDateTime &now)
{
    // With exceptions switched off, broken text gives a discarded value that is no object, so the
    // one check below covers it along with arrays and plain numbers.
    const nlohmann::json object = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    try {
        SavedQrCode code;
        code.qrData = textMember(object, "qrData");
        code.entityType = textMember(object, "entityType");
        code.entityName = textMember(object, "entityName");
        code.farmName = textMember(object, "farmName");
        code.filePath = textMember(object, "filePath");
        // Absent or null leaves the id 0, but the text "17" or the number 17.0 refuses the whole
        // record.
        if (const auto id = object.find("entityId"); id != object.end() && !id->is_null()) {
            if (!id->is_number_integer())
                return std::nullopt;
            code.entityId = id->get<qint64>();
        }
        QDateTime created;
        if (const auto at = object.find("createdAt"); at != object.end() && at->is_string())
            created = QDateTime::fromString(QString::fromStdString(at->get<std::string>()), Qt::ISODateWithMs);
        // A record with an unreadable time is kept and sorts as if just made.
        code.createdAt = created.isValid() ? created : now;
        return code;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

SavedQrCodeList readSavedQrCodes(const QStringList &stored, const QDateTime &now)
{
    SavedQrCodeList list;
    for (const QString &text : stored) {
        if (std::optional<SavedQrCode> code = SavedQrCode::fromJsonText(text, now))
            list.codes.push_back(std::move(*code));
        else
            list.unreadable.append(text);
    }
    // Stable, so codes with the same time keep their stored order.
    std::stable_sort(list.codes.begin(), list.codes.end(),
                     [](const SavedQrCode &a, const SavedQrCode &b) { return a.createdAt > b.createdAt; });
    return list;
}

QString qrCodesFolder(const QString &documentsFolder)
{
    return QDir(documentsFolder).filePath(u"qr_codes"_s);
}

// `isOwnQrFile` accepts the name later only if `kind` consists of ASCII letters.
QString qrFileName(const QString &kind, qint64 id, qint64 msecsSinceEpoch)
{
    return u"qr_%1_%2_%3.png"_s.arg(kind).arg(id).arg(msecsSinceEpoch);
}

bool isOwnQrFile(const QString &path, const QString &folder)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // The canonical path is empty for a file that does not exist. The folder is resolved as well,
    // so a documents folder reached through a link still compares equal.
    const QString canonical = file.canonicalFilePath();
    const QString canonicalFolder = QDir(folder).canonicalPath();
    if (canonical.isEmpty() || canonicalFolder.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    // The id may be negative and one further number may follow: "qr_Flock_17_1736072430123_2.png"
    // matches, "qr_Flock_17.png" does not.
    static const QRegularExpression name(u"^qr_[A-Za-z]+_-?\\d+_\\d+(_\\d+)?\\.png$"_s);
    const QFileInfo resolved(canonical);
    // The directory of the link's target counts, so a link inside the folder that leads elsewhere
    // is refused.
    return resolved.absolutePath() == canonicalFolder && name.match(resolved.fileName()).hasMatch();
}

QString qrPdfFileName(const QString &farmName, qint64 msecsSinceEpoch)
{
    QString safe;
    for (const QChar c : farmName) {
        // Works on UTF-16 units: "Hof/Nord" becomes "Hof_Nord", and a character stored as a
        // surrogate pair becomes two "_".
        const bool keep = c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_';
        safe.append(keep ? c : u'_');
    }
    // Only an empty or blank name ends up as "Farm"; "///" has already become "___" and stays.
    safe = safe.trimmed().left(80);
    if (safe.isEmpty())
        safe = u"Farm"_s;
    return u"QR_Codes_%1_%2.pdf"_s.arg(safe).arg(msecsSinceEpoch);
}

} // namespace tolvane::qr
