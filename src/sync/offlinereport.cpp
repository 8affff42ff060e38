/*
 * Converts a queued report to and from its stored JSON form and gives request bodies the id that
 * marks repeats of one request. Writing puts out the full set of members, while reading is strict
 * about those a replay needs and lenient about the rest. Status names go through one function in
 * both directions, so the stored text and the parsed value cannot drift apart.
 */
#include "sync/offlinereport.h"

#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace tolvane::sync {

QString toString(OfflineReportStatus status)
{
    switch (status) {
    case OfflineReportStatus::pending:
        return u"pending"_s;
    case OfflineReportStatus::submitting:
        return u"submitting"_s;
    case OfflineReportStatus::submitted:
        return u"submitted"_s;
    case OfflineReportStatus::failed:
        return u"failed"_s;
    }
    return u"pending"_s;
}

std::optional<OfflineReportStatus> offlineReportStatusFromName(const QString &name)
{
    // Compares against toString, so a new status must be added to this list as well as to the
    // switch, or its stored name would not be read back.
    for (const auto status : {OfflineReportStatus::pending, OfflineReportStatus::submitting,
                              OfflineReportStatus::submitted, OfflineReportStatus::failed})
        if (toString(status) == name)
            return status;
    return std::nullopt;
}

namespace {

std::optional<QString> textMember(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Local time with its offset, so that the text reads back as the same instant in any zone.
QString isoText(const QDateTime &instant)
{
    QDateTime local = instant.toLocalTime();
    // Keeps the clock time and fixes the offset, which makes toString append it. In a zone two
    // hours ahead, 10:00 UTC becomes 12:00 with "+02:00"; without this step the text would carry
    // no offset.
    local.setOffsetFromUtc(local.offsetFromUtc());
    return local.toString(Qt::ISODateWithMs);
}

} // namespace

nlohmann::ordered_json QueuedReport::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["eventType"] = eventType.toStdString();
    // Goes through text to change from the sorted JSON type to the ordered one. The report's own
    // keys therefore come out sorted, while the outer members keep the order of these assignments.
    json["reportData"] = nlohmann::ordered_json::parse(reportData.dump());
    json["createdAt"] = isoText(createdAt).toStdString();
    json["displayName"] = displayName.toStdString();
    json["farmId"] = farmId;
    json["status"] = toString(status).toStdString();
    json["errorMessage"] =
        errorMessage ? nlohmann::ordered_json(errorMessage->toStdString()) : nlohmann::ordered_json(nullptr);
    json["retryCount"] = retryCount;
    json["userId"] = userId.toStdString();
    return json;
}

std::optional<QueuedReport> QueuedReport::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        return std::nullopt;
    QueuedReport report;
    const auto id = textMember(json, "id");
    const auto eventType = textMember(json, "eventType");
    const auto createdAt = textMember(json, "createdAt");
    const auto displayName = textMember(json, "displayName");
    const auto data = json.find("reportData");
    const auto farm = json.find("farmId");
    if (!id || !eventType || !createdAt || !displayName || data == json.end() || !data->is_object()
        || farm == json.end() || !farm->is_number_integer())
        return std::nullopt;
    report.id = *id;
    report.eventType = *eventType;
    report.reportData = *data;
    report.createdAt = QDateTime::fromString(*createdAt, Qt::ISODateWithMs);
    // A time that cannot be read rejects the whole entry, because the age check compares
    // createdAt.
    if (!report.createdAt.isValid())
        return std::nullopt;
    report.displayName = *displayName;
    report.farmId = farm->get<qint64>();
    // An unknown status name counts as pending, so the report is sent again instead of being lost.
    if (const auto status = textMember(json, "status"))
        report.status = offlineReportStatusFromName(*status).value_or(OfflineReportStatus::pending);
    if (report.status == OfflineReportStatus::submitting)
        report.status = OfflineReportStatus::pending;
    report.errorMessage = textMember(json, "errorMessage");
    if (const auto it = json.find("retryCount"); it != json.end() && it->is_number_integer())
        report.retryCount = it->get<int>();
    // An entry without a user gets an empty id, which matches no signed-in user.
    report.userId = textMember(json, "userId").value_or(QString());
    return report;
}

bool giveClientRequestId(nlohmann::json &body)
{
    if (!body.is_object())
        return false;
    const auto it = body.find("clientRequestId");
    // An existing id must survive, since a new one would make a repeated request look like a
    // different report. A missing, empty or non-text value is replaced.
    if (it != body.end() && it->is_string() && !it->get<std::string>().empty())
        return false;
    body["clientRequestId"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return true;
}

bool QueuedReport::giveRequestId()
{
    return giveClientRequestId(reportData);
}

} // namespace tolvane::sync
