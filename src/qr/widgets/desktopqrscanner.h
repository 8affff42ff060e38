#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::engine {
class Channels;
}

namespace tolvane::qr {

class CameraService;

/// The sheet of the desktop scanner: a black camera area with the live picture, a 200 x 200 aiming square
/// and the hint over it, and a cancel button. It shows a text instead of the picture while the camera
/// starts and when none is available.
class QrScannerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrScannerSheet)
public:
    explicit QrScannerSheet(const locale::Translations *translations, QWidget *parent = nullptr);

    void showStarting();
    /// Shows `preview` (the sheet takes it) in the camera area.
    void showPreview(QWidget *preview);
    void showUnavailable();

    /// The text shown instead of the picture, empty while the picture shows.
    QString statusText() const;

Q_SIGNALS:
    void cancelRequested();

private:
    QWidget *m_viewport;
    QStackedLayout *m_stack;
    QLabel *m_status;
    QWidget *m_preview = nullptr;
    QString m_startingText;
    QString m_unavailableText;
};

/// Where the scanner sheet opens: a widget of the application on screen (its navigator shows the sheet), or
/// nullptr when none is on screen.
using ScannerContextProvider = std::function<QWidget *()>;
/// The texts of the sheet; none shows the keys' English defaults.
using ScannerTranslationsProvider = std::function<std::shared_ptr<const locale::Translations>()>;

/// Registers the handler of the scanner channel: "scanQR" opens the scanner sheet on the navigator of the
/// context, starts the back camera (else the first one) and replies with the first text read, null when the
/// user cancels; it fails with a ChannelError when there is no camera, no window, the camera fails or a scan
/// is already open.
void registerDesktopQrScanner(engine::Channels &channels, ScannerContextProvider context, CameraService &cameras,
                              ScannerTranslationsProvider translations = {});

} // namespace tolvane::qr
