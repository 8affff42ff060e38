#include "qr/qrpayload.h"

#include "locale/translations.h"

#include <QtCore/QHash>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <nlohmann/json.hpp>

#include <cctype>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

/// A failure inside one of the readers; its text follows "Failed to parse QR code: ".
class ParseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text goes into the exception as UTF-8 and parseQrText reads it back as UTF-8, so names with
// accents survive the trip.
[[noreturn]] void fail(const QString &text)
{
    throw ParseFailure(text.toStdString());
}

const char *jsonTypeName(const nlohmann::json &value)
{
    // Must come before is_number(), which is true for floats as well; in the other order 1.5 would
    // be reported as an "int".
    if (value.is_number_float())
        return "double";
    if (value.is_number())
        return "int";
    if (value.is_string())
        return "String";
    if (value.is_boolean())
        return "bool";
    if (value.is_array())
        return "List";
    if (value.is_object())
        return "Map";
    return "Null";
}

// Gives messages such as: member "farmId" has type 'String', expected 'int'.
[[noreturn]] void typeError(const char *member, const nlohmann::json &value, const char *expected)
{
    fail(u"member \"%1\" has type '%2', expected '%3'"_s.arg(QLatin1StringView(member),
                                                              QLatin1StringView(jsonTypeName(value)),
                                                              QLatin1StringView(expected)));
}

/// The member's value, or nullptr when it is absent or null (both take the default).
const nlohmann::json *member(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the object itself, so it is valid only while the parsed document lives and stays
    // unchanged.
    return &*it;
}

qint64 integerMember(const nlohmann::json &object, const char *name)
{
    const nlohmann::json *value = member(object, name);
    if (!value)
        return 0;
    // The parser stores every non-negative integer as unsigned, so ordinary ids take this branch.
    // The range check has to precede the cast: 9223372036854775808, one above the qint64 maximum,
    // would otherwise turn negative.
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(u"member \"%1\" is out of the integer range"_s.arg(QLatin1StringView(name)));
        return static_cast<qint64>(value->get<std::uint64_t>());
    }
    if (!value->is_number_integer())
        typeError(name, *value, "int");
    // For parsed text this is the branch of negative integers.
    return value->get<std::int64_t>();
}

QString stringMember(const nlohmann::json &object, const char *name)
{
    const nlohmann::json *value = member(object, name);
    if (!value)
        return {};
    if (!value->is_string())
        typeError(name, *value, "String");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

// Recurses through arrays and objects, so nested metadata keeps its shape. Non-negative integers
// arrive as unsigned variants and negative ones as signed, which matters to code that checks the
// variant's type.
QVariant toVariant(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return QVariant::fromValue(nullptr);
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case nlohmann::json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const nlohmann::json &item : value)
            list.append(toVariant(item));
        return list;
    }
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    // JSON text does not produce these two kinds; they end as an invalid QVariant, unlike a JSON
    // null, which becomes a variant holding nullptr.
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return {};
}

QrScanResult readJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::parse_error &error) {
        fail(QString::fromUtf8(error.what()));
    }
    if (!document.is_object())
        fail(u"the JSON value is a '%1', not an object"_s.arg(QLatin1StringView(jsonTypeName(document))));
    // Either key is enough, and only its presence counts: {"farmId": null} passes and yields
    // farmId 0. Other objects are returned as InvalidFormat rather than thrown, so they are not
    // reported as parse errors.
    if (!document.contains("farmId") && !document.contains("entityType"))
        return QrScanResult::failure(QrScanStatus::InvalidFormat, u"QR code is not in Tolvane format"_s);

    QrPayload payload;
    payload.farmId = integerMember(document, "farmId");
    payload.farmName = stringMember(document, "farmName");
    payload.entityType = stringMember(document, "entityType");
    payload.entityId = integerMember(document, "entityId");
    payload.entityName = stringMember(document, "entityName");
    // Checked for its type only: the generation time is not part of what a code names.
    stringMember(document, "timestamp");
    // Absent or null metadata leaves the payload's default; of the three forms, JSON is the one
    // that fills this field.
    if (const nlohmann::json *metadata = member(document, "metadata")) {
        if (!metadata->is_object())
            typeError("metadata", *metadata, "Map");
        payload.metadata = toVariant(*metadata).toMap();
    }
    payload.rawText = text;
    return QrScanResult::success(std::move(payload));
}

/// Percent escapes decoded as UTF-8; with `plusIsSpace` a "+" is a space first (form encoding).
QString decodeComponent(QStringView encoded, bool plusIsSpace)
{
    QByteArray bytes = encoded.toUtf8();
    // Has to happen before the escapes are decoded: a literal plus sent as "%2B" then stays "+",
    // while "a+b" becomes "a b".
    if (plusIsSpace)
        bytes.replace('+', ' ');
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded.append(bytes[i]);
            continue;
        }
        const auto hex = [&](qsizetype at) { return at < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[at])); };
        // Both digits must exist, so "100%" and "%4" at the end of the text fail here, as does
        // "%zz".
        if (!hex(i + 1) || !hex(i + 2))
            fail(u"Illegal percent encoding in URI"_s);
        decoded.append(static_cast<char>(QByteArray(bytes.constData() + i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    // Decoded once all bytes are collected, because one character may span several escapes:
    // "%C3%BC" is two bytes but a single "ü". A byte such as %FF, which UTF-8 does not allow, is
    // an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(decoded);
    if (utf8.hasError())
        fail(u"Invalid UTF-8 in URI escape"_s);
    return text;
}

/// An application/x-www-form-urlencoded query: pairs split at "&", name and value at the first "=";
/// a name given twice keeps its last value.
QHash<QString, QString> splitQuery(QStringView query)
{
    QHash<QString, QString> parameters;
    for (QStringView pair : query.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        // Skips the empty pairs of "a=1&&b=2" and pairs without a name such as "=x". A name
        // without "=" is kept with an empty value.
        if (pair.isEmpty() || equals == 0)
            continue;
        const QStringView name = equals < 0 ? pair : pair.left(equals);
        const QStringView value = equals < 0 ? QStringView() : pair.mid(equals + 1);
        // Decoding after the split keeps an escaped "%26" or "%3D" inside its value instead of
        // letting it act as a separator.
        parameters.insert(decodeComponent(name, true), decodeComponent(value, true));
    }
    return parameters;
}

// Empty text, "12a" and numbers beyond qint64 all give 0, so the caller cannot tell them from a
// real 0.
qint64 integerOrZero(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

/// The "tolvane://host/Kind/id?farmId=..&farmName=..&name=.." form; none when the path has fewer than two
/// segments, so that the other forms get their turn.
std::optional<QrScanResult> readUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        fail(url.errorString());
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    const QStringList segments = path.isEmpty() ? QStringList() : path.split(u'/');
    if (segments.size() < 2)
        return std::nullopt;

    // The host and any segments after the second are ignored. No parameter is required: without
    // farmId the payload carries 0.
    const QHash<QString, QString> query = splitQuery(url.query(QUrl::FullyEncoded));
    QrPayload payload;
    payload.entityType = decodeComponent(segments.at(0), false);
    payload.entityId = integerOrZero(decodeComponent(segments.at(1), false));
    payload.farmId = integerOrZero(query.value(u"farmId"_s));
    payload.farmName = query.value(u"farmName"_s);
    payload.entityName = query.value(u"name"_s);
    payload.rawText = text;
    return QrScanResult::success(std::move(payload));
}

// Decodes the pairs before looking for the known names, so a bad escape in an unrelated pair, as
// in "q=100%", throws instead of returning none. Here the entity's name is under "entityName", not
// "name" as in the URL form.
std::optional<QrScanResult> readQueryString(const QString &text)
{
    const QHash<QString, QString> query = splitQuery(text);
    if (!query.contains(u"farmId"_s) && !query.contains(u"entityType"_s))
        return std::nullopt;
    QrPayload payload;
    payload.farmId = integerOrZero(query.value(u"farmId"_s));
    payload.farmName = query.value(u"farmName"_s);
    payload.entityType = query.value(u"entityType"_s);
    payload.entityId = integerOrZero(query.value(u"entityId"_s));
    payload.entityName = query.value(u"entityName"_s);
    payload.rawText = text;
    return QrScanResult::success(std::move(payload));
}

QrScanResult notRecognised()
{
    return QrScanResult::failure(QrScanStatus::InvalidFormat,
                                 u"QR code format not recognized. Expected Tolvane format."_s);
}

} // namespace

// Leaves out the metadata and the raw text.
QString QrPayload::toString() const
{
    return u"TolvaneQRResult(farmId: "_s + QString::number(farmId) + u", farmName: "_s + farmName
           + u", entityType: "_s + entityType + u", entityId: "_s + QString::number(entityId)
           + u", entityName: "_s + entityName + u")"_s;
}

QrScanResult QrScanResult::success(QrPayload payload)
{
    return {QrScanStatus::Success, std::move(payload), std::nullopt};
}

// Counterpart of success(): a failure has a message and no payload, a success a payload and no
// message, and cancelled() has neither.
QrScanResult QrScanResult::failure(QrScanStatus status, QString message)
{
    return {status, std::nullopt, std::move(message)};
}

// InvalidFormat and ParseError share one text, so the user sees no difference between a foreign
// code and a damaged one. Success and Cancelled fall into the default, so callers should sort
// those out before asking for a key.
QString scanFailureKey(const QrScanResult &result)
{
    switch (result.status) {
    case QrScanStatus::PermissionDenied:
        return u"scopeSelector.qrScanner.cameraPermissionRequired"_s;
    case QrScanStatus::CameraError:
        return result.code == u"no_camera"_s ? u"scopeSelector.qrScanner.noCamerasAvailable"_s
                                            : u"scopeSelector.qrScanner.cameraNotAvailable"_s;
    case QrScanStatus::InvalidFormat:
    case QrScanStatus::ParseError:
        return u"qrScanner.notTolvaneCode"_s;
    default:
        return u"qrScanner.scanFailed"_s;
    }
}

// The fallback covers both a result without a payload and a payload whose code gave no farm name.
QString scannedFarmName(const QrScanResult &result, const locale::Translations *t)
{
    return result.payload && !result.payload->farmName.isEmpty()
        ? result.payload->farmName
        : locale::Translations::translateOrEnglish(t, u"qrScanner.anotherFarm"_s);
}

QrScanResult QrScanResult::cancelled()
{
    return {QrScanStatus::Cancelled, std::nullopt, std::nullopt};
}

QrScanResult parseQrText(const QString &text)
{
    if (text.isEmpty())
        return QrScanResult::failure(QrScanStatus::InvalidFormat, u"Empty QR code data"_s);
    // Every code we print is far shorter; a longer text is not read at all.
    if (text.size() > kMaxQrTextLength)
        return QrScanResult::failure(QrScanStatus::InvalidFormat,
                                     u"QR code data is too long (more than %1 characters)"_s.arg(kMaxQrTextLength));
    try {
        // Trimming serves this test alone; the reader gets the whole text, which also becomes
        // rawText. The choice is final: text starting with "{" is not tried as another form when
        // it fails.
        if (text.trimmed().startsWith(u'{'))
            return readJson(text);
        if (text.startsWith(u"tolvane://"_s)) {
            if (std::optional<QrScanResult> result = readUrl(text))
                return *result;
        }
        if (text.contains(u'=')) {
            if (std::optional<QrScanResult> result = readQueryString(text))
                return *result;
        }
        return notRecognised();
    } catch (const std::exception &error) {
        // Catches any standard exception, not just ParseFailure, so what a reader or the JSON
        // library throws becomes a result for the caller.
        return QrScanResult::failure(QrScanStatus::ParseError,
                                     u"Failed to parse QR code: "_s + QString::fromUtf8(error.what()));
    }
}

} // namespace tolvane::qr
