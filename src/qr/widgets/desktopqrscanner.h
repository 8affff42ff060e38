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
    /// No camera on this machine: says so and offers to read the code from a picture instead.
    void showNoCamera();
    /// The picture the user chose holds no readable code; the offer stays.
    void showPictureWithoutCode();

    /// The text shown instead of the picture, empty while the picture shows.
    QString statusText() const;

Q_SIGNALS:
    void cancelRequested();
    void pictureRequested();

private:
    QWidget *m_viewport;
    QStackedLayout *m_stack;
    QLabel *m_status;
    QWidget *m_preview = nullptr;
    QWidget *m_fromPicture = nullptr;
    QWidget *m_overlay = nullptr;
    QString m_startingText;
    QString m_unavailableText;
    QString m_noCameraText;
    QString m_noCodeText;
};

/// Where the scanner sheet opens: a widget of the application on screen (its navigator shows the sheet), or
/// nullptr when none is on screen.
using ScannerContextProvider = std::function<QWidget *()>;
/// The texts of the sheet; none shows the keys' English defaults.
using ScannerTranslationsProvider = std::function<std::shared_ptr<const locale::Translations>()>;
/// Asks the user for a picture file to read a code from (dialog parent, its title, its name filter); an empty
/// path when the user chose none. None: the desktop's file dialog.
using ScannerPictureSource = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;

/// Registers the handler of the scanner channel: "scanQR" opens the scanner sheet on the navigator of the
/// context, starts the back camera (else the first one) and replies with the first text read, null when the
/// user cancels; it fails with a ChannelError when there is no window, the camera fails or a scan is already
/// open. Without a camera the sheet offers to read the code from a picture file (a photo or a screenshot of a
/// label), so printed labels work on a desktop without one; the reply is the same as a camera's.
void registerDesktopQrScanner(engine::Channels &channels, ScannerContextProvider context, CameraService &cameras,
                              ScannerTranslationsProvider translations = {}, ScannerPictureSource pictures = {});

} // namespace tolvane::qr
