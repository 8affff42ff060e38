/*
 * Answers the application's service channels from plain members, so a test can set up state
 * beforehand and inspect it afterwards. The constructor fills the default device and package
 * answers and registers one handler per channel; each call then reads or changes the members at
 * that moment, so later edits by a test take effect at once. The handlers hold a pointer to this
 * object, so no channel call may reach them after it is destroyed. Folder answers are real
 * directories under one temporary root.
 */
#include "support/core/fakeservices.h"

#include "engine/servicechannels.h"

#include <QtCore/QCborArray>
#include <QtCore/QDir>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::test {

namespace {

// Yields an empty string when the arguments are not a map, the key is absent or its value is not a
// string. Handlers therefore run on with an empty key instead of failing.
QString text(const QCborValue &args, const QString &key)
{
    return args.toMap().value(key).toString();
}

engine::ChannelError unknown(const QString &method)
{
    return engine::ChannelError(u"unknown_method"_s, method);
}

} // namespace

FakeServices::FakeServices(engine::Channels &channels) : m_channels(channels), m_root(std::make_unique<QTemporaryDir>())
{
    deviceInfo = QCborMap{{u"computerName"_s, u"test-host"_s}, {u"hostName"_s, u"test-host"_s},
                          {u"model"_s, u"Debian GNU/Linux 12"_s}, {u"osRelease"_s, u"12"_s},
                          {u"kernelVersion"_s, u"6.1.0"_s}, {u"systemGUID"_s, u"0123456789abcdef"_s},
                          {u"arch"_s, u"x86_64"_s}};
    packageInfo = QCborMap{{u"appName"_s, u"Tolvane"_s}, {u"packageName"_s, u"app.tolvane.desktop"_s},
                           {u"version"_s, u"1.0.0"_s}, {u"buildNumber"_s, u"0"_s}};

    channels.registerSyncChannel(ch::secureStorage::Channel, [this](const QString &method, const QCborValue &args) {
        // Counted before the failure check, so refused calls and calls with an unknown method are
        // included.
        ++secureStoreCalls;
        if (!secureStoreFailure.isEmpty())
            throw engine::ChannelError(secureStoreFailure, u"key store failure (test)"_s);
        const QString key = text(args, u"key"_s);
        // A missing key answers null, which keeps it distinct from a key stored with an empty
        // string.
        if (method == ch::secureStorage::Read)
            return secureStore.contains(key) ? QCborValue(secureStore.value(key)) : QCborValue(nullptr);
        if (method == ch::secureStorage::Write) {
            secureStore.insert(key, text(args, u"value"_s));
            return QCborValue(nullptr);
        }
        if (method == ch::secureStorage::Delete) {
            // Checked before the removal so that the entry survives the error. The check looks
            // only at the list, so a locked key fails even when nothing is stored under it.
            if (secureStoreLockedKeys.contains(key))
                throw engine::ChannelError(u"keyring_locked"_s, u"The desktop keyring is locked (test)"_s);
            secureStore.remove(key);
            return QCborValue(nullptr);
        }
        if (method == ch::secureStorage::ContainsKey)
            return QCborValue(secureStore.contains(key));
        if (method == ch::secureStorage::ReadAll) {
            QCborMap all;
            for (auto it = secureStore.cbegin(); it != secureStore.cend(); ++it)
                all.insert(it.key(), it.value());
            return QCborValue(all);
        }
        if (method == ch::secureStorage::DeleteAll) {
            // Clears everything at once without consulting secureStoreLockedKeys; only the
            // single-key delete honours that list.
            secureStore.clear();
            return QCborValue(nullptr);
        }
        if (method == ch::secureStorage::IsPersistent)
            return QCborValue(secureStorePersistent);
        throw unknown(method);
    });

    channels.registerSyncChannel(ch::preferences::Channel, [this](const QString &method, const QCborValue &args) {
        const QString key = text(args, u"key"_s);
        if (method == ch::preferences::GetAll)
            return QCborValue(preferences);
        // Without the contains check an absent key would answer undefined, not null.
        if (method == ch::preferences::Get)
            return preferences.contains(key) ? preferences.value(key) : QCborValue(nullptr);
        if (method == ch::preferences::Set) {
            // The value is kept as the CBOR it arrived in, so numbers, booleans and arrays come
            // back from Get with their type; the key store above keeps strings only.
            preferences.insert(key, args.toMap().value(u"value"_s));
            return QCborValue(nullptr);
        }
        if (method == ch::preferences::Remove) {
            preferences.remove(key);
            return QCborValue(nullptr);
        }
        if (method == ch::preferences::Clear) {
            preferences = {};
            return QCborValue(nullptr);
        }
        throw unknown(method);
    });

    channels.registerSyncChannel(ch::connectivity::Channel, [this](const QString &method, const QCborValue &) {
        if (method != ch::connectivity::Check)
            throw unknown(method);
        // Reads the member at call time, so a test that assigns connectivity directly changes this
        // answer without any event being published.
        return QCborValue(QCborArray::fromStringList(connectivity));
    });

    // The method name is ignored here and for the package information: any call gets the whole
    // map.
    channels.registerSyncChannel(ch::deviceInfo::Channel, [this](const QString &, const QCborValue &) {
        return QCborValue(deviceInfo);
    });
    channels.registerSyncChannel(ch::packageInfo::Channel, [this](const QString &, const QCborValue &) {
        return QCborValue(packageInfo);
    });
    channels.registerSyncChannel(ch::paths::Channel, [this](const QString &method, const QCborValue &) {
        // The method name itself becomes the folder name, so each distinct name gets its own
        // directory and no name is refused as unknown.
        return QCborValue(folder(method));
    });
    channels.registerSyncChannel(ch::sqlite::Channel, [this](const QString &, const QCborValue &) {
        return QCborValue(folder(u"databases"_s));
    });
    channels.registerSyncChannel(ch::urlLauncher::Channel, [this](const QString &method, const QCborValue &args) {
        // Only Launch is recorded, but other methods are answered with true as well.
        if (method == ch::urlLauncher::Launch)
            launchedUrls.append(text(args, u"url"_s));
        return QCborValue(true);
    });
    channels.registerSyncChannel(ch::share::Channel, [this](const QString &, const QCborValue &args) {
        // Paths from successive calls pile up in one list. A call without a paths array adds
        // nothing and still gets shareAnswer.
        for (const QCborValue &p : args.toMap().value(u"paths"_s).toArray())
            sharedPaths.append(p.toString());
        return QCborValue(shareAnswer);
    });
    // Behaves as a machine without biometrics: the two capability questions answer false, and
    // anything else fails as not available.
    channels.registerSyncChannel(ch::localAuth::Channel, [](const QString &method, const QCborValue &) {
        if (method == ch::localAuth::IsDeviceSupported || method == ch::localAuth::CanCheckBiometrics)
            return QCborValue(false);
        throw engine::ChannelError(ch::NotAvailable, u"not available"_s);
    });
    // Location is off and its permission denied, so code that asks first gets a plain answer,
    // while any other request fails with an error.
    channels.registerSyncChannel(ch::geolocation::Channel, [](const QString &method, const QCborValue &) {
        if (method == ch::geolocation::IsServiceEnabled)
            return QCborValue(false);
        if (method == ch::geolocation::CheckPermission)
            return QCborValue(u"denied"_s);
        throw engine::ChannelError(ch::NotAvailable, u"not available"_s);
    });
    channels.registerSyncChannel(ch::webView::Channel, [](const QString &, const QCborValue &) {
        return QCborValue(false);
    });
}

FakeServices::~FakeServices() = default;

void FakeServices::setConnectivity(const QStringList &kinds)
{
    // Stored before publishing, so a listener that reacts by calling Check already gets the new
    // kinds.
    connectivity = kinds;
    m_channels.publish(ch::connectivity::Channel, QCborArray::fromStringList(kinds));
}

QString FakeServices::folder(const QString &name) const
{
    const QString path = QDir(m_root->path()).filePath(name);
    // Creates the directory on first use and leaves an existing one alone, so repeated calls
    // return the same path with its contents intact. The directory goes when m_root is destroyed.
    QDir().mkpath(path);
    return path;
}

} // namespace tolvane::test
