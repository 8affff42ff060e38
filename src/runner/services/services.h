#pragma once

#include "engine/pluginregistry.h"

class QWidget;

// One registration function per native service (each in its own file).
namespace tolvane::runner::services {

void registerConnectivity(const engine::Registrar &registrar);
void registerDeviceInfo(const engine::Registrar &registrar);
void registerFileSelector(const engine::Registrar &registrar, QWidget &window);
void registerSecureStorage(const engine::Registrar &registrar);
void registerGeolocation(const engine::Registrar &registrar);
void registerLocalAuth(const engine::Registrar &registrar);
void registerPackageInfo(const engine::Registrar &registrar);
void registerPaths(const engine::Registrar &registrar);
void registerScreen(const engine::Registrar &registrar);
void registerShare(const engine::Registrar &registrar, QWidget &window);
void registerPreferences(const engine::Registrar &registrar);
void registerSqlite(const engine::Registrar &registrar);
void registerUrlLauncher(const engine::Registrar &registrar);
void registerWebView(const engine::Registrar &registrar);
void registerWindowManager(const engine::Registrar &registrar, QWidget &window);

/// Reads a text argument of a CBOR map; empty when absent.
QString textArgument(const QCborValue &arguments, const QString &key);

} // namespace tolvane::runner::services
