// URL opener, file panels, share as save-as, and the window manager.
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

namespace {

// Only web and mail addresses open from the application; anything else (file:, custom schemes) is refused.
bool isLaunchable(const QUrl &url)
{
    // Telephone links pass too. An address without a scheme, such as a bare "page", has an empty
    // scheme and is refused.
    static const QStringList schemes{u"https"_s, u"http"_s, u"mailto"_s, u"tel"_s};
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

// QFileDialog reports a cancelled dialog as an empty path; the application receives null for it.
QCborValue pathOrNull(const QString &path)
{
    return path.isEmpty() ? QCborValue(nullptr) : QCborValue(path);
}

} // namespace

void registerUrlLauncher(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::urlLauncher::Channel, [](const QString &method, const QCborValue &args) {
        // StrictMode leaves a malformed address invalid instead of repairing it, so isLaunchable
        // refuses it. A missing argument ends the same way, as an empty URL is invalid.
        const QUrl url(textArgument(args, u"url"_s), QUrl::StrictMode);
        if (method == ch::urlLauncher::CanLaunch)
            return QCborValue(isLaunchable(url));
        // The check is repeated because a caller may launch without asking first, and a refused
        // URL must not reach the desktop. False therefore means either refused or not opened.
        if (method == ch::urlLauncher::Launch)
            return QCborValue(isLaunchable(url) && QDesktopServices::openUrl(url));
        throw engine::ChannelError(u"unknown_method"_s, method);
    });
}

void registerFileSelector(const engine::Registrar &registrar, QWidget &window)
{
    // QPointer turns null when the window is destroyed; a dialog opened after that has no parent
    // instead of a dangling one.
    QPointer<QWidget> parent(&window);
    registrar.channels().registerSyncChannel(ch::fileSelector::Channel, [parent](const QString &method,
                                                                                 const QCborValue &args) {
        const QString title = textArgument(args, u"title"_s);
        if (method == ch::fileSelector::OpenFile) {
            QStringList filters;
            // QFileDialog expects its filters in one string separated by ";;": "Images (*.png)"
            // and "Text (*.txt)" become "Images (*.png);;Text (*.txt)". Without the argument the
            // string is empty and no filter applies.
            for (const QCborValue &f : args.toMap().value(u"nameFilters"_s).toArray())
                filters.append(f.toString());
            return pathOrNull(QFileDialog::getOpenFileName(parent, title, {}, filters.join(u";;"_s)));
        }
        if (method == ch::fileSelector::SavePath) {
            // Only the last part of the suggestion is kept, so "a/b/report.pdf" starts as
            // "report.pdf" in the documents folder. QDir::filePath would return an absolute
            // suggestion unchanged and so leave that folder.
            const QString suggested = QFileInfo(textArgument(args, u"suggestedName"_s)).fileName();
            const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(suggested);
            return pathOrNull(QFileDialog::getSaveFileName(parent, title, start));
        }
        if (method == ch::fileSelector::DirectoryPath)
            return pathOrNull(QFileDialog::getExistingDirectory(parent, title));
        throw engine::ChannelError(u"unknown_method"_s, method);
    });
}

void registerShare(const engine::Registrar &registrar, QWidget &window)
{
    QPointer<QWidget> parent(&window);
    // Sharing a file on this desktop: the user picks a folder, the files are copied there and it is opened.
    registrar.channels().registerSyncChannel(ch::share::Channel, [parent](const QString &method, const QCborValue &args) {
        if (method != ch::share::ShareFiles)
            throw engine::ChannelError(u"unknown_method"_s, method);
        // The title comes in the sharer's language; without one the desktop's dialog keeps its own.
        const QString folder = QFileDialog::getExistingDirectory(
            parent, args.toMap().value(u"folderTitle"_s).toString(),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // A cancelled dialog ends the call before any file is touched.
        if (folder.isEmpty())
            return QCborValue(u"dismissed"_s);
        for (const QCborValue &p : args.toMap().value(u"paths"_s).toArray()) {
            const QFileInfo source(p.toString());
            // Folders and paths that do not exist are passed over, and the loop goes on with the
            // next one.
            if (!source.isFile())
                continue;
            const QString target = QDir(folder).filePath(source.fileName());
            // QFile::copy does not overwrite, so an existing file of that name is removed first.
            // The canonical paths are compared because the user may pick the folder the file
            // already lies in: sharing /a/x.txt into /a makes target and source the same file, and
            // removing it would destroy the original. The copy then does nothing, as the target
            // exists.
            if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() != source.canonicalFilePath())
                QFile::remove(target);
            QFile::copy(source.absoluteFilePath(), target);
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return QCborValue(u"saved"_s);
    });
}

void registerWindowManager(const engine::Registrar &registrar, QWidget &window)
{
    QPointer<QWidget> target(&window);
    registrar.channels().registerSyncChannel(ch::windowManager::Channel, [target](const QString &method,
                                                                                  const QCborValue &args) {
        // A dialog can do without a parent, but these methods act on the window itself, so its
        // loss is reported before the method is looked at.
        if (!target)
            throw engine::ChannelError(ch::NotAvailable, u"The window is gone"_s);
        if (method == ch::windowManager::Bounds) {
            // For a top-level window these are screen coordinates without the window frame.
            const QRect g = target->geometry();
            return QCborValue(QCborMap{{u"x"_s, g.x()}, {u"y"_s, g.y()}, {u"width"_s, g.width()}, {u"height"_s, g.height()}});
        }
        if (method == ch::windowManager::SetTitle) {
            target->setWindowTitle(textArgument(args, u"title"_s));
            return QCborValue(nullptr);
        }
        throw engine::ChannelError(u"unknown_method"_s, method);
    });
}

} // namespace tolvane::runner::services
