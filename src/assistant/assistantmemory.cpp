/*
 * Keeps chat histories and profiles as JSON text in the secure storage, one entry per user and
 * kind. Saving goes through the toJson functions; loading parses the text and rebuilds the records
 * with messageFromJson or profileFromJson, which throw on fields of the wrong type. Exceptions
 * from storage calls stop here and turn into an empty list, a fresh profile or a false result.
 */
#include "assistant/assistantmemory.h"

#include "assistant/logging.h"
#include "settings/securestorage.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace tolvane::assistant {

namespace {

/// The key every user shared before histories were kept per user.
const QString SharedHistoryKey = u"brask_chat_history"_s;

} // namespace

QString AssistantMemory::historyKey(const QString &userId)
{
    // User id "7" gives "brask_chat_history_7", so a user's entry never coincides with the shared
    // one.
    return SharedHistoryKey + u'_' + userId;
}

QString AssistantMemory::profileKey(const QString &userId)
{
    return u"brask_profile_"_s + userId;
}

AssistantMemory::AssistantMemory(settings::SecureStorage &storage) : m_storage(storage) {}

QCoro::Task<> AssistantMemory::saveChatHistory(QString userId, std::vector<AssistantMessage> messages)
{
    ordered_json array = ordered_json::array();
    // The list runs oldest first, so the oldest messages are dropped: 53 messages give first = 3,
    // and indexes 3 to 52 are written. The size check keeps the unsigned subtraction from wrapping
    // on short lists.
    const std::size_t first = messages.size() > HistoryLimit ? messages.size() - HistoryLimit : 0;
    for (std::size_t i = first; i < messages.size(); ++i)
        array.push_back(toJson(messages[i]));
    try {
        co_await m_storage.write(historyKey(userId), QString::fromStdString(array.dump()));
    } catch (const std::exception &) {
        qCInfo(lcAssistant) << "the chat history could not be stored";
    }
}

QCoro::Task<std::vector<AssistantMessage>> AssistantMemory::loadChatHistory(QString userId, QDateTime now)
{
    std::vector<AssistantMessage> messages;
    try {
        const std::optional<QString> stored = co_await m_storage.read(historyKey(userId));
        if (!stored)
            co_return messages;
        // With exceptions turned off, broken text parses to a discarded value, which is not an
        // array and so counts as no history.
        const ordered_json array = ordered_json::parse(stored->toStdString(), nullptr, false);
        if (!array.is_array())
            co_return messages;
        int unreadable = 0;
        for (const ordered_json &item : array) {
            try {
                messages.push_back(messageFromJson(item, now));
            } catch (const std::exception &) {
                ++unreadable;
            }
        }
        if (unreadable > 0)
            qCInfo(lcAssistant) << unreadable << "stored chat messages could not be read and were left out";
    } catch (const std::exception &) {
        qCInfo(lcAssistant) << "the chat history could not be read";
    }
    co_return messages;
}

QCoro::Task<bool> AssistantMemory::clearChatHistory(QString userId)
{
    try {
        co_await m_storage.remove(historyKey(userId));
    } catch (const std::exception &) {
        qCInfo(lcAssistant) << "the chat history could not be deleted";
        co_return false;
    }
    // The result speaks only for the user's own history, so a failure to remove the shared key
    // does not change it.
    try {
        co_await m_storage.remove(SharedHistoryKey);
    } catch (const std::exception &) {
    }
    co_return true;
}

QCoro::Task<> AssistantMemory::saveProfile(AssistantProfile profile)
{
    try {
        co_await m_storage.write(profileKey(profile.userId), QString::fromStdString(toJson(profile).dump()));
    } catch (const std::exception &) {
        qCInfo(lcAssistant) << "the assistant profile could not be stored";
    }
}

QCoro::Task<AssistantProfile> AssistantMemory::loadProfile(QString userId, QDateTime now)
{
    try {
        const std::optional<QString> stored = co_await m_storage.read(profileKey(userId));
        if (stored) {
            // Unlike the parse of a history, this one throws on broken text; the catch below then
            // leads to the fresh profile.
            AssistantProfile profile = profileFromJson(ordered_json::parse(stored->toStdString()), now);
            // The key names the user: a profile naming another is not this user's.
            if (profile.userId == userId)
                co_return profile;
        }
    } catch (const std::exception &) {
        qCInfo(lcAssistant) << "the assistant profile could not be read; a fresh one is used";
    }
    co_return AssistantProfile::fresh(userId, now);
}

} // namespace tolvane::assistant
