/*
 * Holds the chosen scope, the list state and the scanner state behind a compact button, and opens
 * a sheet that displays them. Actions in the sheet call back into the selector, which changes its
 * fields and then has the content rebuild from them. Scanning runs as coroutines: permission,
 * scanner view, then camera, whose codes reach `takeScannedText` through `onCodeRead`; without a
 * camera a picture's text can arrive there instead. The selector may be destroyed during a
 * `co_await`, so the coroutines check a QPointer before using members again.
 */
#include "ui/selectors/scopeselector.h"

#include "locale/translations.h"
#include "engine/completion.h"
#include "engine/stateholder.h"
#include "engine/widgets/navigator.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/screenstarts.h"
#include "ui/selectors/locationselectordialog.h"
#include "ui/selectors/locationtile.h"
#include "ui/selectors/scopedialogcontent.h"
#include "ui/selectors/scopescancheck.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::ui {

namespace {
constexpr auto kSnackTime = 4s;
/// The widest the label may be inside the 200-wide button: less the paddings, the two icons and the gaps.
constexpr int kLabelWidth = 200 - 2 * 8 - 14 - 4 - 2 - 14 - 2;
} // namespace

bool isCurrentRoute(const QWidget *context)
{
    const engine::Navigator *navigator = context ? engine::Navigator::of(context) : nullptr;
    return navigator && navigator->isCurrent(context);
}

ScopeSelector::ScopeSelector(const SelectorServices &services, std::optional<QString> scopeType,
                             std::optional<qint64> id, std::optional<QString> name, Changed onChanged,
                             QWidget *parent)
    : QFrame(parent), m_services(services), m_onChanged(std::move(onChanged))
{
    setObjectName(u"ScopeSelector"_s);
    // Replaced before any use, because the dialog content and `takeScannedText` dereference the
    // translations without a test.
    if (!m_services.translations)
        m_services.translations = locale::Translations::identity();
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setMaximumWidth(200);
    setStyleSheet(u"#ScopeSelector { background:rgba(255,255,255,26); border:1px solid rgba(255,255,255,77);"
                  " border-radius:4px; }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    row->addWidget(selectorIcon(0xe3ab, 14, engine::look::Primary, this));
    row->addSpacing(4);
    m_label = new QLabel(this);
    m_label->setObjectName(u"ScopeLabel"_s);
    // Names are shown literally, even when they contain something that looks like markup.
    m_label->setTextFormat(Qt::PlainText);
    QFont labelFont = engine::look::font(9);
    labelFont.setPixelSize(12);
    m_label->setFont(labelFont);
    m_label->setStyleSheet(u"color:#ffffff; background:transparent; border:none;"_s);
    row->addWidget(m_label, 1);
    row->addSpacing(2);
    row->addWidget(selectorIcon(0xe098, 14, engine::look::OnSurface, this));
    const starts::ScopeSelectorStart start;
    m_list.level = start.level;
    m_scanning = start.scanning;
    m_cameraStarting = start.cameraStarting;
    setChoice(std::move(scopeType), id, std::move(name));
    // Needed when no choice is given: the owner's stored values start empty too, so `setChoice`
    // sees no difference and returns before setting the label.
    updateButton();
}

ScopeSelector::~ScopeSelector()
{
    // The open sheet's content reads this selector's state: it goes first, then the camera, without a rebuild.
    if (m_sheet)
        disconnect(m_sheet.get(), nullptr, this, nullptr);
    if (ScopeDialogContent *content = m_content) {
        // Cleared before the close, so that `rebuildDialog` finds no content from here on.
        m_content = nullptr;
        AppDialogs::close(content);
        // Deleted now instead of with the sheet, because the content holds a reference to this
        // selector and must not outlive it.
        delete content;
    }
    if (m_camera)
        disconnect(m_camera.get(), nullptr, this, nullptr);
    m_camera.reset();
}

void ScopeSelector::setChoice(std::optional<QString> scopeType, std::optional<qint64> id,
                              std::optional<QString> name)
{
    // Compared with what the owner passed last, not with the current choice. If the owner passed
    // id 7 and the user then picked 9, a routine rebuild with 7 leaves 9 in place.
    if (scopeType == m_ownerType && id == m_ownerId && name == m_ownerName)
        return;
    m_ownerType = scopeType;
    m_ownerId = id;
    m_ownerName = name;
    m_scopeType = std::move(scopeType);
    m_scopeId = id;
    m_scopeName = std::move(name);
    if (m_scopeType)
        m_list.level = locations::levelForScopeType(*m_scopeType);
    updateButton();
    rebuildDialog();
}

QString ScopeSelector::label() const
{
    if (!m_scopeType)
        return translated(u"scopeSelector.selectLocation"_s);
    if (m_scopeName)
        return *m_scopeName;
    if (*m_scopeType == u"Farm"_s)
        return translated(u"scopeSelector.farm"_s);
    return *m_scopeType;
}

bool ScopeSelector::isChosen(const LocationOption &option) const
{
    // The type has to match along with the id, and a choice without an id marks no option.
    return m_scopeType && m_scopeId && option.scopeType == *m_scopeType && option.id == *m_scopeId;
}

QString ScopeSelector::translated(const QString &key, const locale::TranslationParams &params) const
{
    return m_services.translations ? m_services.translations->translate(key, params) : key;
}

void ScopeSelector::updateButton()
{
    const QString text = label();
    m_label->setToolTip(text.toHtmlEscaped());
    // `kLabelWidth` comes to 200 - 16 - 14 - 4 - 2 - 14 - 2 = 148 pixels; longer text ends in an
    // ellipsis.
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideRight, kLabelWidth));
}

void ScopeSelector::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the button and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openDialog();
    QFrame::mouseReleaseEvent(event);
}

void ScopeSelector::openDialog()
{
    if (m_content)
        return;
    const int screenHeight = window() ? window()->height() : 900;
    auto *content = new ScopeDialogContent(*this, screenHeight);
    m_content = content;
    // The header's callback belongs to the sheet, which can still be sliding away when the button
    // is gone, so it holds a guarded pointer.
    QPointer<ScopeSelector> self(this);
    AppDialogOptions options;
    options.minTopOffset = 80;
    options.cornerRadius = 16;
    options.backgroundColor = engine::look::Surface;
    options.header = selectorHeader(translated(u"scopeSelector.selectReportTarget"_s), false, [self] {
        if (self)
            self->closeDialog();
    });
    m_sheet = AppDialogs::open(content, this, 0.3 * screenHeight, std::move(options));
    if (m_sheet)
        connect(m_sheet.get(), &engine::Completion::finished, this, &ScopeSelector::sheetClosed);
}

void ScopeSelector::sheetClosed()
{
    // The sheet may still be sliding away: from now on its content shows nothing new, and the next tap opens
    // a new one. However it was closed (its close button, a tap outside it), the camera goes with it.
    if (m_content)
        m_content->detach();
    // Cleared before `stopScanner`, whose rebuild then finds no content to touch.
    m_content = nullptr;
    m_sheet.reset();
    stopScanner();
}

void ScopeSelector::rebuildDialog()
{
    if (m_content)
        m_content->rebuild();
}

void ScopeSelector::changeLevel(const QString &level)
{
    m_list.changeLevel(
        this, level,
        [this] {
            // All three parts go together: `label` then falls back to the select prompt and
            // `isChosen` matches nothing.
            m_scopeType.reset();
            m_scopeId.reset();
            m_scopeName.reset();
            updateButton();
        },
        [this] { rebuildDialog(); });
}

void ScopeSelector::selectOption(const ScopeOption &option)
{
    m_scopeType = option.scopeType;
    m_scopeId = option.id;
    m_scopeName = option.name;
    // The level follows the option, so the list stands at the level of the chosen place when it is
    // next opened.
    m_list.level = option.levelLabel;
    updateButton();
    // Called after the fields and the label are set, so an owner that reads the choice or calls
    // `setChoice` from the callback meets the new values.
    if (m_onChanged)
        m_onChanged(option.scopeType, option.id, option.name);
    stopScanner();
    if (m_content)
        AppDialogs::close(m_content);
}

ScopeDialogContent *ScopeSelector::dialogContent() const
{
    return m_content;
}

void ScopeSelector::closeDialog()
{
    stopScanner();
    if (m_content)
        AppDialogs::close(m_content);
}

void ScopeSelector::snack(const QString &text)
{
    // The open sheet's content is preferred as the starting point for finding the navigator. When
    // none is found, the message is dropped.
    QWidget *context = m_content ? static_cast<QWidget *>(m_content) : this;
    if (engine::Navigator *navigator = engine::Navigator::of(context))
        navigator->showSnackBar(text, kSnackTime);
}

QCoro::Task<> ScopeSelector::startScopeQrScan()
{
    qr::CameraService *cameras = m_services.cameras;
    if (!cameras || m_scanning)
        co_return;
    QPointer<ScopeSelector> self(this);
    // The early look for a camera happens only when there is a picture scanner to fall back on.
    // Otherwise `startCamera` finds out and reports that no camera exists.
    if (m_services.scanner) {
        // Without a camera the application's scanner reads a picture of the label instead.
        bool noCamera = false;
        try {
            noCamera = qr::chooseScanCamera(co_await cameras->cameras()) == std::nullopt;
        } catch (const std::exception &) {
            noCamera = false; // the camera start below reports the failure
        }
        if (!self)
            co_return;
        if (noCamera) {
            co_await readScannedPicture();
            co_return;
        }
    }
    qr::CameraPermission permission = qr::CameraPermission::Denied;
    try {
        permission = co_await cameras->permissionStatus();
        // Asks the user only when the permission is not already granted. `self` is tested first
        // because the selector may have gone during the status query.
        if (self && permission != qr::CameraPermission::Granted)
            permission = co_await cameras->requestPermission();
    } catch (const std::exception &) {
        // A failing permission service ends the attempt without a message.
        co_return;
    }
    if (!self)
        co_return;
    if (permission != qr::CameraPermission::Granted) {
        snack(translated(u"scopeSelector.qrScanner.cameraPermissionRequired"_s));
        co_return;
    }
    // Set before the camera starts, since the content picks the scanner view by this flag and
    // `onCodeRead` ignores codes without it.
    m_scanning = true;
    rebuildDialog();
    co_await startCamera();
}

QCoro::Task<> ScopeSelector::startCamera()
{
    qr::CameraService *cameras = m_services.cameras;
    if (!cameras)
        co_return;
    QPointer<ScopeSelector> self(this);
    m_cameraStarting = true;
    rebuildDialog();
    // Held here too, so a release during the start leaves the controller alive until its start returns.
    std::shared_ptr<qr::CameraController> controller;
    std::optional<QString> failure;
    try {
        const QList<qr::CameraDescription> found = co_await cameras->cameras();
        if (!self)
            co_return;
        const std::optional<qr::CameraDescription> chosen = qr::chooseScanCamera(found);
        // Thrown so that a missing camera, a missing controller and a failed start all meet in the
        // one catch and are reported by the same snack below.
        if (!chosen)
            throw std::runtime_error(translated(u"scopeSelector.qrScanner.noCamerasAvailable"_s).toStdString());
        controller = std::shared_ptr<qr::CameraController>(cameras->createController(*chosen));
        if (!controller)
            throw std::runtime_error(translated(u"scopeSelector.qrScanner.cameraNotAvailable"_s).toStdString());
        // Disconnects and releases a controller left from an earlier start before the new one
        // takes its place.
        stopScanner();
        m_camera = controller;
        // Queued, so the controller has finished emitting before a read code releases it.
        connect(controller.get(), &qr::CameraController::codeRead, this, &ScopeSelector::onCodeRead,
                Qt::QueuedConnection);
        co_await controller->initialise();
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    // Lowered before the rebuild, so the new scanner view gets past its progress indicator: an
    // initialised camera gives the preview, anything else the notice. If the user went back
    // meanwhile, `m_scanning` is false and the list is refreshed instead.
    m_cameraStarting = false;
    rebuildDialog();
    if (failure) {
        // An exception without a text still gives the user a reason, the translated
        // `unknownError`.
        const QString reason = failure->isEmpty() ? translated(u"scopeSelector.qrScanner.unknownError"_s) : *failure;
        snack(translated(u"scopeSelector.qrScanner.failedToInitialize"_s, {{u"error"_s, reason}}));
    }
}

void ScopeSelector::stopScanner()
{
    if (!m_camera)
        return;
    disconnect(m_camera.get(), nullptr, this, nullptr);
    // Drops only this reference; a `startCamera` still waiting for `initialise` keeps the
    // controller alive until it resumes.
    m_camera.reset();
    rebuildDialog();
}

void ScopeSelector::leaveScanner()
{
    // Lowered first, so the rebuild hides the scanner view and its preview before the controller
    // is released.
    m_scanning = false;
    rebuildDialog();
    stopScanner();
}

void ScopeSelector::selectScannedScope(const ScopeOption &option)
{
    m_scanning = false;
    m_scopeType = option.scopeType;
    m_scopeId = option.id;
    m_scopeName = option.name;
    m_list.level = option.levelLabel;
    updateButton();
    rebuildDialog();
}

QCoro::Task<> ScopeSelector::readScannedPicture()
{
    QPointer<ScopeSelector> self(this);
    // This copy keeps the scanner service alive across the wait, even if the selector and its
    // services are destroyed meanwhile.
    const std::shared_ptr<qr::QrScannerService> scanner = m_services.scanner;
    QWidget *context = m_content ? static_cast<QWidget *>(m_content) : static_cast<QWidget *>(this);
    // The farm is checked below against the loaded data, as for a camera's code.
    const std::optional<qr::QrScanResult> result =
        co_await scanner->scanAndValidateQr(QPointer<QWidget>(context), std::nullopt);
    // Cancelling is the user's own doing and gets no message, unlike the failures below.
    if (!self || !result || result->status == qr::QrScanStatus::Cancelled)
        co_return;
    if (!result->isSuccess() || !result->payload) {
        snack(translated(qr::scanFailureKey(*result)));
        co_return;
    }
    // Passes the raw text, not the parsed payload, so a picture goes through the same farm, scope
    // and entity checks as a camera's code.
    takeScannedText(result->payload->rawText);
}

// In a queued call `sender()` still names the controller that emitted the signal, which tells a
// code of a replaced controller from one of the current camera.
void ScopeSelector::onCodeRead(const QString &text)
{
    // A code queued before the camera went away, or after the scan ended, selects nothing.
    if (!m_scanning || !m_camera || sender() != m_camera.get())
        return;
    takeScannedText(text);
}

void ScopeSelector::takeScannedText(const QString &text)
{
    const ScannedScope scanned = checkScannedScope(text, m_services.farmData.state(), *m_services.translations);
    if (!scanned.option) {
        // The camera keeps looking: the user may aim at another code or go back to the list.
        snack(translated(scanned.refusalKey));
        return;
    }
    // Releases the camera before the choice changes; for a picture there may be no controller, and
    // the call then returns at once.
    stopScanner();
    selectScannedScope(*scanned.option);
    if (m_onChanged)
        m_onChanged(scanned.option->scopeType, scanned.option->id, scanned.option->name);
    // Closes the sheet only while it is on top. If another route covers it, for example one opened
    // by the owner's callback, it stays and shows the list with the new choice.
    if (m_content && isCurrentRoute(m_content))
        AppDialogs::close(m_content);
}

} // namespace tolvane::ui
