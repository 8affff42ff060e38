#include "qr/savedqrcodestore.h"

#include "engine/clock.h"
#include "settings/preferencesstore.h"
#include "settings/userentries.h"

#include <QtCore/QCborArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {
Q_LOGGING_CATEGORY(lcQr, "tolvane.qr")
}

SavedQrCodeStore::SavedQrCodeStore(settings::PreferencesStore &preferences, const engine::Clock &clock, QString userId)
    : m_preferences(preferences), m_clock(clock), m_userId(std::move(userId))
{
}

QCoro::Task<std::vector<SavedQrCode>> SavedQrCodeStore::load(QString folder)
{
    QStringList stored;
    QCborArray foreign;
    bool notAList = false;
    try {
        co_await settings::adoptDeviceEntry(m_preferences, QString::fromUtf16(Key), m_userId);
        const std::optional<QCborValue> entry =
            co_await m_preferences.get(settings::userEntryKey(QString::fromUtf16(Key), m_userId));
        if (entry && entry->isArray()) {
            for (const QCborValue &item : entry->toArray()) {
                if (item.isString())
                    stored.append(item.toString());
                else
                    foreign.append(item);
            }
        } else if (entry && !entry->isNull() && !entry->isUndefined()) {
            qCWarning(lcQr) << "the saved codes entry is not a list; it is left as it is";
            notAList = true;
        }
    } catch (const std::exception &) {
        qCWarning(lcQr) << "the saved codes could not be read";
        m_codes.clear();
        m_unreadable = {};
        m_readFailed = true;
        co_return {};
    }
    SavedQrCodeList list = readSavedQrCodes(stored, m_clock.now());
    // An entry of another shape is kept as it is: a save would replace it.
    m_readFailed = notAList;
    m_unreadable = foreign;
    for (const QString &text : list.unreadable)
        m_unreadable.append(text);
    // Without the documents folder (its lookup failed) no code can be shown, but only a code whose PNG is gone
    // leaves the list: the others are written back by every save, to be shown once the folder is found again.
    const bool folderFound = !folder.isEmpty() && QDir(folder).exists();
    m_unseen.clear();
    std::vector<SavedQrCode> shown;
    for (SavedQrCode &code : list.codes) {
        if (folderFound && isOwnQrFile(code.filePath, folder))
            shown.push_back(std::move(code));
        else if (!folderFound && !code.filePath.isEmpty() && QFileInfo(code.filePath).isFile())
            m_unseen.push_back(std::move(code));
    }
    m_codes = shown;
    co_return shown;
}

QCoro::Task<> SavedQrCodeStore::prepend(std::vector<SavedQrCode> batch)
{
    m_codes.insert(m_codes.begin(), batch.begin(), batch.end());
    co_await save();
}

QCoro::Task<> SavedQrCodeStore::remove(SavedQrCode code)
{
    const auto it = std::find(m_codes.begin(), m_codes.end(), code);
    if (it != m_codes.end())
        m_codes.erase(it);
    co_await save();
}

QCoro::Task<> SavedQrCodeStore::save()
{
    // Writing after a failed read would replace entries nobody has read.
    if (m_readFailed) {
        qCWarning(lcQr) << "the saved codes are not written: the stored entry could not be read as a list";
        co_return;
    }
    QCborArray texts;
    for (const SavedQrCode &code : m_codes)
        texts.append(code.toJsonText());
    for (const SavedQrCode &code : m_unseen)
        texts.append(code.toJsonText());
    for (const QCborValue &kept : m_unreadable)
        texts.append(kept);
    try {
        co_await m_preferences.set(settings::userEntryKey(QString::fromUtf16(Key), m_userId), texts);
    } catch (const std::exception &) {
        qCWarning(lcQr) << "the saved codes could not be written";
    }
}

} // namespace tolvane::qr
