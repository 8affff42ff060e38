/*
 * Works out what follows when a farm is deleted, as plain values, without acting on them. The
 * session's raw farm list is reduced to ids and names. The deletion's outcome becomes a report
 * whose moveOn flag tells whether to go on, and the follow-up is chosen from the reduced list and
 * the farm that was selected at confirmation.
 */
#include "overview/farmdeletion.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

// Earlier keys win, and a null value counts as absent, so the next key is tried. The pointer
// refers into `object` and is valid only while that lives unchanged.
const nlohmann::json *member(const nlohmann::json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

// A text is trimmed first, so " 42 " gives 42, while "4.5", a text beyond the range of qint64 or a
// JSON float such as 42.0 gives nothing.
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

} // namespace

std::vector<UserFarm> userFarmsOf(const std::vector<nlohmann::json> &farms)
{
    std::vector<UserFarm> out;
    for (const nlohmann::json &farm : farms) {
        if (!farm.is_object())
            continue;
        // Only the first non-null id counts: with "farm_id" set to "abc", a good "farmId" beside
        // it is not tried and the entry is dropped.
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
                                       const std::vector<UserFarm> &farms, const locale::Translations &t)
{
    DeletionFollowUp followUp;
    if (!selectedAtConfirmation || *selectedAtConfirmation != QString::number(deletedId)) {
        followUp.doneText = t.translate(u"farmDeletion.deletedDone"_s, {{u"name"_s, deletedName}});
        return followUp;
    }
    for (const UserFarm &farm : farms) {
        // The list may still hold the deleted farm, which must not be offered as the next one.
        // Deleting 7 from 7, 9, 12 picks 9.
        if (farm.farmId == deletedId)
            continue;
        const locale::TranslationParams names{{u"name"_s, deletedName}, {u"next"_s, farm.name}};
        followUp.kind = DeletionFollowUp::Kind::SwitchTo;
        followUp.next = farm;
        followUp.doneText = t.translate(u"farmDeletion.deletedSwitched"_s, names);
        followUp.switchFailedText = t.translate(u"farmDeletion.switchFailed"_s, names);
        return followUp;
    }
    followUp.kind = DeletionFollowUp::Kind::SignOut;
    return followUp;
}

DeletionReport reportOfDeletion(const farm::OperationOutcome &outcome, const QString &deletedName,
                                const locale::Translations &t)
{
    DeletionReport report;
    if (outcome.succeeded() && !outcome.localWriteFailed) {
        report.moveOn = true;
        return report;
    }
    // Checked before the failure branches, because a farm gone from the server needs its follow-up
    // whatever kind the outcome has.
    if (outcome.serverApplied) {
        report.moveOn = true;
        report.tone = DeletionReport::Tone::Warning;
        report.text = t.translate(u"farmDeletion.localFailed"_s, {{u"name"_s, deletedName}, {u"error"_s, outcome.message}});
        return report;
    }
    report.tone = outcome.kind == farm::OutcomeKind::AccessDenied ? DeletionReport::Tone::Warning
                                                                  : DeletionReport::Tone::Failure;
    if (outcome.kind == farm::OutcomeKind::AccessDenied) {
        report.text = t.translate(u"errors.accessDeniedWith"_s, {{u"reason"_s, outcome.message}});
    } else {
        // The controller's failure texts are the English table's sentence already; the reason in it is said once,
        // in the language's own sentence.
        const QString reason =
            outcome.kind == farm::OutcomeKind::NetworkFailure
                ? farm::shownFailureText(outcome, t)
                : farm::englishTexts()
                      .valueIn(outcome.message, u"farmOutcomes.deleteFarmFailed"_s, u"error"_s)
                      .value_or(outcome.message);
        report.text = t.translate(u"farmDeletion.failed"_s, {{u"error"_s, reason}});
    }
    return report;
}

} // namespace tolvane::overview
