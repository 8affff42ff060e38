#pragma once

#include "assistant/assistantrecords.h"

#include <qcoro/qcorotask.h>

namespace tolvane::settings {
class SecureStorage;
}

namespace tolvane::assistant {

/// The chat history and the profile of each user in the secure key store, under keys of that user's id, so one
/// user's chat never shows to another. Nothing here reports a failure: what cannot be read counts as absent,
/// and a failed write is ignored.
class AssistantMemory {
public:
    static constexpr int HistoryLimit = 50;
    static QString historyKey(const QString &userId);
    static QString profileKey(const QString &userId);

    explicit AssistantMemory(settings::SecureStorage &storage);

    /// Writes the last HistoryLimit messages.
    QCoro::Task<> saveChatHistory(QString userId, std::vector<AssistantMessage> messages);
    /// The stored messages, oldest first; a stored message that cannot be read is left out, not the whole list.
    QCoro::Task<std::vector<AssistantMessage>> loadChatHistory(QString userId, QDateTime now);
    /// Deletes the user's history (and the device-wide key of earlier versions); false when the delete failed.
    QCoro::Task<bool> clearChatHistory(QString userId);
    QCoro::Task<> saveProfile(AssistantProfile profile);
    /// The stored profile, or a fresh one when there is none or it cannot be read.
    QCoro::Task<AssistantProfile> loadProfile(QString userId, QDateTime now);

private:
    settings::SecureStorage &m_storage;
};

} // namespace tolvane::assistant
