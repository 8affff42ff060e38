#pragma once

#include "locale/translations.h"
#include "ui/selectors/locationoptions.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tolvane::engine {
class Completion;
}
namespace tolvane::qr {
class CameraController;
}

namespace tolvane::ui {

class ScopeDialogContent;

/// True when `context` lies in a route of a navigator and that route is on top (the top sheet, or the top page
/// when no sheet covers it); false when it lies in none.
bool isCurrentRoute(const QWidget *context);

/// A compact button showing one chosen place or group of the farm. Tapping it opens the scope dialog (the
/// translated twin of the location dialog, with a QR scan button); a choice there becomes the button's and goes
/// to `onChanged`. The choice, the level, the search and the scanner's state belong to the button and survive
/// closing the dialog.
class ScopeSelector final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeSelector)
public:
    using Changed = std::function<void(const QString &scopeType, qint64 id, const QString &name)>;

    ScopeSelector(const SelectorServices &services, std::optional<QString> scopeType, std::optional<qint64> id,
                  std::optional<QString> name, Changed onChanged, QWidget *parent = nullptr);
    ~ScopeSelector() override;

    /// The owner rebuilding the button with its current choice: values that differ from the ones it passed last
    /// time become the choice (the level follows a given scope type); equal values change nothing.
    void setChoice(std::optional<QString> scopeType, std::optional<qint64> id, std::optional<QString> name);

    /// The translated label: "scopeSelector.selectLocation" without a choice, the name (or "scopeSelector.farm")
    /// for the farm, else the name or the scope type itself.
    QString label() const;

    /// Opens the dialog over the navigator of the button (nothing when it is already open).
    void openDialog();
    /// Moves to another level on a later turn of the event loop; the choice is cleared, the owner not told.
    void changeLevel(const QString &level);
    /// Makes the option the choice, tells the owner, releases the camera and closes the dialog.
    void selectOption(const ScopeOption &option);
    /// The header's close button: releases the camera and closes the dialog; the choice stays.
    void closeDialog();

    /// The QR scan button: the camera permission, the scanner view and the camera.
    QCoro::Task<> startScopeQrScan();
    /// Chooses, opens and initialises the camera.
    QCoro::Task<> startCamera();
    /// Releases the camera controller, if any.
    void stopScanner();
    /// The scanner view's back button: the list again, the camera released.
    void leaveScanner();
    /// A scan's outcome as the choice: scanning off and the option's type, id, name and level.
    void selectScannedScope(const ScopeOption &option);

    std::optional<QString> scopeType() const { return m_scopeType; }
    std::optional<qint64> scopeId() const { return m_scopeId; }
    std::optional<QString> scopeName() const { return m_scopeName; }
    const LocationListState &listState() const { return m_list; }
    LocationListState &listState() { return m_list; }
    bool scanning() const { return m_scanning; }
    bool cameraStarting() const { return m_cameraStarting; }
    qr::CameraController *camera() const { return m_camera.get(); }
    /// The dialog's content while it is open, else nullptr.
    ScopeDialogContent *dialogContent() const;
    const SelectorServices &services() const { return m_services; }
    bool isChosen(const LocationOption &option) const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildDialog();
    void sheetClosed();
    void updateButton();
    void onCodeRead(const QString &text);
    /// A scanned text as the choice when it names a place of the loaded farm that the viewer may see; else the
    /// reason as a snack.
    void takeScannedText(const QString &text);
    /// No camera: the application's scanner reads the code from a picture file.
    QCoro::Task<> readScannedPicture();
    void snack(const QString &text);
    QString translated(const QString &key, const locale::TranslationParams &params = {}) const;

    SelectorServices m_services;
    Changed m_onChanged;
    // What the owner passed last, to tell its rebuilds that change the choice.
    std::optional<QString> m_ownerType;
    std::optional<qint64> m_ownerId;
    std::optional<QString> m_ownerName;
    std::optional<QString> m_scopeType;
    std::optional<qint64> m_scopeId;
    std::optional<QString> m_scopeName;
    LocationListState m_list;
    bool m_scanning = false;
    bool m_cameraStarting = false;
    std::shared_ptr<qr::CameraController> m_camera;
    QPointer<ScopeDialogContent> m_content;
    std::shared_ptr<engine::Completion> m_sheet;
    QLabel *m_label;
};

} // namespace tolvane::ui
