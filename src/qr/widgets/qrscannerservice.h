#pragma once

#include "qr/qrpayload.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tolvane::engine {
class Channels;
}
namespace tolvane::locale {
class Translations;
}

namespace tolvane::qr {

/// The scanner channel's name and its one method.
inline constexpr char16_t kScannerChannel[] = u"com.tolvane.qr_scanner";
inline constexpr char16_t kScanMethod[] = u"scanQR";

/// Obtains a scanned text from the native scanner behind the scanner channel, parses it and checks that it
/// belongs to the current farm. Holds no state.
class QrScannerService {
public:
    /// `translations` words the camera-permission prompt; without a table it reads in English.
    explicit QrScannerService(engine::Channels &channels, std::shared_ptr<const locale::Translations> translations = {});

    /// The scan: cancelled for an empty or absent reply; `WrongFarm` when the code names another farm than
    /// `currentFarmId` (a code without a farm passes); none only when `context` went away during the
    /// camera-permission prompt.
    QCoro::Task<std::optional<QrScanResult>> scanAndValidateQr(QPointer<QWidget> context,
                                                               std::optional<qint64> currentFarmId);

private:
    engine::Channels &m_channels;
    std::shared_ptr<const locale::Translations> m_translations;
};

/// "Camera Permission" over the context's navigator: true for "Open Settings", false for "Cancel", none when
/// it was dismissed otherwise or the context has no navigator.
QCoro::Task<std::optional<bool>> showCameraPermissionDialog(QPointer<QWidget> context,
                                                            std::shared_ptr<const locale::Translations> translations = {});

/// Opens this application's page of the system settings; whether it could. The desktop has no such page.
QCoro::Task<bool> openApplicationSettings();

} // namespace tolvane::qr
