#include "overview/farmdeletion.h"

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

const nlohmann::json *member(const nlohmann::json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

std::optional<qint64> wholeNumber(const nlohmann::json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        const qint64 id = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

QString quoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

} // namespace

std::vector<UserFarm> userFarmsOf(const std::vector<nlohmann::json> &farms)
{
    std::vector<UserFarm> out;
    for (const nlohmann::json &farm : farms) {
        if (!farm.is_object())
            continue;
        const nlohmann::json *id = member(farm, {"farm_id", "farmId"});
        const std::optional<qint64> farmId = id ? wholeNumber(*id) : std::nullopt;
        if (!farmId)
            continue;
        const nlohmann::json *name = member(farm, {"name", "farm_name", "farmName"});
        out.push_back({*farmId, name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString()});
    }
    return out;
}

DeletionFollowUp followUpAfterDeletion(qint64 deletedId, const QString &deletedName,
                                       const std::optional<QString> &selectedAtConfirmation,
                                       const std::vector<UserFarm> &farms)
{
    DeletionFollowUp followUp;
    const QString deleted = u"Farm "_s + quoted(deletedName) + u" deleted"_s;
    if (!selectedAtConfirmation || *selectedAtConfirmation != QString::number(deletedId)) {
        followUp.doneText = deleted + u" successfully"_s;
        return followUp;
    }
    for (const UserFarm &farm : farms) {
        if (farm.farmId == deletedId)
            continue;
        followUp.kind = DeletionFollowUp::Kind::SwitchTo;
        followUp.next = farm;
        followUp.doneText = deleted + u". Switched to "_s + quoted(farm.name);
        followUp.switchFailedText = deleted + u", but switching to "_s + quoted(farm.name) + u" failed"_s;
        return followUp;
    }
    followUp.kind = DeletionFollowUp::Kind::SignOut;
    return followUp;
}

DeletionReport reportOfDeletion(const farm::OperationOutcome &outcome, const QString &deletedName)
{
    DeletionReport report;
    if (outcome.succeeded() && !outcome.localWriteFailed) {
        report.moveOn = true;
        return report;
    }
    if (outcome.serverApplied) {
        report.moveOn = true;
        report.tone = DeletionReport::Tone::Warning;
        report.text = u"Farm "_s + quoted(deletedName) + u" was deleted, but removing its data from this device failed: "_s +
                      outcome.message;
        return report;
    }
    report.tone = outcome.kind == farm::OutcomeKind::AccessDenied ? DeletionReport::Tone::Warning
                                                                  : DeletionReport::Tone::Failure;
    if (outcome.kind == farm::OutcomeKind::AccessDenied) {
        report.text = u"Access denied: "_s + outcome.message;
    } else {
        // The controller's failure texts carry the prefix already; it is not said twice.
        const QString prefix = u"Failed to delete farm"_s;
        report.text = outcome.message.startsWith(prefix) ? outcome.message : prefix + u": "_s + outcome.message;
    }
    return report;
}

} // namespace tolvane::overview
