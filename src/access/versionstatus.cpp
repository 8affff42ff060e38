/*
 * Turns the version claim of the access token into a warning's urgency, repeat interval and
 * wording. Parsing treats an absent member as unset but throws on a wrong type, so a caller never
 * works with a half-understood claim. The days left select a level, and that level then drives
 * both the question whether a warning is due and the choice of texts. Nothing here keeps state: a
 * caller computes the level once and hands it to the other functions.
 */
#include "access/versionstatus.h"

#include "locale/translations.h"
#include "locale/textforms.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::access {

namespace {

// The result points into `object`, so it must not be used after that JSON is changed or destroyed.
const nlohmann::json *member(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString text(const nlohmann::json &value, const char *name)
{
    // The member's name goes into the exception text, which is why callers pass it a second time.
    if (!value.is_string())
        throw std::invalid_argument(std::string("versionStatus.") + name + " is not text");
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

QString versionWarningLevelName(VersionWarningLevel level)
{
    switch (level) {
    case VersionWarningLevel::urgent:
        return u"version_urgent"_s;
    case VersionWarningLevel::soon:
        return u"version_soon"_s;
    case VersionWarningLevel::normal:
        break;
    }
    return u"version_normal"_s;
}

VersionStatus VersionStatus::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("versionStatus is not an object");
    VersionStatus status;
    if (const nlohmann::json *value = member(json, "status"))
        status.status = text(*value, "status");
    if (const nlohmann::json *value = member(json, "showWarning")) {
        if (!value->is_boolean())
            throw std::invalid_argument("versionStatus.showWarning is not a boolean");
        status.showWarning = value->get<bool>();
    }
    if (const nlohmann::json *value = member(json, "daysUntilDeactivation")) {
        // A number written with a fraction, such as 3.0, is parsed as floating point and refused;
        // signed and unsigned integers both pass.
        if (!value->is_number_integer())
            throw std::invalid_argument("versionStatus.daysUntilDeactivation is not an integer");
        status.daysUntilDeactivation = value->get<qint64>();
    }
    if (const nlohmann::json *value = member(json, "message"))
        status.message = text(*value, "message");
    return status;
}

VersionWarningLevel versionWarningLevel(const VersionStatus &status)
{
    if (!status.daysUntilDeactivation)
        return VersionWarningLevel::normal;
    const qint64 days = *status.daysUntilDeactivation;
    // The bounds are tested in ascending order, so 4 fails here and becomes soon below, while 8
    // fails both tests. A day already past, such as -2, also lands here.
    if (days <= 3)
        return VersionWarningLevel::urgent;
    if (days <= 7)
        return VersionWarningLevel::soon;
    return VersionWarningLevel::normal;
}

bool versionWarningDue(VersionWarningLevel level, qint64 elapsedMs)
{
    constexpr qint64 hourMs = 60 * 60 * 1000;
    const qint64 wholeHours = elapsedMs / hourMs; // truncated toward zero, as whole units are counted
    switch (level) {
    case VersionWarningLevel::urgent:
        // Only completed hours count: 5 h 59 min is 21,540,000 ms, which divides to 5 and is not
        // yet due. A negative time, from a clock set back, is not due at any level.
        return wholeHours >= 6;
    case VersionWarningLevel::soon:
        return wholeHours >= 24;
    case VersionWarningLevel::normal:
        break;
    }
    // The division truncates a second time: 71 hours make 2 days and are not due, 72 make 3 and
    // are.
    return wholeHours / 24 >= 3;
}

VersionWarningText versionWarningText(const VersionStatus &status, VersionWarningLevel level,
                                      const locale::Translations &t)
{
    // An empty server message says nothing: the translated default stands in for it.
    const auto serverMessageOr = [&](const QString &key) {
        return status.message && !status.message->isEmpty() ? *status.message : t.translate(key);
    };
    switch (level) {
    case VersionWarningLevel::urgent: {
        QString message;
        // A positive day count takes precedence over the server's message at this level. Zero,
        // negative or unknown days have no countdown to word, so they use the server's text or its
        // default.
        if (status.daysUntilDeactivation && *status.daysUntilDeactivation > 0)
            message = locale::translateCount(t, u"version.daysUntilDeactivation"_s, *status.daysUntilDeactivation,
                                             {{u"days"_s, QVariant::fromValue(*status.daysUntilDeactivation)}});
        else
            message = serverMessageOr(u"version.updateRequired"_s);
        return {t.translate(u"version.urgentUpdateRequired"_s), message};
    }
    case VersionWarningLevel::soon:
        return {t.translate(u"version.updateSoon"_s), serverMessageOr(u"version.updateRecommended"_s)};
    case VersionWarningLevel::normal:
        break;
    }
    return {t.translate(u"version.updateAvailable"_s), serverMessageOr(u"version.newVersionAvailable"_s)};
}

} // namespace tolvane::access
