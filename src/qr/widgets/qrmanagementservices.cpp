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
    co_return folder.toString();
}

QCoro::Task<> shareFiles(engine::Channels &channels, QStringList paths, QString text)
{
    QCborArray files;
    for (const QString &path : paths)
        files.append(path);
    QCborMap arguments;
    arguments.insert(u"paths"_s, files);
    arguments.insert(u"text"_s, text);
    co_await channels.invoke(engine::services::share::Channel, engine::services::share::ShareFiles, arguments);
}

QCoro::Task<> shareSavedQrCode(engine::Channels &channels, SavedQrCode code)
{
    try {
        const QString folder = qrCodesFolder(co_await documentsFolder(channels));
        if (!isOwnQrFile(code.filePath, folder)) {
            qCWarning(lcQrShare) << "a saved code outside the QR folder is not shared";
            co_return;
        }
        const QString text = u"QR Code for "_s + code.entityName + u" - "_s + code.farmName;
        co_await shareFiles(channels, QStringList(code.filePath), text);
    } catch (const std::exception &) {
        qCWarning(lcQrShare) << "the share sheet failed";
    }
}

} // namespace tolvane::qr
