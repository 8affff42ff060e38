#pragma once

#include <QtCore/QString>

// Names of the native-service channels and their methods: the one contract between the runner's handlers,
// the in-memory handlers of the tests and the application code that calls them. Arguments are CBOR maps
// with the keys given here; replies are described beside each method.
namespace tolvane::engine::services {

using namespace Qt::StringLiterals;

/// Error code of every call a service cannot serve on this desktop (biometrics, screen information, ...).
inline const QString NotAvailable = u"not_available"_s;

namespace connectivity {
inline const QString Channel = u"tolvane/connectivity"_s;
/// -> array of kinds: "wifi", "ethernet", "mobile", "vpn", "other", "none". The same array is published as
/// an event of this channel whenever it changes.
inline const QString Check = u"check"_s;
} // namespace connectivity

namespace deviceInfo {
inline const QString Channel = u"tolvane/device_info"_s;
/// -> {"computerName", "hostName", "model", "osRelease", "kernelVersion", "systemGUID", "arch"}
inline const QString Info = u"info"_s;
} // namespace deviceInfo

namespace fileSelector {
inline const QString Channel = u"tolvane/file_selector"_s;
/// {"title", "nameFilters": [..]} -> path or null when cancelled
inline const QString OpenFile = u"openFile"_s;
/// {"title", "suggestedName"} -> path or null
inline const QString SavePath = u"getSavePath"_s;
/// {"title"} -> path or null
inline const QString DirectoryPath = u"getDirectoryPath"_s;
} // namespace fileSelector

namespace secureStorage {
inline const QString Channel = u"tolvane/secure_storage"_s;
/// {"key"} -> text or null
inline const QString Read = u"read"_s;
/// {"key", "value"} -> null
inline const QString Write = u"write"_s;
/// {"key"} -> null
inline const QString Delete = u"delete"_s;
/// {"key"} -> bool
inline const QString ContainsKey = u"containsKey"_s;
/// -> map key -> text
inline const QString ReadAll = u"readAll"_s;
/// -> null
inline const QString DeleteAll = u"deleteAll"_s;
/// -> bool: false when no keyring is reachable and entries live in memory only
inline const QString IsPersistent = u"isPersistent"_s;
} // namespace secureStorage

namespace geolocation {
inline const QString Channel = u"tolvane/geolocation"_s;
/// -> bool
inline const QString IsServiceEnabled = u"isServiceEnabled"_s;
/// -> "always", "whileInUse" or "denied"
inline const QString CheckPermission = u"checkPermission"_s;
/// {"timeoutMs"} -> {"latitude", "longitude", "accuracy", "altitude", "timestamp"}; error "not_available"
inline const QString CurrentPosition = u"currentPosition"_s;
} // namespace geolocation

namespace localAuth {
inline const QString Channel = u"tolvane/local_auth"_s;
/// -> bool (false here)
inline const QString IsDeviceSupported = u"isDeviceSupported"_s;
/// -> bool (false here)
inline const QString CanCheckBiometrics = u"canCheckBiometrics"_s;
/// {"reason"} -> error "not_available"
inline const QString Authenticate = u"authenticate"_s;
} // namespace localAuth

namespace packageInfo {
inline const QString Channel = u"tolvane/package_info"_s;
/// -> {"appName", "packageName", "version", "buildNumber"}
inline const QString Info = u"info"_s;
} // namespace packageInfo

namespace paths {
inline const QString Channel = u"tolvane/path_provider"_s;
/// each -> absolute folder path (created when missing)
inline const QString Documents = u"documents"_s;
inline const QString ApplicationSupport = u"applicationSupport"_s;
inline const QString Temporary = u"temporary"_s;
inline const QString Cache = u"cache"_s;
inline const QString Downloads = u"downloads"_s;
} // namespace paths

namespace screen {
inline const QString Channel = u"tolvane/screen"_s;
/// every method -> error "not_available"
} // namespace screen

namespace share {
inline const QString Channel = u"tolvane/share"_s;
/// {"paths": [..], "text"} -> "saved" (copied to a folder the user chose, which is then opened) or "dismissed"
inline const QString ShareFiles = u"shareFiles"_s;
} // namespace share

namespace preferences {
inline const QString Channel = u"tolvane/preferences"_s;
/// -> map key -> value
inline const QString GetAll = u"getAll"_s;
/// {"key"} -> value or null
inline const QString Get = u"get"_s;
/// {"key", "value"} -> null
inline const QString Set = u"set"_s;
/// {"key"} -> null
inline const QString Remove = u"remove"_s;
/// -> null
inline const QString Clear = u"clear"_s;
} // namespace preferences

namespace sqlite {
inline const QString Channel = u"tolvane/sqlite"_s;
/// -> the folder that holds the application's private database files
inline const QString DatabasesPath = u"databasesPath"_s;
/// The native library's registrar key: requested, nothing registers with it.
inline const QString NativeLibraryPlugin = u"tolvane/sqlite_native"_s;
} // namespace sqlite

namespace urlLauncher {
inline const QString Channel = u"tolvane/url_launcher"_s;
/// {"url"} -> bool
inline const QString CanLaunch = u"canLaunch"_s;
/// {"url"} -> bool
inline const QString Launch = u"launch"_s;
} // namespace urlLauncher

namespace webView {
inline const QString Channel = u"tolvane/webview"_s;
/// -> bool
inline const QString IsAvailable = u"isAvailable"_s;
} // namespace webView

namespace windowManager {
inline const QString Channel = u"tolvane/window_manager"_s;
/// -> {"x", "y", "width", "height"}
inline const QString Bounds = u"bounds"_s;
/// {"title"} -> null
inline const QString SetTitle = u"setTitle"_s;
} // namespace windowManager

} // namespace tolvane::engine::services
