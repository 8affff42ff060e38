#pragma once

#include <QtWidgets/QWidget>

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// "Camera Permission": why the camera is needed, with "Cancel" (false) and "Open Settings" (true), in the
/// table's language; the English below where there is no table.
class CameraPermissionDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraPermissionDialog)
public:
    static constexpr char16_t Title[] = u"Camera Permission";
    static constexpr char16_t Message[] =
        u"Camera permission is required to scan QR codes.\n\nPlease enable camera access in Settings.";
    static constexpr char16_t CancelLabel[] = u"Cancel";
    static constexpr char16_t OpenSettingsLabel[] = u"Open Settings";

    explicit CameraPermissionDialog(const locale::Translations *translations = nullptr, QWidget *parent = nullptr);
};

} // namespace tolvane::qr
