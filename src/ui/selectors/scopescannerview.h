#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;

namespace tolvane::qr {
class CameraController;
}
namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// The scope dialog's content while scanning: a black area 400 high with the camera's live picture (or a
/// progress indicator while the camera starts, or a notice when there is none), a 200 x 200 aiming frame, a
/// round back button and the hint plate.
class ScopeScannerView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeScannerView)
public:
    /// `camera` may be null; the view shows its preview only once it is initialised.
    ScopeScannerView(const locale::Translations &translations, bool cameraStarting, qr::CameraController *camera,
                     QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    /// The progress indicator, the "camera not available" notice or the preview.
    QWidget *centre() const { return m_centre; }
    bool showsPreview() const { return m_preview; }

Q_SIGNALS:
    void backPressed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_centre;
    QWidget *m_frame;
    QToolButton *m_back;
    QLabel *m_hint;
    bool m_preview = false;
};

} // namespace tolvane::ui
