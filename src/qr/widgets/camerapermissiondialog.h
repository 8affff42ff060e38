#pragma once

#include <QtWidgets/QWidget>

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// "Camera Permission": why the camera is needed, with "Cancel" (false) and "Open Settings" (true), in the
/// table's language; the English table's where there is no table.
class CameraPermissionDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraPermissionDialog)
public:
    explicit CameraPermissionDialog(const locale::Translations *translations = nullptr, QWidget *parent = nullptr);
};

} // namespace tolvane::qr
