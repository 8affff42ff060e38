// The preferences store: an INI file in the application's config folder. Each value is kept as its CBOR
// encoding so that booleans, integers and texts come back with the type they were stored with.
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborMap>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

namespace {

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/preferences.ini"_s;
}

// Undoes the toCbor() call made when a value is set, so the two must change together or entries
// already on disk no longer read back.
QCborValue decode(const QVariant &stored)
{
    return QCborValue::fromCbor(stored.toByteArray());
}

} // namespace

void registerPreferences(const engine::Registrar &registrar)
{
    // The handler's lambda holds a copy of this pointer, which keeps the settings object alive
    // after this function returns, for as long as the channel keeps the handler.
    auto settings = std::make_shared<QSettings>(settingsPath(), QSettings::IniFormat);
    registrar.channels().registerSyncChannel(ch::preferences::Channel, [settings](const QString &method,
                                                                                 const QCborValue &args) {
        // Read before the method is known. It is empty for calls that carry no key, which does no
        // harm to GetAll and Clear since they never use it.
        const QString key = textArgument(args, u"key"_s);
        if (method == ch::preferences::GetAll) {
            QCborMap all;
            for (const QString &k : settings->allKeys())
                all.insert(k, decode(settings->value(k)));
            return QCborValue(all);
        }
        // An absent key answers null, the same answer as a key whose stored value is null, so a
        // caller that must tell them apart has to look at GetAll.
        if (method == ch::preferences::Get)
            return settings->contains(key) ? decode(settings->value(key)) : QCborValue(nullptr);
        if (method == ch::preferences::Set) {
            settings->setValue(key, args.toMap().value(u"value"_s).toCbor());
            // QSettings otherwise writes to disk later, from the event loop or its destructor;
            // syncing here puts the change in the file before the caller gets its answer.
            settings->sync();
            return QCborValue(nullptr);
        }
        if (method == ch::preferences::Remove) {
            settings->remove(key);
            settings->sync();
            return QCborValue(nullptr);
        }
        if (method == ch::preferences::Clear) {
            settings->clear();
            settings->sync();
            return QCborValue(nullptr);
        }
        throw engine::ChannelError(u"unknown_method"_s, method);
    });
}

} // namespace tolvane::runner::services
