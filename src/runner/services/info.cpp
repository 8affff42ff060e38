// Device, package, folder and database-path information.
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborMap>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

// Shared with the handlers in the other service files. Arguments that are not a map, a missing key
// and a value that is not text all give an empty string, because each Qt conversion falls back to
// an empty value. Callers cannot tell these cases from a text that was sent empty.
QString textArgument(const QCborValue &arguments, const QString &key)
{
    return arguments.toMap().value(key).toString();
}

namespace {

QString ensureFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // mkpath also creates missing parent folders and leaves an existing folder as it is, so
    // repeated calls do no harm.
    QDir().mkpath(path);
    return path;
}

// Returns the error instead of throwing it, so that the throw stands in the handler and visibly
// ends its path.
engine::ChannelError unknownMethod(const QString &method)
{
    return engine::ChannelError(u"unknown_method"_s, u"Unknown method "_s + method);
}

} // namespace

void registerDeviceInfo(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::deviceInfo::Channel, [](const QString &method, const QCborValue &) {
        if (method != ch::deviceInfo::Info)
            throw unknownMethod(method);
        // Both name entries carry the host name. The unique ID arrives as bytes, hence the
        // conversion from Latin-1, and is empty where the system has none.
        return QCborValue(QCborMap{
            {u"computerName"_s, QSysInfo::machineHostName()},
            {u"hostName"_s, QSysInfo::machineHostName()},
            {u"model"_s, QSysInfo::prettyProductName()},
            {u"osRelease"_s, QSysInfo::productVersion()},
            {u"kernelVersion"_s, QSysInfo::kernelVersion()},
            {u"systemGUID"_s, QString::fromLatin1(QSysInfo::machineUniqueId())},
            {u"arch"_s, QSysInfo::currentCpuArchitecture()},
        });
    });
}

void registerPackageInfo(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::packageInfo::Channel, [](const QString &method, const QCborValue &) {
        if (method != ch::packageInfo::Info)
            throw unknownMethod(method);
        // The build number is the part after the last dot: "1.4.2" gives "2", and a version
        // without a dot, such as "7", gives "7" itself. Name and version are read at each call, so
        // they must be set on the application before the first one.
        const QString version = QCoreApplication::applicationVersion();
        return QCborValue(QCborMap{
            {u"appName"_s, QCoreApplication::applicationName()},
            {u"packageName"_s, u"app.tolvane.desktop"_s},
            {u"version"_s, version},
            {u"buildNumber"_s, version.section(u'.', -1)},
        });
    });
}

void registerPaths(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::paths::Channel, [](const QString &method, const QCborValue &) {
        if (method == ch::paths::Documents)
            return QCborValue(ensureFolder(QStandardPaths::DocumentsLocation));
        // Qt builds this path, like the cache path, from the organization and application names.
        // Changing either name moves the folder, and data stored earlier is no longer found there.
        if (method == ch::paths::ApplicationSupport)
            return QCborValue(ensureFolder(QStandardPaths::AppDataLocation));
        if (method == ch::paths::Temporary)
            return QCborValue(ensureFolder(QStandardPaths::TempLocation));
        if (method == ch::paths::Cache)
            return QCborValue(ensureFolder(QStandardPaths::CacheLocation));
        if (method == ch::paths::Downloads)
            return QCborValue(ensureFolder(QStandardPaths::DownloadLocation));
        throw unknownMethod(method);
    });
}

void registerSqlite(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::sqlite::Channel, [](const QString &method, const QCborValue &) {
        if (method != ch::sqlite::DatabasesPath)
            throw unknownMethod(method);
        // The same folder that registerPaths returns for ApplicationSupport. Whoever changes one
        // of the two separates the databases from the other application data.
        return QCborValue(ensureFolder(QStandardPaths::AppDataLocation));
    });
}

void registerLocalAuth(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::localAuth::Channel, [](const QString &method, const QCborValue &) {
        // Both queries answer false instead of failing, so a caller that asks first can go on
        // without biometrics. Any other method, even an unknown one, gets the "not available"
        // error.
        if (method == ch::localAuth::IsDeviceSupported || method == ch::localAuth::CanCheckBiometrics)
            return QCborValue(false);
        throw engine::ChannelError(ch::NotAvailable, u"Biometric authentication is not available on this desktop"_s);
    });
}

void registerScreen(const engine::Registrar &registrar)
{
    // The return type has to be written out: a lambda that only throws would be deduced as
    // returning void, which does not fit a handler that returns a value.
    registrar.channels().registerSyncChannel(ch::screen::Channel, [](const QString &, const QCborValue &) -> QCborValue {
        throw engine::ChannelError(ch::NotAvailable, u"Screen information is not available"_s);
    });
}

void registerWebView(const engine::Registrar &registrar)
{
    registrar.channels().registerSyncChannel(ch::webView::Channel, [](const QString &method, const QCborValue &) {
        // The answer is fixed when the program is built, by whether TOLVANE_WEBENGINE is defined;
        // nothing is probed at run time.
        if (method == ch::webView::IsAvailable) {
#ifdef TOLVANE_WEBENGINE
            return QCborValue(true);
#else
            return QCborValue(false);
#endif
        }
        throw engine::ChannelError(ch::NotAvailable, u"The web view is not available in this build"_s);
    });
}

} // namespace tolvane::runner::services
