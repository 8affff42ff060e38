/*
 * Works out which feature codes each role has and adds them to the message that greets an accepted
 * session. The role file is resolved once into a flat map, its version is derived from that map,
 * and both are cached for the life of the process. addAccessToAnnouncement then puts them into the
 * announcement, along with the user's farms from the accounts store.
 */
#include "devserver/sessionaccess.h"

#include "devserver/accountsstore.h"
#include "devserver/devserver.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <algorithm>
#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

// Resolves one role by following "as" recursively and then removing the "except" codes. With A =
// [1, 2, 3] and B = {"as": "A", "except": [2]}, B comes out as {1, 3}.
std::set<qint64> codesOf(const json &roles, const std::string &role, std::vector<std::string> &resolving)
{
    const auto it = roles.find(role);
    if (it == roles.end())
        throw std::runtime_error("the access map names an unknown role " + role);
    // resolving holds the roles between the first one asked for and this one. Meeting a role again
    // means a cycle (A as B, B as A), which would otherwise recurse without end.
    if (std::find(resolving.begin(), resolving.end(), role) != resolving.end())
        throw std::runtime_error("the access map's role " + role + " is defined through itself");
    const auto integers = [&role](const json &list) {
        std::set<qint64> out;
        if (!list.is_array())
            throw std::runtime_error("the codes of role " + role + " are not a list");
        for (const json &code : list) {
            // A number written as 1.0 is parsed as floating point and is refused too.
            if (!code.is_number_integer())
                throw std::runtime_error("a code of role " + role + " is not a whole number");
            out.insert(code.get<qint64>());
        }
        return out;
    };
    if (it->is_array())
        return integers(*it);
    if (!it->is_object() || !it->contains("as") || !(*it)["as"].is_string())
        throw std::runtime_error("role " + role + " is neither a list of codes nor {\"as\": role}");
    resolving.push_back(role);
    std::set<qint64> codes = codesOf(roles, (*it)["as"].get<std::string>(), resolving);
    resolving.pop_back();
    // Removing a code the base role lacks has no effect.
    if (const auto except = it->find("except"); except != it->end()) {
        for (const qint64 code : integers(*except))
            codes.erase(code);
    }
    return codes;
}

} // namespace

json resolveRoleMap(const json &file)
{
    if (!file.is_object() || !file.contains("roles") || !file["roles"].is_object())
        throw std::runtime_error("the access map file has no \"roles\" object");
    const json &roles = file["roles"];
    json map = json::object();
    for (const auto &[role, value] : roles.items()) {
        // Each role starts with an empty chain; two roles may share a base without that looking
        // like a cycle.
        std::vector<std::string> resolving;
        const std::set<qint64> codes = codesOf(roles, role, resolving);
        // The set has already dropped duplicates and sorted the codes.
        map[role] = std::vector<qint64>(codes.begin(), codes.end());
    }
    return map;
}

const json &accessRoleMap()
{
    // Built on the first call. If the resource is missing or malformed the exception reaches the
    // caller, and the next call tries again.
    static const json map = [] {
        QFile file(u":/devserver/accessmaps.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the access map resource is missing");
        const QByteArray text = file.readAll();
        return resolveRoleMap(json::parse(text.cbegin(), text.cend()));
    }();
    return map;
}

QString accessMapVersion()
{
    // The JSON object keeps its keys sorted, so equal maps dump to the same text and give the same
    // version. The 16 hex digits are the first 8 bytes of the hash.
    static const QString version = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(accessRoleMap().dump()), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
    return version;
}

void addAccessToAnnouncement(DevServer &server, json &announcement)
{
    // Other announcements pass through untouched.
    if (announcement.value("type", std::string()) != "connection_established")
        return;
    announcement["accessMaps"] = json{{"role", accessRoleMap()}};
    announcement["accessMapVersion"] = accessMapVersion().toStdString();

    accounts::AccountsStore accounts(server.database());
    const QString name = QString::fromStdString(announcement.value("userId", std::string()));
    // For an unknown user, any "allFarmIds" already in the announcement stays.
    if (const std::optional<accounts::User> user = accounts.userBySessionName(name)) {
        json ids = json::array();
        for (const accounts::FarmMembership &farm : accounts.farmsOf(user->id))
            ids.push_back(farm.farmId);
        announcement["allFarmIds"] = std::move(ids);
    }
}

} // namespace tolvane::devserver
