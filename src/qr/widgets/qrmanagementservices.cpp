/*
 * Asks the platform for its documents folder and hands files to its share sheet, both over engine
 * channels. Sharing a saved code chains the helpers: the folder is fetched first, the code's path
 * is checked against it, and only then are the text and the request put together. The helpers let
 * channel errors travel to whoever awaits them, while the saved-code share catches and logs them.
 */
#include "qr/widgets/qrmanagementservices.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtCore/QLoggingCategory>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {
Q_LOGGING_CATEGORY(lcQrShare, "tolvane.qr")
}

QCoro::Task<QString> documentsFolder(engine::Channels &channels)
{
    const QCborValue folder = co_await channels.invoke(engine::services::paths::Channel, engine::services::paths::Documents);
    // A reply that is not a text becomes an empty string here, not an error.
    co_return folder.toString();
}

QString shareFolderTitle(const locale::Translations &t)
{
    return t.translate(u"overviewOptions.qrManagement.saveToFolder"_s);
}

// The list and texts come by value so that they live in the coroutine's frame; `channels` is only
// referenced and must outlive the wait.
QCoro::Task<> shareFiles(engine::Channels &channels, QStringList paths, QString text, QString folderTitle)
{
    QCborArray files;
    for (const QString &path : paths)
        files.append(path);
    QCborMap arguments;
    arguments.insert(u"paths"_s, files);
    arguments.insert(u"text"_s, text);
    arguments.insert(u"folderTitle"_s, folderTitle);
    co_await channels.invoke(engine::services::share::Channel, engine::services::share::ShareFiles, arguments);
}

QCoro::Task<> shareSavedQrCode(engine::Channels &channels, SavedQrCode code,
                               std::shared_ptr<const locale::Translations> t)
{
    try {
        const QString folder = qrCodesFolder(co_await documentsFolder(channels));
        if (!isOwnQrFile(code.filePath, folder)) {
            qCWarning(lcQrShare) << "a saved code outside the QR folder is not shared";
            co_return;
        }
        const QString text = t->translate(u"overviewOptions.qrManagement.shareText"_s,
                                          {{u"entityName"_s, code.entityName}, {u"farmName"_s, code.farmName}});
        co_await shareFiles(channels, QStringList(code.filePath), text, shareFolderTitle(*t));
    } catch (const std::exception &) {
        qCWarning(lcQrShare) << "the share sheet failed";
    }
}

} // namespace tolvane::qr
