#pragma once

#include <QtWidgets/QWidget>

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// Why the camera is needed, with a cancel (false) and an open-settings (true) button, in the table's language;
/// the English table's words where there is no table.
class CameraPermissionDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraPermissionDialog)
public:
    explicit CameraPermissionDialog(const locale::Translations *translations = nullptr, QWidget *parent = nullptr);
};

} // namespace tolvane::qr
